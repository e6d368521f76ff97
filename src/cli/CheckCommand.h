#pragma once
// veritan-cli check: the built-in deliverable check of a deliverable read as the window reads it.

#include "CliOptions.h"

namespace veritan::cli {

// veritan-cli check DIR [--text] [--no-pictures] [--threads N] [common options]
// JSON (or one finding a line with --text) on stdout; exit code 3 when a finding is an error.
int cmdCheck(const CliOptions& options);

} // namespace veritan::cli

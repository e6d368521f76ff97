#pragma once
// The inspection history from the command line: states and comments set by hand or imported from a
// history CSV, printed as JSON, exported as CSV and laid out as the printed report.

#include "CliOptions.h"

namespace veritan::cli {

// veritan-cli history DIR [--import CSV]... [--set PATH=STATE[:COMMENT]]... [--filter 0|1|2]
//   [--export CSV] [--inspector NAME] [--date YYYY/MM/DD] [--no-line-name] [--no-term] [--no-date]
//   [--no-inspector]
int cmdHistory(const CliOptions& options);

// veritan-cli report DIR [the history options] --layout: the print layout as JSON pages.
int cmdReport(const CliOptions& options);

} // namespace veritan::cli

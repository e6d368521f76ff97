#pragma once
// Finding things in a read deliverable: the search view's file search and the relation view's lists.

#include "CliOptions.h"

namespace veritan::cli {

// veritan-cli search DIR [--keyword K] [--file-name F] [--match-case] [--scope PATH | --all]
int cmdSearch(const CliOptions& options);

// veritan-cli relations DIR --entity PATH (--type meet|drawing|photo | --has-relations)
int cmdRelations(const CliOptions& options);

} // namespace veritan::cli

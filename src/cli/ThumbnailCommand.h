#pragma once
// Thumbnails of picture files, written as PPM files, one JSON line per file.

#include "CliOptions.h"

namespace veritan::cli {

// veritan-cli thumbnail FILE... --out-dir DIR [--width 120] [--height 85]
int cmdThumbnail(const CliOptions& options);

} // namespace veritan::cli

#pragma once
// Thumbnails written to files, for the command line: each fitted picture as a binary PPM, and one
// JSON line per file describing what was done.

#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"
#include "thumbnails/PictureLoader.h"

#include <filesystem>
#include <set>
#include <string>

namespace veritan {

struct ThumbnailFileResult {
    std::filesystem::path source;
    std::filesystem::path output; // empty when nothing was written
    bool ok = false;
    Size box;
    PictureLoadInfo info;
    double milliseconds = 0; // decoding and fitting, writing excluded
    std::string error;
};

// The bitmap as a binary PPM ("P6").
std::string encodePpm(const Bitmap& bitmap);

// Writes the thumbnails of files into one folder (made when missing). Each picture is named after
// its source file with ".ppm" appended; a name already written by this writer gets " (2)", " (3)"...
// before the ".ppm", so two sources of one name in different folders do not overwrite each other.
// Files are written to a temporary name and renamed.
class ThumbnailFileWriter {
public:
    ThumbnailFileWriter(std::filesystem::path outDir, int width = 120, int height = 85,
                        const DecodeLimits& limits = {});

    ThumbnailFileResult write(const std::filesystem::path& source);

private:
    std::filesystem::path m_outDir;
    int m_width;
    int m_height;
    DecodeLimits m_limits;
    std::set<std::filesystem::path::string_type> m_used;
};

// One line of JSON (no line break) describing the result.
std::string thumbnailResultJson(const ThumbnailFileResult& result);

} // namespace veritan

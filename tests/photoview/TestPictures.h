#pragma once
// Photographs made at run time: small JPEG files of four coloured quarters, with or without an EXIF
// block that records an orientation.

#include <QColor>

#include <filesystem>
#include <string>

namespace veritan::phototest {

// The stored quarters: top-left red, top-right blue, bottom-left green, bottom-right yellow.
inline const QColor kQuarterColours[4] = {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 180, 30),
                                          QColor(230, 220, 30)};

// A JPEG of width x height in four coloured quarters. `orientation` 0 writes no EXIF block; 1 to 8 (or
// any other value) writes one with that orientation, in big-endian order unless `littleEndian`.
std::string quarterJpeg(int width, int height, int orientation = 0, bool littleEndian = false);

void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace veritan::phototest

#pragma once
// The orientation a camera recorded for a JPEG photograph (EXIF tag 0x0112). Cameras store the
// sensor's rows as they came and note how the picture must be turned; inspectors must see it upright.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace veritan {

// 1 upright, 2 mirrored left-right, 3 turned 180°, 4 mirrored top-bottom, 5 mirrored left-right and
// turned 270° clockwise, 6 turned 90° clockwise, 7 mirrored left-right and turned 90° clockwise,
// 8 turned 270° clockwise: what to do to the stored rows to show the picture upright.
using ExifOrientation = int;

// The orientation from the file's first bytes (the markers before the image data); 1 when there is no
// EXIF block, the tag is missing or out of range, or the bytes are not a JPEG. Never throws.
ExifOrientation exifOrientationOf(std::string_view jpegHead);

// The same for a file; reads only the marker segments before the image data. 1 for a file that is
// missing or unreadable.
ExifOrientation readExifOrientation(const std::filesystem::path& path);

// Orientations 5 to 8 swap width and height.
inline bool orientationSwapsSides(ExifOrientation o) {
    return o >= 5 && o <= 8;
}

} // namespace veritan

#pragma once
// Device-independent bitmaps: BMP files (streamed row by row, so a large scan never sits whole in
// memory) and the images inside icon files. Uncompressed 1, 4, 8, 16, 24 and 32-bit pixels and
// bit-field masks are read; run-length and embedded JPEG/PNG compression are not.

#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace veritan {

// The layout of one bitmap's pixels, read from its header.
struct DibFormat {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha (16 and 32-bit pixels)
    std::vector<Rgb> palette;
    std::uint64_t rowBytes = 0;     // stored bytes per row, padding included
    std::uint64_t usedRowBytes = 0; // bytes of a row that hold pixels

    // Converts one stored row to RGB (width pixels).
    void convertRow(const std::uint8_t* stored, std::uint8_t* rgb) const;
};

class BmpSource {
public:
    explicit BmpSource(const DecodeLimits& limits = {}) : m_limits(limits) {}

    // Reads the headers. False (see error()) for a file that is not a supported bitmap, declares a
    // size beyond the limits, or is too short to hold the pixels it declares.
    bool open(const std::filesystem::path& path);
    int width() const { return m_format.width; }
    int height() const { return m_format.height; }

    // Feeds every row, top first, to `sink`. False (see error()) when the file cannot be read.
    bool decode(RowResampler& sink);

    const std::string& error() const { return m_error; }

private:
    bool fail(const char* what);

    DecodeLimits m_limits;
    InputFile m_file;
    DibFormat m_format;
    std::int64_t m_pixelOffset = 0;
    std::string m_error;
};

// Decodes the largest image of an icon file drawn on white (its transparent parts stay white) into
// `out`. False with `error` set when the file holds no image that can be read.
bool decodeIcon(const std::filesystem::path& path, Bitmap& out, std::string& error,
                const DecodeLimits& limits = {});

} // namespace veritan

#pragma once
// Device-independent bitmaps: BMP files (streamed row by row, so a large scan never sits whole in
// memory) and the images inside icon files. Uncompressed 1, 4, 8, 16, 24 and 32-bit pixels,
// bit-field masks and run-length compressed 4 and 8-bit pixels are read; embedded JPEG/PNG
// compression is not.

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
    int runLength = 0;              // 4 or 8: the pixels are run-length compressed palette indices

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
    bool decodeRunLength(RowResampler& sink);

    DecodeLimits m_limits;
    InputFile m_file;
    DibFormat m_format;
    std::int64_t m_pixelOffset = 0;
    std::int64_t m_fileSize = 0;
    std::string m_error;
};

// Expands run-length compressed palette indices (`bits` 8 or 4) into `indices`, width * height
// bytes whose first row is the bottom one, as the data stores it (null: only follow the data). Runs,
// absolute runs, line ends, deltas and the end mark are followed; whatever would land outside the
// image is dropped and pixels the data skips keep the index they had. False when the data ends
// before its end mark and before the last row.
bool expandRunLength(const std::uint8_t* data, std::size_t size, int bits, int width, int height,
                     std::uint8_t* indices);

// Decodes the largest image of an icon file drawn on white (its transparent parts stay white) into
// `out`. False with `error` set when the file holds no image that can be read.
bool decodeIcon(const std::filesystem::path& path, Bitmap& out, std::string& error,
                const DecodeLimits& limits = {});

} // namespace veritan

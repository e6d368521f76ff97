#pragma once
// What every decoder of the thumbnail layer shares: the limits that keep a hostile file from taking
// unbounded memory or time, and a plain read-only file.

#include "base/FileUtil.h" // pathToUtf8

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace veritan {

struct DecodeLimits {
    // Largest declared source image (width * height). Beyond it a file is refused before any pixel
    // is decoded: an A0 drawing scanned at 600 dpi is about 560 megapixels.
    std::uint64_t maxSourcePixels = std::uint64_t{600} << 20;
    // Longest side of a source image. A row filter is sized by the width, and no scanner or camera
    // comes near it; a header claiming more is refused at once.
    std::uint64_t maxSourceSide = std::uint64_t{1} << 18;
    // Largest single working buffer a decoder may allocate (library buffers included).
    std::uint64_t maxBufferBytes = std::uint64_t{256} << 20;
    // Progressive JPEG files with more scans than this are refused (each scan walks the whole image).
    int maxJpegScans = 500;
    // Only this many images of a TIFF file are considered when choosing the one to draw.
    int maxTiffPages = 4096;
};

// Whether a declared image size stays within the limits (pixels and sides).
inline bool withinLimits(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits) {
    return width <= limits.maxSourceSide && height <= limits.maxSourceSide &&
           width * height <= limits.maxSourcePixels;
}

// A file opened for binary reading; closed on destruction.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::filesystem::path& path);
    std::FILE* handle() const { return m_file; }
    // Size in bytes, -1 when unknown.
    std::int64_t size() const { return m_size; }
    // Reads exactly `n` bytes at `offset`; false when the file is shorter or unreadable.
    bool readAt(std::int64_t offset, void* buffer, std::size_t n);

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_size = -1;
};

} // namespace veritan

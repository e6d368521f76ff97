/*
 * Finds the EXIF orientation of a JPEG. It walks the marker segments up to the first APP1 block
 * that starts with "Exif", then reads the orientation entry from the first TIFF image directory
 * inside it. walkSegments asks for bytes only through a read callback, so the same walk serves a
 * head held in memory (exifOrientationOf) and a file read at offsets (readExifOrientation). Every
 * malformed, truncated or absent piece ends in 1, the upright value.
 */
#include "thumbnails/ExifOrientation.h"

#include "thumbnails/ImageIo.h"

#include <array>
#include <cstring>
#include <string>

namespace veritan {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
// Marker segments looked at before giving up: real files carry a handful before the image data.
constexpr int kMaxSegments = 64;

// Reads 16- and 32-bit integers in the byte order named by the TIFF header: little is set for
// 'II', and big-endian ('MM') is the default.
struct ByteOrder {
    bool little = false;
    std::uint16_t u16(const unsigned char* p) const {
        return little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                      : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::uint32_t u32(const unsigned char* p) const {
        return little ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                         (std::uint32_t{p[3]} << 24))
                      : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
    }
};

// The payload of an APP1 segment: "Exif\0\0", then a TIFF header and the first image directory.
ExifOrientation orientationOfExifBlock(std::string_view block) {
    static constexpr char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    // The 6-byte prefix and the 8-byte TIFF header (order mark, 42, offset of the first directory)
    // must all be present before any of them is read.
    if (block.size() < sizeof kExif + 8 || std::memcmp(block.data(), kExif, sizeof kExif) != 0)
        return 1;
    const auto* tiff = reinterpret_cast<const unsigned char*>(block.data()) + sizeof kExif;
    const std::size_t size = block.size() - sizeof kExif;
    ByteOrder order;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        order.little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    if (order.u16(tiff + 2) != 42)
        return 1;
    // The directory offset counts from the start of the TIFF header, not of the block, and the
    // 2-byte entry count must fit before it is read.
    const std::uint32_t ifd = order.u32(tiff + 4);
    if (ifd > size || size - ifd < 2)
        return 1;
    const std::uint16_t count = order.u16(tiff + ifd);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each entry is 12 bytes and follows the 2-byte count. With ifd 8, entry 1 starts at 22
        // and must end by 34. The sum is taken in 64 bits so a large count cannot wrap.
        const std::uint64_t at = std::uint64_t{ifd} + 2 + std::uint64_t{i} * 12;
        if (at + 12 > size)
            return 1;
        const unsigned char* entry = tiff + at;
        if (order.u16(entry) != kOrientationTag)
            continue;
        // Only a SHORT with at least one value is accepted. Its value sits in the first two bytes
        // of the 4-byte value field, read in the file's order.
        if (order.u16(entry + 2) != kShortType || order.u32(entry + 4) < 1)
            return 1;
        const int value = order.u16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Walks the marker segments with `read(offset, buffer, n)` until the first APP1 that is an EXIF block,
// the start of the image data or the end.
template <typename Read> ExifOrientation walkSegments(Read read) {
    unsigned char head[4];
    // The data must open with FF D8 (start of image), or no segment is read.
    if (!read(0, head, 2) || head[0] != 0xFF || head[1] != 0xD8)
        return 1;
    std::uint64_t offset = 2;
    std::string payload;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        if (!read(offset, head, 4) || head[0] != 0xFF)
            return 1;
        const unsigned char marker = head[1];
        if (marker == 0xFF) { // fill byte before a marker
            ++offset;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // image data or end: no orientation before it
            return 1;
        // The big-endian length counts its own two bytes but not the marker. At offset 2 with
        // length 16, the payload is 14 bytes at offset 6 and the next marker is at 20.
        const std::uint16_t length = static_cast<std::uint16_t>((head[2] << 8) | head[3]);
        if (length < 2)
            return 1;
        if (marker == 0xE1) {
            payload.resize(length - 2u);
            if (!read(offset + 4, payload.data(), payload.size()))
                return 1;
            // An APP1 that is not EXIF is skipped and the walk goes on to the next segment.
            if (payload.size() >= 6 && payload.compare(0, 4, "Exif") == 0)
                return orientationOfExifBlock(payload);
        }
        offset += 2u + length;
    }
    return 1;
}

} // namespace

ExifOrientation exifOrientationOf(std::string_view jpegHead) {
    return walkSegments([&](std::uint64_t offset, void* buffer, std::size_t n) {
        // The offset is checked before the subtraction so neither can wrap. A read past the end of
        // the head fails, and the walk then gives 1.
        if (offset > jpegHead.size() || jpegHead.size() - offset < n)
            return false;
        std::memcpy(buffer, jpegHead.data() + offset, n);
        return true;
    });
}

ExifOrientation readExifOrientation(const std::filesystem::path& path) {
    InputFile file;
    if (!file.open(path))
        return 1;
    return walkSegments([&](std::uint64_t offset, void* buffer, std::size_t n) {
        return file.readAt(static_cast<std::int64_t>(offset), buffer, n);
    });
}

} // namespace veritan

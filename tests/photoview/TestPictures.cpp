/*
 * Builds test JPEGs in memory: encode paints four solid quarters from kQuarterColours and
 * compresses them with libjpeg, and exifSegment packs an APP1 block around a minimal TIFF
 * directory. quarterJpeg splices that block into the encoded bytes only when an orientation is
 * given. put16 and put32 append integers in the chosen byte order, and writeFile stores the
 * result, creating missing folders first.
 */
#include "TestPictures.h"

#include <cstdio>
#include <fstream>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

namespace veritan::phototest {

namespace {

std::string encode(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Index bit 1 selects the bottom half and bit 0 the right half; with width 5, column 2
            // already counts as right because 2 >= 5 / 2.
            const QColor& c = kQuarterColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(c.red());
            p[1] = static_cast<unsigned char>(c.green());
            p[2] = static_cast<unsigned char>(c.blue());
        }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

void put16(std::string& s, unsigned v, bool little) {
    if (little) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    } else {
        s += static_cast<char>((v >> 8) & 0xFF);
        s += static_cast<char>(v & 0xFF);
    }
}

void put32(std::string& s, unsigned v, bool little) {
    if (little) {
        put16(s, v & 0xFFFF, true);
        put16(s, v >> 16, true);
    } else {
        put16(s, v >> 16, false);
        put16(s, v & 0xFFFF, false);
    }
}

// APP1: "Exif\0\0", a TIFF header and one directory holding a second tag and the orientation.
std::string exifSegment(int orientation, bool little) {
    std::string tiff = little ? "II" : "MM";
    // The directory offset 8 points just past this 8-byte header; each entry that follows is 12
    // bytes of tag, type, count and value.
    put16(tiff, 42, little);
    put32(tiff, 8, little);
    put16(tiff, 2, little);
    put16(tiff, 0x010F, little); // Make, ASCII, 4 bytes in place: a tag before the one looked for
    put16(tiff, 2, little);
    put32(tiff, 4, little);
    tiff += std::string("CAM\0", 4);
    put16(tiff, 0x0112, little);
    put16(tiff, 3, little);
    put32(tiff, 1, little);
    put16(tiff, static_cast<unsigned>(orientation), little);
    // A SHORT fills two of the four value bytes, so two zero bytes pad it, and a zero
    // next-directory offset ends the chain.
    put16(tiff, 0, little);
    put32(tiff, 0, little);
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    // The marker length is big-endian and counts its own two bytes: TIFF part 38 bytes, payload
    // 44, so 46 is written.
    put16(segment, static_cast<unsigned>(payload.size() + 2), false);
    return segment + payload;
}

} // namespace

std::string quarterJpeg(int width, int height, int orientation, bool littleEndian) {
    std::string bytes = encode(width, height);
    if (orientation != 0)
        bytes.insert(2, exifSegment(orientation, littleEndian));
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace veritan::phototest

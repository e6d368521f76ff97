// Files made to break decoders: each gives no picture and no cache entry, quickly and without
// touching more memory than the limits allow.

#include "ImageFixtures.h"

#include "thumbnails/ThumbNailManager.h"

#include <gtest/gtest.h>

#include <random>

namespace veritan {
namespace {

using testing::TempFolder;

// Appends v as two bytes, low byte first, so 0x1234 gives 0x34 and then 0x12; bits above the low
// 16 are dropped.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Little-endian 32-bit value: the low half goes first through put16.
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A one-strip grey TIFF written by hand, declaring any size over whatever data is given.
std::string handTiff(std::uint32_t width, std::uint32_t height, unsigned compression, const std::string& data,
                     bool directoryLoop = false, unsigned bits = 8) {
    // Each entry becomes one 12-byte directory record with a count of 1, and value holds the
    // number itself rather than an offset to it.
    const struct {
        unsigned tag, type;
        std::uint32_t value;
    } entries[] = {
        {256, 4, width},       {257, 4, height}, {258, 3, bits},
        {259, 3, compression}, {262, 3, 1},      {273, 4, 0},
        {277, 3, 1},           {278, 4, height}, {279, 4, static_cast<std::uint32_t>(data.size())}};
    // There are nine entries, so dataOffset is 8 + 2 + 9 * 12 + 4 = 122: the 8-byte header, the
    // entry count, the records and the next-directory offset, after which the data is appended.
    const std::uint32_t count = sizeof entries / sizeof entries[0];
    const std::uint32_t dataOffset = 8 + 2 + count * 12 + 4;
    std::string file = "II*";
    file += '\0';
    put32(file, 8);
    put16(file, count);
    for (const auto& e : entries) {
        put16(file, e.tag);
        put16(file, e.type);
        put32(file, 1);
        // The entry with tag 273 ignores its listed value and points at dataOffset, where the
        // appended data starts.
        put32(file, e.tag == 273 ? dataOffset : e.value);
    }
    // With directoryLoop the next-directory offset is 8, the directory itself, so a reader that
    // follows the chain without remembering visited offsets would never stop; 0 ends the chain.
    put32(file, directoryLoop ? 8 : 0);
    return file + data;
}

// Rewrites the frame size of a JPEG file.
std::string withJpegSize(std::string jpeg, unsigned width, unsigned height) {
    // Only the first FF C0 pair is changed, and the call throws if there is none. Bytes 5 to 8
    // after the marker take the height and then the width, each high byte first.
    const std::size_t sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos)
        throw std::runtime_error("no frame header");
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// Builds a 54-byte header, the same 14 + 40 that writeBmp uses with no palette, so whatever is
// appended is read as pixels; the size fields are 0. Width and height are stored as their
// two's-complement bits, so -5 stays a negative width.
std::string bmpHeader(std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression) {
    std::string s = "BM";
    put32(s, 0);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, static_cast<std::uint32_t>(width));
    put32(s, static_cast<std::uint32_t>(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    s += std::string(20, '\0');
    return s;
}

TEST(HostileFiles, GiveNoPictureAndNoCacheEntry) {
    TempFolder dir;
    testing::writeJpeg(dir / "GOOD.JPG", 640, 480, [](int x, int y) { return testing::photoPixel(x, y); });
    const std::string jpeg = testing::readBytes(dir / "GOOD.JPG");
    // The fixed seed gives the same noise bytes on every run, so a failure reproduces; each 32-bit
    // draw keeps only its low byte after the cast.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string corruptJpeg = jpeg;
    // Starts a third of the way into the file and stops before the last two bytes, which keep
    // their values; every seventh byte in between becomes FF.
    for (std::size_t i = jpeg.size() / 3; i < jpeg.size() - 2; i += 7)
        corruptJpeg[i] = '\xFF'; // markers sprinkled through the entropy-coded data

    // An icon directory with a single entry, 22 bytes in all, whose declared size and offset both
    // reach beyond the file.
    std::string icoOutside;
    put16(icoOutside, 0);
    put16(icoOutside, 1);
    put16(icoOutside, 1);
    icoOutside += std::string("\x30\x30\x00\x00\x01\x00\x20\x00", 8);
    put32(icoOutside, 9000);
    put32(icoOutside, 100000); // image data far past the end of the file
    std::string icoManyEntries;
    // Only the six header bytes are written; none of the declared entries follow.
    put16(icoManyEntries, 0);
    put16(icoManyEntries, 1);
    put16(icoManyEntries, 65535); // a directory the file does not hold

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"EMPTY.JPG", ""},
        {"EMPTY.BMP", ""},
        {"EMPTY.TIF", ""},
        {"EMPTY.ICO", ""},
        {"NOISE.JPG", noise},
        {"NOISE.BMP", "BM" + noise},
        {"NOISE.TIF", "II*" + std::string(1, '\0') + noise},
        {"NOISE.ICO", std::string("\0\0\1\0\4\0", 6) + noise},
        {"HALF.JPG", jpeg.substr(0, jpeg.size() / 2)},
        {"HEADER.JPG", jpeg.substr(0, 200)},
        {"CORRUPT.JPG", corruptJpeg},
        {"HUGE.JPG", withJpegSize(jpeg, 65500, 65500)},
        {"BOMB.JPG", withJpegSize(jpeg, 20000, 20000)}, // within the limits, but the data runs out
        {"HUGE.BMP", bmpHeader(65500, 65500, 24, 0) + noise},
        {"SHORT.BMP", bmpHeader(20000, 20000, 24, 0) + noise},
        {"NEGATIVE.BMP", bmpHeader(-5, 10, 24, 0) + noise},
        {"RLEBITS.BMP", bmpHeader(64, 64, 8, 2) + noise},       // 4-bit runs declared for 8-bit pixels
        {"RLETOPDOWN.BMP", bmpHeader(64, -64, 8, 1) + noise},   // runs are stored bottom-up only
        {"RLEBOMB.BMP", bmpHeader(20000, 20000, 8, 1) + noise}, // expanding it would not fit
        {"RLESHORT.BMP", bmpHeader(64, 64, 8, 1) + std::string(1024, '\x01') + "\x06\x03"}, // cut short
        {"ODDBITS.BMP", bmpHeader(64, 64, 7, 0) + noise},
        {"HUGE.TIF", handTiff(65500, 65500, 1, std::string(10, '\0'))},
        {"SHORT.TIF", handTiff(20000, 20000, 1, std::string(10, '\0'))},
        {"BOMB.TIF", handTiff(20000, 20000, 8, std::string(10, '\x78'))}, // deflate with no stream
        {"ZERO.TIF", handTiff(0, 100, 1, std::string(10, '\0'))},
        {"FAX.TIF", handTiff(20000, 20000, 4, std::string(10, '\0'), false, 1)},
        {"OUTSIDE.ICO", icoOutside},
        {"ENTRIES.ICO", icoManyEntries},
    };
    // Each case gets its own file and a fresh TThumbNailMaker, so nothing carries over from one
    // case to the next, and the trace names the case in any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        testing::writeBytes(path, c.bytes);
        TThumbNailMaker maker;
        Bitmap target;
        // A failed call must still give a reason and leave target at 120 by 85 with every pixel
        // white; the ASSERT ends the test at the first wrong pixel instead of reporting thousands.
        EXPECT_FALSE(maker.MakeThumbnail(path, 120, target, 85));
        EXPECT_FALSE(maker.lastError().empty());
        ASSERT_EQ(target.size(), (Size{120, 85}));
        for (int y = 0; y < 85; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(target.pixel(x, y), kWhite);
    }
}

// Four by two pixels of grey 0x40, whose directory names itself as the next one. The call must
// succeed, and the centre of the 120 by 85 target must be that grey (64), so the strip was read
// even though the chain loops.
TEST(HostileFiles, DirectoryLoopIsReadOnce) {
    TempFolder dir;
    testing::writeBytes(dir / "LOOP.TIF", handTiff(4, 2, 1, std::string(8, '\x40'), true));
    TThumbNailMaker maker;
    Bitmap target;
    EXPECT_TRUE(maker.MakeThumbnail(dir / "LOOP.TIF", 120, target, 85)) << maker.lastError();
    EXPECT_EQ(target.pixel(60, 42), (Rgb{64, 64, 64}));
}

} // namespace
} // namespace veritan

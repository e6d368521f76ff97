// Decoding of every picture class and the pictures the maker draws from them.

#include "ImageFixtures.h"

#include "thumbnails/DibSource.h"
#include "thumbnails/PictureLoader.h"
#include "thumbnails/ThumbNailMaker.h"
#include "thumbnails/TiffGraphic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <tiffio.h>

namespace veritan {
namespace {

using testing::TempFolder;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// Red, green, blue and yellow quarters (top-left, top-right, bottom-left, bottom-right).
Rgb quarters(int x, int y, int w, int h) {
    // A pixel at exactly half the width or height already belongs to the right or bottom quarter:
    // for a width of 4000, column 2000 is green or yellow.
    const bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
}

// Each channel is compared on its own, so one channel that is far off fails the match even when
// the other two are exact.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult columnsAre(const Bitmap& b, int from, int to, bool white) {
    // Columns run from `from` up to but not including `to`, over every row; the first pixel whose
    // whiteness is not as asked ends the scan and is reported with its position.
    for (int x = from; x < to; ++x)
        for (int y = 0; y < b.height(); ++y)
            if ((b.pixel(x, y) == kWhite) != white)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << (white ? " not white" : " white");
    return ::testing::AssertionSuccess();
}

// The thumbnail of a quartered source shows the quarters where they belong.
void expectQuarters(const Bitmap& b, Rect drawn, int tolerance) {
    // Each colour is sampled a quarter of the drawn rectangle in from its corner, well away from
    // the borders between quarters, where scaling blends the colours.
    const int qx = drawn.width() / 4, qy = drawn.height() / 4;
    EXPECT_TRUE(near(b.pixel(drawn.left + qx, drawn.top + qy), kRed, tolerance));
    EXPECT_TRUE(near(b.pixel(drawn.right - qx, drawn.top + qy), kGreen, tolerance));
    EXPECT_TRUE(near(b.pixel(drawn.left + qx, drawn.bottom - qy), kBlue, tolerance));
    EXPECT_TRUE(near(b.pixel(drawn.right - qx, drawn.bottom - qy), kYellow, tolerance));
}

// Every test gets a fresh temporary folder, maker and target bitmap, so nothing carries over from
// one test to the next.
class PictureDecoding : public ::testing::Test {
protected:
    TempFolder dir;
    TThumbNailMaker maker;
    Bitmap target;
};

TEST_F(PictureDecoding, LargePhotographIsDecodedAtOneEighthAndCentredInTheBox) {
    const auto path = dir / "P0000001.JPG";
    // Dark, textured quarters: real detail, and never white where the picture lies.
    testing::writeJpeg(path, 4000, 3000, [](int x, int y) {
        // Five eighths of a quarter colour plus an eighth of photo detail is at most 159 + 31 =
        // 190 per channel, so no picture pixel can be white and the white margins stay
        // distinguishable.
        const Rgb q = quarters(x, y, 4000, 3000), t = testing::photoPixel(x, y);
        return Rgb{static_cast<std::uint8_t>(q.r * 5 / 8 + t.r / 8),
                   static_cast<std::uint8_t>(q.g * 5 / 8 + t.g / 8),
                   static_cast<std::uint8_t>(q.b * 5 / 8 + t.b / 8)};
    });
    // The box is 120 x 85; lastError explains a failure and lastInfo records the sizes chosen on
    // the way.
    ASSERT_TRUE(maker.MakeThumbnail(path, 120, target, 85)) << maker.lastError();
    const PictureLoadInfo& info = maker.lastInfo();
    EXPECT_EQ(info.source, (Size{4000, 3000}));
    // 4000 ≥ 8 × 120 and 3000 ≥ 8 × 85, so the decoder scales by one eighth: 500 x 375.
    EXPECT_EQ(info.jpegScaleDenominator, 8);
    EXPECT_EQ(info.decoded, (Size{500, 375}));
    // Twice the box, because 16 × 240 = 3840 < 4000 and 16 × 170 = 2720 < 3000, while three times
    // would need 5760 < 4000.
    EXPECT_EQ(info.intermediate, (Size{240, 170}));
    // 85 × 4000 / 3000 = 113.3, rounded to 113; the target keeps the full box size and only the
    // picture inside it is narrower.
    EXPECT_EQ(info.final, (Size{113, 85}));
    EXPECT_EQ(target.size(), (Size{120, 85}));
    // The spare 120 − 113 = 7 columns are halved and truncated to 3 on each side, so columns 3 to
    // 116 hold the picture.
    EXPECT_TRUE(columnsAre(target, 0, 3, true));
    EXPECT_TRUE(columnsAre(target, 3, 117, false));
    EXPECT_TRUE(columnsAre(target, 117, 120, true));
    // The loose tolerance allows for the photo detail mixed into each quarter.
    expectQuarters(target, {3, 0, 117, 85}, 90);
}

TEST_F(PictureDecoding, PortraitBitmapGivesANarrowPictureRoundedUp) {
    const auto path = dir / "SCAN.BMP";
    testing::writeBmp(
        path, testing::makeBitmap(1000, 2000, [](int x, int y) { return quarters(x, y, 1000, 2000); }));
    ASSERT_TRUE(maker.MakeThumbnail(path, 120, target, 85)) << maker.lastError();
    // No multiple of the box fits sixteen times into 1000 x 2000, so the intermediate is the box
    // itself.
    EXPECT_EQ(maker.lastInfo().intermediate, (Size{120, 85}));
    // 85 × 1000 / 2000 = 42.5, and the half is rounded up to 43.
    EXPECT_EQ(maker.lastInfo().final, (Size{43, 85}));
    // The spare 77 columns give truncated margins of 38 on each side, leaving columns 38 to 81 for
    // the picture.
    EXPECT_TRUE(columnsAre(target, 0, 38, true));
    EXPECT_TRUE(columnsAre(target, 38, 82, false));
    EXPECT_TRUE(columnsAre(target, 82, 120, true));
    expectQuarters(target, {38, 0, 82, 85}, 40);
}

TEST_F(PictureDecoding, FilesThatCannotBePicturedGiveNoneAndAWhiteTarget) {
    testing::writeBytes(dir / "REPORT.PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj<<>>endobj\n%%EOF\n");
    testing::writeBytes(dir / "OLD.WMF", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'));
    // MISSING.JPG is never written; the same target is reused each time, so every failing call
    // must repaint it white at the box size.
    for (const char* name : {"REPORT.PDF", "OLD.WMF", "MISSING.JPG"}) {
        EXPECT_FALSE(maker.MakeThumbnail(dir / name, 120, target, 85)) << name;
        EXPECT_EQ(target.size(), (Size{120, 85}));
        EXPECT_TRUE(columnsAre(target, 0, 120, true)) << name;
    }
}

TEST_F(PictureDecoding, JpegVariantsKeepTheirColoursAndOrientation) {
    // Only the greyscale flag of the options is read here; the other values are passed on to the
    // writer as given.
    const struct {
        const char* name;
        testing::JpegOptions options;
    } cases[] = {{"BASE.JPG", {}}, {"PROG.JPEG", {90, false, true}}, {"GREY.JPG", {90, true, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeJpeg(
            dir / c.name, 640, 480, [](int x, int y) { return quarters(x, y, 640, 480); }, c.options);
        ASSERT_TRUE(maker.MakeThumbnail(dir / c.name, 120, target, 85)) << maker.lastError();
        // 640 ≥ 4 × 120 and 480 ≥ 4 × 85, but 640 < 8 × 120, so each variant decodes at one
        // quarter.
        EXPECT_EQ(maker.lastInfo().jpegScaleDenominator, 4);
        // The drawn rectangle is rebuilt from the final size with the same centring rule the maker
        // uses.
        const Rect drawn = fitRect(maker.lastInfo().final, {120, 85});
        if (!c.options.greyscale) {
            expectQuarters(target, drawn, 40);
            continue;
        }
        // Grey quarters: red and blue darker than green and yellow.
        const Rgb tl = target.pixel(drawn.left + 10, 10), tr = target.pixel(drawn.right - 10, 10);
        EXPECT_EQ(tl.r, tl.g);
        EXPECT_LT(tl.r + 40, tr.r);
    }
}

// Every stored pixel layout of a bitmap file decodes to the same colours (odd width: row padding
// and packed bits are exercised).
TEST_F(PictureDecoding, BitmapPixelLayouts) {
    const std::vector<Rgb> palette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    const Bitmap image = testing::makeBitmap(13, 5, [&](int x, int y) {
        // The left seven columns use only black and white and the right six cycle through all four
        // entries; for example x = 8, y = 1 gives (8 + 3) % 4 = 3, blue, and x = 3, y = 0 gives 3
        // % 2 = 1, white.
        return palette[static_cast<std::size_t>((x + y * 3) % (x < 7 ? 2 : 4))];
    });
    const struct {
        int bits;
        bool topDown;
        int tolerance;
    } cases[] = {{1, false, 0},  {4, false, 0},  {8, false, 0}, {16, false, 0},
                 {24, false, 0}, {32, false, 0}, {24, true, 0}};
    for (const auto& c : cases) {
        // Every case writes the same file name, overwriting the previous layout.
        SCOPED_TRACE(::testing::Message() << c.bits << " bits" << (c.topDown ? " top-down" : ""));
        const auto path = dir / "LAYOUT.BMP";
        // A 1-bit palette holds only black and white.
        const bool twoColours = c.bits == 1;
        // For one bit per pixel a black and white checkerboard with a two-entry palette replaces
        // the four-colour image.
        const Bitmap source =
            twoColours ? testing::makeBitmap(13, 5, [&](int x, int y) { return palette[(x + y) % 2]; })
                       : image;
        testing::writeBmp(path, source, c.bits,
                          twoColours ? std::vector<Rgb>(palette.begin(), palette.begin() + 2) : palette,
                          c.topDown);
        BmpSource bmp;
        ASSERT_TRUE(bmp.open(path)) << bmp.error();
        // The odd fill colour appears in no palette, so a pixel the decoder fails to write makes
        // the comparison fail.
        Bitmap decoded(13, 5, {1, 2, 3});
        // The sink's size equals its destination rectangle, so with zero tolerance every decoded
        // pixel must land exactly where the source pixel was.
        RowResampler sink(13, 5, decoded, {0, 0, 13, 5});
        ASSERT_TRUE(bmp.decode(sink)) << bmp.error();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_TRUE(near(decoded.pixel(x, y), source.pixel(x, y), c.tolerance)) << x << "," << y;
    }
}

// A 6 x 4 run-length bitmap with a 16-colour palette (colour i = {16i, 255 - 16i, 8i}).
std::string runLengthBmp(int bits, const std::string& data, std::uint32_t width = 6, std::uint32_t height = 4) {
    // The file is a 14-byte file header, a 40-byte info header, a 16-entry palette of 4 bytes
    // each, then the run-length data.
    std::string s = "BM";
    auto put = [&s](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Total file size: 118 header and palette bytes plus the data.
    put(static_cast<std::uint32_t>(14 + 40 + 64 + data.size()), 4);
    put(0, 4);
    // Offset of the pixel data, right after the palette.
    put(14 + 40 + 64, 4);
    put(40, 4);
    put(width, 4);
    // A positive height means the rows are stored bottom-up.
    put(height, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    // Compression 1 is 8-bit run-length and 2 is 4-bit run-length.
    put(bits == 8 ? 1 : 2, 4);
    put(static_cast<std::uint32_t>(data.size()), 4);
    put(0, 4);
    put(0, 4);
    // Sixteen palette entries are declared in use, matching the loop below.
    put(16, 4);
    put(0, 4);
    for (unsigned i = 0; i < 16; ++i) {
        // Palette entries are stored blue, green, red, reserved, so these bytes give the RGB
        // colour {16i, 255 − 16i, 8i}; for i = 15 that is {240, 15, 120}, within a byte.
        s += static_cast<char>(8 * i);
        s += static_cast<char>(255 - 16 * i);
        s += static_cast<char>(16 * i);
        s += '\0';
    }
    return s + data;
}

TEST_F(PictureDecoding, RunLengthBitmapsFollowRunsEscapesAndTheImageBounds) {
    const struct {
        const char* name;
        int bits;
        std::string data;
        const char* expected; // palette indices, top row first, in hex
    } cases[] = {
        {"RLE8: runs, an odd absolute run, a delta over skipped pixels, a clipped run, the end mark", 8,
         std::string("\x03\x01\x00\x03\x02\x03\x04\x00\x00\x00"
                     "\x02\x05\x00\x02\x02\x01"
                     "\x04\x06\x00\x00"
                     "\x06\x07\x00\x01\x05\x09",
                     26),
         "777777"
         "000066"
         "550000"
         "111234"},
        {"RLE4: alternating nibbles, clipped and padded absolute runs, a delta, the end mark", 4,
         std::string("\x04\x12\x00\x03\x34\x50\x00\x00"
                     "\x00\x05\x67\x89\xA0\x00\x00\x00"
                     "\x00\x02\x03\x01"
                     "\x03\xBC\x00\x01",
                     24),
         "000BCB"
         "000000"
         "6789A0"
         "121234"},
        {"the last row ends the data without an end mark", 8,
         std::string("\x06\x03\x00\x00\x00\x02\x00\x02\x06\x04\x00\x00", 12),
         "444444"
         "000000"
         "000000"
         "333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "RLE.BMP";
        testing::writeBytes(path, runLengthBmp(c.bits, c.data));
        BmpSource bmp;
        ASSERT_TRUE(bmp.open(path)) << bmp.error();
        // The fill colour matches no palette entry, so pixels the data skips must still be written
        // by the decoder, with index 0, to match the expected zeros.
        Bitmap decoded(6, 4, {1, 2, 3});
        RowResampler sink(6, 4, decoded, {0, 0, 6, 4});
        ASSERT_TRUE(bmp.decode(sink)) << bmp.error();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Each expected character is one hexadecimal palette index, read left to right and
                // top row first.
                const int i = std::stoi(std::string(1, c.expected[y * 6 + x]), nullptr, 16);
                const Rgb colour{static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(255 - 16 * i),
                                 static_cast<std::uint8_t>(8 * i)};
                ASSERT_EQ(decoded.pixel(x, y), colour) << x << "," << y;
            }
    }
    // And the maker draws a thumbnail of one.
    ASSERT_TRUE(maker.MakeThumbnail(dir / "RLE.BMP", 120, target, 85)) << maker.lastError();
    EXPECT_EQ(maker.lastInfo().source, (Size{6, 4}));
}

// A few bytes of run-length data whose header claims a huge picture: the work and memory follow the
// data and the thumbnail, and a side no picture has is refused at the header. Each case runs in a
// child process, whose peak memory is measured and which a hang would not outlive.
TEST_F(PictureDecoding, RunLengthBombsTakeLittleMemoryAndTime) {
    // Ten rows of one red pixel, then the end mark: the rest of the picture is skipped.
    std::string data;
    for (int i = 0; i < 10; ++i)
        data += std::string("\x01\x01\x00\x00", 4);
    data += std::string("\x00\x01", 2);
    const struct {
        const char* what;
        std::uint32_t width, height;
        bool pictured;
    } cases[] = {
        {"1 x 268,435,456 (a side no picture has)", 1, 268435456, false},
        {"16,384 x 16,384 (within the limits)", 16384, 16384, true},
        {"262,144 x 2,048 (the widest allowed)", 262144, 2048, true},
    };
    // The threadsafe style re-runs the test binary for each child process instead of forking the
    // current one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "BOMB.BMP";
        testing::writeBytes(path, runLengthBmp(8, data, c.width, c.height));
        // The child exits with 2 when the picture was made or refused against the case's
        // expectation, 3 when its peak resident memory grew by more than 64 MiB, and 0 otherwise;
        // the alarm's signal kills a child that runs too long, which also fails the expected exit
        // code.
        EXPECT_EXIT(
            {
                ::alarm(60); // the old decoder took a quarter of an hour
                rusage before{};
                ::getrusage(RUSAGE_SELF, &before);
                bool pictured = true;
                try {
                    // Both an empty bitmap and a thrown picture error count as no picture.
                    const Bitmap picture = loadPicture(path, 120, 85);
                    pictured = !picture.empty();
                } catch (const EPictureError&) {
                    pictured = false;
                }
                rusage after{};
                ::getrusage(RUSAGE_SELF, &after);
                const long grownKiB = after.ru_maxrss - before.ru_maxrss;
                std::_Exit(pictured != c.pictured ? 2 : grownKiB > 64 * 1024 ? 3 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(PictureDecoding, IconUsesItsLargestBitmapImageOnWhite) {
    // The masks start all opaque: sixteen by sixteen gives 256 flags, all false.
    testing::IconImage small{testing::makeBitmap(16, 16, [](int, int) { return kRed; }), {}, {}, false};
    small.transparent.assign(256, false);
    testing::IconImage large{testing::makeBitmap(48, 48, [](int, int) { return kBlue; }), {}, {}, false};
    for (int i = 0; i < 48 * 48; ++i)
        large.alpha.push_back(i % 48 < 24 ? 0 : 255); // left half transparent
    // The PNG-coded entry carries no bitmap; the picture must come from the 48 x 48 image, not
    // from it.
    testing::IconImage png{Bitmap(), {}, {}, true};
    testing::writeIco(dir / "APP.ICO", {small, large, png});
    ASSERT_TRUE(maker.MakeThumbnail(dir / "APP.ICO", 120, target, 85)) << maker.lastError();
    EXPECT_EQ(maker.lastInfo().source, (Size{48, 48}));
    // A square source fills the box height, so 48 x 48 becomes 85 x 85.
    EXPECT_EQ(maker.lastInfo().final, (Size{85, 85}));
    // The spare 35 columns give truncated margins of 17, so the two samples ten pixels in fall in
    // the transparent left half and the opaque blue right half.
    const Rect drawn = fitRect({85, 85}, {120, 85});
    EXPECT_EQ(target.pixel(drawn.left + 10, 42), kWhite);
    EXPECT_EQ(target.pixel(drawn.right - 10, 42), kBlue);

    // The masked image alone: transparent pixels stay white.
    testing::IconImage masked = small;
    for (int i = 0; i < 256; ++i)
        masked.transparent[static_cast<std::size_t>(i)] = i / 16 >= 8; // bottom half
    testing::writeIco(dir / "MASK.ICO", {masked});
    Bitmap icon;
    std::string error;
    ASSERT_TRUE(decodeIcon(dir / "MASK.ICO", icon, error)) << error;
    EXPECT_EQ(icon.pixel(4, 2), kRed);
    EXPECT_EQ(icon.pixel(4, 13), kWhite);
}

TEST_F(PictureDecoding, TiffLayoutsAndTheirPixelKinds) {
    const Bitmap image = testing::makeBitmap(40, 24, [](int x, int y) { return quarters(x, y, 40, 24); });
    const auto grey = [](Rgb c) {
        // The weights add up to 256, so the shift divides by it: red gives 76, green 149, blue 28
        // and yellow 226.
        const auto v = static_cast<std::uint8_t>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
        return Rgb{v, v, v};
    };
    // With the threshold at 128, red and blue quarters turn black and green and yellow turn white.
    const auto bilevel = [&](Rgb c) { return grey(c).r < 128 ? Rgb{0, 0, 0} : kWhite; };
    const auto same = [](Rgb c) { return c; };
    const struct {
        const char* name;
        testing::TiffPage page;
        int colourKind;
        TiffPixelFormat format;
        std::function<Rgb(Rgb)> expected;
        // Only the JPEG case allows any difference in colour.
        int tolerance;
    } cases[] = {
        {"plain RGB",
         {image, testing::TiffKind::Rgb, COMPRESSION_NONE},
         24,
         TiffPixelFormat::FullColour,
         same,
         0},
        {"LZW RGB",
         {image, testing::TiffKind::Rgb, COMPRESSION_LZW},
         24,
         TiffPixelFormat::FullColour,
         same,
         0},
        {"PackBits RGB in strips",
         {image, testing::TiffKind::Rgb, COMPRESSION_PACKBITS, false, false, 5},
         24,
         TiffPixelFormat::FullColour,
         same,
         0},
        {"Deflate grey",
         {image, testing::TiffKind::Grey, COMPRESSION_ADOBE_DEFLATE},
         8,
         TiffPixelFormat::Palette,
         grey,
         0},
        {"G4 bilevel",
         {image, testing::TiffKind::Bilevel, COMPRESSION_CCITTFAX4},
         1,
         TiffPixelFormat::Monochrome,
         bilevel,
         0},
        {"4-bit palette",
         {image, testing::TiffKind::Palette4, COMPRESSION_NONE},
         4,
         TiffPixelFormat::Palette,
         same,
         0},
        {"tiled RGB",
         {image, testing::TiffKind::Rgb, COMPRESSION_LZW, true},
         24,
         TiffPixelFormat::FullColour,
         same,
         0},
        {"planes in strips",
         {image, testing::TiffKind::Rgb, COMPRESSION_NONE, false, true, 7},
         24,
         TiffPixelFormat::FullColour,
         same,
         0},
        {"JPEG YCbCr",
         {image, testing::TiffKind::YCbCrJpeg, COMPRESSION_JPEG, false, false, 16},
         24,
         TiffPixelFormat::FullColour,
         same,
         60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "LAYOUT.TIF";
        testing::writeTiff(path, {c.page});
        TGraphicTIFF graphic;
        ASSERT_TRUE(graphic.loadFromFile(path)) << graphic.error();
        EXPECT_EQ(graphic.imageCount(), 1);
        EXPECT_EQ(graphic.width(), 40);
        EXPECT_EQ(graphic.height(), 24);
        EXPECT_EQ(graphic.colourKind(), c.colourKind);
        EXPECT_EQ(graphic.pixelFormat(), c.format);
        // The fill colour matches no expected pixel, so any pixel left undrawn fails the
        // comparison.
        Bitmap decoded(40, 24, {1, 2, 3});
        ASSERT_TRUE(graphic.draw(decoded, {0, 0, 40, 24})) << graphic.error();
        // JPEG blurs the borders between quarters: compare their inner parts only.
        const int margin = c.tolerance > 0 ? 4 : 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                if (margin && (std::abs(x - 20) < margin || std::abs(y - 12) < margin))
                    continue;
                ASSERT_TRUE(near(decoded.pixel(x, y), c.expected(image.pixel(x, y)), c.tolerance))
                    << x << "," << y;
            }
    }
}

TEST_F(PictureDecoding, MultiPageTiffDrawsFromTheSmallestPageTwiceTheTarget) {
    const auto solid = [](int w, int h, Rgb c) {
        return testing::makeBitmap(w, h, [c](int, int) { return c; });
    };
    const auto path = dir / "PYRAMID.TIF";
    testing::writeTiff(path, {{solid(1600, 1200, kRed), testing::TiffKind::Rgb, COMPRESSION_LZW},
                              {solid(800, 600, kGreen), testing::TiffKind::Rgb, COMPRESSION_LZW},
                              {solid(400, 300, kBlue), testing::TiffKind::Rgb, COMPRESSION_LZW},
                              {solid(200, 150, kYellow), testing::TiffKind::Rgb, COMPRESSION_LZW}});
    TGraphicTIFF graphic;
    ASSERT_TRUE(graphic.loadFromFile(path)) << graphic.error();
    EXPECT_EQ(graphic.imageCount(), 4);
    const struct {
        int width, height, image;
    } choices[] = {{113, 85, 2}, {200, 150, 2}, {201, 150, 1}, {300, 200, 1}, {50, 40, 3}, {900, 700, 0}};
    for (const auto& c : choices)
        EXPECT_EQ(graphic.chooseImage(c.width, c.height), c.image) << c.width << "x" << c.height;

    ASSERT_TRUE(maker.MakeThumbnail(path, 120, target, 85)) << maker.lastError();
    // The maker asks for the final 113 x 85, so page 2 is drawn and the centre of the target is
    // blue.
    EXPECT_EQ(maker.lastInfo().tiffImage, 2);
    EXPECT_EQ(target.pixel(60, 42), kBlue);

    // Pages of one size (a scanned document): its first page is shown.
    const auto pages = dir / "DOCUMENT.TIF";
    testing::writeTiff(pages, {{solid(800, 600, kRed), testing::TiffKind::Rgb, COMPRESSION_LZW},
                               {solid(800, 600, kGreen), testing::TiffKind::Rgb, COMPRESSION_LZW},
                               {solid(800, 600, kBlue), testing::TiffKind::Rgb, COMPRESSION_LZW}});
    ASSERT_TRUE(maker.MakeThumbnail(pages, 120, target, 85)) << maker.lastError();
    // With equal sizes no page is smaller than another, and the first is chosen.
    EXPECT_EQ(maker.lastInfo().tiffImage, 0);
    EXPECT_EQ(target.pixel(60, 42), kRed);
}

TEST_F(PictureDecoding, HugeScannedDrawingIsReducedInStepsFromItsLines) {
    // A bilevel scan in one fax-coded strip: the lines are streamed, never held whole.
    const auto path = dir / "DRAWING.TIF";
    const Bitmap sheet = testing::makeBitmap(4000, 2800, [](int x, int y) {
        // Black fills the top-left quarter, plus 4-pixel vertical lines every 400 columns; the
        // lines cover only 1 % of the rest.
        return (x < 2000 && y < 1400) || (x % 400 < 4) ? Rgb{0, 0, 0} : kWhite;
    });
    testing::writeTiff(path, {{sheet, testing::TiffKind::Bilevel, COMPRESSION_CCITTFAX4}});
    ASSERT_TRUE(maker.MakeThumbnail(path, 120, target, 85)) << maker.lastError();
    // 120 × 2800 / 4000 = 84 rows, so the picture spans the full box width.
    EXPECT_EQ(maker.lastInfo().final, (Size{120, 84}));
    // One step of sixteen from 4000 x 2800 gives 250 x 175, from which the final size is less than
    // sixteen times smaller.
    EXPECT_EQ(maker.lastInfo().reductions, (std::vector<Size>{{250, 175}}));
    EXPECT_LT(target.pixel(20, 20).r, 40);   // the black top-left quarter
    // A sample away from the quarter averages mostly white with a little of a thin line at most.
    EXPECT_GT(target.pixel(100, 70).r, 200); // mostly white elsewhere
}

} // namespace
} // namespace veritan

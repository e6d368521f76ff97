// Thumbnails written as files with one JSON line each (the command line's thumbnail output).

#include "ImageFixtures.h"

#include "thumbnails/ThumbnailFiles.h"

#include <gtest/gtest.h>

namespace veritan {
namespace {

using testing::TempFolder;

TEST(ThumbnailFiles, EachPictureIsWrittenAsPpmUnderItsOwnName) {
    TempFolder dir;
    // Two folders let two source files share one name.
    std::filesystem::create_directories(dir / "DISC1");
    std::filesystem::create_directories(dir / "DISC2");
    for (const char* folder : {"DISC1", "DISC2"})
        testing::writeJpeg(dir / folder / "IMG.JPG", 400, 300,
                           [](int x, int y) { return testing::photoPixel(x, y); });
    testing::writeBytes(dir / "NOTE.PDF", "%PDF-1.4\n");
    // Every picture is written under the output folder, whatever folder its source is in.
    ThumbnailFileWriter writer(dir / "out");

    const ThumbnailFileResult first = writer.write(dir / "DISC1" / "IMG.JPG");
    const ThumbnailFileResult second = writer.write(dir / "DISC2" / "IMG.JPG");
    const ThumbnailFileResult pdf = writer.write(dir / "NOTE.PDF");

    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.output, dir / "out" / "IMG.JPG.ppm");
    // The second file of the same name gets a numbered suffix instead of replacing the first.
    EXPECT_EQ(second.output, dir / "out" / "IMG.JPG (2).ppm");
    EXPECT_EQ(first.info.final, (Size{113, 85}));
    EXPECT_FALSE(pdf.ok);
    EXPECT_TRUE(pdf.output.empty());
    // A file that cannot be pictured leaves no output and no output path.
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "NOTE.PDF.ppm"));

    const std::string ppm = testing::readBytes(first.output);
    const std::string header = "P6\n120 85\n255\n";
    // A binary PPM: the text header, then three bytes per pixel for 120 x 85 pixels, 30,600 bytes
    // in all.
    ASSERT_EQ(ppm.size(), header.size() + 120 * 85 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    EXPECT_EQ(ppm.substr(header.size(), 9), std::string(9, '\xFF')); // the white bar at the left
    // The pixel in column 60 of the top row, at byte 180, lies inside the picture and is not
    // white.
    EXPECT_NE(ppm.substr(header.size() + 60 * 3, 3), std::string(3, '\xFF'));
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().extension(), ".ppm"); // no temporary file left behind
}

TEST(ThumbnailFiles, JsonLineDescribesTheResult) {
    ThumbnailFileResult ok;
    ok.source = "/discs/PHOTO/PIC/P0000001.JPG";
    ok.output = "/out/P0000001.JPG.ppm";
    ok.ok = true;
    ok.box = {120, 85};
    ok.info.source = {4000, 3000};
    ok.info.jpegScaleDenominator = 8;
    ok.info.final = {113, 85};
    // Milliseconds are written with exactly three decimals, as 41.250 and 0.500 show.
    ok.milliseconds = 41.25;
    ThumbnailFileResult failed;
    // The name mixes quotes, a backslash, a tab and non-ASCII characters to exercise the escaping.
    failed.source = "/discs/写真 \"1\"\\a\tb.JPG";
    failed.box = {120, 85};
    failed.milliseconds = 0.5;
    failed.error = "Premature end of JPEG file";

    // A success carries its output path, the box, the source size, the scale denominator and the
    // drawn picture size, in this key order, and no error.
    EXPECT_EQ(thumbnailResultJson(ok),
              R"({"file":"/discs/PHOTO/PIC/P0000001.JPG","ok":true,"output":"/out/P0000001.JPG.ppm",)"
              R"("width":120,"height":85,"source_width":4000,"source_height":3000,"scale_denominator":8,)"
              R"("picture_width":113,"picture_height":85,"ms":41.250})");
    EXPECT_EQ(thumbnailResultJson(failed),
              R"({"file":"/discs/写真 \"1\"\\a\u0009b.JPG","ok":false,"width":120,"height":85,"ms":0.500,)"
              R"("error":"Premature end of JPEG file"})");
}

} // namespace
} // namespace veritan

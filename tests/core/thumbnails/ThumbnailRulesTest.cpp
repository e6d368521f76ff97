// Sizing rules of thumbnails and the registry of picture formats.

#include "thumbnails/GraphicFormats.h"
#include "thumbnails/PictureLoader.h"
#include "thumbnails/ThumbNailMaker.h"

#include <gtest/gtest.h>

namespace veritan {
namespace {

TEST(GraphicFormats, RegisteredInOrderWithTheirClasses) {
    const auto formats = graphicFormats();
    // The order of the list is itself checked, entry by entry.
    ASSERT_EQ(formats.size(), 8u);
    const char* expected[] = {"wmf", "emf", "ico", "bmp", "jpg", "jpeg", "tif", "tiff"};
    for (std::size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(formats[i].extension, expected[i]);
    EXPECT_EQ(formats[1].description, "エンハンスト メタファイル");
    EXPECT_EQ(formats[5].description, "JPEG イメージファイル");
    EXPECT_EQ(formats[6].graphicClass, GraphicClass::Tiff);
    EXPECT_TRUE(formats[7].registeredWithLoader);
    // Of the two JPEG extensions only "jpeg" is expected to be registered with the loader, while
    // both TIFF extensions are.
    EXPECT_FALSE(formats[4].registeredWithLoader);
}

TEST(GraphicFormats, PicturedExactlyWhenTheLowerCasedExtensionIsRegistered) {
    const struct {
        const char* path;
        bool pictured;
    } cases[] = {
        {"PHOTO/PIC/P0000001.JPG", true},
        {"a.jpeg", true},
        {"D0001.TIF", true},
        {"x.Tiff", true},
        {"icon.ICO", true},
        {"plan.BMP", true},
        {"old.WMF", true},
        {"new.emf", true},
        {"REPORT.PDF", false},
        {"DRAWING.P21", false},
        {"book.xlsx", false},
        {"jpg", false},
        {"photo.jpg.pdf", false},
        {"PIC.JPG\\README", false},
        {"dir.jpg/FILE", false},
        {"trailing.", false},
        {"", false},
    };
    // Only the extension of the last path component counts, compared in lower case:
    // "photo.jpg.pdf" ends in pdf, "dir.jpg/FILE" has none, a bare "jpg" or "trailing." has none,
    // and a backslash does not split a component.
    for (const auto& c : cases)
        EXPECT_EQ(canPicture(c.path), c.pictured) << c.path;
}

TEST(ThumbnailRules, RoundingOfHalves) {
    EXPECT_EQ(roundAwayFromZero(42.5), 43);
    EXPECT_EQ(roundAwayFromZero(-42.5), -43);
    EXPECT_EQ(roundAwayFromZero(113.333), 113);
    // Halves go to the even neighbour: 42.5 becomes 42 and 43.5 becomes 44.
    EXPECT_EQ(roundHalfEven(42.5), 42);
    EXPECT_EQ(roundHalfEven(43.5), 44);
    EXPECT_EQ(roundHalfEven(6.6), 7);
}

TEST(ThumbnailRules, JpegScaleStopsWhenHalfNoLongerCoversTheBoxAndNeverPassesOneEighth) {
    const struct {
        int W, H, denom;
    } cases[] = {
        {4000, 3000, 8},   {960, 680, 8},   {959, 680, 4},  {960, 679, 4}, {480, 340, 4},
        {479, 340, 2},     {240, 170, 2},   {239, 170, 1},  {120, 85, 1},  {100, 50, 1},
        {20000, 15000, 8}, {3000, 4000, 8}, {200, 4000, 1},
    };
    // The denominator is the largest of 1, 2, 4 and 8 with the source at least that many boxes
    // wide and high: 960 x 680 is 8 × 120 by 8 × 85, while 959 or 679 drops to 4, and any larger
    // source stays at 8.
    for (const auto& c : cases)
        EXPECT_EQ(jpegScaleDenominator(c.W, c.H, 120, 85), c.denom) << c.W << "x" << c.H;
}

TEST(ThumbnailRules, IntermediateIsTheLargestBoxMultipleSixteenTimesBelowTheSource) {
    const struct {
        int W, H;
        Size expected;
    } cases[] = {
        {4000, 3000, {240, 170}},     // n = 2: 3840 < 4000 and 2720 < 3000
        {3840, 3000, {120, 85}},      // 3840 is not below 3840
        {1000, 2000, {120, 85}},      // no multiple qualifies
        {40000, 30000, {1920, 1360}}, // n = 17 would qualify: 16 is the most
        {31000, 20000, {1680, 1190}}, // the height limits n to 14
    };
    // The multiple n is the largest one, up to 16, for which 16 × n boxes are strictly smaller
    // than the source in both directions; for 31000 x 20000, 15 × 16 × 85 = 20400 is too high, so
    // n = 14.
    for (const auto& c : cases)
        EXPECT_EQ(intermediateSize(c.W, c.H, 120, 85), c.expected) << c.W << "x" << c.H;
}

TEST(ThumbnailRules, FinalSizeKeepsTheAspectRatioRoundingHalvesUp) {
    const struct {
        int W, H;
        Size expected;
    } cases[] = {
        {4000, 3000, {113, 85}}, {1000, 2000, {43, 85}}, {120, 85, {120, 85}},  {2400, 1000, {120, 50}},
        {10000, 10, {120, 1}},   {10, 10000, {1, 85}},   {240, 170, {120, 85}}, {16, 16, {85, 85}},
    };
    // The source is fitted to the box keeping its aspect ratio and never drops below one pixel:
    // 10000 x 10 would round to 0 rows but gives 1, and small sources such as 16 x 16 are
    // enlarged.
    for (const auto& c : cases)
        EXPECT_EQ(finalPictureSize(c.W, c.H, 120, 85), c.expected) << c.W << "x" << c.H;
}

TEST(ThumbnailRules, SourcesWithoutIntermediateShrinkAtMostSixteenTimesPerStep) {
    // 1600 / 113 is under 16, so no step is needed.
    EXPECT_TRUE(reductionSteps({1600, 1200}, {113, 85}).empty());
    EXPECT_EQ(reductionSteps({1920, 1360}, {113, 85}), (std::vector<Size>{{120, 85}}));
    // Each step divides by 16, rounding up: 40000 / 16 = 2500, then 2500 / 16 = 156.25 becomes 157
    // and 1875 / 16 = 117.2 becomes 118, after which less than sixteen times remains.
    EXPECT_EQ(reductionSteps({40000, 30000}, {113, 85}), (std::vector<Size>{{2500, 1875}, {157, 118}}));
    // 1920 / 119 is just over 16, so one step is taken; the height, 90 / 16, would fall below the
    // final 85 and stays at 85.
    EXPECT_EQ(reductionSteps({1920, 90}, {119, 85}), (std::vector<Size>{{120, 85}}));
}

TEST(ThumbnailRules, FitRectCentresWithHalvedRoundedMargins) {
    const struct {
        Size picture;
        Rect expected;
    } cases[] = {
        {{113, 85}, {3, 0, 117, 85}}, // landscape photograph: 7 / 2
        {{43, 85}, {38, 0, 82, 85}},  // portrait: 77 / 2
        {{120, 85}, {0, 0, 120, 85}},
        {{120, 50}, {0, 17, 120, 68}}, // wider than the box: bars above and below (35 / 2)
        {{1, 85}, {59, 0, 61, 85}},
    };
    // Each margin is half the spare space, truncated, on both sides, so an odd spare space widens
    // the rectangle by one: 120 − 113 = 7 gives margins of 3 and the rectangle 3 to 117.
    for (const auto& c : cases)
        EXPECT_EQ(fitRect(c.picture, {120, 85}), c.expected) << c.picture.width << "x" << c.picture.height;
}

} // namespace
} // namespace veritan

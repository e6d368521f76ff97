// Reading a photo folder's management file into records, and the orientation a camera recorded.

#include "TestPictures.h"

#include "PictureDecode.h"
#include "reading/PhotoAlbum.h"
#include "support/ReadingFixture.h"
#include "thumbnails/ExifOrientation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using phototest::kQuarterColours;
using phototest::quarterJpeg;

// The sample deliverable's photo folder in the source tree; both this test and the window tests
// read it.
const fs::path kSamplePhoto = fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction" / "PHOTO";

TEST(PhotoAlbumTest, ReadsTheSamplePhotoFolder) {
    const PhotoAlbum album = readPhotoAlbum(kSamplePhoto);
    ASSERT_EQ(album.records.size(), 30u);
    EXPECT_EQ(album.standard, "土木201603-01");
    const PhotoRecord& first = album.records.front();
    EXPECT_EQ(first.serial, "1");
    EXPECT_EQ(first.fileName, "P0000001.JPG");
    EXPECT_EQ(first.mediaNo, "1");
    EXPECT_EQ(first.major, "工事");
    EXPECT_EQ(first.kind, "着手前及び完成写真");
    EXPECT_EQ(first.work, "護岸工");
    EXPECT_EQ(first.type, "護岸基礎工");
    EXPECT_EQ(first.detail, "基礎コンクリート");
    EXPECT_EQ(first.title, "着手前 全景");
    EXPECT_EQ(first.place, "No.12+5.0 付近");
    EXPECT_EQ(first.date, "2023-04-18");
    EXPECT_EQ(first.representative, "1");
    EXPECT_EQ(first.frequency, "1");
    // Only the first sample record carries a reference drawing, and its name resolves to a file on
    // disc.
    ASSERT_EQ(first.drawings.size(), 1u);
    EXPECT_EQ(first.drawings[0].fileName, "D0000001.JPG");
    EXPECT_EQ(first.drawings[0].title, "位置図");
    ASSERT_TRUE(first.drawings[0].path);
    EXPECT_EQ(first.drawings[0].path->filename(), "D0000001.JPG");
    // Every sample record's photograph is found, so none of the 30 paths may be empty.
    for (const PhotoRecord& r : album.records)
        EXPECT_TRUE(r.path) << r.fileName;
    EXPECT_TRUE(album.records[1].drawings.empty());

    // The deliverable's root stands for its photo folder.
    const PhotoAlbum fromRoot = readPhotoAlbum(kSamplePhoto.parent_path());
    EXPECT_EQ(fromRoot.records.size(), 30u);
    // Reading the root must settle on the same management file as reading PHOTO directly.
    EXPECT_EQ(fromRoot.managementFile, album.managementFile);
}

// One record in the layouts that real files use: the current grouped one, the older one with the
// medium number in the record and no groups, and files that put 代表写真 inside 撮影情報.
TEST(PhotoAlbumTest, FieldsAreFoundInEveryLayout) {
    // record is the inner text of one 写真情報 element, and drawings is how many reference drawings
    // that layout yields.
    struct Case {
        const char* name;
        const char* record;
        size_t drawings;
    };
    const Case cases[] = {
        {"grouped",
         "<写真ファイル情報><シリアル番号>7</シリアル番号><写真ファイル名>p0000007.jpg</写真ファイル名>"
         "<メディア番号>2</メディア番号></写真ファイル情報>"
         "<撮影工種区分><写真-大分類>工事</写真-大分類><写真区分>施工状況写真</写真区分><工種>土工</工種>"
         "<種別>掘削工</種別><細別>床掘り</細別><写真タイトル>掘削状況</写真タイトル></撮影工種区分>"
         "<付加情報><参考図ファイル名>D0000001.JPG</参考図ファイル名><参考図タイトル>位置図</"
         "参考図タイトル></付加情報>"
         "<付加情報><参考図ファイル名>D0000002.PDF</参考図ファイル名><参考図タイトル>平面図</"
         "参考図タイトル></付加情報>"
         "<撮影情報><撮影箇所>No.3</撮影箇所><撮影年月日>2024-01-05</撮影年月日></撮影情報>"
         "<代表写真>1</代表写真><提出頻度写真>0</提出頻度写真><請負者説明文>午前中に撮影</請負者説明文>",
         2},
        {"older, flat",
         "<シリアル番号>7</シリアル番号><写真ファイル名>p0000007.jpg</写真ファイル名><メディア番号>2</"
         "メディア番号>"
         "<写真-大分類>工事</写真-大分類><写真区分>施工状況写真</写真区分><工種>土工</工種><種別>掘削工</"
         "種別>"
         "<細別>床掘り</細別><写真タイトル>掘削状況</写真タイトル>"
         "<参考図ファイル名>D0000001.JPG</参考図ファイル名><参考図タイトル>位置図</参考図タイトル>"
         "<参考図ファイル名>D0000002.PDF</参考図ファイル名><参考図タイトル>平面図</参考図タイトル>"
         "<撮影箇所>No.3</撮影箇所><撮影年月日>2024-01-05</撮影年月日>"
         "<代表写真>1</代表写真><提出頻度写真>0</提出頻度写真><請負者説明文>午前中に撮影</請負者説明文>",
         2},
        {"representative inside 撮影情報",
         "<写真ファイル情報><シリアル番号>7</シリアル番号><写真ファイル名>p0000007.jpg</写真ファイル名></"
         "写真ファイル情報>"
         "<メディア番号>2</メディア番号>"
         "<撮影工種区分><写真-大分類>工事</写真-大分類><写真区分>施工状況写真</写真区分><工種>土工</工種>"
         "<種別>掘削工</種別><細別>床掘り</細別><写真タイトル> 掘削状況 </写真タイトル></撮影工種区分>"
         "<撮影情報><撮影箇所>No.3</撮影箇所><撮影年月日>2024-01-05</撮影年月日><代表写真>1</代表写真></"
         "撮影情報>"
         "<提出頻度写真>0</提出頻度写真><請負者説明文>午前中に撮影</請負者説明文>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readtest::TempFolder temp;
        // Each case gets a fresh folder holding a Shift JIS management file with a single record
        // wrapped in the same envelope.
        readtest::writeSjisXml(
            temp.path() / "PHOTO.XML",
            std::string("<photodata><基礎情報><写真フォルダ名>PHOTO/PIC</写真フォルダ名></基礎情報>"
                        "<写真情報>") +
                c.record + "</写真情報></photodata>");
        // The record names p0000007.jpg in lower case, but the file on disc is upper case.
        temp.file("PIC/P0000007.JPG", quarterJpeg(16, 16));
        // Only the first drawing is written, so D0000002.PDF must be listed with an empty path.
        temp.file("DRA/D0000001.JPG", quarterJpeg(16, 16));
        const PhotoAlbum album = readPhotoAlbum(temp.path());
        ASSERT_EQ(album.records.size(), 1u);
        const PhotoRecord& r = album.records[0];
        EXPECT_EQ(r.serial, "7");
        EXPECT_EQ(r.mediaNo, "2");
        EXPECT_EQ(r.major, "工事");
        EXPECT_EQ(r.kind, "施工状況写真");
        EXPECT_EQ(r.work, "土工");
        EXPECT_EQ(r.type, "掘削工");
        EXPECT_EQ(r.detail, "床掘り");
        // The third layout pads the title with spaces, and the expected value is the trimmed text.
        EXPECT_EQ(r.title, "掘削状況");
        EXPECT_EQ(r.place, "No.3");
        EXPECT_EQ(r.date, "2024-01-05");
        EXPECT_EQ(r.representative, "1");
        EXPECT_EQ(r.frequency, "0");
        EXPECT_EQ(r.contractorNote, "午前中に撮影");
        // Names on disc are matched without regard to case.
        ASSERT_TRUE(r.path);
        EXPECT_EQ(r.path->filename(), "P0000007.JPG");
        ASSERT_EQ(r.drawings.size(), c.drawings);
        if (c.drawings == 2) {
            EXPECT_EQ(r.drawings[0].title, "位置図");
            EXPECT_TRUE(r.drawings[0].path);
            EXPECT_EQ(r.drawings[1].fileName, "D0000002.PDF");
            EXPECT_EQ(r.drawings[1].title, "平面図");
            EXPECT_FALSE(r.drawings[1].path) << "not on disc";
        }
    }
}

TEST(PhotoAlbumTest, NamesThatLeaveTheFolderFindNoFile) {
    readtest::TempFolder temp;
    temp.file("PIC/P1.JPG", quarterJpeg(8, 8));
    // A file really exists where "../../SECRET.JPG" would lead, so an empty path shows the name
    // was refused rather than merely not found.
    temp.file("SECRET.JPG", quarterJpeg(8, 8));
    readtest::writeSjisXml(temp.path() / "PHOTO" / "PHOTO.XML",
                           "<photodata><写真情報><写真ファイル名>../../SECRET.JPG</写真ファイル名></写真情報>"
                           "<写真情報><写真ファイル名>/etc/passwd</写真ファイル名></写真情報></photodata>");
    const PhotoAlbum album = readPhotoAlbum(temp.path() / "PHOTO");
    // Both records are still read; only their paths are withheld.
    ASSERT_EQ(album.records.size(), 2u);
    EXPECT_FALSE(album.records[0].path);
    EXPECT_FALSE(album.records[1].path);
}

TEST(PhotoAlbumTest, FoldersThatCannotBeShownAreToldInJapanese) {
    using Kind = EPhotoAlbumError::Kind;
    struct Case {
        const char* name;
        // The three forms are handled below: a null pointer creates PHOTO with no management file,
        // an empty string points at a NOWHERE folder that is never created, and any other text is
        // written as PHOTO.XML.
        const char* managementFile; // nullptr: none; "" : no folder at all
        Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {"no folder", "", Kind::NoFolder, "が見つかりません"},
        {"no management file", nullptr, Kind::NoManagementFile, "PHOTO.XML がありません"},
        {"broken file", "<photodata><写真情報></photodata>", Kind::Unreadable, "を読み込めませんでした"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readtest::TempFolder temp;
        fs::path folder = temp.path() / "PHOTO";
        if (c.managementFile && !*c.managementFile)
            folder = temp.path() / "NOWHERE";
        else
            fs::create_directories(folder);
        if (c.managementFile && *c.managementFile)
            readtest::writeSjisXml(folder / "PHOTO.XML", c.managementFile);
        try {
            readPhotoAlbum(folder);
            // Reaching this line means readPhotoAlbum returned instead of throwing.
            FAIL() << "no error";
        } catch (const EPhotoAlbumError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            // Only a fragment of the message is compared.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ExifOrientationTest, ReadsTheRecordedOrientation) {
    // All eight orientations must round-trip in both TIFF byte orders, big-endian MM and
    // little-endian II.
    for (bool little : {false, true})
        for (int o = 1; o <= 8; ++o)
            EXPECT_EQ(exifOrientationOf(quarterJpeg(8, 8, o, little)), o) << o << (little ? " II" : " MM");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // A picture tagged 6, reused below to build the broken inputs and the file on disc.
    const std::string tagged = quarterJpeg(8, 8, 6);
    // Each broken or missing tag must fall back to 1, upright.
    const Case upright[] = {
        {"no EXIF block", quarterJpeg(8, 8)},
        {"orientation out of range", quarterJpeg(8, 8, 9)},
        {"EXIF block cut short", tagged.substr(0, 30)},
        {"not a JPEG", "GIF89a" + tagged},
        {"empty", ""},
    };
    for (const Case& c : upright)
        EXPECT_EQ(exifOrientationOf(c.bytes), 1) << c.name;

    readtest::TempFolder temp;
    const fs::path file = temp.file("P.JPG", tagged);
    EXPECT_EQ(readExifOrientation(file), 6);
    // A file that does not exist also reads as upright.
    EXPECT_EQ(readExifOrientation(temp.path() / "MISSING.JPG"), 1);
}

// The stored quarters red, blue / green, yellow, seen upright for each orientation.
TEST(ExifOrientationTest, PicturesAreTurnedUpright) {
    // The enum values index kQuarterColours, so R is 0 and Y is 3.
    enum { R, B, G, Y };
    struct Case {
        int orientation;
        int topLeft, topRight, bottomLeft, bottomRight;
    };
    // Orientation 6 is a quarter turn clockwise: the stored bottom-left G comes to the top left,
    // and the stored top row R B becomes the right column.
    const Case cases[] = {
        {1, R, B, G, Y}, {2, B, R, Y, G}, {3, Y, G, B, R}, {4, G, Y, R, B},
        {5, R, G, B, Y}, {6, G, R, Y, B}, {7, Y, B, G, R}, {8, B, Y, R, G},
    };
    readtest::TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const fs::path file =
            temp.file("P" + std::to_string(c.orientation) + ".JPG", quarterJpeg(64, 32, c.orientation));
        // The 1000 by 1000 limit is larger than the picture, so it is decoded at full size.
        const photoview::DisplayPicture picture = photoview::decodeDisplayPicture(file, QSize(1000, 1000));
        ASSERT_FALSE(picture.image.isNull()) << picture.error.toStdString();
        const bool swapped = orientationSwapsSides(c.orientation);
        EXPECT_EQ(picture.sourceSize, swapped ? QSize(32, 64) : QSize(64, 32));
        EXPECT_EQ(picture.image.size(), picture.sourceSize) << "never enlarged";
        EXPECT_TRUE(picture.full);
        const QImage& im = picture.image;
        const int w = im.width();
        const int h = im.height();
        // A tolerance of 40 per channel absorbs JPEG compression error.
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        // Each quarter point is the centre of one quadrant, well away from the blurred seams.
        EXPECT_TRUE(near(im.pixelColor(w / 4, h / 4), kQuarterColours[c.topLeft]));
        EXPECT_TRUE(near(im.pixelColor(3 * w / 4, h / 4), kQuarterColours[c.topRight]));
        EXPECT_TRUE(near(im.pixelColor(w / 4, 3 * h / 4), kQuarterColours[c.bottomLeft]));
        EXPECT_TRUE(near(im.pixelColor(3 * w / 4, 3 * h / 4), kQuarterColours[c.bottomRight]));

        // The card picture is upright too: a portrait photograph stands between white bars.
        const QImage card = photoview::makeCardPicture(file, QSize(128, 96));
        ASSERT_EQ(card.size(), QSize(128, 96));
        EXPECT_EQ(card.pixelColor(2, 48) == QColor(Qt::white), swapped);
        EXPECT_TRUE(near(card.pixelColor(64 - (swapped ? 12 : 32), 24), kQuarterColours[c.topLeft]));
    }
}

} // namespace
} // namespace veritan

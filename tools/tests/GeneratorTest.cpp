// The deliverable generator: reproducible output, media, and files written as real discs hold them.

#include "delivgen/Generator.h"
#include "TestSupport.h"

#include "base/Xml.h"
#include "sxf/SxfDrawing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using namespace veritan;
using namespace veritan::gen;
using veritan::gen::test::readBytes;
using veritan::gen::test::readTree;
using veritan::gen::test::TempDir;

namespace {

GenOptions small(int code, const fs::path& out) {
    GenOptions options;
    options.code = code;
    options.outDir = out;
    options.photos = 4;
    options.documents = 3;
    options.borings = 1;
    options.corePhotos = 1;
    options.photoWidth = 96;
    options.photoHeight = 72;
    return options;
}

std::string childText(pugi::xml_node node, const char* name) {
    return node.child(name).text().as_string();
}

} // namespace

// Two runs with equal options must give byte-identical trees, compared path by path through
// readTree. A third run that differs only in seed must change at least the first photograph. That
// photograph is asserted to exist first, so at() cannot throw.
TEST(Generator, SameOptionsGiveTheSameBytesAndAnotherSeedOtherPhotographs) {
    TempDir a, b, c;
    generateDeliverable(small(52, a.path()));
    generateDeliverable(small(52, b.path()));
    auto options = small(52, c.path());
    options.seed = 2;
    generateDeliverable(options);

    auto first = readTree(a.path());
    EXPECT_EQ(first, readTree(b.path()));
    auto other = readTree(c.path());
    ASSERT_TRUE(other.count("PHOTO/PIC/P0000001.JPG"));
    EXPECT_NE(first.at("PHOTO/PIC/P0000001.JPG"), other.at("PHOTO/PIC/P0000001.JPG"));
}

// Twelve photographs over two media. Each data file must sit only on the medium its entry names,
// both media must hold some file, and every management file is repeated on both.
TEST(Generator, SplitsFilesOverMediaAndPutsTheManagementFilesOnEach) {
    TempDir dir;
    auto options = small(52, dir.path());
    options.media = 2;
    options.photos = 12;
    auto result = generateDeliverable(options);

    ASSERT_EQ(result.mediaRoots.size(), 2u);
    std::set<int> mediaUsed;
    for (const auto& file : result.files) {
        mediaUsed.insert(file.medium);
        // With two media, the other medium is 3 minus this one: medium 1 gives 2 and medium 2
        // gives 1.
        const int other = 3 - file.medium;
        // mediaRoots is indexed from zero while medium numbers start at 1, hence the minus one.
        EXPECT_TRUE(fs::exists(result.mediaRoots[file.medium - 1] / file.path)) << file.path;
        EXPECT_FALSE(fs::exists(result.mediaRoots[other - 1] / file.path)) << file.path;
    }
    EXPECT_EQ(mediaUsed, (std::set<int>{1, 2}));

    for (int medium = 1; medium <= 2; ++medium) {
        const fs::path root = result.mediaRoots[medium - 1];
        EXPECT_EQ(root.filename(), mediumFolderName(medium));
        for (const auto& m : result.managementFiles)
            EXPECT_TRUE(fs::exists(root / m)) << m << " on medium " << medium;
        // Each medium's INDEX_C.XML states its own number and the total count, so medium 2 must
        // say 2 of 2.
        auto index = loadXmlFile(root / "INDEX_C.XML");
        auto basic = index->documentElement().child("基礎情報");
        EXPECT_EQ(childText(basic, "メディア番号"), std::to_string(medium));
        EXPECT_EQ(childText(basic, "メディア総枚数"), "2");
        // Every photograph names the medium that holds its file.
        auto photo = loadXmlFile(root / "PHOTO/PHOTO.XML");
        // A photograph may sit on the other medium, so its file is looked for under the root of
        // the medium its record names, not under the current root.
        for (auto record : photo->documentElement().children("写真情報")) {
            auto info = record.child("写真ファイル情報");
            int holder = info.child("メディア番号").text().as_int();
            ASSERT_TRUE(holder == 1 || holder == 2);
            EXPECT_TRUE(
                fs::exists(result.mediaRoots[holder - 1] / "PHOTO/PIC" / childText(info, "写真ファイル名")));
        }
    }
}

// One code of every family: management files in Shift_JIS with the DTD they name beside them,
// upper-case names, PDF and JPEG files that are what they claim.
class GeneratedFiles : public testing::TestWithParam<int> {};

// Runs once per family code with the small options. It checks every management file for its
// encoding and its DTD, every file and folder name for upper case, and each data file by its
// extension.
TEST_P(GeneratedFiles, AreWrittenAsDiscsHoldThem) {
    TempDir dir;
    auto result = generateDeliverable(small(GetParam(), dir.path()));
    ASSERT_FALSE(result.managementFiles.empty());

    // Captures the system identifier of the DOCTYPE, the DTD file name, which must exist in the
    // same folder as the XML file that names it.
    const std::regex doctype(R"re(<!DOCTYPE \S+ SYSTEM "([^"]+)">)re");
    for (const auto& m : result.managementFiles) {
        auto xml = loadXmlFile(dir.path() / m);
        EXPECT_EQ(xml->encoding(), XmlEncoding::Cp932) << m;
        std::smatch match;
        std::string bytes = readBytes(dir.path() / m);
        ASSERT_TRUE(std::regex_search(bytes, match, doctype)) << m;
        EXPECT_TRUE(fs::exists((dir.path() / m).parent_path() / match[1].str())) << m << " " << match[1];
    }
    // Walks folders and files alike, so a folder name with a lower-case letter fails too. The cast
    // to unsigned char keeps islower defined for bytes above 127.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](unsigned char ch) { return std::islower(ch); }))
            << entry.path();
    }
    int drawings = 0;
    for (const auto& file : result.files) {
        std::string bytes = readBytes(dir.path() / file.path);
        // Takes the extension after the last dot. A name without a dot gives the whole name, since
        // npos plus one wraps to zero.
        std::string ext = file.path.substr(file.path.rfind('.') + 1);
        // A PDF must start with the 1.4 header, and the number after the last startxref must be
        // the byte offset at which the xref keyword begins.
        if (ext == "PDF") {
            EXPECT_EQ(bytes.rfind("%PDF-1.4", 0), 0u) << file.path;
            auto at = bytes.rfind("startxref\n");
            ASSERT_NE(at, std::string::npos) << file.path;
            // 10 is the length of "startxref\n", so the substring starts at the offset digits;
            // stoul stops at the first non-digit.
            size_t offset = std::stoul(bytes.substr(at + 10));
            EXPECT_EQ(bytes.compare(offset, 4, "xref"), 0) << file.path;
        } else if (ext == "JPG") {
            // A JPEG starts with the SOI marker FF D8 and ends with the EOI marker FF D9. The size
            // check keeps the four indexed bytes inside the string.
            ASSERT_GT(bytes.size(), 4u);
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
            EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 2]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 0xD9);
        } else if (ext == "SFC" || ext == "P21") {
            // Both CAD forms must parse with the same schema and implementation level. The
            // header's file name must equal the file's own name after the last slash, and only SFC
            // has feature mode on.
            const sxf::ReadResult cad = sxf::readDrawing(bytes);
            ASSERT_TRUE(cad.ok) << file.path;
            EXPECT_EQ(cad.drawing.header.schemas, std::vector<std::string>{"ASSOCIATIVE_DRAUGHTING"});
            EXPECT_EQ(cad.drawing.header.implementationLevel, "2;1");
            EXPECT_EQ(cad.drawing.header.fileName, file.path.substr(file.path.rfind('/') + 1));
            EXPECT_EQ(cad.drawing.header.featureMode(), ext == "SFC") << file.path;
            // P21 files get only the header checks; the geometry checks below apply to SFC
            // drawings.
            if (ext == "P21")
                continue;
            // A drawing that draws: the sheet, two layers, a circle and texts, nothing left out.
            const sxf::Drawing& d = cad.drawing;
            // Nothing may be skipped while reading, the sheet must be declared and 420 wide, and
            // layer index 1 must carry the name the generator writes. The circle counted must be a
            // full ellipse on that layer.
            EXPECT_EQ(d.skipped, 0u) << file.path;
            EXPECT_TRUE(d.sheet.declared);
            EXPECT_EQ(d.sheet.width, 420);
            ASSERT_EQ(d.layers.size(), 2u);
            EXPECT_EQ(d.layers[1].name, "構造物");
            auto circles = std::count_if(d.shapes.begin(), d.shapes.end(), [](const sxf::Shape& s) {
                return s.kind == sxf::ShapeKind::Ellipse && s.full && s.layer == 1;
            });
            EXPECT_EQ(circles, 1) << file.path;
            auto texts = std::count_if(d.shapes.begin(), d.shapes.end(),
                                       [](const sxf::Shape& s) { return s.kind == sxf::ShapeKind::Text; });
            EXPECT_EQ(texts, 2) << file.path;
            ++drawings;
        }
    }
    // Only code 52 is required to carry SFC drawings; other families may produce none.
    if (GetParam() == 52)
        EXPECT_GT(drawings, 0) << "the construction deliverable carries SFC drawings";
}

// Each value runs the parameterised test once as a separate case.
INSTANTIATE_TEST_SUITE_P(OneCodePerFamily, GeneratedFiles,
                         testing::Values(52, 57, 55, 61, 71, 62, 74, 68, 63, 58, 11, 27));

// A single 1024 by 768 photograph must exceed 60 KB (61440 bytes), a size a flat image would not
// reach.
TEST(Generator, PhotographsHaveTheTextureOfRealOnes) {
    // Flat pictures compress to almost nothing; a textured 1024x768 photograph takes tens of KB.
    TempDir dir;
    auto options = small(52, dir.path());
    options.photoWidth = 1024;
    options.photoHeight = 768;
    options.photos = 1;
    generateDeliverable(options);
    EXPECT_GT(fs::file_size(dir.path() / "PHOTO/PIC/P0000001.JPG"), 60u * 1024);
}

// Forty records drawn from at most six pictures. At least three distinct byte strings must appear,
// and the widths must take exactly three values derived from the base width of 160.
TEST(Generator, AFewDistinctPicturesServeManyPhotographsInThreeSizes) {
    TempDir dir;
    auto options = small(52, dir.path());
    options.photos = 40;
    options.distinctPictures = 6;
    options.photoWidth = 160;
    options.photoHeight = 120;
    generateDeliverable(options);
    std::set<std::string> distinct;
    std::set<std::uintmax_t> sizes;
    int photos = 0;
    for (const auto& [path, bytes] : readTree(dir.path()))
        if (path.rfind("PHOTO/PIC/", 0) == 0) {
            ++photos;
            distinct.insert(bytes);
            // SOF0 holds height and width: the three sizes of the slots.
            const auto sof = bytes.find("\xFF\xC0");
            ASSERT_NE(sof, std::string::npos) << path;
            // After the FF C0 marker come two length bytes and one precision byte, then the height
            // at offsets 5 and 6 and the width at 7 and 8, big-endian. A width of 160 is therefore
            // read as 0x00 * 256 + 0xA0.
            sizes.insert(static_cast<unsigned char>(bytes[sof + 7]) * 256u + static_cast<unsigned char>(bytes[sof + 8]));
        }
    EXPECT_EQ(photos, 40) << "every record has its file";
    EXPECT_LE(distinct.size(), 6u);
    EXPECT_GE(distinct.size(), 3u);
    // From the base of 160: 3/4 gives 120, 1 gives 160 and 5/4 gives 200.
    EXPECT_EQ(sizes, (std::set<std::uintmax_t>{120, 160, 200})) << "widths of 3/4, 1 and 5/4";

    // Reproducible like every other deliverable.
    TempDir again;
    // The same options written into a fresh folder must reproduce the same tree, shared pictures
    // included.
    options.outDir = again.path();
    generateDeliverable(options);
    EXPECT_EQ(readTree(dir.path()), readTree(again.path()));
}

// Each case must throw invalid_argument: code 0, code 75, zero media, and an empty output path.
TEST(Generator, RejectsWhatItCannotMake) {
    TempDir dir;
    struct Case {
        int code;
        int media;
        bool withFolder;
    };
    for (Case c : {Case{0, 1, true}, Case{75, 1, true}, Case{52, 0, true}, Case{52, 1, false}}) {
        auto options = small(c.code, c.withFolder ? dir.path() : fs::path());
        options.media = c.media;
        EXPECT_THROW(generateDeliverable(options), std::invalid_argument)
            << c.code << " " << c.media << " " << c.withFolder;
    }
}

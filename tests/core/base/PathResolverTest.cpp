/*
 * Tests a resolver that maps backslash-separated tree paths onto real files below a data root. It
 * matches names without regard to ASCII case, refuses any path that could leave the root, and
 * keeps each folder's listing until reset. The fixture builds a disc folder next to a file that
 * lies outside it, so an escaping path would have a real target. Each test builds its own resolver
 * over that root. The last test checks nativePath, which joins names without looking at the disc.
 */
#include "base/PathResolver.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace veritan;
using veritan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A disc named in capitals as real ones are, inside a folder that also holds a file outside the
// data root, so that an escaping path would find something.
class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SECRET.TXT sits one level above the root, so a ".." or absolute case below would reach a
        // real file if it were let through.
        dir.writeBytes("SECRET.TXT", "outside the disc");
        dir.writeBytes("DISC/INDEX_C.XML", "<a/>");
        dir.writeBytes("DISC/PHOTO/PHOTO.XML", "<a/>");
        dir.writeBytes("DISC/PHOTO/PIC/P0000001.JPG", "jpeg");
        dir.writeBytes("DISC/PHOTO/PIC/P0000002.JPG", "jpeg");
        // DRAWINGS stays empty, so folderExists is checked on a folder that has no file in it.
        dir.makeFolder("DISC/DRAWINGS");
        root = dir.path() / "DISC";
    }
    TempDir dir;
    fs::path root;
};

} // namespace

TEST_F(PathResolverTest, ResolvesCaseInsensitivelyAndRefusesEscapes) {
    struct Case {
        const char* treePath;
        const char* expected; // relative to the data root; nullptr = no path
    } cases[] = {
        {"photo\\pic\\p0000001.jpg", "PHOTO/PIC/P0000001.JPG"},
        {"PHOTO\\PIC\\P0000001.JPG", "PHOTO/PIC/P0000001.JPG"},
        {"Photo/Pic/P0000002.jpg", "PHOTO/PIC/P0000002.JPG"},
        {"photo\\pic\\", "PHOTO/PIC"},
        {"PHOTO\\.\\PIC\\\\P0000001.JPG", "PHOTO/PIC/P0000001.JPG"},
        {"", ""},
        {"index_c.xml", "INDEX_C.XML"},
        // Windows drops the trailing blanks and dots of the last name, of no other.
        {"PHOTO\\PIC\\P0000001.JPG ", "PHOTO/PIC/P0000001.JPG"},
        {"photo\\pic\\p0000001.jpg. . ", "PHOTO/PIC/P0000001.JPG"},
        {"PHOTO\\PIC.", "PHOTO/PIC"},
        {"PHOTO \\PIC\\P0000001.JPG", nullptr},
        {"PHOTO\\PIC \\", nullptr},
        {"PHOTO\\PIC\\P0000001.JPG\\", nullptr}, // a file asked for as a folder
        {"PHOTO\\PHOTO.XML\\X", nullptr},        // a file used as a folder
        {"PHOTO\\PIC\\P0000009.JPG", nullptr},
        {"..\\SECRET.TXT", nullptr},
        {"PHOTO\\..\\..\\SECRET.TXT", nullptr},
        {"PHOTO\\..\\INDEX_C.XML", nullptr}, // ".." is refused even when it stays inside
        {"...\\SECRET.TXT", nullptr},
        {"\\SECRET.TXT", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\x", nullptr},
        {"C:\\Windows\\win.ini", nullptr},
        {"C:SECRET.TXT", nullptr},
        {"PHOTO.XML:stream", nullptr},
    };
    PathResolver resolver(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.treePath);
        // resolve returns an optional path that is empty for every refused or missing path, so the
        // loop only looks at has_value.
        auto got = resolver.resolve(c.treePath);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << *got;
            continue;
        }
        ASSERT_TRUE(got.has_value());
        // An empty expected string compares with the root itself, because the empty tree path
        // resolves to the data root.
        EXPECT_EQ(*got, std::string(c.expected).empty() ? root : root / c.expected);
    }
}

TEST_F(PathResolverTest, LinksAreFollowedOnlyWhileTheyStayOnTheDisc) {
    // The first two links point above the root and the third points between two files on the disc.
    // Only the third stays on the disc, so only it resolves and exists.
    fs::create_symlink(dir.path() / "SECRET.TXT", root / "LEAK.TXT");
    fs::create_directory_symlink(dir.path(), root / "UP");
    fs::create_symlink(root / "INDEX_C.XML", root / "PHOTO" / "INDEX.XML");
    PathResolver resolver(root);
    EXPECT_FALSE(resolver.resolve("LEAK.TXT").has_value());
    EXPECT_FALSE(resolver.fileExists("LEAK.TXT"));
    EXPECT_FALSE(resolver.resolve("UP\\SECRET.TXT").has_value());
    EXPECT_FALSE(resolver.folderExists("UP\\"));
    // The link on the disc is matched without regard to case, like any other name.
    ASSERT_TRUE(resolver.resolve("photo\\index.xml").has_value());
    EXPECT_TRUE(resolver.fileExists("PHOTO\\INDEX.XML"));
}

TEST_F(PathResolverTest, ExistenceAndListingUseTheNamesOnDisc) {
    PathResolver resolver(root);
    EXPECT_TRUE(resolver.fileExists("photo\\photo.xml"));
    // A trailing separator asks for a folder, so PIC is not reported as a file even though it
    // exists.
    EXPECT_FALSE(resolver.fileExists("photo\\pic\\"));
    EXPECT_FALSE(resolver.fileExists("..\\SECRET.TXT"));
    EXPECT_TRUE(resolver.folderExists("drawings\\"));
    EXPECT_TRUE(resolver.folderExists("drawings"));
    EXPECT_FALSE(resolver.folderExists("index_c.xml"));
    // Listings give the names as they are on disc, and the expected vectors are in name order.
    EXPECT_EQ(resolver.listFolder("photo\\pic\\"),
              (std::vector<std::string>{"P0000001.JPG", "P0000002.JPG"}));
    EXPECT_EQ(resolver.listFolder("photo\\"), (std::vector<std::string>{"PHOTO.XML", "PIC"}));
    // entries gives the same two names with a folder flag: PHOTO.XML as a file, then PIC as a
    // folder.
    auto entries = resolver.entries("photo");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_TRUE(entries[1].isFolder);
    // Listing a file, or a path above the root, gives an empty vector rather than an error.
    EXPECT_TRUE(resolver.listFolder("index_c.xml").empty());
    EXPECT_TRUE(resolver.listFolder("..\\").empty());
}

TEST_F(PathResolverTest, ListsEachFolderOnceUntilReset) {
    PathResolver resolver(root);
    // The first lookup reads PIC's listing and keeps it. The file written next stays unseen until
    // reset drops the kept listings.
    EXPECT_FALSE(resolver.fileExists("photo\\pic\\p0000003.jpg"));
    dir.writeBytes("DISC/PHOTO/PIC/P0000003.JPG", "jpeg"); // the next medium, say
    EXPECT_FALSE(resolver.fileExists("photo\\pic\\p0000003.jpg")) << "the listing was read again";
    resolver.reset();
    EXPECT_TRUE(resolver.fileExists("photo\\pic\\p0000003.jpg"));
}

TEST_F(PathResolverTest, ExactNameWinsAmongCaseVariants) {
    // With a lower-case copy beside the capital name, an exact byte match wins, and a mixed-case
    // request still finds one of the two.
    dir.writeBytes("DISC/PHOTO/PIC/p0000001.jpg", "lower-case copy");
    PathResolver resolver(root);
    EXPECT_EQ(*resolver.resolve("PHOTO\\PIC\\p0000001.jpg"), root / "PHOTO/PIC/p0000001.jpg");
    EXPECT_EQ(*resolver.resolve("PHOTO\\PIC\\P0000001.JPG"), root / "PHOTO/PIC/P0000001.JPG");
    EXPECT_TRUE(resolver.resolve("PHOTO\\PIC\\P0000001.jpg").has_value());
}

// nativePath only converts separators and joins names, so a made-up root works, non-ASCII names
// pass through, and any escape gives an empty path.
TEST(NativePath, JoinsWithoutMatchingAndRefusesEscapes) {
    fs::path root = "/media/disc";
    EXPECT_EQ(nativePath(root, "PHOTO\\PIC\\P0000001.JPG"), root / "PHOTO" / "PIC" / "P0000001.JPG");
    EXPECT_EQ(nativePath(root, "写真\\"), root / "写真");
    for (const char* bad : {"..\\x", "\\x", "D:\\x", "a\\..\\..\\b"})
        EXPECT_TRUE(nativePath(root, bad).empty()) << bad;
}

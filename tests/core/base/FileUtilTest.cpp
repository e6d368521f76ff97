/*
 * Exercises the file helpers: choosing an unused name with a bracketed number, telling files from
 * folders, copying over and atomically replacing files, removing trees, reading with a named
 * error, and wildcard matching. Each test builds its entries inside its own TempDir, so cases
 * never see each other's files. Read-only permissions are set deliberately to show that copying
 * and removal still succeed on them.
 */
#include "base/FileUtil.h"

#include "TempDir.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <vector>

using namespace veritan;
using veritan::testing::TempDir;
namespace fs = std::filesystem;

// uniqueName returns the base itself when nothing has that name, otherwise "(n)" where n is one
// past the highest bracketed number found. Comparison ignores case and counts files as well as
// folders. Numbers below 2 still yield (2), and a bracket followed by more text does not count.
// Example: InspWork and InspWork (7) exist, giving InspWork (8).
TEST(FileUtil, UniqueNameFollowsTheBracketedNumberRule) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::string expected;
    } cases[] = {
        {"nothing there", {}, {}, "InspWork"},
        {"only the base", {"InspWork"}, {}, "InspWork (2)"},
        {"base and (7)", {"InspWork", "InspWork (7)"}, {}, "InspWork (8)"},
        {"numbered ones without the base", {"InspWork (7)"}, {}, "InspWork"},
        {"base as a file", {}, {"InspWork"}, "InspWork (2)"},
        {"numbered file counts too", {"InspWork"}, {"InspWork (4)"}, "InspWork (5)"},
        {"case differs", {"INSPWORK", "inspwork (3)"}, {}, "InspWork (4)"},
        {"non-numbers count as 0", {"InspWork", "InspWork (abc)", "InspWork ()"}, {}, "InspWork (2)"},
        {"negative and small numbers still give 2",
         {"InspWork", "InspWork (-5)", "InspWork (0)"},
         {},
         "InspWork (2)"},
        {"text after the bracket does not match", {"InspWork", "InspWork (9) old"}, {}, "InspWork (2)"},
        {"other names ignored", {"InspWork", "InspWorkX (9)", "Other (12)"}, {}, "InspWork (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& f : c.folders)
            dir.makeFolder(f);
        for (const auto& f : c.files)
            dir.writeBytes(f, "x");
        // The result is a full path inside the same folder, not just a name.
        EXPECT_EQ(uniqueName(dir.path() / "InspWork"), dir.path() / c.expected);
    }
}

TEST(FileUtil, ExistenceTestsTellFilesFromFolders) {
    TempDir dir;
    auto file = dir.writeBytes("INDEX_C.XML", "<a/>");
    auto folder = dir.makeFolder("PHOTO");
    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(fileExists(folder));
    EXPECT_FALSE(fileExists(dir.path() / "MISSING.XML"));
    // A path below a file is neither a file nor an error.
    EXPECT_FALSE(fileExists(file / "below-a-file"));
    EXPECT_TRUE(folderExists(folder));
    EXPECT_FALSE(folderExists(file));
}

TEST(FileUtil, CopyOverwritesEvenAReadOnlyTarget) {
    TempDir dir;
    auto from = dir.writeBytes("src/INDEX_C.XML", "new");
    auto to = dir.writeBytes("work/INDEX_C.XML", "old copy from a disc");
    // The target is read-only for everyone, yet the copy must still replace its contents.
    fs::permissions(to, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(copyFileOverwrite(from, to));
    EXPECT_EQ(readFile(to), "new");

    // A missing source fails and leaves the target alone.
    EXPECT_FALSE(copyFileOverwrite(dir.path() / "src/NONE.XML", to));
    EXPECT_EQ(readFile(to), "new");
    EXPECT_EQ(readFile(from), "new");
}

TEST(FileUtil, RemoveTreeDeletesReadOnlyContentsAndNeverThrows) {
    TempDir dir;
    auto root = dir.makeFolder("InspWork");
    auto locked = dir.writeBytes("InspWork/PHOTO/PIC/P0000001.JPG", "jpeg");
    fs::permissions(locked, fs::perms::owner_read);
    // The PIC folder has no write permission, so its entry cannot be deleted until its permissions
    // are changed; removeTree must still delete everything.
    fs::permissions(root / "PHOTO/PIC", fs::perms::owner_read | fs::perms::owner_exec);
    removeTree(root);
    EXPECT_FALSE(fs::exists(root));
    // A path that was never there is a no-op, not an exception.
    EXPECT_NO_THROW(removeTree(dir.path() / "never-there"));
}

TEST(FileUtil, AtomicWriteReplacesOrKeepsTheOldFile) {
    TempDir dir;
    auto target = dir.writeBytes("PHOTO.XML", "old");
    EXPECT_TRUE(writeFileAtomically(target, "new contents"));
    EXPECT_EQ(readFile(target), "new contents");

    // A rename that cannot succeed (a non-empty folder of that name) leaves everything as it was,
    // temporary file included.
    auto blocked = dir.makeFolder("BLOCKED.XML");
    dir.writeBytes("BLOCKED.XML/inside", "keep");
    EXPECT_FALSE(writeFileAtomically(blocked, "lost"));
    EXPECT_EQ(readFile(blocked / "inside"), "keep");
    // A missing parent folder also fails with false.
    EXPECT_FALSE(writeFileAtomically(dir.path() / "no-such-folder" / "X.XML", "x"));
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two original entries remain, proving that no temporary file was left by either
    // failed write.
    EXPECT_EQ(names, (std::vector<std::string>{"BLOCKED.XML", "PHOTO.XML"}));
}

TEST(FileUtil, ReadingAMissingFileNamesIt) {
    TempDir dir;
    dir.makeFolder("OwnerDat");
    // A folder given as a file path raises the same missing-file error, with the same message, as
    // a path that does not exist.
    for (auto p : {dir.path() / "OwnerData.xml", dir.path() / "OwnerDat"}) {
        try {
            readFile(p);
            ADD_FAILURE() << "no exception for " << p;
        } catch (const EFileNotFound& e) {
            EXPECT_EQ(std::string(e.what()), p.string() + "が存在しません。");
        }
    }
}

// Matching ignores case and must cover the whole name. "*" matches any run, including an empty
// one, and "?" matches exactly one character, so one multibyte character such as 写 counts as one.
TEST(FileUtil, WildcardMatchesLikeTheWindowsShell) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"INDEX*.XML", "INDEX_C.XML", true},
        {"INDEX*.XML", "index_d.xml", true},
        {"INDEX*.XML", "INDEX.XML", true},
        {"INDEX*.XML", "INDEX_C.XML.BAK", false},
        {"INDEX*.XML", "MYINDEX_C.XML", false},
        {"InspWork*", "InspWork (3)", true},
        {"InspWork*", "Insp", false},
        {"*.DTD", "PHOTO05.DTD", true},
        {"P???????.JPG", "P0000001.JPG", true},
        {"P???????.JPG", "P000001.JPG", false},
        {"?.XML", "写.XML", true},
        {"*写真*", "工事写真一覧", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "aXbYbZc", true},
    };
    // An empty pattern matches only an empty name, and "a*b*c" must backtrack past the first b to
    // match.
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

/*
 * Tests for the entity tree model: display names, data-root-relative paths, case-sensitive lookups
 * by name and kind, progress and remark counts, ancestor helpers, child ownership, the shared
 * invalid document and delivered-file records. Each test builds a small tree in code with the
 * builder helpers, which append children to a parent and return them by reference. The
 * delivered-file tests work on real files in a temporary folder that is created per test and
 * removed afterwards. They also swap the icon-index hook, which is reset in teardown.
 */
#include "model/EntityTree.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace veritan;
using namespace veritan::test;

namespace {

// The folder kind decides the form. A plain folder shows the Japanese name with the name in
// parentheses, and an empty part is dropped with its parentheses ("工事" alone, "(DRAWING)" alone).
// A Japanese folder or a boring folder shows only the Japanese name.
TEST(EntityTree, DisplayNameShowsFolderNameOnlyForPlainFolders) {
    struct Case {
        bool japaneseFolder;
        const char* jpnName;
        const char* name;
        const char* expected;
    } cases[] = {
        {false, "写真", "PHOTO", "写真(PHOTO)"},
        {true, "写真", "PHOTO", "写真"},
        {false, "工事", "", "工事"},
        {false, "", "DRAWING", "(DRAWING)"},
    };
    for (const auto& c : cases) {
        // Both kinds are held as a TEdlFolder pointer, so the same GetDisplayName call is checked
        // through the base type.
        std::unique_ptr<TEdlFolder> folder =
            c.japaneseFolder ? std::make_unique<TEdlJPNFolder>() : std::make_unique<TEdlFolder>();
        folder->JPNName = c.jpnName;
        folder->Name = c.name;
        EXPECT_EQ(folder->GetDisplayName(), c.expected) << c.jpnName << "/" << c.name;
    }
    TBoringFolder boring;
    boring.JPNName = "ボーリング";
    boring.Name = "BORING";
    EXPECT_EQ(boring.GetDisplayName(), "ボーリング");
}

// Each named ancestor folder below the root adds its name and a backslash. The root adds nothing,
// so its "ROOT" never appears.
TEST(EntityTree, PathIsRelativeToDataRootWithTrailingSeparator) {
    TConstructionFolder root;
    root.Name = "ROOT";
    auto& photo = addFolder(root, "PHOTO");
    auto& pic = addFolder(photo, "PIC");
    auto& survey = addFolder(root, "SURVEY");
    auto& kiso = addFolder(survey, "KISO");
    // ParentPath goes between the parent's path and the folder's own name: "SURVEY\" + "CHIKEI\" +
    // "KISO\".
    kiso.ParentPath = "CHIKEI\\";
    auto& noSeparator = addFolder(survey, "DATA");
    // A ParentPath without a trailing backslash still gets one: "SURVEY\SUB\DATA\".
    noSeparator.ParentPath = "SUB";
    // An unnamed folder contributes only its ParentPath, with no empty segment, and its children
    // build on that.
    auto& unnamed = addFolder(photo, "");
    unnamed.ParentPath = "EXTRA\\";
    auto& inUnnamed = addFolder(unnamed, "X");
    // A folder with no parent ignores its ParentPath and yields only its own name.
    TEdlFolder loose;
    loose.Name = "LOOSE";
    loose.ParentPath = "IGNORED\\";

    EXPECT_EQ(root.GetPath(), "");
    EXPECT_EQ(photo.GetPath(), "PHOTO\\");
    EXPECT_EQ(pic.GetPath(), "PHOTO\\PIC\\");
    EXPECT_EQ(kiso.GetPath(), "SURVEY\\CHIKEI\\KISO\\");
    EXPECT_EQ(noSeparator.GetPath(), "SURVEY\\SUB\\DATA\\");
    EXPECT_EQ(unnamed.GetPath(), "PHOTO\\EXTRA\\");
    EXPECT_EQ(inUnnamed.GetPath(), "PHOTO\\EXTRA\\X\\");
    EXPECT_EQ(loose.GetPath(), "LOOSE\\");
}

// Index results are positions in the whole Children list, not counts within one kind. The root
// holds A(0), PIC folder(1), DOC1(2), PIC file(3) and binder B(4), so the file named PIC is at 3.
TEST(EntityTree, LookupsFindByExactNameAndKind) {
    TConstructionFolder root;
    auto& a = addFolder(root, "A");
    auto& nested = addFolder(a, "PIC");
    auto& later = addFolder(root, "PIC");
    add<TEdlDocument>(root, "DOC1");
    addFile(root, "PIC");
    add<TEdlBinder>(root, "B");

    // Depth first, parent before children: the nested PIC comes before the later sibling.
    EXPECT_EQ(root.FindFolder("PIC"), &nested);
    EXPECT_EQ(a.FindFolder("PIC"), &nested);
    EXPECT_EQ(later.FindFolder("PIC"), nullptr); // never the folder itself
    // Names compare exactly, so a different case misses.
    EXPECT_EQ(root.FindFolder("pic"), nullptr);
    EXPECT_EQ(root.FindFolder("A"), &a);

    // -1 means no direct child of that kind has the name. The binder B is none of the three kinds,
    // and the nested PIC is not a direct child of the root.
    struct Case {
        const char* name;
        int folder, document, file;
    } cases[] = {
        {"A", 0, -1, -1}, {"PIC", 1, -1, 3}, {"DOC1", -1, 2, -1}, {"B", -1, -1, -1}, {"doc1", -1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(root.IndexOfFolder(c.name), c.folder) << c.name;
        EXPECT_EQ(root.IndexOfDocument(c.name), c.document) << c.name;
        EXPECT_EQ(root.IndexOfFile(c.name), c.file) << c.name;
    }
    // Only direct children of each kind count: one document and one file. Folders and the binder
    // are not counted.
    EXPECT_EQ(DocumentChildCount(root), 1);
    EXPECT_EQ(FileChildCount(root), 1);
}

// Expected counts trace as root 1 + A 1 + B 1 + C 0 = 3, and A gives 1 + 1 + 0 = 2. The binder and
// its file add nothing.
TEST(EntityTree, ProgressCountSumsTheFolderAndAllDescendantFolders) {
    TConstructionFolder root;
    root.IncProgress = 1;
    auto& a = addFolder(root, "A");
    a.IncProgress = 1;
    auto& b = addFolder(a, "B");
    b.IncProgress = 1;
    addFolder(a, "C"); // 0: made directly
    auto& binder = add<TEdlBinder>(root, "BINDER");
    addFile(binder, "F");
    EXPECT_EQ(root.ProgressCount(), 3);
    EXPECT_EQ(a.ProgressCount(), 2);
    EXPECT_EQ(b.ProgressCount(), 1);
}

TEST(EntityTree, RemarkCountFollowsTheFolderKind) {
    struct Case {
        const char* what;
        std::uint8_t viewType;
        int expected;
    } cases[] = {
        // Two documents with one remark file each, one remark file of its own; the sub-folder's contents,
        // the document itself and files in state 1 do not count; the sub-folder and binder count themselves.
        {"document folder", vtDocument, 3 + 2},      {"boring folder counts itself", vtBoring, 1},
        {"test folder counts itself", vtTest, 1},    {"soil-test list folder counts itself", vtSTList, 1},
        {"soil-test folder counts itself", vtST, 1},
    };
    // A fresh tree for each case keeps counts from one folder kind out of the next.
    for (const auto& c : cases) {
        TConstructionFolder root;
        auto& folder = addFolder(root, "F", c.viewType);
        // The folder's own finding state is what gives 1 for the survey and test kinds. For the
        // document kind it adds nothing.
        folder.SetInspectState(isFinding);
        for (const char* name : {"D1", "D2"}) {
            auto& doc = add<TEdlDocument>(folder, name);
            doc.SetInspectState(isFinding);
            addFile(doc, "R", isFinding);
            // Inspected files never add to a remark count.
            addFile(doc, "OK", isInspected);
        }
        addFile(folder, "OWN", isFinding);
        auto& sub = addFolder(folder, "SUB");
        sub.SetInspectState(isFinding);
        addFile(sub, "DEEP", isFinding);
        auto& binder = add<TEdlBinder>(folder, "B");
        binder.SetInspectState(isFinding);
        EXPECT_EQ(RemarkCount(folder), c.expected) << c.what;
    }

    // A binder in a survey folder counts only itself; elsewhere it counts its children.
    for (std::uint8_t viewType : {vtBoring, vtFiles}) {
        // With no state on the binder itself: 0 in a boring folder, and its two finding files (2)
        // elsewhere. Once the binder is marked, the boring case becomes 1, while elsewhere it
        // stays 2 because the binder's own state is not counted there.
        TConstructionFolder root;
        auto& folder = addFolder(root, "F", viewType);
        auto& binder = add<TEdlBinder>(folder, "B");
        addFile(binder, "X", isFinding);
        addFile(binder, "Y", isFinding);
        EXPECT_EQ(RemarkCount(binder), viewType == vtBoring ? 0 : 2);
        binder.SetInspectState(isFinding);
        EXPECT_EQ(RemarkCount(binder), viewType == vtBoring ? 1 : 2);
    }
}

// FolderOf skips binders and documents up to the nearest folder, and unnamed folders count as
// folders. ContainerOf is the immediate parent of any kind. Both give nullptr for the root.
TEST(EntityTree, AncestorHelpersAndRelativeFolderPath) {
    TConstructionFolder root;
    root.Name = "ROOT";
    auto& drawing = addFolder(root, "DRAWING");
    auto& unnamed = addFolder(drawing, "");
    auto& sub = addFolder(unnamed, "SUB");
    auto& binder = add<TEdlBinder>(sub, "B1");
    auto& inner = add<TEdlBinder>(binder, "B2");
    auto& doc = add<TEdlDocument>(inner, "D");
    auto& file = addFile(doc, "F.PDF");
    auto& topFile = addFile(root, "INDEX_C.XML");

    EXPECT_EQ(FolderOf(&file), &sub);
    EXPECT_EQ(FolderOf(&sub), &unnamed);
    EXPECT_EQ(FolderOf(&root), nullptr);
    EXPECT_EQ(ContainerOf(&file), &inner);
    EXPECT_EQ(ContainerOf(&inner), &binder);
    EXPECT_EQ(ContainerOf(&binder), &sub);
    EXPECT_EQ(ContainerOf(&root), nullptr);

    // The relative folder path leaves out unnamed folders and has no trailing backslash, unlike
    // GetPath. For a folder it is the path of its parent folder, so a top-level folder gives "".
    EXPECT_EQ(RelativeFolderPath(&file), "DRAWING\\SUB");
    EXPECT_EQ(RelativeFolderPath(&sub), "DRAWING");
    EXPECT_EQ(RelativeFolderPath(&drawing), "");
    EXPECT_EQ(RelativeFolderPath(&topFile), "");
    EXPECT_EQ(RelativeFolderPath(&root), "");
}

// Counts destructions, so tests can tell "freed" from "handed back".
class TrackedFile : public TEdlFile {
public:
    explicit TrackedFile(int& freed) : m_freed(freed) {}
    ~TrackedFile() override { ++m_freed; }

private:
    // The counter is held by reference, so it must outlive every TrackedFile that uses it.
    int& m_freed;
};

TEST(EntityTree, RemovingByReferenceHandsBackWhileClearingFreesEverything) {
    // Declared before root, so the counter is still alive when root is destroyed at the end of the
    // test.
    int freed = 0;
    TConstructionFolder root;
    auto& a = addFolder(root, "A");
    auto& b = addFolder(root, "B");
    auto& doc = add<TEdlDocument>(a, "D");
    doc.AddChild(std::make_unique<TrackedFile>(freed));
    a.AddChild(std::make_unique<TrackedFile>(freed));
    // A's children are the document D at 0 and the tracked file at 1.
    TCustomEntity* moving = a.Children[1];

    // A move between parents, as the binder reader does it.
    std::unique_ptr<TCustomEntity> taken = a.Children.Remove(moving);
    // Remove hands back ownership of the very object, without destroying it.
    ASSERT_EQ(taken.get(), moving);
    EXPECT_EQ(a.Children.IndexOf(moving), -1);
    // Once removed, the object is no longer a child, so a second Remove finds nothing and returns
    // nullptr.
    EXPECT_EQ(a.Children.Remove(moving), nullptr);
    b.AddChild(std::move(taken));
    EXPECT_EQ(moving->Parent, &b);
    // No destruction yet: ownership moved from A to B intact.
    EXPECT_EQ(freed, 0);

    root.Children.Delete(0); // frees A with its document and the document's file
    // The single tracked file freed here is the document's file, destroyed along with A and D.
    EXPECT_EQ(freed, 1);
    root.Children.Clear(); // frees B with the moved file
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(root.Children.Count(), 0u);
}

// InvalidDocument returns one shared instance on every call. Among the types checked, only that
// instance reports itself invalid.
TEST(EntityTree, InvalidDocumentIsSharedAndInvalid) {
    TInvalidDocument& invalid = InvalidDocument();
    EXPECT_EQ(&invalid, &InvalidDocument());
    EXPECT_TRUE(invalid.IsInvalid());
    EXPECT_FALSE(TEdlDocument().IsInvalid());
    EXPECT_FALSE(TLayerList().IsInvalid());
}

class DeliveredFileTest : public ::testing::Test {
protected:
    // The folder name joins the random seed and the test name, so tests and runs do not share
    // files. Each test starts with one file P0000001.JPG holding "x" and an empty folder SUB.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("veritan-model-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "SUB");
        std::ofstream(dir / "P0000001.JPG") << "x";
    }
    void TearDown() override {
        // The hook set in a test captures that test's locals by reference. Clearing it keeps later
        // code from calling into a finished test.
        SetIconIndexHook(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// Only an existing regular file counts: a missing file, a directory and an empty path all report
// false.
TEST_F(DeliveredFileTest, ExistsOnlyForFiles) {
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {(dir / "P0000001.JPG").string(), true},
        {(dir / "P0000002.JPG").string(), false},
        {(dir / "SUB").string(), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDeliveredFile(c.path).Exists(), c.exists) << c.path;
}

TEST_F(DeliveredFileTest, RecordingKeepsTheFirstMediumAndIcon) {
    int lookups = 0;
    // The hook returns 41 on the first lookup and 42 on the second, so IconIndex 41 together with
    // lookups == 1 proves a single lookup.
    SetIconIndexHook([&](const std::string&) { return 40 + ++lookups; });
    TEdlFile entity;
    // Every TEdlFile owns a delivered file, which starts with no medium (-1), no icon (-1) and not
    // found.
    TDeliveredFile& file = *entity.DeliveredFile;
    EXPECT_EQ(file.MediaNo, -1);
    EXPECT_EQ(file.IconIndex, -1);
    EXPECT_FALSE(file.Found);

    file.Path = (dir / "P0000001.JPG").string();
    // The first sighting of an existing file sets Found, records the medium and looks up the icon
    // through the hook.
    file.RecordFound(1);
    EXPECT_TRUE(file.Found);
    EXPECT_EQ(file.MediaNo, 1);
    EXPECT_EQ(file.IconIndex, 41);

    file.RecordFound(2); // seen again on a later medium
    EXPECT_EQ(file.MediaNo, 1);
    EXPECT_EQ(file.IconIndex, 41);
    EXPECT_EQ(lookups, 1);

    std::filesystem::remove(dir / "P0000001.JPG");
    // After the file is deleted, Found becomes false, but the medium and icon from the first
    // sighting stay. GetIconIndex then reports -1 while the file is not found.
    file.RecordFound(3);
    EXPECT_FALSE(file.Found);
    EXPECT_EQ(file.MediaNo, 1);
    EXPECT_EQ(file.IconIndex, 41);
    EXPECT_EQ(file.GetIconIndex(), -1);
}

// RecordFound on a path with no file leaves Found false and MediaNo at -1.
TEST_F(DeliveredFileTest, MissingFileIsNeverRecordedAndFileNameTakesEitherSeparator) {
    TDeliveredFile missing((dir / "NONE.PDF").string());
    missing.RecordFound(1);
    EXPECT_FALSE(missing.Found);
    EXPECT_EQ(missing.MediaNo, -1);

    // The file name is the text after the last '/' or '\'; an empty path gives an empty name.
    EXPECT_EQ(TDeliveredFile("/media/cd/PHOTO/PIC/P1.JPG").GetFileName(), "P1.JPG");
    EXPECT_EQ(TDeliveredFile("D:\\PHOTO\\PIC\\写真.JPG").GetFileName(), "写真.JPG");
    EXPECT_EQ(TDeliveredFile("").GetFileName(), "");
    // NewInstance makes a TDeliveredFile with the given path, and its dynamic type is checked
    // here.
    auto copy = TDeliveredFile("a").NewInstance("/x/B.TIF");
    ASSERT_NE(dynamic_cast<TDeliveredFile*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetPath(), "/x/B.TIF");
}

} // namespace

/*
 * Checks the search layer above the entity engine. RunSearch picks the nodes to search from a
 * scope and an all-files switch, then hands the request's keyword, file name and case setting to
 * the engine. SearchHitOf turns a hit into the row a result list shows, and small helpers decide
 * the scope caption, whether the scope group is visible and whether a search may start.
 * TSearchHistory keeps entered texts in a file inside a folder and reloads them in a new instance.
 */
#include "relations/SearchHistory.h"
#include "relations/SearchScope.h"

#include "base/FileUtil.h"
#include "base/Text.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

using Names = std::vector<std::string>;

// A deliverable with a meeting record of two files (each with its own entry inside the common record), a
// file directly in the folder, a sub-folder, photographs and a binder.
class SearchTree : public ::testing::Test {
protected:
    // M1's two files have their own entries under one record, so the record's name "足場計画abc"
    // counts for both. ORG holds a file whose Name carries a path. PHOTO is an index folder with
    // PIC below it, and OTHRS holds binder 綴 with a document and a direct file.
    SearchTree() {
        doc.load_string(R"(<root>
          <打合せ簿情報><打合せ簿名称>足場計画abc</打合せ簿名称>
            <オリジナルファイル情報><ファイル名>M1_01.PDF</ファイル名><内容>共通</内容></オリジナルファイル情報>
            <オリジナルファイル情報><ファイル名>M1_02.PDF</ファイル名><内容>二つ目だけの語</内容></オリジナルファイル情報>
          </打合せ簿情報>
          <写真情報><写真タイトル>足場の写真</写真タイトル></写真情報>
          <書類情報><書類名>足場点検表</書類名></書類情報>
        </root>)");
        const pugi::xml_node top = doc.document_element();

        meet = &addFolder(root, "MEET", vtDocument);
        meet->Property.FileKeyInfos.Add().Key = "オリジナルファイル情報";
        auto& m1 = add<TEdlDocument>(*meet, "M1");
        m1.Node = top.child("打合せ簿情報");
        pugi::xml_node entry = m1.Node.child("オリジナルファイル情報");
        addFile(m1, "M1_01.PDF").Node = entry;
        addFile(m1, "M1_02.PDF").Node = entry.next_sibling("オリジナルファイル情報");
        auto& org = addFolder(*meet, "ORG");
        addFile(org, "ORG\\X_ABC.PDF");
        addFile(*meet, "MEET_DIRECT.PDF"); // after the document, but a direct file comes first

        photo = &addFolder(root, "PHOTO", vtIndex);
        pic = &addFolder(*photo, "PIC");
        auto& p1 = add<TEdlDocument>(*pic, "1");
        addFile(p1, "P0000001.JPG").Node = top.child("写真情報");

        auto& others = addFolder(root, "OTHRS");
        binder = &add<TEdlBinder>(others, "綴");
        auto& d2 = add<TEdlDocument>(*binder, "点検");
        addFile(d2, "足場.PDF").Node = top.child("書類情報");
        addFile(*binder, "B.PDF");
    }

    // RunSearch returns files in visiting order; only their names are compared.
    Names run(const TCustomEntityNode* scope, bool allFiles, const TSearchRequest& request) {
        Names out;
        for (TEdlFile* file : RunSearch(root, scope, allFiles, request))
            out.push_back(file->Name);
        return out;
    }

    pugi::xml_document doc;
    TConstructionFolder root;
    TEdlFolder* meet = nullptr;
    TEdlFolder* photo = nullptr;
    TEdlFolder* pic = nullptr;
    TEdlBinder* binder = nullptr;
};

// The engine's own rules are tested with it; these check what the view's request hands over.
TEST_F(SearchTree, RequestReachesTheEngine) {
    struct Case {
        const char* what;
        TSearchRequest request;
        Names hits;
    };
    // File names are matched on the part after the last '\\', so "x_abc" finds ORG\\X_ABC.PDF
    // while "ORG" finds nothing even though that Name contains it.
    const Case cases[] = {
        {"letter case ignored: the setting precedes the texts",
         {"ABC", "", false},
         {"M1_01.PDF", "M1_02.PDF"}},
        {"letter case significant", {"ABC", "", true}, {}},
        {"file name ignoring case, last path component only", {"", "x_abc", false}, {"ORG\\X_ABC.PDF"}},
        {"the path part of a name is not searched", {"", "ORG", false}, {}},
        {"a file without management information never matches a keyword", {"x", "B.PDF"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(&root, false, c.request), c.hits);
    }
}

TEST_F(SearchTree, ScopeRules) {
    // A file name of "." with no keyword matches every file here, since each name has a dot, so
    // the hits show only which nodes a scope reaches.
    const TSearchRequest everything{"", ".", false};
    struct Case {
        const char* what;
        const TCustomEntityNode* scope;
        bool allFiles;
        Names hits;
    };
    const Names allButPhoto{"MEET_DIRECT.PDF", "M1_01.PDF", "M1_02.PDF",
                            "ORG\\X_ABC.PDF",  "B.PDF",     "足場.PDF"};
    // With allFiles, pic and nullptr give the same hits as the construction folder. PHOTO stays
    // out of the whole-tree search even though P0000001.JPG would match. Inside a folder or
    // binder, direct files come before the files of documents and sub-folders, so B.PDF comes
    // before 足場.PDF.
    const Case cases[] = {
        {"construction folder: everything but PHOTO", &root, false, allButPhoto},
        {"all files from a sub-folder", pic, true, allButPhoto},
        {"all files without a selection", nullptr, true, allButPhoto},
        {"a folder: direct files before its sub-nodes",
         meet,
         false,
         {"MEET_DIRECT.PDF", "M1_01.PDF", "M1_02.PDF", "ORG\\X_ABC.PDF"}},
        {"PHOTO itself is never searched", photo, false, {}},
        {"a folder below PHOTO is", pic, false, {"P0000001.JPG"}},
        {"a binder", binder, false, {"B.PDF", "足場.PDF"}},
        {"no selection", nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.scope, c.allFiles, everything), c.hits);
    }
}

TEST_F(SearchTree, ResultRows) {
    struct Case {
        std::string name;
        Names row; // document name, file name, folder path
    };
    // A document's file shows the document name. A file directly in a folder shows its full Name
    // as the document name, and one directly in a binder shows an empty one. The folder path joins
    // folder names below the construction folder with '\\' and leaves out the binder.
    const Case cases[] = {
        {"M1_02.PDF", {"M1", "M1_02.PDF", "MEET"}},
        {"ORG\\X_ABC.PDF", {"ORG\\X_ABC.PDF", "X_ABC.PDF", "MEET\\ORG"}},
        {"B.PDF", {"", "B.PDF", "OTHRS"}},
        {"P0000001.JPG", {"1", "P0000001.JPG", "PHOTO\\PIC"}},
    };
    // P0000001.JPG is reached only with pic as the scope and allFiles off, so two searches are
    // joined to have every row's file at hand.
    std::vector<TEdlFile*> withPhoto = RunSearch(root, pic, true, {"", ".", false});
    for (TEdlFile* f : RunSearch(root, pic, false, {"", ".", false}))
        withPhoto.push_back(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto it =
            std::find_if(withPhoto.begin(), withPhoto.end(), [&](TEdlFile* f) { return f->Name == c.name; });
        ASSERT_NE(it, withPhoto.end());
        const TSearchHit hit = SearchHitOf(**it);
        EXPECT_EQ(hit.File, *it);
        EXPECT_EQ((Names{hit.DocumentName, hit.FileName, hit.FolderPath}), c.row);
    }

    // The caption depends on the kind of node selected, and the scope group is hidden when the
    // construction folder itself is selected.
    EXPECT_EQ(SelectedScopeCaption(meet), "選択されたフォルダ内");
    EXPECT_EQ(SelectedScopeCaption(binder), "選択されたバインダ内");
    EXPECT_FALSE(ScopeGroupVisible(&root));
    EXPECT_TRUE(ScopeGroupVisible(meet));
}

TEST(SearchTest, SearchButtonNeedsAText) {
    // Texts of only spaces and tabs count as empty; either text alone is enough.
    EXPECT_FALSE(CanStartSearch("", ""));
    EXPECT_FALSE(CanStartSearch("  \t", " "));
    EXPECT_TRUE(CanStartSearch(" a ", ""));
    EXPECT_TRUE(CanStartSearch("", "全角"));
}

class SearchHistoryTest : public ::testing::Test {
protected:
    SearchHistoryTest() {
        // A random number keeps runs apart. "VARNEL" below it is not created here.
        std::random_device rd;
        folder =
            std::filesystem::temp_directory_path() / ("veritan_search_" + std::to_string(rd())) / "VARNEL";
    }
    // Removes the random folder together with everything the history wrote below it.
    ~SearchHistoryTest() override { removeTree(folder.parent_path()); }

    std::filesystem::path folder;
};

TEST_F(SearchHistoryTest, MostRecentFirstNoDuplicatesTenAtMost) {
    TSearchHistory history;
    history.SetFileName(kFileNameHistoryFile);
    history.SetFolder(folder); // created when missing
    ASSERT_TRUE(folderExists(folder));

    // After ten adds the list is full, newest first: P10.JPG down to P1.JPG.
    for (int i = 1; i <= 10; ++i)
        history.Add("P" + std::to_string(i) + ".JPG");
    EXPECT_TRUE(history.Add("p3.jpg")); // equal ignoring case: one entry, at the top, as typed now
    EXPECT_EQ(history.Items().size(), 10u);
    EXPECT_EQ(history.Items().front(), "p3.jpg");
    EXPECT_EQ(std::count(history.Items().begin(), history.Items().end(), "P3.JPG"), 0);

    // Before this add the list is p3.jpg, P10.JPG … P4.JPG, P2.JPG, P1.JPG, so P1.JPG is dropped
    // and P2.JPG becomes last.
    EXPECT_TRUE(history.Add("写真ソ")); // an eleventh distinct entry drops the oldest
    EXPECT_EQ(history.Items().size(), 10u);
    EXPECT_EQ(history.Items().back(), "P2.JPG");
    // Blank text is refused, and Add reports false.
    EXPECT_FALSE(history.Add("  "));

    // Kept as Shift_JIS lines, newest first, and loaded again by the next session.
    const std::string bytes = readFile(folder / kFileNameHistoryFile);
    // Each item is written as CP932 bytes ending in CRLF, in list order.
    EXPECT_TRUE(bytes.starts_with(utf8ToCp932("写真ソ\r\np3.jpg\r\nP10.JPG\r\n")));
    TSearchHistory next;
    next.SetFolder(folder);
    EXPECT_TRUE(next.Items().empty()); // no file name yet
    next.SetFileName(kFileNameHistoryFile);
    // Setting the file name loads the saved list, so the new instance sees the same ten items in
    // the same order.
    EXPECT_EQ(next.Items(), history.Items());
}

} // namespace

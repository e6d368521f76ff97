// The entity search: file names, keywords in management information, and the rule that keeps a
// sibling file's entry from making a file a hit.

#include "relations/SearchEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veritan {
namespace {

class SearchEntitiesTest : public ::testing::Test {
protected:
    // Builds one folder holding LOOSE.PDF directly, then a document with F1.PDF and F2.PDF, then a
    // sub-folder with SUB.PDF. The file key "ファイル情報" marks each file's own entry, so "一番目" belongs
    // to F1 only, while "書類名", "シリアル番号" and "発注者情報" lie outside both entries and count for both
    // files.
    void SetUp() override {
        ASSERT_TRUE(xml.load_string("<doc><書類名>Abc報告</書類名><シリアル番号>7</シリアル番号>"
                                    "<ファイル情報><名>F1.PDF</名><備考>一番目</備考></ファイル情報>"
                                    "<ファイル情報><名>F2.PDF</名><備考>二番目</備考></ファイル情報>"
                                    "<発注者情報><工事担当課>河川課</工事担当課></発注者情報></doc>"));
        folder.Property.FileKeyInfos.Add().Key = "ファイル情報";
        auto doc = std::make_unique<TEdlDocument>();
        doc->Node = xml.child("doc");
        const pugi::xml_node first = doc->Node.child("ファイル情報");
        // F2's Node is the entry after F1's. LOOSE.PDF and SUB.PDF get an empty node and can match
        // only by name.
        add(*doc, "F1.PDF", first);
        add(*doc, "F2.PDF", first.next_sibling());
        add(folder, "LOOSE.PDF", {});
        auto sub = std::make_unique<TEdlFolder>();
        add(*sub, "SUB.PDF", {});
        // The document and sub-folder join the folder after LOOSE.PDF, which is why LOOSE.PDF
        // leads every result.
        folder.AddChild(std::move(doc));
        folder.AddChild(std::move(sub));
    }
    static void add(TCustomEntityNode& parent, const std::string& name, pugi::xml_node node) {
        auto file = std::make_unique<TEdlFile>();
        file->Name = name;
        file->Node = node;
        parent.AddChild(std::move(file));
    }
    // Uses a fresh engine per call and returns hit names in result order. A non-empty element
    // limits the keyword to that element's whole text, and allLevels false keeps the search out of
    // sub-folders.
    std::vector<std::string> search(const std::string& keyword, const std::string& fileName, bool matchCase,
                                    const std::string& element = {}, bool allLevels = true) {
        TSearchEntities engine;
        engine.SetMatchCase(matchCase);
        engine.SetKeyword(keyword);
        engine.SetFileNameText(fileName);
        engine.Search(folder, element, allLevels);
        std::vector<std::string> names;
        for (const TEdlFile* file : engine.Results())
            names.push_back(file->Name);
        return names;
    }

    pugi::xml_document xml;
    TEdlFolder folder;
};

TEST_F(SearchEntitiesTest, FindsByFileNameKeywordOrBoth) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* keyword;
        const char* fileName;
        bool matchCase;
        const char* element;
        Names expected;
    };
    // When both a keyword and a file name are given, both must hold: "二番目" occurs only in F2's
    // entry, so with "F1" nothing is found. With both texts empty, the search finds nothing rather
    // than everything.
    const std::vector<Case> cases = {
        {"", ".PDF", true, "", {"LOOSE.PDF", "F1.PDF", "F2.PDF", "SUB.PDF"}}, // own files before sub-nodes
        {"", "", true, "", {}},
        {"一番目", "", true, "", {"F1.PDF"}},        // a sibling's entry does not count
        {"Abc", "", true, "", {"F1.PDF", "F2.PDF"}}, // the common record counts for both
        {"abc", "", true, "", {}},
        {"abc", "", false, "", {"F1.PDF", "F2.PDF"}},
        {"二番目", "F1", true, "", {}},
        {"二番目", "F2", true, "", {"F2.PDF"}},
        {"7", "", true, "シリアル番号", {"F1.PDF", "F2.PDF"}},
        {"77", "", true, "シリアル番号", {}},
        {"報告", "", true, "書類名", {}}, // with an element name the whole text must be equal
        // An element no standard defines (a prefecture's own) is searched like every other.
        {"河川", "", true, "", {"F1.PDF", "F2.PDF"}},
        {"河川課", "", true, "工事担当課", {"F1.PDF", "F2.PDF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + "|" + c.fileName);
        EXPECT_EQ(search(c.keyword, c.fileName, c.matchCase, c.element), c.expected);
    }
}

TEST_F(SearchEntitiesTest, WithoutAllLevelsOnlyDocumentsAreSearchedBelowTheNode) {
    // SUB.PDF lies in a sub-folder and drops out, while the document's files below the same folder
    // are still found.
    EXPECT_EQ(search("", ".PDF", true, "", false),
              (std::vector<std::string>{"LOOSE.PDF", "F1.PDF", "F2.PDF"}));
}

TEST(SearchEntitiesCaseTest, IgnoringCaseMapsEveryScript) {
    TEdlFolder folder;
    for (const char* name : {"ΩМЕГА.PDF", "ＡＢＣ.PDF", "STRASSE.PDF", "plain.pdf"}) {
        auto file = std::make_unique<TEdlFile>();
        file->Name = name;
        folder.AddChild(std::move(file));
    }
    struct Case {
        const char* text;
        bool matchCase;
        std::vector<std::string> expected;
    };
    // Ignoring case must fold letters beyond ASCII: Greek, Cyrillic and full-width Latin. "straße"
    // has six letters yet matches the seven of STRASSE, so needle and name can differ in length.
    // Matching case turns every fold off.
    const std::vector<Case> cases = {
        {"ωмега", false, {"ΩМЕГА.PDF"}},
        {"ωмега", true, {}},
        {"ａｂｃ", false, {"ＡＢＣ.PDF"}},
        {"straße", false, {"STRASSE.PDF"}}, // full case mapping, not letter by letter
        {"PLAIN", false, {"plain.pdf"}},
        {"PLAIN", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSearchEntities engine;
        engine.SetMatchCase(c.matchCase);
        engine.SetFileNameText(c.text);
        engine.Search(folder, "", true);
        std::vector<std::string> names;
        for (const TEdlFile* file : engine.Results())
            names.push_back(file->Name);
        EXPECT_EQ(names, c.expected);
    }
}

} // namespace
} // namespace veritan

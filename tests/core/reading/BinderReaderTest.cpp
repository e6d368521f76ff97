// Binder information applied to a built tree: binders, members moved by file name and serial number,
// folder naming, and re-application.

#include "reading/BinderReader.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veritan {
namespace {

// The records document holds two meeting records: S1 with A.PDF and S2 with C.PDF. MEET holds D1
// (A.PDF and B.PDF, from S1), D2 (C.PDF, from S2) and a loose X.PDF with no record node. The tree
// also has OTHRS/ORG001/DOC01 and a hidden DRAWINGS/SPEC.
class BinderReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(records.load_string(
            "<meet><打合せ簿情報><シリアル番号>S1</シリアル番号><オリジナルファイル情報><ファイル>A.PDF</"
            "ファイル>"
            "</オリジナルファイル情報></打合せ簿情報><打合せ簿情報><シリアル番号>S2</シリアル番号>"
            "<オリジナルファイル情報><ファイル>C.PDF</ファイル></オリジナルファイル情報></打合せ簿情報></"
            "meet>"));
        meet = &folder(construction, "MEET");
        const pugi::xml_node first = records.child("meet").child("打合せ簿情報");
        auto& d1 = document(*meet, "D1", first);
        file(d1, "A.PDF", first.child("オリジナルファイル情報"));
        file(d1, "B.PDF", first.child("オリジナルファイル情報"));
        auto& d2 = document(*meet, "D2", first.next_sibling());
        file(d2, "C.PDF", first.next_sibling().child("オリジナルファイル情報"));
        file(*meet, "X.PDF", {});
        folder(folder(folder(construction, "OTHRS"), "ORG001"), "DOC01");
        // SPEC starts hidden so a test can show that filing a binder into it makes it visible.
        folder(folder(construction, "DRAWINGS"), "SPEC").Visible = false;
    }

    static TEdlFolder& folder(TCustomEntityNode& parent, const std::string& name) {
        auto made = std::make_unique<TEdlFolder>();
        TEdlFolder& result = *made;
        result.Name = name;
        parent.AddChild(std::move(made));
        return result;
    }
    static TEdlDocument& document(TCustomEntityNode& parent, const std::string& name, pugi::xml_node node) {
        auto made = std::make_unique<TEdlDocument>();
        TEdlDocument& result = *made;
        result.Name = name;
        result.Node = node;
        parent.AddChild(std::move(made));
        return result;
    }
    static void file(TCustomEntityNode& parent, const std::string& name, pugi::xml_node node) {
        auto made = std::make_unique<TEdlFile>();
        made->Name = name;
        made->Node = node;
        parent.AddChild(std::move(made));
    }

    // The tree below a node as text: "name[children...]".
    static std::string shape(const TCustomEntityNode& node) {
        std::string text;
        for (const auto& child : node.Children) {
            if (!text.empty())
                text += ",";
            text += child->Name;
            if (const auto* sub = asNode(child.get()); sub && (asBinder(sub) || asFolder(sub)))
                text += "[" + shape(*sub) + "]";
        }
        return text;
    }

    // Each call wraps the body in BinderData, writes it to a file and applies it to the same tree
    // with a new reader. Calling it twice therefore tests re-application over binders already in
    // place.
    void apply(const std::string& body) {
        const auto path = temp.xml("BINDER.XML", "<BinderData>" + body + "</BinderData>");
        TXMLBinderReader reader;
        reader.LoadFromFile(path.string());
        reader.Apply(construction);
    }

    readtest::TempFolder temp;
    // The documents and files keep nodes of this document. It is declared before the construction
    // tree, so it is destroyed after the tree.
    pugi::xml_document records;
    TConstructionFolder construction;
    TEdlFolder* meet = nullptr;
};

// Five binders. The first has no files and names a folder path. Two go to MEET, both listing
// B.PDF; the first also lists X.PDF and a nested binder matched by serial number S2. One uses a
// differently cased path to SPEC, and one targets a folder that does not exist.
const std::string kFirstFile =
    "<Binder><バインダ名>打合せ記録</バインダ名><格納フォルダ名>OTHRS/ORG001/DOC01</格納フォルダ名></Binder>"
    "<Binder><バインダ名>第1回</バインダ名><格納フォルダ名>MEET</格納フォルダ名><ファイル名>B.PDF</"
    "ファイル名>"
    "<ファイル名>X.PDF</ファイル名><バインダ情報><バインダ名>入れ子</バインダ名><格納フォルダ名>MEET</"
    "格納フォルダ名>"
    "<シリアル番号>S2</シリアル番号></バインダ情報></Binder>"
    "<Binder><バインダ名>第2回</バインダ名><格納フォルダ名>MEET</格納フォルダ名><ファイル名>B.PDF</"
    "ファイル名></Binder>"
    "<Binder><バインダ名>仕様書</バインダ名><格納フォルダ名>Drawings/SPEC</格納フォルダ名></Binder>"
    "<Binder><バインダ名>無し</バインダ名><格納フォルダ名>NOWHERE</格納フォルダ名><ファイル名>A.PDF</"
    "ファイル名></Binder>";

TEST_F(BinderReaderTest, BindersFileDocumentsAndFilesAndNameFreeFolders) {
    apply(kFirstFile);

    // A document moves as a whole when one of its files is listed; a name listed twice is filed once.
    EXPECT_EQ(shape(*meet), "第1回[D1,X.PDF,入れ子[D2]],第2回[]");
    // The expected shape traces as follows: listing B.PDF moves D1 into 第1回, X.PDF moves, and
    // serial S2 moves D2 into the nested binder. 第2回 stays empty because B.PDF was already filed.
    // NOWHERE matches no folder.
    auto* first = asBinder(meet->Children[0]);
    EXPECT_EQ(first->Parent, meet);
    EXPECT_EQ(first->StoreFolderName, "MEET");
    EXPECT_EQ(first->FileNames, (std::vector<std::string>{"B.PDF", "X.PDF"}));
    EXPECT_EQ(first->Children[0]->Parent, first);

    // A binder without files only names the folder at the end of its path. It adds no binder
    // there.
    TEdlFolder* doc01 = construction.FindFolder("DOC01");
    EXPECT_EQ(doc01->JPNName, "打合せ記録");
    EXPECT_TRUE(doc01->Children.empty());

    // "Drawings/SPEC" reached SPEC despite the case difference. The hidden folder is shown and
    // holds the empty binder.
    TEdlFolder* spec = construction.FindFolder("SPEC");
    EXPECT_TRUE(spec->Visible);
    EXPECT_EQ(shape(*spec), "仕様書[]");
}

TEST_F(BinderReaderTest, ApplyingAgainLeavesExactlyTheBindersOfTheLastFile) {
    apply(kFirstFile);
    apply(kFirstFile);
    EXPECT_EQ(shape(*meet), "第1回[D1,X.PDF,入れ子[D2]],第2回[]");

    apply("<Binder><バインダ名>第3回</バインダ名><格納フォルダ名>MEET</格納フォルダ名>"
          "<ファイル名>C.PDF</ファイル名></Binder>");
    // The earlier binders are dissolved and their members return to MEET (D1, X.PDF). D2 is filed
    // again because C.PDF is listed, and SPEC loses its binder.
    EXPECT_EQ(shape(*meet), "D1,X.PDF,第3回[D2]");
    EXPECT_EQ(shape(*construction.FindFolder("SPEC")), "");
}

TEST_F(BinderReaderTest, ExactFileNamesOnlyAndFolderNamingThatCannotBeWalkedChangesNothing) {
    apply("<Binder><バインダ名>部分一致</バインダ名><格納フォルダ名>MEET</格納フォルダ名><ファイル名>.PDF</"
          "ファイル名>"
          "</Binder><Binder><バインダ名>名前</バインダ名><格納フォルダ名>OTHRS/NONE/DOC01</格納フォルダ名></"
          "Binder>");
    // ".PDF" matches no file name exactly, so its binder stays empty.
    EXPECT_EQ(shape(*meet), "D1,D2,X.PDF,部分一致[]");
    // A path through the missing NONE never reaches DOC01, so its Japanese name stays empty.
    EXPECT_EQ(construction.FindFolder("DOC01")->JPNName, "");
}

TEST_F(BinderReaderTest, NamesCompareWithTheDiscWithoutRegardToCase) {
    // A copy of the disc named in lower case: folders from the listing, a file named on the disc.
    TConstructionFolder copy;
    folder(folder(folder(copy, "othrs"), "org001"), "doc01");
    TEdlFolder& lowerMeet = folder(copy, "meet");
    file(lowerMeet, "x.pdf", {});
    file(lowerMeet, "y.pdf", {});
    const auto path = temp.xml("BINDER.XML", "<BinderData>" + kFirstFile + "</BinderData>");
    TXMLBinderReader reader;
    reader.LoadFromFile(path.string());
    reader.Apply(copy);
    EXPECT_EQ(copy.FindFolder("doc01")->JPNName, "打合せ記録");
    // x.pdf matches X.PDF and moves, while the unlisted y.pdf stays. The nested binder is empty
    // because no document here carries serial S2.
    EXPECT_EQ(shape(lowerMeet), "y.pdf,第1回[x.pdf,入れ子[]],第2回[]");
}

TEST_F(BinderReaderTest, MissingFileIsReportedWithItsPath) {
    TXMLBinderReader reader;
    const std::string path = (temp.path() / "NONE.XML").string();
    try {
        reader.LoadFromFile(path);
        FAIL() << "no error";
    } catch (const EFileNotFound& error) {
        // The message is the full path followed by the Japanese suffix.
        EXPECT_EQ(std::string(error.what()), path + "が存在しません。");
    }
}

TEST_F(BinderReaderTest, DeeplyNestedBindersDoNotCrash) {
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<バインダ情報><バインダ名>n</バインダ名><格納フォルダ名>MEET</格納フォルダ名>";
    for (int i = 0; i < 100000; ++i)
        nested += "</バインダ情報>";
    apply("<Binder><バインダ名>外</バインダ名><格納フォルダ名>MEET</格納フォルダ名>" + nested + "</Binder>");
    // D1, D2 and X.PDF plus only the outer binder: the nested chain sits inside it, not in MEET.
    ASSERT_EQ(meet->Children.Count(), 4u);
    apply(""); // removing the binders frees the whole chain
    EXPECT_EQ(shape(*meet), "D1,D2,X.PDF");
}

} // namespace
} // namespace veritan

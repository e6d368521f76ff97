// The contents makers: which children become rows, what their cells hold, and the helpers the lists
// use to show states, open files and keep their place.

#include "views/ContentsMakers.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Returns a copy of the row's cells, so EXPECT_EQ can compare them with a brace-built vector and
// print both when they differ.
std::vector<std::string> cells(const TContentsRow& row) {
    return row.Cells;
}

// gtest builds a new fixture for each test, so a node renamed in one test or a folder added to
// root never carries over to another test.
class ContentsMakersTest : public ::testing::Test {
protected:
    ContentsMakersTest() {
        // The first rec holds 名称 both as a direct child and inside 情報, while its 番号 is only
        // nested. The second rec puts a nested 番号 (7) before its direct 番号 (2), so the tests can
        // tell a preference for direct children from plain document order. The third rec, the
        // empty データシート and the sect serve the photo, data-sheet and section tests.
        const char* xml = R"(<root>
  <rec><名称>図面A</名称><情報><番号>1</番号><名称>入れ子</名称></情報></rec>
  <rec><情報><深い><番号>7</番号></深い></情報><番号>2</番号></rec>
  <rec><写真内容>供試体正面</写真内容></rec>
  <データシート/>
  <sect><標題情報><地点名>B-1</地点名><地点情報_地点名>K25</地点情報_地点名></標題情報></sect>
</root>)";
        // The constructor uses EXPECT rather than ASSERT, because gtest's fatal assertions need a
        // function that returns void and cannot stand in a constructor.
        EXPECT_TRUE(doc.load_string(xml));
        rec = doc.child("root").child("rec");
    }
    // The document owns every node the tests hand to entities, so it must outlive rec and any Node
    // copied from it.
    pugi::xml_document doc;
    pugi::xml_node rec;
    TConstructionFolder root;
};

// Traced on the second rec: 番号 yields "2", not the earlier nested "7". A missing element or a null
// node yields an empty string rather than failing.
TEST_F(ContentsMakersTest, FirstElementTextPrefersDirectChildrenThenSubtreesInOrder) {
    EXPECT_EQ(FirstElementText(rec, "名称"), "図面A");
    EXPECT_EQ(FirstElementText(rec, "番号"), "1");
    const pugi::xml_node second = rec.next_sibling("rec");
    EXPECT_EQ(FirstElementText(second, "番号"), "2") << "a direct child before a deeper one";
    EXPECT_EQ(FirstElementText(second, "名称"), "");
    EXPECT_EQ(FirstElementText(pugi::xml_node(), "名称"), "");
}

TEST_F(ContentsMakersTest, DocumentRowsTakeTheirCellsFromTheColumnsOfTheFolder) {
    TEdlFolder& folder = addFolder(root, "DRAWING", vtDrawing);
    folder.Property.Name = "DRAWING";
    folder.Property.Columns = {"名称", "番号", "無い要素"};
    TEdlDocument& first = add<TEdlDocument>(folder, "1");
    first.Node = rec;
    add<TEdlDocument>(folder, "no node");
    addFile(folder, "LOOSE.PDF");
    TEdlDocContentsMaker maker;
    // The list starts with a stale row, so the size check below proves that Make replaces the list
    // instead of appending to it.
    TStringLists rows{{nullptr, {"stale"}}};
    maker.Make(folder.Children, rows);
    ASSERT_EQ(rows.size(), 2u) << "documents only";
    EXPECT_EQ(rows[0].Entity, &first);
    // Cells follow the folder's Columns in order: 名称 from the direct child, 番号 found nested in 情報,
    // and an empty cell for the column that names an element the record lacks.
    EXPECT_EQ(cells(rows[0]), (std::vector<std::string>{"図面A", "1", ""}));
    // A document without a node still gets a row, with one empty cell per column.
    EXPECT_EQ(cells(rows[1]), (std::vector<std::string>{"", "", ""}));

    // Without a definition for the folder one unnamed column is added, but not for the flagged variant.
    folder.Property.Name.clear();
    // With the three columns kept and the definition name cleared, true yields 3 + 1 = 4 names and
    // false yields the 3 as they stand.
    EXPECT_EQ(TEdlDocContentsMaker::ColumnNames(folder.Children, true).size(), 4u);
    EXPECT_EQ(TEdlDocContentsMaker::ColumnNames(folder.Children, false).size(), 3u);
    TEdlFolder& empty = addFolder(root, "EMPTY", vtDocument);
    // An empty child list leaves rows empty, which also clears the two rows left by the first
    // Make.
    maker.Make(empty.Children, rows);
    EXPECT_TRUE(rows.empty());
}

// A folder of many thousand records is filled on several threads: every row still holds its own
// record's cells, in the order of the children, with the records without a node and the loose files
// between them.
TEST_F(ContentsMakersTest, ManyDocumentRowsKeepTheirOrderAndTheirOwnCells) {
    // The count is not a multiple of 5000, so the last block of records is a partial one.
    constexpr int kRecords = 20011;
    std::string xml = "<root>";
    for (int i = 0; i < kRecords; ++i)
        xml += "<rec><番号>" + std::to_string(i) + "</番号><情報><名称>N" + std::to_string(i) + "</名称></情報></rec>";
    xml += "</root>";
    pugi::xml_document many;
    ASSERT_TRUE(many.load_string(xml.c_str()));
    TEdlFolder& folder = addFolder(root, "PHOTO", vtDocument);
    folder.Property.Name = "PHOTO";
    folder.Property.Columns = {"名称", "番号"};
    int i = 0;
    // At i = 0, 5000, 10000, 15000 and 20000, a document without a node and a loose file follow
    // the i-th record: five of each.
    for (pugi::xml_node r = many.child("root").child("rec"); r; r = r.next_sibling("rec"), ++i) {
        add<TEdlDocument>(folder, std::to_string(i)).Node = r;
        if (i % 5000 == 0) {
            add<TEdlDocument>(folder, "no node");
            addFile(folder, "LOOSE" + std::to_string(i) + ".PDF");
        }
    }
    TEdlDocContentsMaker maker;
    TStringLists rows;
    maker.Make(folder.Children, rows);
    // 20011 records plus (20011 + 4999) / 5000 = 25010 / 5000 = 5 node-less documents gives 20016
    // rows; the loose files add none.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRecords + (kRecords + 4999) / 5000));
    std::size_t row = 0;
    for (int k = 0; k < kRecords; ++k) {
        // ASSERT stops at the first misplaced row instead of reporting thousands of follow-on
        // mismatches, and streaming k names the record.
        ASSERT_EQ(cells(rows[row]), (std::vector<std::string>{"N" + std::to_string(k), std::to_string(k)})) << k;
        // The entity is checked as well, so a row with the right cells that points at another
        // document still fails.
        EXPECT_EQ(rows[row].Entity->Name, std::to_string(k));
        ++row;
        // The node-less row sits right after the record it was added behind, with two empty cells.
        if (k % 5000 == 0) {
            EXPECT_EQ(cells(rows[row]), (std::vector<std::string>{"", ""}));
            ++row;
        }
    }
}

// In a vtFiles folder each row has an empty first cell and the display name second; in a
// vtDocument folder the name is the only cell. The display name is JPNName when set, else the file
// name. The hidden file and the document give no rows.
TEST_F(ContentsMakersTest, FileRowsAreTheVisibleFilesWithTheirDisplayNames) {
    struct Case {
        std::uint8_t viewType;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {vtFiles, {{"", "写真1"}, {"", "B.JPG"}}},
        {vtDocument, {{"写真1"}, {"B.JPG"}}},
    };
    for (const Case& c : cases) {
        TConstructionFolder tree;
        TEdlFolder& folder = addFolder(tree, "F", c.viewType);
        addFile(folder, "A.JPG").JPNName = "写真1";
        addFile(folder, "B.JPG");
        addFile(folder, "HIDDEN.SAF").Visible = false;
        add<TEdlDocument>(folder, "doc");
        TEdlFileContentsMaker maker;
        TStringLists rows;
        maker.Make(folder.Children, rows);
        std::vector<std::vector<std::string>> got;
        for (const auto& r : rows)
            got.push_back(r.Cells);
        // The view type is cast to int because a std::uint8_t would stream as a character.
        EXPECT_EQ(got, c.expected) << int(c.viewType);
    }
}

// A drawing folder with the EZDRAWING attribute gives a row to both the document and the layer
// list. Only the layer list's row carries the marker in cell 1 and its file's name in cell 4.
TEST_F(ContentsMakersTest, LayerListsAreMarkedInDrawingLists) {
    TEdlFolder& folder = addFolder(root, "DRAWING", vtDrawing);
    folder.Property.Name = "DRAWING";
    folder.Property.Attr = "EZDRAWING";
    folder.Property.Columns = {"a", "b", "c", "d", "e"};
    add<TEdlDocument>(folder, "1");
    TLayerList& layers = add<TLayerList>(folder, "L");
    // The file sits inside the layer list, not in the folder, and cell 4 shows the last part of
    // its path.
    addFile(layers, "LAYER.TXT").DeliveredFile->Path = "/disc/DRAWING/LAYER.TXT";
    TEdlEzDrawContentsMaker maker;
    TStringLists rows;
    maker.Make(folder.Children, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Cells[1], "");
    EXPECT_EQ(rows[1].Cells[1], "レイヤリスト");
    EXPECT_EQ(rows[1].Cells[4], "LAYER.TXT");

    folder.Property.Columns = {"a", "b"}; // cells the row does not have are not written
    // Running Make again over the same rows with only two columns gives the layer-list row just
    // two cells, so the name meant for cell 4 is dropped.
    maker.Make(folder.Children, rows);
    EXPECT_EQ(rows[1].Cells, (std::vector<std::string>{"", "レイヤリスト"}));
}

// The boring maker lists both files with their element names and skips the document. The test
// maker with true keeps only the file whose node bears kSpecimenPhotoElement and shows that
// record's text; with false it keeps the other file.
TEST_F(ContentsMakersTest, BoringAndTestListsShowFilesByTheirRecords) {
    TEdlFolder& folder = addFolder(root, "TEST", vtTest);
    folder.Property.Name = "TEST";
    TEdlFile& photo = addFile(folder, "PIC1.JPG");
    photo.Node = rec.next_sibling("rec").next_sibling("rec");
    // This renames the element inside the fixture's doc, so the change lasts only for this test.
    photo.Node.set_name(std::string(kSpecimenPhotoElement).c_str());
    TEdlFile& sheet = addFile(folder, "SHEET.PDF");
    // The element is empty, so its row's second cell can only come from the element's name.
    sheet.Node = doc.child("root").child("データシート");
    add<TEdlDocument>(folder, "doc");

    TStringLists rows;
    TEdlBoringContentsMaker boring;
    boring.Make(folder.Children, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Cells, (std::vector<std::string>{"SHEET.PDF", "データシート"}));

    TEdlTestContentsMaker test;
    // Each call replaces rows, so every count below covers one call alone.
    test.MakeWithFlag(true, folder.Children, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Entity, &photo);
    EXPECT_EQ(rows[0].Cells, (std::vector<std::string>{"PIC1.JPG", "供試体正面"}));
    test.MakeWithFlag(false, folder.Children, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Entity, &sheet);
}

// A document shows the state of its first child: the finding state here, even though the second
// file is inspected. A document without children shows a dash, and a file shows its own state.
TEST_F(ContentsMakersTest, ListsShowTheStateOfTheFirstChildAndOpenItsFile) {
    TEdlFolder& folder = addFolder(root, "MEET", vtDocument);
    TEdlDocument& document = add<TEdlDocument>(folder, "1");
    TEdlFile& file = addFile(document, "M1.PDF", isFinding);
    addFile(document, "M2.PDF", isInspected);
    TEdlDocument& bare = add<TEdlDocument>(folder, "2");
    EXPECT_EQ(StateTextOf(&document), "指摘あり");
    EXPECT_EQ(StateTextOf(&bare), "－");
    // The change shows through at once, so StateTextOf reads the current state rather than one
    // kept when the file was made.
    file.SetInspectState(isInspected);
    EXPECT_EQ(StateTextOf(&file), "検査済");

    // For a document the flag decides: true yields its first file and false yields none, and a
    // childless document yields none either way. A file yields itself even with false.
    EXPECT_EQ(FileToOpenOf(&document, true), &file);
    EXPECT_EQ(FileToOpenOf(&document, false), nullptr);
    EXPECT_EQ(FileToOpenOf(&bare, true), nullptr);
    EXPECT_EQ(FileToOpenOf(&file, false), &file);
}

// A null file gets the plain no-file text. A file on medium 2 gets a first line about the current
// medium, followed by a request that names medium 2. A medium number of -1 starts with a different
// line. Lines in these messages are split by "\n\r".
TEST_F(ContentsMakersTest, MissingFileMessageNamesTheMedium) {
    // The test writes through DeliveredFile on a default-built file, so such a file must already
    // own one.
    TEdlFile file;
    EXPECT_EQ(MissingFileMessage(nullptr), "表示できるファイルがありません。");
    file.DeliveredFile->MediaNo = 2;
    const std::string two = MissingFileMessage(&file);
    EXPECT_EQ(two.substr(0, two.find('\n')), "現在挿入されているメディアにファイルが見つかりません。");
    EXPECT_NE(two.find("\n\r2番目のメディアを挿入してください。\n\r\n\rOKボタンを選択後、"),
              std::string::npos);
    file.DeliveredFile->MediaNo = -1;
    // rfind from position 0 can match only at the start, so comparing the result with 0 checks
    // that the message begins with this text.
    EXPECT_EQ(MissingFileMessage(&file).rfind("読み込まれたメディアの中にファイルが見つかりません。\n\r", 0),
              0u);
}

// RowToSelect yields the index of the row whose entity matches. An entity found in no row falls
// back to row 0, while a null entity or an empty list yields -1.
TEST_F(ContentsMakersTest, SelectionFallsBackToTheFirstRow) {
    TEdlFolder& folder = addFolder(root, "F", vtFiles);
    TEdlFile& a = addFile(folder, "A");
    TEdlFile& b = addFile(folder, "B");
    TEdlFile stranger;
    const TStringLists rows{{&a, {""}}, {&b, {""}}};
    EXPECT_EQ(RowToSelect(rows, &b), 1);
    EXPECT_EQ(RowToSelect(rows, &stranger), 0);
    EXPECT_EQ(RowToSelect(rows, nullptr), -1);
    EXPECT_EQ(RowToSelect({}, &a), -1);
}

// Captions follow the sections of r in document order. 標題情報 carries a point name in parentheses:
// from 地点名 when kind25 is false and from 地点情報_地点名 when it is true, both nested inside 地点. 基礎情報 is
// added only with basic, and その他 appears in neither case.
TEST_F(ContentsMakersTest, SoilTestSectionsAreCaptionedWithTheirPointName) {
    pugi::xml_document st;
    ASSERT_TRUE(st.load_string(R"(<r>
  <標題情報><地点><地点名>B-1</地点名><地点情報_地点名>No.9</地点情報_地点名></地点></標題情報>
  <試験情報><x/></試験情報>
  <基礎情報/>
  <その他/>
</r>)"));
    struct Case {
        bool basic, kind25;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {false, false, {"標題情報(B-1)", "試験情報"}},
        {true, true, {"標題情報(No.9)", "試験情報", "基礎情報"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& item : MakeSTList(st.child("r"), c.basic, c.kind25))
            got.push_back(item->Caption);
        EXPECT_EQ(got, c.captions);
    }
}

} // namespace

// Per-folder readers on small discs written in Shift_JIS: what each reader builds, what a second
// medium adds, and what hostile management files cannot do.

#include "base/PathResolver.h"
#include "reading/DataReaders.h"
#include "reading/XmlContainer.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using readtest::KeySpec;
using readtest::makeProperty;
using readtest::PropertySpec;
using readtest::TempFolder;

// Tests the data readers made by CreateDataReader, using folder trees built in memory and media
// written as folders under a temporary directory. The fixture owns the temporary folder, the DISC1
// medium, one XML container shared by every reader call, and a construction folder to hang test
// folders on. A test attaches folders built from a PropertySpec and then reads them. Each read
// runs the reader chosen by the folder's current ReaderType against a fresh PathResolver. Calling
// read again on the same folder with another path checks what a later medium adds to the tree
// already built. The small lookups turn the resulting tree into names and DISC1-relative paths to
// compare.
class ReaderTest : public ::testing::Test {
protected:
    // A folder of the given class below parent with the property of spec.
    template <class T = TEdlFolder>
    T& addFolder(TCustomEntityNode& parent, const std::string& name, const PropertySpec& spec = {}) {
        // The parent owns the folder after AddChild, so the reference is taken before the
        // unique_ptr is moved away. It stays valid because the object itself does not move.
        auto folder = std::make_unique<T>();
        T& result = *folder;
        result.Name = name;
        result.Property.Assign(makeProperty(spec));
        parent.AddChild(std::move(folder));
        return result;
    }

    // One reader call on the medium in disc (a new resolver: a new medium).
    bool read(TEdlFolder& folder, const fs::path& disc) {
        // A resolver is built per call, so every call counts as a new medium, even for a path read
        // before.
        const PathResolver root(disc);
        // The reader is chosen from ReaderType at call time, so a folder whose type changes gets a
        // different reader on its next read.
        return CreateDataReader(folder.Property.ReaderType, container)->Read(root, folder);
    }
    bool read(TEdlFolder& folder) { return read(folder, disc); }

    // Names of all children in order. Nodes without a name, such as binders, appear as empty
    // strings.
    static std::vector<std::string> names(const TCustomEntityNode& node) {
        std::vector<std::string> result;
        for (const auto& child : node.Children)
            result.push_back(child->Name);
        return result;
    }
    // Only folder children match, so a file of the same name is skipped. The first matching folder
    // is returned, and nullptr if none matches.
    static TEdlFolder* folderAt(TCustomEntityNode& node, const std::string& name) {
        for (const auto& child : node.Children)
            if (TEdlFolder* f = asFolder(child.get()); f && f->Name == name)
                return f;
        return nullptr;
    }
    // No bounds check, so callers assert the child count before indexing.
    static TEdlFile* fileAt(const TCustomEntityNode& node, size_t i) { return asFile(node.Children[i]); }
    std::string relative(const TEdlFile& file) const {
        // An empty Path means the file was found on no medium read so far.
        if (file.DeliveredFile->Path.empty())
            return {};
        // The path is made relative to DISC1 with forward slashes, so a file found on another
        // medium would show leading .. parts.
        return fs::path(file.DeliveredFile->Path).lexically_relative(disc).generic_string();
    }

    TempFolder temp;
    // This member is declared after temp because members initialise in declaration order and the
    // folder is created inside temp.
    fs::path disc = temp.folder("DISC1");
    TXMLContainer container;
    TConstructionFolder construction;
};

// The file key shared by several specs below. It puts the file name and its Japanese name inside
// オリジナルファイル情報.
const KeySpec kOriginal{"オリジナルファイル情報", "オリジナルファイル名", "オリジナルファイル日本語名"};

PropertySpec meetSpec() {
    // MEET records are keyed by シリアル番号 under 打合せ簿情報, so the record children are named by their
    // serial numbers.
    return {"MEET", 3, 2, 4, "MEET.XML", "MEET", {"打合せ簿情報", "シリアル番号", ""}, {}, {kOriginal}};
}

TEST_F(ReaderTest, DocumentReaderMakesNestedRecordsWithFilesBesideOrInsideTheirElement) {
    auto& meet = addFolder(construction, "MEET", meetSpec());
    // Hiding the folder first shows that a successful read makes it visible again.
    meet.Visible = false;
    temp.xml("DISC1/MEET/MEET.XML",
             "<meetdata><グループ><打合せ簿情報><シリアル番号>1</シリアル番号>"
             "<オリジナルファイル名>A.PDF</オリジナルファイル名><オリジナルファイル情報>"
             "<オリジナルファイル日本語名>協議</オリジナルファイル日本語名></オリジナルファイル情報></"
             "打合せ簿情報>"
             "</グループ><打合せ簿情報><内側><シリアル番号>2</シリアル番号></内側><オリジナルファイル情報>"
             "<オリジナルファイル名>B1.PDF</オリジナルファイル名><オリジナルファイル名>B2.PDF</"
             "オリジナルファイル名>"
             "</オリジナルファイル情報></打合せ簿情報></meetdata>");
    // a.pdf on disc stands for the record's A.PDF, which shows the file lookup ignores case.
    // B2.PDF gets no file at all.
    temp.file("DISC1/MEET/ORG/a.pdf");
    temp.file("DISC1/MEET/ORG/B1.PDF");

    EXPECT_TRUE(read(meet));
    EXPECT_TRUE(meet.IsRead);
    EXPECT_TRUE(meet.Visible);
    // Records are found inside the グループ wrapper as well as at the top level. A serial number
    // nested one level deeper, in 内側, still names its record.
    ASSERT_EQ(names(meet), (std::vector<std::string>{"1", "2"}));

    auto& first = *asDocument(meet.Children[0]);
    ASSERT_EQ(first.Children.Count(), 1u);
    EXPECT_EQ(fileAt(first, 0)->Name, "A.PDF");
    // The Japanese name comes from inside オリジナルファイル情報, while this record's file name sits beside
    // that element.
    EXPECT_EQ(fileAt(first, 0)->JPNName, "協議");
    EXPECT_EQ(relative(*fileAt(first, 0)), "MEET/ORG/a.pdf"); // found whatever the case on disc

    auto& second = *asDocument(meet.Children[1]);
    ASSERT_EQ(names(second), (std::vector<std::string>{"B1.PDF", "B2.PDF"}));
    // Both files of the second record share one Node, so Node is not the individual name element.
    EXPECT_EQ(fileAt(second, 0)->Node, fileAt(second, 1)->Node);
    EXPECT_EQ(relative(*fileAt(second, 0)), "MEET/ORG/B1.PDF");
    EXPECT_EQ(relative(*fileAt(second, 1)), ""); // no such file on this medium
}

TEST_F(ReaderTest, LaterMediumGivesMissingPathsKeepsFoundOnesAndDuplicatesNothing) {
    auto& meet = addFolder(construction, "MEET", meetSpec());
    temp.xml(
        "DISC1/MEET/MEET.XML",
        "<meetdata><打合せ簿情報><シリアル番号>1</シリアル番号><オリジナルファイル情報>"
        "<オリジナルファイル名>A.PDF</オリジナルファイル名><オリジナルファイル名>B.PDF</オリジナルファイル名>"
        "</オリジナルファイル情報></打合せ簿情報></meetdata>");
    temp.file("DISC1/MEET/ORG/A.PDF");
    const fs::path disc2 = temp.folder("DISC2");
    // DISC2 holds both files, but A.PDF was already found on DISC1.
    temp.file("DISC2/MEET/ORG/A.PDF");
    temp.file("DISC2/MEET/ORG/B.PDF");
    // The second medium's management file is never parsed again: a broken one changes nothing.
    temp.file("DISC2/MEET/MEET.XML", "<broken");

    ASSERT_TRUE(read(meet));
    // The later medium reports false, yet it still completes paths in the tree built from DISC1.
    EXPECT_FALSE(read(meet, disc2));
    ASSERT_EQ(meet.Children.Count(), 1u);
    const auto& document = *asDocument(meet.Children[0]);
    ASSERT_EQ(document.Children.Count(), 2u);
    // A.PDF keeps its DISC1 path though DISC2 also has it. Only B.PDF, missing before, takes the
    // DISC2 path, and no record or file is added twice.
    EXPECT_EQ(fileAt(document, 0)->DeliveredFile->Path, (disc / "MEET/ORG/A.PDF").string());
    EXPECT_EQ(fileAt(document, 1)->DeliveredFile->Path, (disc2 / "MEET/ORG/B.PDF").string());
}

TEST_F(ReaderTest, ListedFilesFiledInBindersAreNotListedAgainOnALaterMedium) {
    // A refresh reads the next medium while the binders of the first read are in place.
    for (const int readerType : {2, 11}) {
        SCOPED_TRACE(readerType);
        TConstructionFolder tree;
        // A spec of name and reader type only, with no management file, so the reader lists the
        // disc folder's files by name.
        auto& free = addFolder(tree, "FREE", {"FREE", readerType, 0, 3});
        temp.file("DISC1/FREE/A.PDF");
        temp.file("DISC1/FREE/B.PDF");
        read(free);
        ASSERT_EQ(names(free), (std::vector<std::string>{"A.PDF", "B.PDF"}));

        auto outer = std::make_unique<TEdlBinder>();
        auto inner = std::make_unique<TEdlBinder>();
        // A.PDF moves into a binder nested in another binder, so it is no longer a direct child of
        // FREE.
        inner->AddChild(free.Children.Remove(free.Children[0]));
        outer->AddChild(std::move(inner));
        free.AddChild(std::move(outer));

        const fs::path disc2 = temp.folder("DISC2");
        temp.file("DISC2/FREE/A.PDF");
        temp.file("DISC2/FREE/C.PDF");
        read(free, disc2);
        // A.PDF exists on DISC2 but is not listed again, because it is found inside the nested
        // binders. The binder shows as the empty name, B.PDF stays first, and only C.PDF is
        // appended.
        EXPECT_EQ(names(free), (std::vector<std::string>{"B.PDF", "", "C.PDF"}));
    }
}

TEST_F(ReaderTest, MissingManagementFileLeavesTheFolderUnreadForTheNextMedium) {
    auto& meet = addFolder(construction, "MEET", meetSpec());
    // With no MEET.XML on the medium the read fails, IsRead stays false and nothing is added, so a
    // later medium can still read the folder.
    EXPECT_FALSE(read(meet));
    EXPECT_FALSE(meet.IsRead);
    EXPECT_TRUE(meet.Children.empty());
}

TEST_F(ReaderTest, NamesFromAManagementFileNeverReachOutsideTheDataRoot) {
    auto& meet = addFolder(construction, "MEET", meetSpec());
    std::string records;
    // Parent references, rooted paths with either separator, and both drive-letter forms, each in
    // its own record.
    const std::vector<std::string> hostile = {"..\\..\\SECRET.PDF", "../../SECRET.PDF", "\\SECRET.PDF",
                                              "/SECRET.PDF",        "C:SECRET.PDF",     "C:\\SECRET.PDF"};
    for (size_t i = 0; i < hostile.size(); ++i)
        records += "<打合せ簿情報><シリアル番号>" + std::to_string(i) +
                   "</シリアル番号><オリジナルファイル情報>"
                   "<オリジナルファイル名>" +
                   hostile[i] + "</オリジナルファイル名></オリジナルファイル情報></打合せ簿情報>";
    temp.xml("DISC1/MEET/MEET.XML", "<meetdata>" + records + "</meetdata>");
    temp.file("SECRET.PDF");       // two levels above MEET/ORG, beside the disc
    temp.file("DISC1/SECRET.PDF"); // at the data root
    // MEET/ORG exists, so only the names themselves decide whether anything is found.
    temp.file("DISC1/MEET/ORG/x");

    ASSERT_TRUE(read(meet));
    // Every record is still created with its file, one per hostile name.
    ASSERT_EQ(meet.Children.Count(), hostile.size());
    for (const auto& child : meet.Children) {
        const TEdlFile& file = *asFile(asDocument(child.get())->Children[0]);
        // Every path stays empty, including SECRET.PDF at the data root and the one beside the
        // disc.
        EXPECT_EQ(file.DeliveredFile->Path, "") << file.Name;
    }
}

TEST_F(ReaderTest, DrawingRecordsGoToTheirDeclaredFolderOrStayInTheDrawingFolder) {
    // フォルダ情報 elements declare sub-folders named by フォルダ名 with Japanese names from フォルダ日本語名.
    // Drawings are keyed by 図面ファイル名.
    PropertySpec spec{"DRAWING",
                      4,
                      1,
                      2,
                      "DRAWING.XML",
                      "DRAWING",
                      {"図面情報", "図面ファイル名", ""},
                      {{"フォルダ情報", "フォルダ名", "フォルダ日本語名"}},
                      {{"図面情報", "図面ファイル名", ""}}};
    auto& drawing = addFolder(construction, "DRAWING", spec);
    temp.xml("DISC1/DRAWING/DRAWING.XML",
             "<drawingdata><フォルダ情報><フォルダ名>GENERAL</フォルダ名><フォルダ日本語名>一般図</"
             "フォルダ日本語名>"
             "</フォルダ情報><図面情報><図面ファイル名>D1.P21</図面ファイル名><フォルダ名>GENERAL</"
             "フォルダ名></図面情報>"
             "<図面情報><図面ファイル名>D2.P21</図面ファイル名><フォルダ名>MISSING</フォルダ名></図面情報>"
             "</drawingdata>");

    ASSERT_TRUE(read(drawing));
    // D1.P21 names GENERAL and moves into it. D2.P21 names an undeclared folder, so it stays
    // directly in DRAWING after the declared folder.
    ASSERT_EQ(names(drawing), (std::vector<std::string>{"GENERAL", "D2.P21"}));
    TEdlFolder& general = *folderAt(drawing, "GENERAL");
    EXPECT_EQ(general.JPNName, "一般図");
    EXPECT_EQ(general.Property.ReaderType, 0); // read by the drawing folder's reader
    // The created folder carries no element of its own, though フォルダ情報 declared it.
    EXPECT_FALSE(general.Node);
    EXPECT_EQ(names(general), (std::vector<std::string>{"D1.P21"}));
}

TEST_F(ReaderTest, OtherDocumentsGetDeclaredFoldersAndFreeFoldersForExtraDiscFolders) {
    PropertySpec spec{"OTHRS",
                      5,
                      2,
                      4,
                      "OTHRS.XML",
                      "OTHRS",
                      {"その他書類情報", "シリアル番号", ""},
                      {{"サブフォルダ情報", "サブフォルダ名", "サブフォルダ日本語名"}},
                      {kOriginal}};
    auto& others = addFolder(construction, "OTHRS", spec);
    temp.xml(
        "DISC1/OTHRS/OTHRS.XML",
        "<othrsdata><サブフォルダ情報><サブフォルダ名>ORG001</サブフォルダ名>"
        "<サブフォルダ日本語名>品質記録</サブフォルダ日本語名><その他書類情報><シリアル番号>7</シリアル番号>"
        "</その他書類情報></サブフォルダ情報></othrsdata>");
    // An undeclared disc folder inside the declared ORG001, with a file two levels further down.
    temp.file("DISC1/OTHRS/ORG001/EXTRA/SUB/F.TXT");

    ASSERT_TRUE(read(others));
    EXPECT_EQ(others.Property.ViewType, 5);
    TEdlFolder& org = *folderAt(others, "ORG001");
    EXPECT_EQ(org.JPNName, "品質記録");
    // Record 7, nested inside サブフォルダ情報, lands in ORG001, followed by the undeclared disc folder
    // EXTRA.
    ASSERT_EQ(names(org), (std::vector<std::string>{"7", "EXTRA"}));
    TEdlFolder& extra = *folderAt(org, "EXTRA");
    // The undeclared folder gets the constant Japanese name 任意フォルダ and reader type 2. Only SUB
    // shows below it, because SUB's file waits for SUB's own read.
    EXPECT_EQ(extra.JPNName, "任意フォルダ");
    EXPECT_EQ(extra.Property.ReaderType, 2);
    EXPECT_EQ(names(extra), (std::vector<std::string>{"SUB"}));

    // The same path still counts as a new medium because read builds a new resolver each time.
    read(others, disc); // a second medium adds no second EXTRA
    EXPECT_EQ(names(org), (std::vector<std::string>{"7", "EXTRA"}));
}

// The ledger file names two photographs of the whole folder, which lie in REGISTER itself; where the
// file places their elements is not fixed, so both a place below the root and one in a group are read.
TEST_F(ReaderTest, LedgerPhotographsBecomeFilesOfTheFolderWhichListsThem) {
    const PropertySpec spec{"REGISTER",
                            5,
                            1,
                            4,
                            "REGISTER.XML",
                            "REGISTER",
                            {"台帳情報", "資料名", ""},
                            {{"サブフォルダ情報", "サブフォルダ名", "サブフォルダ日本語名"}},
                            {kOriginal}};
    const std::string pictures = "<着手前写真ファイル名>PRE-PIC.JPG</着手前写真ファイル名>"
                                 "<完成写真ファイル名>POST-PIC.JPG</完成写真ファイル名>";
    const std::string ledger =
        "<サブフォルダ情報><サブフォルダ名>ORG001</サブフォルダ名>"
        "<サブフォルダ日本語名>道路台帳</サブフォルダ日本語名><台帳情報><資料名>道路台帳</資料名>"
        "<オリジナルファイル情報><シリアル番号>1</シリアル番号>"
        "<オリジナルファイル名>REG0001.PDF</オリジナルファイル名></オリジナルファイル情報>"
        "</台帳情報></サブフォルダ情報>";
    // The same ledger appears in two files: one puts the pictures right under the root, the other
    // puts them in 基礎情報 after the records.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"below the root", "<registerdata>" + pictures + ledger + "</registerdata>"},
        {"in a group after the records",
         "<registerdata>" + ledger + "<基礎情報>" + pictures + "</基礎情報></registerdata>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder media;
        const fs::path first = media.folder("DISC1");
        const fs::path second = media.folder("DISC2");
        media.xml("DISC1/REGISTER/REGISTER.XML", c.file);
        media.file("DISC1/REGISTER/PRE-PIC.JPG");
        media.file("DISC1/REGISTER/ORG001/REG0001.PDF");
        media.file("DISC2/REGISTER/POST-PIC.JPG");
        TConstructionFolder root;
        auto& ledgers = addFolder(root, "REGISTER", spec);

        ASSERT_TRUE(read(ledgers, first));
        // Both photographs follow the sub-folder, even though POST-PIC.JPG exists only on DISC2.
        ASSERT_EQ(names(ledgers), (std::vector<std::string>{"ORG001", "PRE-PIC.JPG", "POST-PIC.JPG"}));
        const TEdlFile& before = *fileAt(ledgers, 1);
        const TEdlFile& after = *fileAt(ledgers, 2);
        // The Japanese name joins a label for the element with the file name in full-width
        // parentheses.
        EXPECT_EQ(before.JPNName, "着手前写真（PRE-PIC.JPG）");
        EXPECT_EQ(after.JPNName, "完成写真（POST-PIC.JPG）");
        EXPECT_TRUE(before.Visible);
        // Node is the picture's own element, wherever the file places it.
        EXPECT_STREQ(before.Node.name(), "着手前写真ファイル名");
        EXPECT_EQ(before.DeliveredFile->Path, (first / "REGISTER/PRE-PIC.JPG").string());
        EXPECT_EQ(after.DeliveredFile->Path, ""); // on the second medium
        // The folder lists its photographs; its sub-folder keeps the documents view.
        EXPECT_EQ(ledgers.Property.ViewType, vtFiles);
        EXPECT_EQ(ledgers.Property.Columns, (std::vector<std::string>{"検査状態", "ファイル名"}));
        TEdlFolder& org = *folderAt(ledgers, "ORG001");
        // ORG001 keeps view type 4 while the folder above switches to vtFiles.
        EXPECT_EQ(org.Property.ViewType, 4);
        ASSERT_EQ(names(org), (std::vector<std::string>{"道路台帳"}));
        EXPECT_EQ(fs::path(fileAt(*asDocument(org.Children[0]), 0)->DeliveredFile->Path),
                  first / "REGISTER/ORG001/REG0001.PDF");

        // The second medium reports false and adds no child, but it fills in the path POST-PIC.JPG
        // lacked.
        EXPECT_FALSE(read(ledgers, second));
        EXPECT_EQ(names(ledgers), (std::vector<std::string>{"ORG001", "PRE-PIC.JPG", "POST-PIC.JPG"}));
        EXPECT_EQ(after.DeliveredFile->Path, (second / "REGISTER/POST-PIC.JPG").string());
    }

    // A ledger file without them keeps asking for a sub-folder.
    TConstructionFolder root;
    // This part uses the fixture's temp and DISC1, separate from the media created in the loop.
    auto& plain = addFolder(root, "REGISTER", spec);
    temp.xml("DISC1/REGISTER/REGISTER.XML", "<registerdata>" + ledger + "</registerdata>");
    ASSERT_TRUE(read(plain));
    EXPECT_EQ(names(plain), (std::vector<std::string>{"ORG001"}));
    // Without pictures the folder keeps vtFolderInfo instead of switching to vtFiles.
    EXPECT_EQ(plain.Property.ViewType, vtFolderInfo);
}

TEST_F(ReaderTest, BoringsAreNamedWithoutLeadingZerosAndCorePhotosFindTheirBoring) {
    // A plain holder folder. The boring folder inside it has an empty name and is the one read.
    auto& boringTop = addFolder(construction, "BORING");
    PropertySpec spec{"BORING",
                      6,
                      5,
                      6,
                      "BORING.XML",
                      "BORING",
                      {},
                      {{"ボーリング情報", "ボーリング連番", "ボーリング名"}},
                      {{"電子柱状図", "電子柱状図ファイル名", ""},
                       {"ボーリング交換用データ", "交換用データファイル名", ""}}};
    auto& boring = addFolder<TBoringFolder>(boringTop, "", spec);
    // The core photograph property is added as a sub-property. Its records come from
    // BORING/PIC/COREPIC.XML, and its files are found beside that file.
    boring.SubProperties.Add(std::make_unique<TFolderProperty>(
        makeProperty({"COREPIC",
                      0,
                      6,
                      3,
                      "COREPIC.XML",
                      "COREPIC",
                      {"コア写真情報", "コア写真名", ""},
                      {},
                      {{"コア写真ファイル情報", "コア写真ファイル名", ""}}})));
    temp.xml(
        "DISC1/BORING/BORING.XML",
        "<boringdata><ボーリング情報><ボーリング連番>001</ボーリング連番><ボーリング名>B-1</ボーリング名>"
        "<電子柱状図><電子柱状図ファイル名>LOG001.PDF</電子柱状図ファイル名></電子柱状図>"
        "<ボーリング交換用データ><交換用データファイル名>DAT001.XML</交換用データファイル名></"
        "ボーリング交換用データ>"
        "</ボーリング情報></boringdata>");
    temp.xml("DISC1/BORING/PIC/COREPIC.XML",
             "<corepicdata><コア写真情報><コア写真名>コア1</コア写真名><ボーリング連番>01</ボーリング連番>"
             "<コア写真ファイル情報><コア写真ファイル名>C1.JPG</コア写真ファイル名></コア写真ファイル情報></"
             "コア写真情報>"
             "<コア写真情報><コア写真名>コア9</コア写真名><ボーリング連番>9</ボーリング連番>"
             "<コア写真ファイル情報><コア写真ファイル名>C9.JPG</コア写真ファイル名></コア写真ファイル情報></"
             "コア写真情報>"
             "</corepicdata>");
    temp.file("DISC1/BORING/LOG/LOG001.PDF");
    temp.file("DISC1/BORING/DATA/DAT001.XML");
    temp.file("DISC1/BORING/PIC/C1.JPG");
    temp.file("DISC1/BORING/PIC/C9.JPG");

    ASSERT_TRUE(read(boring));
    EXPECT_EQ(boring.Property.ViewType, 5);
    // ボーリング連番 001 becomes folder "1". A core photograph whose number matches no boring is gathered
    // into その他コア写真.
    ASSERT_EQ(names(boring), (std::vector<std::string>{"1", "その他コア写真"}));
    TEdlFolder& hole = *folderAt(boring, "1");
    // FindFolder takes the same stripped name.
    EXPECT_EQ(boring.FindFolder("1"), &hole);
    // The two listed files come first, from LOG and DATA, then the core photo folder.
    ASSERT_EQ(names(hole), (std::vector<std::string>{"LOG001.PDF", "DAT001.XML", "コア写真"}));
    EXPECT_EQ(relative(*fileAt(hole, 0)), "BORING/LOG/LOG001.PDF");
    EXPECT_EQ(relative(*fileAt(hole, 1)), "BORING/DATA/DAT001.XML");

    TEdlFolder& cores = *folderAt(hole, "コア写真");
    // Core number 01 matches boring 001 because both drop their leading zeros to 1, while 9
    // matches no boring.
    ASSERT_EQ(names(cores), (std::vector<std::string>{"コア1"}));
    EXPECT_EQ(relative(*fileAt(*asDocument(cores.Children[0]), 0)), "BORING/PIC/C1.JPG");
    TEdlFolder& otherCores = *folderAt(boring, "その他コア写真");
    ASSERT_EQ(names(otherCores), (std::vector<std::string>{"コア9"}));
    EXPECT_EQ(relative(*fileAt(*asDocument(otherCores.Children[0]), 0)), "BORING/PIC/C9.JPG");
}

TEST_F(ReaderTest, TestSitesAreSortedByFolderNameIntoTheirCategory) {
    auto& test = addFolder(construction, "TEST",
                           {"TEST",
                            7,
                            7,
                            7,
                            "TEST.XML",
                            "TEST",
                            {},
                            {{"試験情報", "", "地点名"}},
                            {{"試料供試体写真情報", "写真ファイル名", ""}}});
    // The three category folders exist before the read, and site records are sorted into them.
    for (const char* category : {"当該ボーリング孔の調査", "既設孔の調査", "上記以外"})
        addFolder(test, category);
    temp.xml("DISC1/TEST/TEST.XML",
             "<testdata><試験情報><地点名>既設</地点名><フォルダ名>BRG-01A</フォルダ名></試験情報>"
             "<試験情報><地点名>当該</地点名><フォルダ名>BRG-01</フォルダ名><試料供試体写真情報>"
             "<写真ファイル名>P1.JPG</写真ファイル名></試料供試体写真情報></試験情報>"
             "<試験情報><地点名>標準貫入</地点名><フォルダ名>SPT-01</フォルダ名></試験情報>"
             "<試験情報><フォルダ名>X</フォルダ名></試験情報></testdata>");
    temp.file("DISC1/TEST/BRG-01/TESTPIC/P1.JPG");
    temp.file("DISC1/TEST/BRG-01/EXTRA/E.PDF");
    temp.file("DISC1/TEST/STLIST.PDF");

    ASSERT_TRUE(read(test));
    EXPECT_EQ(test.Property.ViewType, 8);
    EXPECT_EQ(names(*folderAt(test, "既設孔の調査")), (std::vector<std::string>{"既設"}));
    EXPECT_EQ(names(*folderAt(test, "当該ボーリング孔の調査")), (std::vector<std::string>{"当該"}));
    // BRG-01A goes to 既設孔の調査 and BRG-01 to 当該ボーリング孔の調査. SPT-01 and X go to 上記以外. The site without
    // 地点名 is named with a running number.
    EXPECT_EQ(names(*folderAt(test, "上記以外")), (std::vector<std::string>{"標準貫入", "(地点名なし 1)"}));

    TEdlFolder& site = *folderAt(*folderAt(test, "当該ボーリング孔の調査"), "当該");
    // The site lists its photo from BRG-01/TESTPIC, then the extra disc folder under BRG-01.
    ASSERT_EQ(names(site), (std::vector<std::string>{"P1.JPG", "EXTRA"}));
    EXPECT_EQ(relative(*fileAt(site, 0)), "TEST/BRG-01/TESTPIC/P1.JPG");
    EXPECT_EQ(names(*folderAt(site, "EXTRA")), (std::vector<std::string>{"E.PDF"}));
    // STLIST.PDF sits at the top of TEST and is named in no record, yet it is listed on the
    // folder.
    ASSERT_GE(test.IndexOfFile("STLIST.PDF"), 0);
    EXPECT_EQ(relative(*fileAt(test, static_cast<size_t>(test.IndexOfFile("STLIST.PDF")))),
              "TEST/STLIST.PDF");
}

TEST_F(ReaderTest, FreeFolderShowsOnlyWhereFilesExistBelowIt) {
    auto& top = addFolder(construction, "FREE", {"FREE", 11, 0, 3});
    // Hiding the top first shows that visibility is worked out anew by the reads.
    top.Visible = false;
    temp.folder("DISC1/FREE/EMPTY/DEEPER");
    temp.file("DISC1/FREE/FULL/INNER/F.TXT");

    // The walk of the delivered-data reader: each folder is read, then its children.
    std::vector<TEdlFolder*> pending{&top};
    while (!pending.empty()) {
        TEdlFolder* folder = pending.back();
        pending.pop_back();
        read(*folder);
        for (const auto& child : folder->Children)
            if (TEdlFolder* sub = asFolder(child.get()))
                pending.push_back(sub);
    }
    TEdlFolder& empty = *folderAt(top, "EMPTY");
    TEdlFolder& full = *folderAt(top, "FULL");
    // A subtree without files stays hidden at each level, while every folder on the path to F.TXT
    // is shown. The top is read before its children, so its visibility comes from the disc below
    // it.
    EXPECT_FALSE(empty.Visible);
    EXPECT_FALSE(folderAt(empty, "DEEPER")->Visible);
    EXPECT_TRUE(folderAt(full, "INNER")->Visible);
    EXPECT_TRUE(full.Visible);
    EXPECT_TRUE(top.Visible);
}

TEST_F(ReaderTest, PaperDeliveredDrawingGetsOnePlaceholderThatCannotBeOpened) {
    auto& drawing = addFolder(construction, "DRAWINGF",
                              {"DRAWINGF",
                               8,
                               10,
                               2,
                               "DRAWINGF.XML",
                               "DRAWINGF",
                               {"図面情報", "図面名", ""},
                               {},
                               {{"図面オリジナルファイル情報", "図面オリジナルファイル名", ""}}});
    // The first record sets 電子成果物の有無 to 0 and names no file, while the second names D.DWG.
    temp.xml("DISC1/DRAWINGF/DRAWINGF.XML",
             "<drawingdata><図面情報><図面名>紙</図面名><電子成果物の有無>0</電子成果物の有無></図面情報>"
             "<図面情報><図面名>電子</図面名><図面オリジナルファイル情報><図面オリジナルファイル名>D.DWG"
             "</図面オリジナルファイル名></図面オリジナルファイル情報></図面情報></drawingdata>");
    temp.file("DISC1/DRAWINGF/ORG/D.DWG");

    ASSERT_TRUE(read(drawing));
    const auto& paper = *asDocument(drawing.Children[0]);
    // The paper record gets exactly one hidden placeholder file with an empty path, so there is
    // nothing to open.
    EXPECT_TRUE(paper.PaperDelivered);
    ASSERT_EQ(paper.Children.Count(), 1u);
    EXPECT_TRUE(fileAt(paper, 0)->PaperDelivered);
    EXPECT_FALSE(fileAt(paper, 0)->Visible);
    EXPECT_EQ(fileAt(paper, 0)->DeliveredFile->Path, "");
    const auto& electronic = *asDocument(drawing.Children[1]);
    EXPECT_FALSE(electronic.PaperDelivered);
    EXPECT_EQ(relative(*fileAt(electronic, 0)), "DRAWINGF/ORG/D.DWG");
}

TEST_F(ReaderTest, LayerListsCollectStandardAndOriginalLayerFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::pair<std::string, bool>> expected; // the one layer list's files and visibility
    };
    // The standard list lies in DRAWINGF itself and the other lists lie under ORG. In each case
    // only the XLS file is visible.
    const std::vector<Case> cases = {
        {"standard and original",
         {"LAYERL_S.XML", "ORG/LAYERL_O.XLS"},
         {{"LAYERL_S.XML", false}, {"LAYERL_O.XLS", true}}},
        {"two originals",
         {"ORG/LAYERL_O.CSV", "ORG/LAYERL_O.XLS"},
         {{"LAYERL_O.CSV", false}, {"LAYERL_O.XLS", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder scratch;
        const fs::path medium = scratch.folder("D");
        TConstructionFolder tree;
        // No record or file keys are set, so the layer list is the only child a read can add.
        auto& drawing = addFolder(tree, "DRAWINGF", {"DRAWINGF", 8, 10, 2, "DRAWINGF.XML"});
        for (const auto& file : c.files)
            scratch.file("D/DRAWINGF/" + file);
        read(drawing, medium);
        read(drawing, medium); // every medium runs the maker; nothing is added twice
        ASSERT_EQ(drawing.Children.Count(), 1u);
        // The folder's single child must be a TLayerList, and every file in it must have been
        // found on the medium.
        auto* list = dynamic_cast<TLayerList*>(drawing.Children[0]);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Name, "レイヤリスト");
        ASSERT_EQ(list->Children.Count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(fileAt(*list, i)->Name, c.expected[i].first);
            EXPECT_EQ(fileAt(*list, i)->Visible, c.expected[i].second);
            EXPECT_FALSE(fileAt(*list, i)->DeliveredFile->Path.empty());
        }
    }
}

TEST_F(ReaderTest, FallbackReaderListsTheWholeDiscTree) {
    temp.file("DISC1/INDEX_C.XML", "<a/>");
    temp.file("DISC1/A/B/C.TXT");
    ASSERT_TRUE(read(construction));
    EXPECT_EQ(construction.Name, "管理情報");
    EXPECT_EQ(construction.JPNName, "ルートフォルダ");
    EXPECT_EQ(construction.Property.XMLName, "INDEX_C.XML");
    EXPECT_EQ(construction.Property.ViewType, 3);
    // Both the management file and the top disc folder A are listed.
    ASSERT_EQ(names(construction), (std::vector<std::string>{"INDEX_C.XML", "A"}));
    TEdlFolder& a = *folderAt(construction, "A");
    // A gets reader type 2 and lists only B, leaving C.TXT for B's own read.
    EXPECT_EQ(a.Property.ReaderType, 2);
    EXPECT_EQ(a.IncProgress, 1);
    EXPECT_EQ(names(a), (std::vector<std::string>{"B"}));
}

TEST_F(ReaderTest, LinksToFoldersOnDiscAreNotTakenForFolders) {
    // A link back to an ancestor would make the disc tree endless (two such links, exponential).
    struct Case {
        const char* name;
        int readerType;
        const char* folder; // the folder read, below the disc
    };
    // Reader 0 runs on the construction root, and reader 11 runs on a FREE folder below the disc.
    const std::vector<Case> cases = {{"fallback", 0, ""}, {"free folders", 11, "FREE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = std::string("DISC1/") + c.folder;
        temp.file(base + (c.folder[0] ? "/" : "") + "REAL/F.TXT");
        const fs::path top = temp.path() / base;
        // LOOP points at its own folder and BACK at REAL's parent. Taking either as a folder would
        // make the walk revisit folders endlessly.
        fs::create_directory_symlink(".", top / "LOOP");
        fs::create_directory_symlink("..", top / "REAL" / "BACK");

        TConstructionFolder tree;
        TEdlFolder& start = c.folder[0] ? addFolder(tree, c.folder, {c.folder, c.readerType, 0, 3})
                                        : static_cast<TEdlFolder&>(tree);
        // The walk of the delivered-data reader: each folder is read, then its children.
        std::vector<TEdlFolder*> pending{&start};
        size_t folders = 0;
        // The walk is capped at 1000 folders so an endless walk still ends the test and fails the
        // checks below.
        while (!pending.empty() && folders < 1000) {
            TEdlFolder* folder = pending.back();
            pending.pop_back();
            ++folders;
            // This call does the same as read(), written out so the loop can count folders.
            CreateDataReader(folder->Property.ReaderType, container)->Read(PathResolver(disc), *folder);
            for (const auto& child : folder->Children)
                if (TEdlFolder* sub = asFolder(child.get()))
                    pending.push_back(sub);
        }
        EXPECT_EQ(folderAt(start, "LOOP"), nullptr);
        TEdlFolder* real = folderAt(start, "REAL");
        ASSERT_NE(real, nullptr);
        // REAL lists only its file, because BACK is skipped like LOOP.
        EXPECT_EQ(names(*real), (std::vector<std::string>{"F.TXT"}));
    }
}

TEST_F(ReaderTest, HostileManagementFilesDoNotCrashTheReaders) {
    // 100,000 nested elements: every walk over them is iterative.
    std::string deep;
    // The one record sits below 100,000 nesting levels and must still be found and named.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    deep += "<打合せ簿情報><シリアル番号>1</シリアル番号></打合せ簿情報>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    temp.xml("DISC1/MEET/MEET.XML", "<meetdata>" + deep + "</meetdata>");
    auto& meet = addFolder(construction, "MEET", meetSpec());
    ASSERT_TRUE(read(meet));
    EXPECT_EQ(names(meet), (std::vector<std::string>{"1"}));

    // The record key x/y matches nothing, so only the walk over the deep file is exercised.
    PropertySpec othrs{
        "OTHRS",    5, 2, 4, "OTHRS.XML", "OTHRS", {"x", "y", ""}, {{"サブフォルダ情報", "名", ""}},
        {kOriginal}};
    temp.xml("DISC1/OTHRS/OTHRS.XML", "<othrsdata>" + deep + "</othrsdata>");
    auto& others = addFolder(construction, "OTHRS", othrs);
    // Only a successful read without a crash is checked here.
    EXPECT_TRUE(read(others));

    // About 50 MB of records.
    std::string big = "<meetdata>";
    // Each record is a few hundred bytes, so about 50 MB gives well over 100,000 records. All
    // share the serial S, and each still becomes its own child.
    const std::string record =
        "<打合せ簿情報><シリアル番号>S</シリアル番号><オリジナルファイル情報><オリジナルファイル名>"
        "FILE.PDF</オリジナルファイル名><備考>" +
        std::string(160, 'x') + "</備考></オリジナルファイル情報></打合せ簿情報>";
    while (big.size() < 50u * 1024 * 1024)
        big += record;
    big += "</meetdata>";
    temp.xml("DISC2/MEET/MEET.XML", big);
    auto& bigMeet = addFolder(construction, "MEET2", meetSpec());
    // The folder is named MEET2 to sit beside MEET in the same tree. Its XML name is therefore set
    // back to MEET.XML and the disc folder renamed to match.
    bigMeet.Property.XMLName = "MEET.XML";
    const fs::path disc2 = temp.path() / "DISC2";
    fs::rename(disc2 / "MEET", disc2 / "MEET2");
    EXPECT_TRUE(read(bigMeet, disc2));
    EXPECT_GT(bigMeet.Children.Count(), 100000u);
}

} // namespace
} // namespace veritan

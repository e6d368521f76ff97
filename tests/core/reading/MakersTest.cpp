// The folders factory, the XML makers and the file-name setters.

#include "reading/Makers.h"
#include "base/PathResolver.h"
#include "reading/FileNameSetters.h"
#include "reading/FoldersFactory.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using readtest::TempFolder;

// Builds a one-line picture of a tree for comparing against expected strings: child names are
// joined by commas in order, and a child whose asNode result has children gets its own picture in
// brackets after its name. For example, children OTHRS, an unnamed folder, and TEST holding 上記以外
// give "OTHRS,,TEST[上記以外]".
std::string shape(const TCustomEntityNode& node) {
    std::string text;
    for (const auto& child : node.Children) {
        // The comma goes in before every child except the first, so a child with an empty name
        // still leaves its place between two commas.
        if (!text.empty())
            text += ",";
        text += child->Name;
        // A child that asNode turns down, or one with no children, adds only its name.
        if (const auto* sub = asNode(child.get()); sub && !sub->Children.empty())
            text += "[" + shape(*sub) + "]";
    }
    return text;
}

// The file holds two S entries with the same Attr, and the expectations show that the later one is
// built: BORING, not OLD. Its first Folder has an empty name, FolderType 1 and a ParentPath. TEST
// has FolderType 2 and Visible FALSE, and OTHRS is a name the target already has.
TEST(FoldersFactoryTest, BuildsTheLastEntryOfTheCodeAndSkipsNamesThatExist) {
    TempFolder temp;
    const auto file = temp.xml(
        "FolderStructure.xml",
        "<FolderStructure><S Attr=\"Boring0200\"><Root><Name>OLD</Name></Root></S>"
        "<S "
        "Attr=\"Boring0200\"><Root><Name>BORING</Name><JPNName>地質</JPNName><IncProgress>false</IncProgress>"
        "<Folder><Name></Name><JPNName>ボーリング</JPNName><FolderType>1</FolderType><ParentPath>X\\</"
        "ParentPath></Folder>"
        "<Folder><Name>TEST</Name><FolderType>2</FolderType><Visible>FALSE</Visible>"
        "<Folder><Name>上記以外</Name></Folder></Folder>"
        "<Folder><Name>OTHRS</Name><Folder><Name>INNER</Name></Folder></Folder>"
        "</Root></S></FolderStructure>");
    // The target folder is hung under a construction folder before building, so the Parent check
    // further down can see that building keeps the folder where it is.
    TConstructionFolder construction;
    auto boring = std::make_unique<TEdlFolder>();
    TEdlFolder& folder = *boring;
    construction.AddChild(std::move(boring));
    // A child named OTHRS already exists, so the later check can show that an existing name is
    // skipped along with everything declared inside it.
    auto existing = std::make_unique<TEdlFolder>();
    existing->Name = "OTHRS";
    folder.AddChild(std::move(existing));

    TFoldersFactory factory;
    // LoadFromFile has to come before Build, because Build works from the structures that
    // LoadFromFile read.
    factory.LoadFromFile(file.string());
    factory.Build(folder, 58);
    factory.Build(folder, 58); // twice: nothing is duplicated
    factory.Build(folder, 3);  // a code without a structure builds nothing

    EXPECT_EQ(folder.Name, "BORING");
    EXPECT_EQ(folder.JPNName, "地質");
    // IncProgress is false in the XML, so it arrives as 0; TEST's IncProgress is not given and
    // reads back as 1.
    EXPECT_EQ(folder.IncProgress, 0);
    EXPECT_EQ(folder.Parent, &construction);
    // OTHRS comes first because it was there before building; the unnamed folder and TEST follow
    // in declaration order.
    EXPECT_EQ(shape(folder), "OTHRS,,TEST[上記以外]") << "OTHRS existed: its INNER is skipped with it";
    // The folder with the empty name and FolderType 1 becomes a TBoringFolder, and its path joins
    // the parent's name with the ParentPath: "BORING" + "X\" gives "BORING\X\".
    EXPECT_NE(dynamic_cast<TBoringFolder*>(folder.Children[1]), nullptr);
    EXPECT_EQ(asFolder(folder.Children[1])->GetPath(), "BORING\\X\\");
    auto* test = asFolder(folder.Children[2]);
    // FolderType 2 gives a TEdlJPNFolder.
    EXPECT_NE(dynamic_cast<TEdlJPNFolder*>(test), nullptr);
    EXPECT_FALSE(test->Visible);
    EXPECT_EQ(test->IncProgress, 1);
    // StructureNameOf gives a name for a code that has one and an empty string otherwise.
    EXPECT_EQ(StructureNameOf(52), "Const05_H28");
    EXPECT_EQ(StructureNameOf(53), "");

    EXPECT_THROW(factory.LoadFromFile((temp.path() / "NONE.xml").string()), EFileNotFound);
}

// The keys tell the maker that a declaration is a "d" element, that its name is in "n" and its JPN
// name is in "j". Visible false and the property are copied onto each folder made.
TEST(XmlFolderMakerTest, OneFolderPerNameAndFurtherDeclarationsSearchedInside) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string("<r><d><n>A</n><j>あ</j><d><n>B</n></d></d><d><n>A</n><d><n>C</n></d></d>"
                                "<g><d><n>D</n></d></g><d><j>名無し</j></d><d><j>名無し</j></d></r>"));
    TEntryKeyInfoList keys;
    TEntryKeyInfo& key = keys.Add();
    key.Key = "d";
    key.NameKey = "n";
    key.JPNNameKey = "j";
    key.Visible = false;
    TFolderProperty property;
    property.ReaderType = 3;
    property.Name = "P";

    TEdlFolder plain;
    TXMLFolderMaker().Make(xml.child("r"), plain, keys, true, property);
    // The first A is made from the first d and its nested B is not looked at. The second A adds no
    // folder, but the search inside it finds C. D sits below a g element, which is not a
    // declaration, and is still found. The two d elements without an n make nothing here.
    EXPECT_EQ(shape(plain), "A,C,D"); // B is inside A's declaration, C inside the second A
    auto* a = asFolder(plain.Children[0]);
    EXPECT_EQ(a->JPNName, "あ");
    EXPECT_FALSE(a->Visible);
    // Only Name shows up unchanged in the made folder's property; ReaderType 3 reads back as 0.
    EXPECT_EQ(a->Property.ReaderType, 0);
    EXPECT_EQ(a->Property.Name, "P");
    // With true passed, the folder keeps the declaration element it came from.
    EXPECT_EQ(a->Node, xml.child("r").child("d"));

    TEdlFolder sites;
    // With NameKey pointing at a child that no declaration has, this maker names its folders from
    // the JPN name.
    key.NameKey = "unused";
    TXMLTestFolderMaker().Make(xml.child("r"), sites, keys, false, property);
    EXPECT_EQ(shape(sites),
              "あ,(地点名なし 1),(地点名なし 2),名無し"); // the second 名無し is searched, not made
    EXPECT_EQ(asFolder(sites.Children[1])->JPNName, "(地点名なし 1)");
    EXPECT_NE(dynamic_cast<TEdlJPNFolder*>(sites.Children[0]), nullptr);
    // With false passed, no declaration element is stored, so Node stays empty.
    EXPECT_FALSE(asFolder(sites.Children[0])->Node);
}

// Each case puts one file below the data root and builds folder F with the case's structure type.
// A document inside F holds a file made from an element named nodeName. The setter must then find
// the file where that structure keeps it, or leave the path empty.
TEST(FileNameSetterTest, EachKindLooksWhereItsStandardKeepsTheFiles) {
    struct Case {
        int structureType;
        const char* nodeName; // element the file was made from
        // The record carries the two folder-name fields that structure type 4 uses to build its
        // path.
        const char* onDisc;   // where the file lies below the data root
        bool found;
    };
    // Type 2 looks only under ORG. Types 3, 9 and 10 choose ORG by whether the element name is an
    // original-file one. Type 4 adds KITEN/SUB. Type 6 looks under BORING/PIC, not under the
    // folder's name, and type 8 looks only under PIC.
    const std::vector<Case> cases = {
        {1, "f", "F/DOC.PDF", true},
        {2, "f", "F/ORG/DOC.PDF", true},
        {2, "f", "F/DOC.PDF", false},
        {3, "報告書オリジナルファイル情報", "F/ORG/DOC.PDF", true},
        {3, "報告書ファイル情報", "F/DOC.PDF", true},
        {9, "資料オリジナルファイル情報", "F/ORG/DOC.PDF", true},
        {10, "図面オリジナルファイル情報", "F/ORG/DOC.PDF", true},
        {4, "f", "F/KITEN/SUB/DOC.PDF", true},
        {6, "f", "BORING/PIC/DOC.PDF", true},
        {8, "f", "F/PIC/DOC.PDF", true},
        {8, "f", "F/ORG/DOC.PDF", false},
        {11, "f", "F/DOC.PDF", false}, // no setter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.structureType) + " " + c.onDisc);
        TempFolder temp;
        temp.file(std::string("D/") + c.onDisc);
        pugi::xml_document xml;
        pugi::xml_node record = xml.append_child("rec");
        record.append_child("測量成果区分フォルダ名").text().set("KITEN");
        record.append_child("測量細区分フォルダ名").text().set("SUB");
        const pugi::xml_node info = record.append_child(c.nodeName);

        TConstructionFolder construction;
        auto made = std::make_unique<TEdlFolder>();
        TEdlFolder& folder = *made;
        folder.Name = "F";
        folder.Property.StructureType = static_cast<std::uint8_t>(c.structureType);
        construction.AddChild(std::move(made));
        auto document = std::make_unique<TEdlDocument>();
        document->Node = record;
        // The returned reference stays valid after the document moves into the folder, because
        // moving the unique_ptr leaves the pointed-to object where it is.
        TEdlFile& file = TFileMaker::Make(*document, "DOC.PDF", false, true, info, "");
        folder.AddChild(std::move(document));

        // SetFileNamesOf chooses the setter from the folder's StructureType, so type 11 leaves the
        // path empty.
        SetFileNamesOf(PathResolver(temp.path() / "D"), folder);
        EXPECT_EQ(file.DeliveredFile->Path, c.found ? (temp.path() / "D" / c.onDisc).string() : "");
    }
}

// Documents two binders deep must still be reached. With the element named f, type 3 and type 10
// take the folder itself rather than ORG. With no sub-division field in the record, type 4 stops
// at F/KITEN.
TEST(FileNameSetterTest, DocumentsFiledInBindersGetTheirPathsOnALaterMedium) {
    // A refresh reads the next medium while the binders of the first read are in place.
    struct Case {
        int structureType;
        const char* onDisc;
    };
    const std::vector<Case> cases = {
        {1, "F/DOC.PDF"},       {2, "F/ORG/DOC.PDF"}, {3, "F/DOC.PDF"},
        {4, "F/KITEN/DOC.PDF"}, {8, "F/PIC/DOC.PDF"}, {10, "F/DOC.PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.structureType);
        TempFolder temp;
        temp.file(std::string("D/") + c.onDisc);
        pugi::xml_document xml;
        pugi::xml_node record = xml.append_child("rec");
        record.append_child("測量成果区分フォルダ名").text().set("KITEN");
        const pugi::xml_node info = record.append_child("f");

        TConstructionFolder construction;
        auto made = std::make_unique<TEdlFolder>();
        TEdlFolder& folder = *made;
        folder.Name = "F";
        folder.Property.StructureType = static_cast<std::uint8_t>(c.structureType);
        construction.AddChild(std::move(made));
        auto outer = std::make_unique<TEdlBinder>();
        auto inner = std::make_unique<TEdlBinder>();
        auto document = std::make_unique<TEdlDocument>();
        document->Node = record;
        TEdlFile& file = TFileMaker::Make(*document, "DOC.PDF", false, true, info, "");
        inner->AddChild(std::move(document));
        outer->AddChild(std::move(inner));
        folder.AddChild(std::move(outer));

        SetFileNamesOf(PathResolver(temp.path() / "D"), folder);
        EXPECT_EQ(file.DeliveredFile->Path, (temp.path() / "D" / c.onDisc).string());
    }
}

// The boring setter places files by the name of the element they were made from: LOG, DATA or DRA
// below BORING. The soil-test setter places files below TEST/<フォルダ名 of the site>, with TESTPIC for
// photographs and DATA for exchange data.
TEST(FileNameSetterTest, BoringAndSoilTestFilesFollowTheirNodeName) {
    TempFolder temp;
    for (const char* file :
         {"BORING/LOG/L.PDF", "BORING/DATA/D.XML", "BORING/DRA/S.PDF", "BORING/TEST/BRG-1/E.XLS",
          "BORING/TEST/BRG-1/TESTPIC/P.JPG", "BORING/TEST/STLIST.PDF", "BORING/DATA/T.XML"})
        temp.file(std::string("D/") + file);
    pugi::xml_document xml;
    pugi::xml_node site = xml.append_child("site");
    site.append_child("フォルダ名").text().set("BRG-1");

    TConstructionFolder construction;
    auto top = std::make_unique<TEdlFolder>();
    top->Name = "BORING";
    TEdlFolder& boringTop = *top;
    construction.AddChild(std::move(top));
    auto holder = std::make_unique<TBoringFolder>();
    TBoringFolder& boring = *holder;
    boringTop.AddChild(std::move(holder));
    auto hole = std::make_unique<TEdlFolder>();
    hole->Name = "1";
    std::vector<TEdlFile*> boringFiles;
    // Each element name picks the file name. その他 also gets D.XML, which does exist on disc, so its
    // empty path further down shows that the element name, not the file's presence, decides.
    for (const char* node : {"電子柱状図", "ボーリング交換用データ", "電子簡略柱状図", "その他"}) {
        pugi::xml_node element = xml.append_child(node);
        boringFiles.push_back(&TFileMaker::Make(*hole,
                                                node == std::string("電子柱状図")       ? "L.PDF"
                                                : node == std::string("電子簡略柱状図") ? "S.PDF"
                                                                                        : "D.XML",
                                                false, true, element, ""));
    }
    boring.AddChild(std::move(hole));
    // The setter is handed the TBoringFolder that holds the hole folder, not the BORING top
    // folder.
    TBoringFileNameSetter().SetFileNames(PathResolver(temp.path() / "D"), boring);
    const fs::path root = temp.path() / "D";
    EXPECT_EQ(boringFiles[0]->DeliveredFile->Path, (root / "BORING/LOG/L.PDF").string());
    EXPECT_EQ(boringFiles[1]->DeliveredFile->Path, (root / "BORING/DATA/D.XML").string());
    EXPECT_EQ(boringFiles[2]->DeliveredFile->Path, (root / "BORING/DRA/S.PDF").string());
    EXPECT_EQ(boringFiles[3]->DeliveredFile->Path, "");

    auto testHolder = std::make_unique<TEdlFolder>();
    testHolder->Name = "TEST";
    TEdlFolder& test = *testHolder;
    boringTop.AddChild(std::move(testHolder));
    auto category = std::make_unique<TEdlFolder>();
    auto siteFolder = std::make_unique<TEdlFolder>();
    siteFolder->Node = site;
    // The site folder's Node carries フォルダ名 BRG-1, and that name becomes the folder below TEST for
    // the sheet and the picture.
    TEdlFile& data = TFileMaker::Make(*siteFolder, "T.XML", false, true,
                                      xml.append_child("ボーリング交換用データファイル名"), "");
    TEdlFile& sheet = TFileMaker::Make(*siteFolder, "E.XLS", false, true,
                                       xml.append_child("電子データシートのファイル名"), "");
    TEdlFile& picture =
        TFileMaker::Make(*siteFolder, "P.JPG", false, true, xml.append_child("試料供試体写真情報"), "");
    category->AddChild(std::move(siteFolder));
    test.AddChild(std::move(category));
    // The list file hangs on TEST itself with an empty element, and it is expected directly in
    // BORING/TEST.
    TEdlFile& list = TFileMaker::Make(test, "STLIST.PDF", false, true, {}, "");
    TGRNTESTFileNameSetter().SetFileNames(PathResolver(root), test);
    EXPECT_EQ(data.DeliveredFile->Path, (root / "BORING/DATA/T.XML").string());
    EXPECT_EQ(sheet.DeliveredFile->Path, (root / "BORING/TEST/BRG-1/E.XLS").string());
    EXPECT_EQ(picture.DeliveredFile->Path, (root / "BORING/TEST/BRG-1/TESTPIC/P.JPG").string());
    EXPECT_EQ(list.DeliveredFile->Path, (root / "BORING/TEST/STLIST.PDF").string());
}

} // namespace
} // namespace veritan

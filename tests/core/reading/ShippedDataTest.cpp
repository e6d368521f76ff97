// A small deliverable read with the standards data that ships with the program (generated into the
// build's program folder). Skipped in builds that do not generate it.

#include "base/ProgramFolders.h"
#include "reading/DeliveredDataReader.h"
#include "reading/SetUpRules.h"
#include "reading/XmlContainer.h"
#include "standards/DataInfo.h"
#include "standards/StructureManager.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;

TEST(ShippedDataTest, ConstructionDeliverableIsReadWithTheShippedStandards) {
    const fs::path owner = OwnerDataFolder(1);
    if (!fs::exists(owner / "OwnerData.xml"))
        GTEST_SKIP() << "no shipped standards data in " << owner;

    readtest::TempFolder temp;
    // A disc with the construction index and its DTD, a MEET folder whose original PDF lies under
    // ORG, and a PHOTO folder with its own DTD and a picture under PIC.
    temp.xml("DISC/INDEX_C.XML", readtest::indexXml(1, 1));
    temp.file("DISC/INDE_C05.DTD", "<!ELEMENT constdata ANY>");
    temp.xml(
        "DISC/MEET/MEET.XML",
        "<meetdata DTD_version=\"05\"><打合せ簿情報><シリアル番号>1</シリアル番号><打合せ簿名称>第1回打合せ"
        "</打合せ簿名称><オリジナルファイル情報><打合せ簿オリジナルファイル名>MEET0001.PDF</"
        "打合せ簿オリジナルファイル名>"
        "<打合せ簿オリジナルファイル日本語名>打合せ簿</打合せ簿オリジナルファイル日本語名></"
        "オリジナルファイル情報>"
        "</打合せ簿情報></meetdata>");
    temp.file("DISC/MEET/ORG/MEET0001.PDF");
    temp.file("DISC/PHOTO/PHOTO05.DTD", "<!ELEMENT photodata ANY>");
    temp.xml(
        "DISC/PHOTO/PHOTO.XML",
        "<photodata DTD_version=\"05\"><写真情報><シリアル番号>1</シリアル番号><写真ファイル情報>"
        "<写真ファイル名>P0000001.JPG</写真ファイル名><写真ファイル日本語名>着工前</写真ファイル日本語名>"
        "<メディア番号>1</メディア番号></写真ファイル情報><写真タイトル>着工前</写真タイトル></写真情報></"
        "photodata>");
    temp.file("DISC/PHOTO/PIC/P0000001.JPG");

    TBooks candidates;
    FindCandidateStandards(temp.path() / "DISC", owner, candidates);
    // At least one candidate is needed; the first is the standard the reader is run with below.
    ASSERT_GE(candidates.Count(), 1u);
    EXPECT_EQ(candidates.Items(0).Kind, 52);
    EXPECT_TRUE(XMLNameMatches(candidates.Items(0), temp.path() / "DISC"));

    TInfoManager info;
    TDataInfo dataInfo;
    TXMLContainer container;
    TConstructionFolder construction;
    TDeliveredDataReader reader(info, dataInfo, container);
    // Each photo medium number the reader reports is recorded in dataInfo; the disc's single
    // PHOTO.XML must leave PhotoMedia as {1}.
    reader.OnPhotoXMLFound = [&](int n) { dataInfo.AddPhotoMedium(n); };
    // Reads the disc with Kind 52 against the shipped owner folder, filling construction with the
    // folder tree.
    reader.Read(construction, (temp.path() / "DISC").string(), 52, owner.string());

    // The MEET document is named by its 打合せ簿名称. Its first child is the original file, resolved to
    // the PDF under MEET/ORG.
    TEdlFolder* meet = construction.FindFolder("MEET");
    ASSERT_NE(meet, nullptr);
    ASSERT_EQ(meet->Children.Count(), 1u);
    EXPECT_EQ(meet->Children[0]->Name, "第1回打合せ");
    const TEdlFile& original = *asFile(asDocument(meet->Children[0])->Children[0]);
    EXPECT_EQ(original.DeliveredFile->Path, (temp.path() / "DISC/MEET/ORG/MEET0001.PDF").string());

    TEdlFolder* photo = construction.FindFolder("PHOTO");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Property.StructureType, 8);
    ASSERT_EQ(photo->Children.Count(), 1u);
    // The photo's file is resolved under PHOTO/PIC and carries medium number 1.
    const TEdlFile& picture = *asFile(asDocument(photo->Children[0])->Children[0]);
    EXPECT_EQ(picture.DeliveredFile->Path, (temp.path() / "DISC/PHOTO/PIC/P0000001.JPG").string());
    EXPECT_EQ(picture.DeliveredFile->MediaNo, 1);
    EXPECT_EQ(dataInfo.PhotoMedia, std::vector<int>{1});
    ASSERT_GE(dataInfo.Books.Count(), 2u);
    EXPECT_EQ(dataInfo.Books.Items(1).Kind, 53);
}

// A design deliverable whose DRAWING.XML declares two sub-folders as real files do (共通情報/サブフォルダ with
// 追加サブフォルダ名称) and names each drawing's folder by 格納サブフォルダ: the drawings and their CAD files
// are filed in the sub-folders they lie in on the disc.
TEST(ShippedDataTest, DesignDrawingsLandInTheSubFoldersTheirManagementFileDeclares) {
    const fs::path owner = OwnerDataFolder(1);
    if (!fs::exists(owner / "OwnerData.xml"))
        GTEST_SKIP() << "no shipped standards data in " << owner;

    readtest::TempFolder temp;
    // The design index names DRAWING in 図面フォルダ名 and ends with a CRLF.
    temp.xml("DISC/INDEX_D.XML", "<gyomudata DTD_version=\"06\"><基礎情報><メディア番号>1</メディア番号>"
                                 "<メディア総枚数>1</メディア総枚数><適用要領基準>土木202003-01</適用要領基準>"
                                 "<図面フォルダ名>DRAWING</図面フォルダ名></基礎情報><業務件名等><業務名称>"
                                 "〇〇道路詳細設計業務</業務名称></業務件名等></gyomudata>\r\n");
    temp.file("DISC/INDE_D06.DTD", "<!ELEMENT gyomudata ANY>");
    // Builds one 図面情報 record. A null folder leaves out 格納サブフォルダ, and such a drawing is expected in
    // DRAWING itself.
    auto drawing = [](const char* name, const char* file, const char* folder) {
        return std::string("<図面情報><図面名>") + name + "</図面名><図面ファイル名>" + file +
               "</図面ファイル名><図面番号>1</図面番号>" + (folder ? std::string("<格納サブフォルダ>") + folder +
                                                                   "</格納サブフォルダ>"
                                                             : std::string()) +
               "</図面情報>";
    };
    // 共通情報 declares ROAD01 and ROAD02. Each has a 追加サブフォルダ名称の概要 that the test expects as that
    // folder's JPNName.
    temp.xml("DISC/DRAWING/DRAWING.XML",
             "<drawingdata DTD_version=\"04\"><共通情報><適用要領基準>土木202003-01</適用要領基準>"
             "<サブフォルダ><追加サブフォルダ名称>ROAD01</追加サブフォルダ名称><追加サブフォルダ名称の概要>本線"
             "</追加サブフォルダ名称の概要></サブフォルダ><サブフォルダ><追加サブフォルダ名称>ROAD02"
             "</追加サブフォルダ名称><追加サブフォルダ名称の概要>側道</追加サブフォルダ名称の概要></サブフォルダ>"
             "</共通情報>" +
                 drawing("位置図", "D0LC001Z.P21", nullptr) + drawing("平面図", "D0PL001Z.P21", "ROAD01") +
                 drawing("縦断図", "D0PF001Z.P21", "ROAD01") + drawing("側道平面図", "D0PL002Z.P21", "ROAD02") +
                 "</drawingdata>");
    temp.file("DISC/DRAWING/DRAW04.DTD", "<!ELEMENT drawingdata ANY>");
    // The CAD files lie where their records say: the one without a sub-folder at the DRAWING root,
    // the others in ROAD01 and ROAD02.
    for (const char* path : {"DRAWING/D0LC001Z.P21", "DRAWING/ROAD01/D0PL001Z.P21", "DRAWING/ROAD01/D0PF001Z.P21",
                             "DRAWING/ROAD02/D0PL002Z.P21"})
        temp.file(std::string("DISC/") + path, "ISO-10303-21;");

    TInfoManager info;
    TDataInfo dataInfo;
    TXMLContainer container;
    TConstructionFolder construction;
    TDeliveredDataReader reader(info, dataInfo, container);
    reader.Read(construction, (temp.path() / "DISC").string(), 57, owner.string());

    TEdlFolder* folder = construction.FindFolder("DRAWING");
    ASSERT_NE(folder, nullptr);
    // Each folder comes with its JPNName, which is checked only when non-empty, and with its
    // drawings in the order DRAWING.XML lists them.
    const struct {
        const char* folder;
        const char* jpnName;
        std::vector<std::string> drawings;
    } expected[] = {{"DRAWING", "", {"位置図"}}, {"ROAD01", "本線", {"平面図", "縦断図"}}, {"ROAD02", "側道", {"側道平面図"}}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.folder);
        // DRAWING itself is the top folder; the sub-folders are looked up below it.
        TEdlFolder* target = std::string(e.folder) == "DRAWING" ? folder : folder->FindFolder(e.folder);
        ASSERT_NE(target, nullptr);
        if (*e.jpnName)
            EXPECT_EQ(target->JPNName, e.jpnName);
        std::vector<std::string> drawings;
        for (const auto& child : target->Children) {
            const TEdlDocument* document = asDocument(child.get());
            // Children that are not documents are passed over, so only drawings are collected.
            if (!document)
                continue;
            drawings.push_back(document->Name);
            ASSERT_FALSE(document->Children.empty()) << document->Name;
            const TEdlFile& cad = *asFile(document->Children[0]);
            const fs::path found = cad.DeliveredFile->Path;
            EXPECT_TRUE(fs::exists(found)) << document->Name << ": " << found;
            // The CAD file must exist and lie directly in the expected folder. A drawing filed
            // under the wrong sub-folder, or resolved to the wrong place on disk, fails here.
            EXPECT_EQ(found.parent_path().filename(), e.folder) << document->Name;
        }
        // Vector equality: both the names and their order must match.
        EXPECT_EQ(drawings, e.drawings);
    }
}

} // namespace
} // namespace veritan

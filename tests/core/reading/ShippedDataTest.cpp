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

namespace veritan {
namespace {

namespace fs = std::filesystem;

TEST(ShippedDataTest, ConstructionDeliverableIsReadWithTheShippedStandards) {
    const fs::path owner = OwnerDataFolder(1);
    if (!fs::exists(owner / "OwnerData.xml"))
        GTEST_SKIP() << "no shipped standards data in " << owner;

    readtest::TempFolder temp;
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
    ASSERT_GE(candidates.Count(), 1u);
    EXPECT_EQ(candidates.Items(0).Kind, 52);
    EXPECT_TRUE(XMLNameMatches(candidates.Items(0), temp.path() / "DISC"));

    TInfoManager info;
    TDataInfo dataInfo;
    TXMLContainer container;
    TConstructionFolder construction;
    TDeliveredDataReader reader(info, dataInfo, container);
    reader.OnPhotoXMLFound = [&](int n) { dataInfo.AddPhotoMedium(n); };
    reader.Read(construction, (temp.path() / "DISC").string(), 52, owner.string());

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
    const TEdlFile& picture = *asFile(asDocument(photo->Children[0])->Children[0]);
    EXPECT_EQ(picture.DeliveredFile->Path, (temp.path() / "DISC/PHOTO/PIC/P0000001.JPG").string());
    EXPECT_EQ(picture.DeliveredFile->MediaNo, 1);
    EXPECT_EQ(dataInfo.PhotoMedia, std::vector<int>{1});
    ASSERT_GE(dataInfo.Books.Count(), 2u);
    EXPECT_EQ(dataInfo.Books.Items(1).Kind, 53);
}

} // namespace
} // namespace veritan

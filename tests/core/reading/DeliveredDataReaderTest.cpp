// The whole reading sequence over fixture deliverables on one or several media, with the fixture
// organisation's standards data: skeleton, standards, per-folder readers, media prompts and stamping.

#include "reading/DeliveredDataReader.h"
#include "base/ProgramFolders.h"
#include "base/Xml.h"
#include "reading/XmlContainer.h"
#include "standards/DataInfo.h"
#include "standards/StructureManager.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using readtest::indexXml;
using readtest::KeySpec;
using readtest::photoRecord;
using readtest::TempFolder;

// The shared objects are handed to each reader that makeReader creates. The owner standards are
// written into the temporary folder by the member initializer, which works only because temp is
// declared before owner.
class DeliveredDataReaderTest : public ::testing::Test {
protected:
    // Medium `number` of `count`: its index file and the photographs it holds (all media carry the
    // photograph management file, as discs of one deliverable do).
    fs::path medium(int number, int count, const std::vector<std::string>& photos) {
        const std::string name = "MEDIUM" + std::to_string(number);
        temp.xml(name + "/INDEX_C.XML", indexXml(number, count));
        temp.file(name + "/PHOTO/PHOTO05.DTD", "<!ELEMENT photodata ANY>");
        temp.xml(name + "/PHOTO/PHOTO.XML", "<photodata>" + photoRecord("1", "P1.JPG") +
                                                photoRecord("2", "P2.JPG") + photoRecord("3", "P3.JPG") +
                                                "</photodata>");
        for (const auto& photo : photos)
            temp.file(name + "/PHOTO/PIC/" + photo);
        return temp.path() / name;
    }

    TDeliveredDataReader makeReader() {
        TDeliveredDataReader reader(info, dataInfo, container);
        // Every medium on which a photograph management file is found is recorded in PhotoMedia.
        reader.OnPhotoXMLFound = [this](int n) { dataInfo.AddPhotoMedium(n); };
        return reader;
    }

    // Paths of the photographs relative to the temporary folder, by file name.
    std::map<std::string, std::pair<std::string, int>> photoFiles() {
        std::map<std::string, std::pair<std::string, int>> result;
        TEdlFolder* photo = construction.FindFolder("PHOTO");
        for (const auto& child : photo->Children)
            for (const auto& entry : asDocument(child.get())->Children) {
                const TEdlFile& file = *asFile(entry.get());
                const std::string& path = file.DeliveredFile->Path;
                result[file.Name] = {
                    path.empty() ? "" : fs::path(path).lexically_relative(temp.path()).generic_string(),
                    file.DeliveredFile->MediaNo};
            }
        return result;
    }

    TempFolder temp;
    fs::path owner = readtest::writeOwnerFixture(temp);
    TInfoManager info;
    TDataInfo dataInfo;
    TXMLContainer container;
    TConstructionFolder construction;
};

TEST_F(DeliveredDataReaderTest, OneMediumIsReadThroughItsStandardsWithoutAnyPrompt) {
    const fs::path disc = medium(1, 1, {"P1.JPG", "P2.JPG", "P3.JPG"});
    temp.xml("MEDIUM1/MEET/MEET.XML",
             "<meetdata><打合せ簿情報><シリアル番号>10</"
             "シリアル番号><オリジナルファイル情報><オリジナルファイル名>"
             "M.PDF</オリジナルファイル名></オリジナルファイル情報></打合せ簿情報></meetdata>");
    temp.file("MEDIUM1/MEET/ORG/M.PDF");

    TDeliveredDataReader reader = makeReader();
    int prompts = 0;
    std::vector<std::string> folders;
    int max = 0, last = 0;
    // The comma expression counts the prompt and then refuses it. A count of 0 shows that a medium
    // 1 of 1 never asks for another.
    reader.OnNextMedium = [&](int, std::string&) { return ++prompts, false; };
    reader.OnFolder = [&](const std::string& name) { folders.push_back(name); };
    reader.OnSetMax = [&](int n) { max = n; };
    reader.OnProgress = [&](int n) { last = n; };
    // Kind 52 selects the construction standard, recorded first in Books, and the owner folder
    // supplies the standards data.
    reader.Read(construction, disc.string(), 52, owner.string());

    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(construction.JPNName, "工事完成図書"); // the last structure entry of the code wins
    EXPECT_EQ(construction.Property.ReaderType, 1);
    EXPECT_EQ(MediaNumberOf(construction.Node), 1);
    EXPECT_EQ(folders.front(), "工事完成図書");
    // The maximum reported before progress equals the finished tree's progress count.
    EXPECT_EQ(max, construction.ProgressCount());
    EXPECT_GT(last, 0);

    // The photograph folder got its own standard from its DTD, and both standards were recorded.
    ASSERT_EQ(dataInfo.Books.Count(), 2u);
    EXPECT_EQ(dataInfo.Books.Items(0).Kind, 52);
    EXPECT_EQ(dataInfo.Books.Items(1).Kind, 53);
    EXPECT_EQ(dataInfo.OwnerName, "テスト発注機関");
    EXPECT_EQ(dataInfo.PhotoMedia, std::vector<int>{1});

    const auto photos = photoFiles();
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos.at("P2.JPG"), std::make_pair(std::string("MEDIUM1/PHOTO/PIC/P2.JPG"), 1));
    TEdlFolder* meet = construction.FindFolder("MEET");
    ASSERT_EQ(meet->Children.Count(), 1u);
    const TEdlFile& original = *asFile(asDocument(meet->Children[0])->Children[0]);
    EXPECT_TRUE(original.DeliveredFile->Found);
    EXPECT_EQ(original.DeliveredFile->MediaNo, 1);
    // Folders without data stay as the structure made them.
    EXPECT_FALSE(construction.FindFolder("PLAN")->Visible);
}

// Trace for "1, 3, 2": after medium 1, numbers 2 and 3 are missing. The reader asks for 2 and is
// given 3, then asks for 2 again and is given 2, so asked is {2, 2}. When medium 1 is reinserted,
// it adds nothing and 2 is asked for again.
TEST_F(DeliveredDataReaderTest, MediaAreReadInTheOrderTheyAreInsertedUntilEveryNumberWasRead) {
    struct Case {
        const char* name;
        std::vector<int> inserted; // media handed over at the prompts, in order
        std::vector<int> asked;    // numbers the prompts asked for
    };
    const std::vector<Case> cases = {
        {"1, 3, 2", {3, 2}, {2, 2}},
        {"medium 1 reinserted", {1, 2, 3}, {2, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh media, standards objects and tree for each case, so nothing read in one case is
        // seen by the next.
        TempFolder media;
        std::map<int, fs::path> discs;
        const std::map<int, std::vector<std::string>> photosOn = {
            {1, {"P1.JPG"}}, {2, {"P2.JPG"}}, {3, {"P3.JPG"}}};
        for (const auto& [number, photos] : photosOn) {
            const std::string name = "M" + std::to_string(number);
            media.xml(name + "/INDEX_C.XML", indexXml(number, 3));
            media.file(name + "/PHOTO/PHOTO05.DTD", "x");
            media.xml(name + "/PHOTO/PHOTO.XML", "<photodata>" + photoRecord("1", "P1.JPG") +
                                                     photoRecord("2", "P2.JPG") + photoRecord("3", "P3.JPG") +
                                                     "</photodata>");
            media.file(name + "/PHOTO/PIC/" + photos.front());
            discs[number] = media.path() / name;
        }
        TInfoManager freshInfo;
        TDataInfo freshData;
        TXMLContainer freshContainer;
        TConstructionFolder tree;
        TDeliveredDataReader reader(freshInfo, freshData, freshContainer);
        std::vector<int> asked;
        size_t next = 0;
        reader.OnNextMedium = [&](int number, std::string& root) {
            asked.push_back(number);
            // Refusing once every planned medium was handed over ends the read with what was
            // found.
            if (next >= c.inserted.size())
                return false;
            root = discs[c.inserted[next++]].string();
            return true;
        };
        reader.Read(tree, discs[1].string(), 52, owner.string());

        EXPECT_EQ(asked, c.asked);
        TEdlFolder* photo = tree.FindFolder("PHOTO");
        ASSERT_EQ(photo->Children.Count(), 3u) << "a later medium never duplicates entities";
        for (int n = 1; n <= 3; ++n) {
            const TEdlFile& file =
                *asFile(asDocument(photo->Children[static_cast<size_t>(n - 1)])->Children[0]);
            // Each medium carries only its own photograph, so a file's medium number shows which
            // insertion found it.
            EXPECT_EQ(file.DeliveredFile->MediaNo, n) << file.Name;
            EXPECT_EQ(file.DeliveredFile->Path, (discs[n] / "PHOTO/PIC" / file.Name).string());
        }
    }
}

TEST_F(DeliveredDataReaderTest, StoppedPromptKeepsWhatWasReadAndMissingFilesAreNotFound) {
    const fs::path disc = medium(1, 2, {"P1.JPG"});
    TDeliveredDataReader reader = makeReader();
    std::vector<int> asked;
    reader.OnNextMedium = [&](int number, std::string&) { return asked.push_back(number), false; };
    reader.Read(construction, disc.string(), 52, owner.string());

    // Medium 1 of 2 asks once for 2, and the refusal stops the read there.
    EXPECT_EQ(asked, std::vector<int>{2});
    const auto photos = photoFiles();
    EXPECT_EQ(photos.at("P1.JPG").second, 1);
    // P3 is on no medium, so it keeps an empty path and medium -1.
    EXPECT_EQ(photos.at("P3.JPG"), std::make_pair(std::string(), -1));
}

TEST_F(DeliveredDataReaderTest, MalformedSubFolderFileLeavesAnEmptyFolderAndTheRestIsRead) {
    const fs::path disc = medium(1, 1, {"P1.JPG"});
    // The management file is cut off after an opening tag, so it cannot be parsed.
    temp.file("MEDIUM1/MEET/MEET.XML", "<meetdata><打合せ簿情報>");
    TDeliveredDataReader reader = makeReader();
    reader.Read(construction, disc.string(), 52, owner.string());

    TEdlFolder* meet = construction.FindFolder("MEET");
    EXPECT_TRUE(meet->Children.empty());
    // The folder is left unread, while PHOTO is still read with its three records.
    EXPECT_FALSE(meet->IsRead);
    EXPECT_EQ(construction.FindFolder("PHOTO")->Children.Count(), 3u);
}

TEST_F(DeliveredDataReaderTest, MalformedIndexFileEndsTheReadWithItsError) {
    // A broken index file at the root makes Read throw XmlLoadError. The structure skeleton
    // already built stays in the tree.
    temp.file("BROKEN/INDEX_C.XML", "<constdata>");
    TDeliveredDataReader reader = makeReader();
    EXPECT_THROW(reader.Read(construction, (temp.path() / "BROKEN").string(), 52, owner.string()),
                 XmlLoadError);
    EXPECT_NE(construction.FindFolder("PHOTO"), nullptr) << "the skeleton built so far stays";
}

TEST_F(DeliveredDataReaderTest, StandardWithoutStructureIsReadByTheFallbackReader) {
    const fs::path disc = medium(1, 1, {"P1.JPG"});
    TDeliveredDataReader reader = makeReader();
    int maxReports = 0;
    reader.OnSetMax = [&](int) { ++maxReports; };
    // Kind 0 selects no structure, so the fallback reader names the root and sets PHOTO's reader
    // type to 2 instead of the 1 seen with a structure.
    reader.Read(construction, disc.string(), 0, owner.string());

    EXPECT_EQ(construction.Name, "管理情報");
    EXPECT_EQ(construction.Property.XMLName, "INDEX_C.XML");
    EXPECT_EQ(maxReports, 2); // before reading, and again after the fallback reader added folders
    TEdlFolder* photo = construction.FindFolder("PHOTO");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Property.ReaderType, 2);
}

TEST_F(DeliveredDataReaderTest, DeliverableWithoutIndexFileKeepsOnlyTheSkeleton) {
    // Without INDEX_C.XML, the photograph file on disk is not read. PHOTO exists only from the
    // structure, and no standard is recorded.
    temp.file("EMPTY/PHOTO/PIC/P1.JPG");
    TDeliveredDataReader reader = makeReader();
    reader.Read(construction, (temp.path() / "EMPTY").string(), 52, owner.string());
    ASSERT_NE(construction.FindFolder("PHOTO"), nullptr);
    EXPECT_TRUE(construction.FindFolder("PHOTO")->Children.empty());
    EXPECT_EQ(dataInfo.Books.Count(), 0u);
}

TEST_F(DeliveredDataReaderTest, RefreshFromAnotherMediumCompletesTheExistingTree) {
    const fs::path first = medium(1, 2, {"P1.JPG"});
    const fs::path second = medium(2, 2, {"P2.JPG"});
    {
        TDeliveredDataReader reader = makeReader();
        reader.Read(construction, first.string(), 52, owner.string());
    }
    fs::remove_all(first); // the first disc was taken out
    TDeliveredDataReader refresh = makeReader();
    std::vector<std::string> folders;
    refresh.OnFolder = [&](const std::string& name) { folders.push_back(name); };
    refresh.ReadMedium(construction, second.string(), 52, owner.string());

    EXPECT_FALSE(folders.empty()) << "a refresh reports every folder, read or not";
    // P1 keeps medium 1 but is no longer found, since its disc is gone. P2 comes from medium 2,
    // and both media are recorded as holding photograph data.
    const auto photos = photoFiles();
    EXPECT_EQ(photos.at("P1.JPG").second, 1);
    EXPECT_FALSE(
        asFile(asDocument(construction.FindFolder("PHOTO")->Children[0])->Children[0])->DeliveredFile->Found);
    EXPECT_EQ(photos.at("P2.JPG"), std::make_pair(std::string("MEDIUM2/PHOTO/PIC/P2.JPG"), 2));
    EXPECT_EQ(dataInfo.PhotoMedia, (std::vector<int>{1, 2}));
}

TEST_F(DeliveredDataReaderTest, SurveyFolderShownByItsDataStaysShownWhenItsStandardIsAppliedAgain) {
    // An organisation whose construction standard holds an invisible survey folder with a survey
    // standard of its own (code 37, through its DTD), whose sub-tree says the folder is invisible too.
    const fs::path surveyOwner = temp.folder("SurveyOwner");
    // Code 37 is declared with parent 52, so the survey standard applies under the construction
    // standard.
    readtest::writeSjisXml(
        surveyOwner / "OwnerData.xml",
        "<OwnerData><Info><Name>測量発注機関</Name><OwnerType>1</OwnerType><SortIndex>1</SortIndex></Info>"
        "<DTDList><DTD Attr=\"52\">INDE_C05.DTD</DTD><DTD Attr=\"37\" ParentAttrs=\"52\">SURV03.DTD</DTD>"
        "</DTDList><STD><Item Attr=\"52\">CONST</Item><Item Attr=\"37\">SURV</Item></STD></OwnerData>\r\n");
    readtest::writeSjisXml(
        surveyOwner / "FolderStructure.xml",
        "<FolderStructure><Structure Attr=\"Const05_H28\"><Root><Name></Name><JPNName>工事</JPNName>"
        "<Folder><Name>SURVEY</Name><JPNName>測量</JPNName><Visible>FALSE</Visible></Folder></Root></"
        "Structure>"
        "<Structure Attr=\"Survey03\"><Root><Name>SURVEY</Name><JPNName>測量データ</JPNName>"
        "<Visible>FALSE</Visible><Folder><Name>KITEN</Name><Visible>FALSE</Visible></Folder></Root>"
        "</Structure></FolderStructure>\r\n");
    readtest::writeFolderProperty(surveyOwner / "CONST", "工事", "H28",
                                  {{"INDEX_C", 1, 0, 1, "INDEX_C.XML", "INDEX_C", {}, {}, {}}});
    readtest::writeStructures(surveyOwner / "CONST", {"INDEX_C", "MEET", "PLAN", "REGISTER", "OTHRS"});
    readtest::writeFolderProperty(
        surveyOwner / "SURV", "測量", "H28",
        {{"SURVEY", 3, 0, 5, "SURVEY.XML", "SURVEY", {"測量情報", "測量名", ""}, {}, {}}});
    readtest::writeStructures(surveyOwner / "SURV", {"SURVEY", "SURV", "SURV_DOC"});

    temp.xml("SURVEYDISC/INDEX_C.XML", indexXml(1, 1));
    temp.file("SURVEYDISC/INDE_C05.DTD", "x");
    temp.file("SURVEYDISC/SURVEY/SURV03.DTD", "x");
    temp.xml("SURVEYDISC/SURVEY/SURVEY.XML",
             "<surveydata><測量情報><測量名>基準点</測量名></測量情報></surveydata>");
    const fs::path disc = temp.path() / "SURVEYDISC";

    TDeliveredDataReader reader = makeReader();
    reader.Read(construction, disc.string(), 52, surveyOwner.string());
    TEdlFolder* survey = construction.FindFolder("SURVEY");
    ASSERT_NE(survey, nullptr);
    // The Japanese name comes from the survey structure, not the construction structure's "測量".
    ASSERT_EQ(survey->JPNName, "測量データ");
    ASSERT_EQ(survey->Children.Count(), 2u); // KITEN and the document
    ASSERT_TRUE(survey->Visible) << "its management file was read";

    // A refresh applies both standards again; what the data showed stays shown.
    TDeliveredDataReader refresh = makeReader();
    refresh.ReadMedium(construction, disc.string(), 52, surveyOwner.string());
    EXPECT_TRUE(survey->Visible);
    EXPECT_FALSE(construction.FindFolder("KITEN")->Visible) << "folders without data stay as declared";
    EXPECT_EQ(survey->Children.Count(), 2u);
}

// 131 & 127 = 3 and 128 & 127 = 0.
TEST_F(DeliveredDataReaderTest, SubFolderReaderCodeCountsOnlyItsLowSevenBits) {
    // PLAN reads records with code 131 (= 3); MEET's code 128 (= 0) gives it no reader of its own.
    const KeySpec original{"オリジナルファイル情報", "オリジナルファイル名", ""};
    // These entries replace the fixture organisation's construction folder properties for this
    // test.
    readtest::writeFolderProperty(
        owner / "CONST", "工事完成図書の電子納品要領", "平成28年3月",
        {{"INDEX_C", 1, 0, 1, "INDEX_C.XML", "INDEX_C", {}, {}, {}},
         {"MEET", 128, 2, 4, "MEET.XML", "MEET", {"打合せ簿情報", "シリアル番号", ""}, {}, {original}},
         {"PLAN", 131, 2, 4, "PLAN.XML", "PLAN", {"計画書情報", "シリアル番号", ""}, {}, {original}}});
    const fs::path disc = medium(1, 1, {"P1.JPG"});
    temp.xml("MEDIUM1/PLAN/PLAN.XML",
             "<plandata><計画書情報><シリアル番号>7</シリアル番号></計画書情報></plandata>");
    temp.xml("MEDIUM1/MEET/MEET.XML",
             "<meetdata><打合せ簿情報><シリアル番号>1</シリアル番号></打合せ簿情報></meetdata>");
    // MEET has both a record and an extra file on disc, yet it stays empty and keeps its name.
    temp.file("MEDIUM1/MEET/EXTRA/X.PDF");

    TDeliveredDataReader reader = makeReader();
    reader.Read(construction, disc.string(), 52, owner.string());

    TEdlFolder* plan = construction.FindFolder("PLAN");
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->Children.Count(), 1u);
    // PLAN's document is named by its record's serial number.
    EXPECT_EQ(plan->Children[0]->Name, "7");
    TEdlFolder* meet = construction.FindFolder("MEET");
    ASSERT_NE(meet, nullptr) << "not renamed by a fallback reader";
    EXPECT_TRUE(meet->Children.empty());
}

} // namespace
} // namespace veritan

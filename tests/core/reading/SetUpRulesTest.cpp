// The set-up wizard's rules without a window.

#include "reading/SetUpRules.h"
#include "base/FileUtil.h"
#include "reading/MediaMerge.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using readtest::TempFolder;

TEST(SetUpRulesTest, TopManagementFileIsTheLastOfTheSixNamesThatExists) {
    struct Case {
        std::vector<std::string> files;
        std::string expected;
    };
    // Each case lists the files on disk and the expected name. The name comes back lower-case
    // whatever the case on disk. index_d wins over index_c and index_md wins over index_ec when
    // both exist. A name outside the known set, or no file at all, gives an empty name.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"INDEX_C.XML"}, "index_c.xml"},
        {{"index_c.xml", "index_d.xml"}, "index_d.xml"},
        {{"INDEX_MD.XML", "index_ec.xml"}, "index_md.xml"},
        {{"INDEX_X.XML"}, ""},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so the files of one case never count in the next.
        TempFolder temp;
        for (const auto& file : c.files)
            temp.file(file, "<a/>");
        EXPECT_EQ(TopManagementFileName(temp.path()), c.expected);
        // The path form has a value exactly when the name form is non-empty.
        EXPECT_EQ(TopManagementFilePath(temp.path()).has_value(), !c.expected.empty());
    }
}

TEST(SetUpRulesTest, DeliverableIsReadableWhenItsTopFileParsesWithBasicInformation) {
    struct Case {
        const char* body;
        bool readable;
    };
    // Readable needs the top file to parse and to hold a 基礎情報 element. A document without that
    // element, or one left unclosed, is refused.
    const std::vector<Case> cases = {
        {"<constdata><基礎情報/></constdata>", true},
        {"<constdata><工事件名等/></constdata>", false},
        {"<constdata><基礎情報>", false},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        temp.xml("INDEX_C.XML", c.body);
        EXPECT_EQ(IsReadableDeliverable(temp.path()), c.readable) << c.body;
    }
    // A folder with no top file at all is refused too.
    TempFolder empty;
    EXPECT_FALSE(IsReadableDeliverable(empty.path()));
}

TEST(SetUpRulesTest, CandidatesCarryNameRevisionAndTopFileNameOfTheirStandard) {
    TempFolder temp;
    const fs::path owner = readtest::writeOwnerFixture(temp);
    temp.xml("DISC/INDEX_C.XML", readtest::indexXml(1, 1));
    // With this DTD beside the index, the candidate takes Kind 52 and the name and revision of
    // that standard from the owner fixture.
    temp.file("DISC/INDE_C05.DTD", "x");
    TBooks candidates;
    FindCandidateStandards(temp.path() / "DISC", owner, candidates);
    ASSERT_EQ(candidates.Count(), 1u);
    const TBook& book = candidates.Items(0);
    EXPECT_EQ(book.Kind, 52);
    EXPECT_EQ(book.Name, "工事完成図書の電子納品要領");
    EXPECT_EQ(book.History, "平成28年3月");
    EXPECT_EQ(book.XMLName, "INDEX_C.XML");
    EXPECT_TRUE(XMLNameMatches(book, temp.path() / "DISC"));

    // Adding index_d.xml makes it the top file, since index_d wins over index_c. The name then no
    // longer matches the book's INDEX_C.XML.
    temp.xml("DISC/index_d.xml", "<designdata/>");
    EXPECT_FALSE(XMLNameMatches(book, temp.path() / "DISC"));
    EXPECT_EQ(XMLNameMismatchMessage(book), "指定した成果品は「工事完成図書の電子納品要領」で\r\n定義された形"
                                            "式とは異なるため、読み込むことができません。");

    temp.xml("OTHER/INDEX_C.XML", readtest::indexXml(1, 1));
    // The same list is reused. The count of one after this call shows that a call replaces the
    // list's earlier entries rather than adding to them.
    FindCandidateStandards(temp.path() / "OTHER", owner, candidates);
    ASSERT_EQ(candidates.Count(), 1u);
    EXPECT_EQ(candidates.Items(0).Kind, 0) << "no DTD: the deliverable follows none of the formats";
}

TEST(SetUpRulesTest, MergedFoldersOfOneDayAreNumbered) {
    TempFolder temp;
    const std::chrono::year_month_day day{std::chrono::year{2026}, std::chrono::month{4},
                                          std::chrono::day{3}};
    // The name is the day as YYYY_MM_DD followed by 検査データ. Creating that folder makes the next
    // call pick the " (2)" form.
    const fs::path first = MergedFolderName(temp.path(), day);
    EXPECT_EQ(first.filename().string(), "2026_04_03検査データ");
    fs::create_directories(first);
    EXPECT_EQ(MergedFolderName(temp.path(), day).filename().string(), "2026_04_03検査データ (2)");
}

TEST(SetUpRulesTest, SummaryListsTheChoicesAndTheMergedFolderOnlyWhenMerging) {
    // The last two fields are Merge and MergedPath. With Merge false, the text ends after 結合しない
    // and has no merged-folder section.
    TSetUpSummary summary{"/media/cdrom/", "国土交通省", "工事完成図書", "平成28年3月", false, ""};
    EXPECT_EQ(SetUpSummaryText(summary),
              "<成果品保存場所>\r\n　 /media/cdrom/\r\n<選択した発注機関>\r\n　「国土交通省」\r\n"
              "<適用要領基準>\r\n　工事完成図書 平成28年3月\r\n<成果品結合の有無>\r\n　結合しない");
    summary.Merge = true;
    summary.MergedPath = "/home/u/2026_04_03検査データ/";
    // Only the tail from the merge heading on is compared. With Merge true, it gains a section for
    // the merged data's save location.
    EXPECT_EQ(SetUpSummaryText(summary).substr(SetUpSummaryText(summary).find("<成果品結合の有無>")),
              "<成果品結合の有無>\r\n　結合する\r\n<結合した成果品データの保存場所>\r\n　 "
              "/home/u/2026_04_03検査データ/");
}

// A stop by the user removes the merged folder the start step created.
TEST(SetUpRulesTest, FailedMergeLeavesNoMergedFolder) {
    // A UI that confirms, but cancels whenever it is asked for a medium, refuses every retry and
    // selects no folder.
    struct Refuse : TMediaMergeUI {
        void ShowMessage(TMessageKind, const std::string&) override {}
        bool Confirm(const std::string&) override { return true; }
        bool RetryOrCancel(const std::string&) override { return false; }
        TMediumAnswer AskForMedium(const std::string&) override { return TMediumAnswer::Cancel; }
        std::optional<fs::path> SelectFolder(const fs::path&) override { return std::nullopt; }
        void ShowProgress(const TCopyProgress&) override {}
        void UpdateProgress(const TCopyProgress&) override {}
        void HideProgress() override {}
        void CloseProgress() override {}
    } ui;
    TempFolder temp;
    temp.xml("DISC/INDEX_C.XML", readtest::indexXml(1, 2));
    const std::chrono::year_month_day day{std::chrono::year{2026}, std::chrono::month{4},
                                          std::chrono::day{3}};
    EXPECT_FALSE(MergeIntoDatedFolder(temp.path() / "DISC", temp.path() / "OUT", day, ui, SystemDrives()));
    // fs::is_empty throws when OUT is missing, so this also checks that OUT exists, now without
    // any dated folder inside.
    EXPECT_TRUE(fs::is_empty(temp.path() / "OUT"));

    temp.xml("ONE/INDEX_C.XML", readtest::indexXml(1, 1));
    const auto merged =
        MergeIntoDatedFolder(temp.path() / "ONE", temp.path() / "OUT", day, ui, SystemDrives());
    // merged is an optional path, asserted before it is dereferenced; the disc's INDEX_C.XML must
    // end up inside it.
    ASSERT_TRUE(merged);
    EXPECT_TRUE(fileExists(*merged / "INDEX_C.XML"));
}

} // namespace
} // namespace veritan

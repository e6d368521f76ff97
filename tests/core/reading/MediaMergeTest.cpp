// Merging the media of a deliverable into one folder, with the user's answers scripted.

#include "reading/MediaMerge.h"
#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "base/Xml.h"
#include "reading/SetUpRules.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using readtest::indexXml;
using readtest::photoRecord;
using readtest::TempFolder;

// Answers the prompts from a script and records what was shown.
class ScriptedUI : public TMediaMergeUI {
public:
    // answer is what the next AskForMedium returns; folder is what the SelectFolder call after it
    // returns, and an empty folder means that choice is cancelled.
    struct Answer {
        TMediumAnswer answer;
        fs::path folder; // chosen at "フォルダ選択"
    };
    // The answers are used one per prompt, front first; when none are left, every further prompt
    // is answered Cancel.
    std::deque<Answer> answers;
    std::deque<bool> confirmations;
    std::vector<std::string> prompts;
    std::vector<std::string> messages;
    std::vector<std::string> copied;
    // progressOpen follows Show, Hide and Close, so AskForMedium can check that the progress
    // window is down while a medium is asked for.
    bool progressOpen = false;
    TCopyProgress lastProgress;

    void ShowMessage(TMessageKind, const std::string& text) override { messages.push_back(text); }
    bool Confirm(const std::string& text) override {
        messages.push_back(text);
        // A confirmation is taken from the front of the queue, and any Confirm after the queue
        // runs out answers no.
        bool yes = !confirmations.empty() && confirmations.front();
        if (!confirmations.empty())
            confirmations.pop_front();
        return yes;
    }
    // Every retry question is recorded and answered cancel; the comma operator lets the record and
    // the return share one statement.
    bool RetryOrCancel(const std::string& text) override { return messages.push_back(text), false; }
    TMediumAnswer AskForMedium(const std::string& text) override {
        EXPECT_FALSE(progressOpen) << "the progress window is hidden while a medium is asked for";
        prompts.push_back(text);
        if (answers.empty())
            return TMediumAnswer::Cancel;
        // The folder is kept for the SelectFolder call that follows a SelectFolder answer.
        pendingFolder = answers.front().folder;
        const TMediumAnswer answer = answers.front().answer;
        answers.pop_front();
        return answer;
    }
    std::optional<fs::path> SelectFolder(const fs::path&) override {
        return pendingFolder.empty() ? std::nullopt : std::optional<fs::path>(pendingFolder);
    }
    void ShowProgress(const TCopyProgress& p) override { progressOpen = true, lastProgress = p; }
    // A file name is recorded only when it differs from the previous update's, so several updates
    // for one file count as one copy.
    void UpdateProgress(const TCopyProgress& p) override {
        if (p.FileName != lastProgress.FileName)
            copied.push_back(fs::path(p.FileName).filename().string());
        lastProgress = p;
    }
    void HideProgress() override { progressOpen = false; }
    void CloseProgress() override { progressOpen = false; }

private:
    fs::path pendingFolder;
};

class FixedDrives : public TDriveQuery {
public:
    // 1 << 30 bytes is 1 GiB, plenty for these small media. Tests lower it to make the space check
    // fail, and -1 stands for an unknown amount.
    std::int64_t free = 1 << 30;
    std::int64_t FreeSpace(const fs::path&) const override { return free; }
    bool IsRemovable(const fs::path&) const override { return false; }
    // The drive name comes back inside the low-space message that the tests expect.
    std::string DriveName(const fs::path&) const override { return "C:"; }
};

class MediaMergeTest : public ::testing::Test {
protected:
    // Medium n of count: the index file, and the photograph n with its record saying medium n.
    fs::path medium(int n, int count, const std::string& title = "テスト工事") {
        // For example, medium(2, 3) builds MEDIA/M2_3テスト工事 with photograph P2.JPG, whose record
        // says medium 2.
        const std::string name = "MEDIA/M" + std::to_string(n) + "_" + std::to_string(count) + title;
        temp.xml(name + "/INDEX_C.XML", indexXml(n, count, title));
        temp.xml(name + "/PHOTO/PHOTO.XML",
                 "<photodata DTD_version=\"05\">" +
                     photoRecord(std::to_string(n), "P" + std::to_string(n) + ".JPG", n) + "</photodata>");
        temp.file(name + "/PHOTO/PIC/P" + std::to_string(n) + ".JPG", "photo");
        // Write permission is taken off the index, the photograph XML and the photograph, so the
        // tests can check which copies stay read-only and which are made writable again.
        for (const char* file : {"/INDEX_C.XML", "/PHOTO/PHOTO.XML"}) // as on a disc
            fs::permissions(temp.path() / (name + file), fs::perms::owner_write, fs::perm_options::remove);
        fs::permissions(temp.path() / (name + "/PHOTO/PIC/P" + std::to_string(n) + ".JPG"),
                        fs::perms::owner_write, fs::perm_options::remove);
        return temp.path() / name;
    }

    bool merge(const fs::path& source) {
        // Each call builds a new controller around the fixture's shared UI and drives, so the
        // prompts and messages of the whole test pile up in ui.
        TMediaReadController controller(ui, drives);
        controller.SetTemporaryFolder(temp.folder("TMP"));
        return controller.Merge(source, destination);
    }

    std::vector<int> mergedPhotoNumbers() {
        const auto xml = loadXmlFile(destination / "PHOTO/PHOTO.XML");
        std::vector<int> numbers;
        // A record without a medium number reads as -1.
        for (pugi::xml_node record : xml->documentElement().children("写真情報"))
            numbers.push_back(ChildInt(record.child("写真ファイル情報"), "メディア番号", -1));
        return numbers;
    }

    TempFolder temp;
    ScriptedUI ui;
    FixedDrives drives;
    // Members start in the order they are declared, so temp exists before this folder is made
    // inside it.
    fs::path destination = temp.folder("2026_12_17検査データ");
};

TEST_F(MediaMergeTest, MediaInsertedOneThreeTwoEndAsOneMediumOfOne) {
    const fs::path m1 = medium(1, 3), m3 = medium(3, 3), m2 = medium(2, 3);
    // Medium 3 is taken out of turn without any message, so the second prompt still asks for
    // medium 2. Once 2 arrives all three are in, and no third prompt comes.
    ui.answers = {{TMediumAnswer::SelectFolder, m3}, {TMediumAnswer::SelectFolder, m2}};

    ASSERT_TRUE(merge(m1));
    EXPECT_EQ(ui.prompts, (std::vector<std::string>{"2枚目のメディアを挿入して下さい。",
                                                    "2枚目のメディアを挿入して下さい。"}));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"結合が終了しました。"});
    for (const char* photo : {"P1.JPG", "P2.JPG", "P3.JPG"})
        EXPECT_TRUE(fileExists(destination / "PHOTO/PIC" / photo)) << photo;
    // The merged index is renumbered as medium 1 of 1.
    const TMediumInfo info = MediumInfoOf(destination / "INDEX_C.XML");
    EXPECT_EQ(info.Number, 1);
    EXPECT_EQ(info.Count, 1);
    // The photograph file of the medium copied last, with its number finished.
    EXPECT_EQ(mergedPhotoNumbers(), std::vector<int>{1});
    // The progress counts media: the third medium copied gives position 3 of 3.
    EXPECT_EQ(ui.lastProgress.MediaPosition, 3);
    EXPECT_EQ(ui.lastProgress.MediaMax, 3);
    EXPECT_FALSE(ui.progressOpen);
    // Files from a disc stay read-only; the finished management file is writable again.
    auto writable = [](const fs::path& p) {
        return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
    };
    EXPECT_FALSE(writable(destination / "PHOTO/PIC/P2.JPG"));
    EXPECT_TRUE(writable(destination / "INDEX_C.XML"));
    EXPECT_TRUE(writable(destination / "PHOTO/PHOTO.XML"));
}

// The answers offer, in turn, another deliverable, the same title with a different medium count,
// and the first medium again. Each is refused with a message and asked for again. The first cancel
// gets a no to the stop question, so the prompt returns; the second gets a yes, and stopping
// deletes the destination.
TEST_F(MediaMergeTest, RefusedMediaAreAskedForAgainAndStoppingDeletesTheDestination) {
    const fs::path m1 = medium(1, 2), m2 = medium(2, 2);
    const fs::path other = medium(2, 2, "別の工事");
    const fs::path otherCount = medium(2, 3);
    ui.answers = {{TMediumAnswer::SelectFolder, other},
                  {TMediumAnswer::SelectFolder, otherCount},
                  {TMediumAnswer::SelectFolder, m1},
                  {TMediumAnswer::Cancel, {}},
                  {TMediumAnswer::Cancel, {}}};
    ui.confirmations = {false, true};

    EXPECT_FALSE(merge(m1));
    EXPECT_EQ(ui.prompts.size(), 5u);
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{"異なる成果品は選択できません。", "異なる成果品は選択できません。",
                                        "すでに結合されたメディアです。",
                                        "データの読み込みを中止します。\r\n\r\nよろしいですか？",
                                        "データの読み込みを中止します。\r\n\r\nよろしいですか？"}));
    EXPECT_FALSE(fs::exists(destination));
    (void)m2;
}

// Each case runs in its own scratch folder with a 100-byte data file. A missing or zero medium
// number, or unparsable XML, gives the broken-index message; 1 byte free, or -1 for an unknown
// amount, gives the low-space message. In every case the target must stay empty.
TEST_F(MediaMergeTest, BrokenIndexOrTooLittleSpaceCopiesNothing) {
    struct Case {
        const char* name;
        std::string index;
        std::int64_t free;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no medium number", "<constdata><基礎情報><メディア総枚数>2</メディア総枚数></基礎情報></constdata>",
         1 << 30, kBrokenIndexMessage},
        {"medium number 0",
         "<constdata><基礎情報><メディア番号>0</メディア番号><メディア総枚数>2</メディア総枚数></基礎情報></"
         "constdata>",
         1 << 30, kBrokenIndexMessage},
        {"broken", "<constdata>", 1 << 30, kBrokenIndexMessage},
        {"full disk", indexXml(1, 1), 1,
         "C: ドライブの空き領域が不足しています。\r\n\r\nいくつかのファイルを削除して空き領域を増やすか、\r\n"
         "別のドライブを指定してから、やり直してください。"},
        {"free space unknown", indexXml(1, 1), -1,
         "C: ドライブの空き領域が不足しています。\r\n\r\nいくつかのファイルを削除して空き領域を増やすか、\r\n"
         "別のドライブを指定してから、やり直してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder scratch;
        scratch.xml("SRC/index_c.xml", c.index);
        scratch.file("SRC/DATA.BIN", std::string(100, 'x'));
        const fs::path target = scratch.folder("DST");
        ScriptedUI script;
        FixedDrives small;
        small.free = c.free;
        TMediaReadController controller(script, small);
        controller.SetTemporaryFolder(scratch.folder("TMP"));
        EXPECT_FALSE(controller.Merge(scratch.path() / "SRC", target));
        EXPECT_EQ(script.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(fs::is_empty(target));
    }
}

TEST_F(MediaMergeTest, FinishingLosesNoCharacterAndAFailureIsNeverAnnouncedAsDone) {
    // A character that Shift_JIS cannot hold, as a real file carries it: a character reference.
    const std::string title = "caf&#xE9;工事";
    const fs::path lossless = temp.folder("LOSSLESS");
    temp.xml("LOSSLESS/INDEX_C.XML", indexXml(1, 1, title));
    temp.xml(
        "LOSSLESS/PHOTO/PHOTO.XML",
        "<photodata DTD_version=\"05\"><写真情報><写真ファイル情報><写真ファイル名>P1.JPG</写真ファイル名>"
        "<写真タイトル>" +
            title +
            "</写真タイトル><メディア番号>2</メディア番号></写真ファイル情報>"
            "</写真情報></photodata>");
    ASSERT_TRUE(merge(lossless));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"結合が終了しました。"});
    // The record says medium 2, and finishing rewrites it as medium 1.
    EXPECT_EQ(mergedPhotoNumbers(), std::vector<int>{1});
    const std::pair<const char*, const char*> written[] = {{"INDEX_C.XML", "工事件名"},
                                                           {"PHOTO/PHOTO.XML", "写真タイトル"}};
    for (const auto& [file, element] : written) {
        SCOPED_TRACE(file);
        EXPECT_NE(readFile(destination / file).find("caf&#xE9;"), std::string::npos);
        const auto xml = loadXmlFile(destination / file);
        EXPECT_EQ(std::string(FindNodeDeep(xml->documentElement(), element).child_value()), "café工事");
    }

    // A photograph file that cannot be finished: the failure is told, "done" never is, and the
    // unfinished copy goes.
    ScriptedUI failing;
    TMediaReadController controller(failing, drives);
    controller.SetTemporaryFolder(temp.folder("TMP"));
    temp.xml("BROKEN/INDEX_C.XML", indexXml(1, 1));
    // The photograph XML is cut off, so finishing it fails after the copy.
    temp.xml("BROKEN/PHOTO/PHOTO.XML", "<photodata><写真情報>");
    const fs::path target = temp.folder("2026_12_17検査データ (2)");
    EXPECT_FALSE(controller.Merge(temp.path() / "BROKEN", target));
    ASSERT_EQ(failing.messages.size(), 1u);
    EXPECT_NE(failing.messages[0], "結合が終了しました。");
    // The one message must name the file that could not be finished, and the unfinished
    // destination must be gone.
    EXPECT_NE(failing.messages[0].find("PHOTO.XML"), std::string::npos) << failing.messages[0];
    EXPECT_FALSE(fs::exists(target));
}

// The destination lies inside the only medium, so copying must skip it: MERGED must not appear
// inside itself, and P1 must be copied exactly once.
TEST_F(MediaMergeTest, DestinationInsideTheSourceIsNotCopiedIntoItself) {
    const fs::path source = medium(1, 1);
    destination = source / "MERGED";
    fs::create_directories(destination);
    ASSERT_TRUE(merge(source));
    EXPECT_TRUE(ui.prompts.empty());
    EXPECT_TRUE(fileExists(destination / "PHOTO/PIC/P1.JPG"));
    EXPECT_FALSE(fs::exists(destination / "MERGED"));
    EXPECT_EQ(std::count(ui.copied.begin(), ui.copied.end(), "P1.JPG"), 1);
}

// Nothing that reads as a deliverable below the destination's parent, besides the sources.
std::vector<fs::path> deliverablesBeside(const fs::path& parent, const fs::path& sources) {
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(parent); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == sources) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().filename() == "INDEX_C.XML")
            found.push_back(it->path());
    }
    return found;
}

// A file that cannot be copied (a full disk, no inodes left) ends the merge with a message naming it;
// the copy is made under another name meanwhile, so neither a failure nor a kill leaves a folder that
// reads as a merged deliverable.
TEST_F(MediaMergeTest, AFileThatCannotBeCopiedFailsTheMergeAndLeavesNoDeliverable) {
    const fs::path m1 = medium(1, 2), m2 = medium(2, 2);
    ui.answers = {{TMediumAnswer::SelectFolder, m2}};
    TMediaReadController controller(ui, drives);
    controller.SetTemporaryFolder(temp.folder("TMP"));
    int copies = 0;
    std::vector<fs::path> midway;
    // The copier hook replaces the real copy. Each call first records what a kill at that moment
    // would leave, so midway ends up holding the picture taken just before the failing copy.
    controller.SetFileCopier([&](const fs::path& from, const fs::path& to, std::string& why) {
        // What a kill at this moment would leave behind.
        midway = deliverablesBeside(destination.parent_path(), temp.path() / "MEDIA");
        if (++copies == 5) { // the second medium's photograph
            why = "No space left on device";
            return false;
        }
        return copyFileOverwrite(from, to);
    });
    EXPECT_FALSE(controller.Merge(m1, destination));
    ASSERT_EQ(copies, 5);
    // Any index found while the merge was running must sit in a folder whose name starts with a
    // dot, the hidden working copy, never in one that reads as the destination.
    for (const fs::path& p : midway)
        EXPECT_EQ(fs::path(p).parent_path().filename().string().front(), '.') << "only under a hidden name: " << p;
    ASSERT_EQ(ui.messages.size(), 1u);
    // The single message carries the copy failure, the reason the hook gave, and the note that the
    // merge failed.
    EXPECT_NE(ui.messages[0].find("をコピーできませんでした。"), std::string::npos) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("No space left on device"), std::string::npos);
    EXPECT_NE(ui.messages[0].find("結合することができませんでした。"), std::string::npos);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(deliverablesBeside(destination.parent_path(), temp.path() / "MEDIA").empty());
}

// An exception that passes through the merge (from the disc, or from a front end that stops it by
// throwing) leaves neither the hidden working copy nor the destination behind.
TEST_F(MediaMergeTest, AnExceptionThroughTheMergeLeavesNoWorkingCopy) {
    // Two ways to break off a merge, tried one after the other. The front end throws on its third
    // progress update, or the copier throws a filesystem error on its fourth copy.
    struct Interrupt : std::runtime_error {
        Interrupt() : std::runtime_error("interrupted") {}
    };
    struct ThrowingUI : ScriptedUI {
        int updates = 0;
        void UpdateProgress(const TCopyProgress& p) override {
            if (++updates == 3)
                throw Interrupt();
            ScriptedUI::UpdateProgress(p);
        }
    };
    const fs::path m1 = medium(1, 2), m2 = medium(2, 2);
    for (const bool fromTheFrontEnd : {false, true}) {
        SCOPED_TRACE(fromTheFrontEnd ? "the front end throws" : "the file copy throws");
        TempFolder place;
        // Each run merges into a fresh place folder, so anything left beside the target, such as a
        // hidden working copy, shows up in the listing below.
        const fs::path target = place.folder("2026_12_17検査データ");
        ThrowingUI throwing;
        // In the copier run the fixture's ui is used, and its answers are set again here.
        ScriptedUI& chosen = fromTheFrontEnd ? static_cast<ScriptedUI&>(throwing) : ui;
        chosen.answers = {{TMediumAnswer::SelectFolder, m2}};
        TMediaReadController controller(chosen, drives);
        controller.SetTemporaryFolder(temp.folder("TMP"));
        int copies = 0;
        controller.SetFileCopier([&](const fs::path& from, const fs::path& to, std::string&) {
            if (!fromTheFrontEnd && ++copies == 4)
                throw fs::filesystem_error("read error", from, std::make_error_code(std::errc::io_error));
            return copyFileOverwrite(from, to);
        });
        bool thrown = false;
        try {
            controller.Merge(m1, target);
        } catch (const std::exception&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(place.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left beside the destination: " << ::testing::PrintToString(left);
        // MergedMedia is expected to be empty after the exception.
        EXPECT_TRUE(controller.MergedMedia().empty());
    }
}

// Links are taken as the reader takes them: one to a file of the disc is copied as that file, one that
// leads out of the disc (or to a folder, or nowhere) is not followed, and the merge names it.
TEST_F(MediaMergeTest, LinksOutOfTheDeliverableAreNotFollowedAndAreNamed) {
    // Six links are added to the disc: absolute and relative links to a file outside it, a link to
    // P1.JPG inside it, a link to nothing, a folder link out of it, and a folder link back into
    // PHOTO.
    const fs::path m1 = medium(1, 1);
    temp.file("BESIDE/secret.txt", "not part of the deliverable");
    fs::create_directory_symlink(temp.path() / "BESIDE", m1 / "OUTSIDE_DIR");
    fs::create_symlink(temp.path() / "BESIDE/secret.txt", m1 / "PHOTO/PIC/P9.JPG");
    fs::create_symlink("../../../../BESIDE/secret.txt", m1 / "PHOTO/PIC/P8.JPG");
    fs::create_symlink("P1.JPG", m1 / "PHOTO/PIC/P7.JPG");
    fs::create_symlink("NOWHERE.JPG", m1 / "PHOTO/PIC/P6.JPG");
    fs::create_directory_symlink(m1 / "PHOTO", m1 / "LOOP");

    ASSERT_TRUE(merge(m1));
    EXPECT_TRUE(fileExists(destination / "PHOTO/PIC/P7.JPG"));
    EXPECT_FALSE(fs::is_symlink(destination / "PHOTO/PIC/P7.JPG")) << "a copy stands alone";
    EXPECT_EQ(readFile(destination / "PHOTO/PIC/P7.JPG"), "photo");
    // symlink_status is used so that a link copied as a link would still count as present, even a
    // broken one.
    for (const char* gone : {"PHOTO/PIC/P9.JPG", "PHOTO/PIC/P8.JPG", "PHOTO/PIC/P6.JPG", "OUTSIDE_DIR", "LOOP"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination / gone))) << gone;
    // The first message lists the links that were not followed, and the second announces the end
    // of the merge.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1], "結合が終了しました。");
    for (const char* named : {"PHOTO/PIC/P9.JPG", "PHOTO/PIC/P8.JPG", "PHOTO/PIC/P6.JPG", "OUTSIDE_DIR", "LOOP"})
        EXPECT_NE(ui.messages[0].find(named), std::string::npos) << named << " in " << ui.messages[0];
    // The link inside the disc is copied as a file, so it is not listed.
    EXPECT_EQ(ui.messages[0].find("P7.JPG"), std::string::npos);
}

// Two merges at once (two windows, or two processes) each compare the next medium with their own
// first one.
TEST_F(MediaMergeTest, TwoMergesAtOnceDoNotShareTheirReferenceCopy) {
    const fs::path m1 = medium(1, 2), m2 = medium(2, 2);
    const fs::path other = medium(1, 1, "別の工事");
    // The first merge runs the other merge from inside its first prompt, while it waits for medium
    // 2. std::exchange clears meanwhile before calling it, so the second merge's own prompts
    // cannot start it again.
    struct Nested : ScriptedUI {
        std::function<void()> meanwhile;
        TMediumAnswer AskForMedium(const std::string& text) override {
            if (meanwhile)
                std::exchange(meanwhile, nullptr)();
            return ScriptedUI::AskForMedium(text);
        }
    } first;
    first.answers = {{TMediumAnswer::SelectFolder, m2}};
    bool otherMerged = false;
    first.meanwhile = [&] {
        ScriptedUI second;
        TMediaReadController controller(second, drives);
        // The second controller gets no temporary folder of its own, like the first one below, so
        // both work in the system's temporary folder.
        otherMerged = controller.Merge(other, temp.folder("OTHER/2026_12_17検査データ"));
    };
    TMediaReadController controller(first, drives); // both in the system's temporary folder
    // Medium 2 must still be accepted: the first merge must compare it with its own first medium,
    // not with the one the second merge just handled.
    EXPECT_TRUE(controller.Merge(m1, destination));
    EXPECT_TRUE(otherMerged);
    EXPECT_EQ(first.messages, std::vector<std::string>{"結合が終了しました。"});
    EXPECT_EQ(first.prompts.size(), 1u);
}

// Two index files describe the same deliverable only if they match everywhere except the medium
// number. A different medium count, a different title or an extra element makes them differ, and
// so does a missing file.
TEST(SameDeliverableTest, OnlyTheMediumNumberMayDiffer) {
    TempFolder temp;
    const auto a = temp.xml("A.XML", indexXml(1, 3));
    struct Case {
        const char* name;
        std::string other;
        bool same;
    };
    const std::vector<Case> cases = {
        {"other medium", indexXml(2, 3), true},
        {"other count", indexXml(2, 4), false},
        {"other title", indexXml(2, 3, "別"), false},
        {"extra element",
         "<constdata DTD_version=\"05\"><基礎情報><メディア番号>2</メディア番号><メディア総枚数>3"
         "</メディア総枚数><適用要領基準>土木202303-01</適用要領基準><x/></基礎情報><工事件名等><工事件名>"
         "テスト工事</工事件名></工事件名等></constdata>",
         false},
    };
    for (const Case& c : cases) {
        const auto b = temp.xml(std::string(c.name) + ".XML", c.other);
        EXPECT_EQ(SameDeliverable(a, b), c.same) << c.name;
    }
    EXPECT_FALSE(SameDeliverable(a, temp.path() / "MISSING.XML"));

    // The comparison walks without recursion: 100,000 nested elements are compared, not a crash.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    EXPECT_TRUE(SameDeliverable(temp.xml("DEEP1.XML", deep), temp.xml("DEEP2.XML", deep)));
    // An unclosed element and a file that does not exist both count as broken XML.
    EXPECT_TRUE(IsBrokenXML(temp.file("BROKEN.XML", "<a>")));
    EXPECT_TRUE(IsBrokenXML(temp.path() / "MISSING.XML"));
    EXPECT_FALSE(IsBrokenXML(a));
}

} // namespace
} // namespace veritan

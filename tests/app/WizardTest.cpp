// The set-up wizard beyond the simplest road: the standard page with two candidates, merging media into a
// dated folder with the next-medium prompt, and the standard-selection dialog.

#include "AppFixture.h"

#include "base/ProgramFolders.h"
#include "base/FileUtil.h"
#include "dialogs/MergeWindows.h"
#include "framework/WorkRunner.h"
#include "dialogs/SelBookDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "inspection/InspectData.h"
#include "model/EntityTree.h"
#include "standards/Books.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QDate>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

// Whether the row shows the check image (the others show the empty one).
bool showsCheck(const QTreeWidgetItem* item) {
    // The check image is rebuilt on every call and compared pixel by pixel at 16x16. A row counts
    // as checked only if its icon renders to exactly that image, so the empty icon or any other
    // icon compares unequal.
    const QImage check = QIcon(QStringLiteral(":/veritan/check16.png")).pixmap(16, 16).toImage();
    return item->icon(0).pixmap(16, 16).toImage() == check;
}

// Joins gtest's per-test setup with the fixture helpers used unqualified below, such as driver,
// messages, temp, writeDisc and qpath.
class WizardTest : public ::testing::Test, public AppFixture {};

TEST_F(WizardTest, TwoCandidatesShowTheStandardPage) {
    addSecondCandidate();
    const fs::path disc = writeDisc("DISC", 1, 1);
    std::vector<int> pages;
    int candidates = 0;
    // The handler returns false for any dialog that is not the wizard. Every wizard click runs
    // inside this one call, before ShowSetUpMedia returns.
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpMedia*>(d);
        if (!w)
            return false;
        w->setDataPath(qpath(disc));
        w->bbtNext()->click();
        // The page is recorded after each click, so the trace {1, 2, 3, 2} means: the page after
        // the folder page, the standard page, the confirm page, then back again.
        pages.push_back(w->activePage());
        w->bbtNext()->click();
        pages.push_back(w->activePage());
        candidates = w->lvwSelBook()->topLevelItemCount();
        EXPECT_TRUE(showsCheck(w->lvwSelBook()->topLevelItem(0))) << "the selected row carries the check";
        EXPECT_FALSE(showsCheck(w->lvwSelBook()->topLevelItem(1)));
        // Picking the second row moves the selection away from the default first row. The confirm
        // text and the result checked below therefore come from that row.
        w->lvwSelBook()->setCurrentItem(w->lvwSelBook()->topLevelItem(1));
        w->bbtNext()->click();
        pages.push_back(w->activePage());
        EXPECT_TRUE(w->memConfirm()->toPlainText().contains(QStringLiteral("（別版） 平成22年9月")));
        w->bbtPrev()->click();
        pages.push_back(w->activePage());
        w->reject(); // asks first; "No" keeps the wizard open
        EXPECT_TRUE(w->isVisible());
        return true;
    });
    messages.answer({MsgButton::No});
    TSetUpResult result;
    // The result is still filled from the chosen row even though the wizard ends unconfirmed, so
    // Book.Kind and OwnerType are checked after this false return.
    EXPECT_FALSE(ShowSetUpMedia(nullptr, result));
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 2}));
    EXPECT_EQ(candidates, 2);
    EXPECT_EQ(result.Book.Kind, 54);
    EXPECT_EQ(result.OwnerType, 1);
    EXPECT_TRUE(messages.shown(QStringLiteral("データの読み込みを中止します。\r\n\r\nよろしいですか？")));
}

TEST_F(WizardTest, PageZeroRefusesAFolderWithoutBasicInformation) {
    const fs::path disc = writeDisc("DISC", 1, 1);
    // Writes an index into the disc's folder whose basic-information element is empty. Page 0 must
    // then refuse Next and show the anomaly message.
    temp.xml("DISC/INDEX_C.XML", "<constdata><工事件名等/></constdata>");
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpMedia*>(d);
        if (!w)
            return false;
        w->setDataPath(qpath(disc));
        w->bbtNext()->click();
        EXPECT_EQ(w->activePage(), 0);
        return false; // accepted by the driver: the wizard was never completed
    });
    TSetUpResult result;
    // The return value is ignored; only the message shown by page 0 is checked.
    ShowSetUpMedia(nullptr, result);
    EXPECT_TRUE(messages.shown(QStringLiteral("成果品に異常があるため、\r\n読み込むことができません。")));
}

TEST_F(WizardTest, MergingTwoMediaBuildsADatedFolderThatIsRead) {
    const fs::path disc1 = writeDisc("DISC1", 1, 2, {"P1.JPG"});
    const fs::path disc2 = writeDisc("DISC2", 2, 2, {"P2.JPG", "P3.JPG"});
    const fs::path target = temp.folder("MERGED");
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpMedia*>(d);
        if (!w)
            return false;
        w->setDataPath(qpath(disc1));
        w->chkMerge()->setChecked(true);
        // With merging on but no target folder set, Next stays disabled until setMergedPath
        // supplies one.
        EXPECT_FALSE(w->bbtNext()->isEnabled()) << "merging needs its folder first";
        w->setMergedPath(qpath(target));
        EXPECT_TRUE(w->bbtNext()->isEnabled());
        // At most four clicks, and the loop stops as soon as the wizard is hidden, so a closed
        // dialog is never clicked.
        for (int i = 0; i < 4 && w->isVisible(); ++i)
            w->bbtNext()->click();
        return true;
    });
    // Answers the folder dialog that the Custom answer to the medium-2 prompt opens, pointing it
    // at the second disc.
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        if (!w)
            return false;
        w->fvlSelectFolder()->SetSelectedPath(qpath(disc2));
        w->okClicked();
        return true;
    });
    messages.answer({MsgButton::Custom}); // the prompt for medium 2: choose its folder
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));

    EXPECT_TRUE(messages.shown(QStringLiteral("2枚目のメディアを挿入して下さい。")));
    EXPECT_TRUE(messages.shown(QStringLiteral("結合が終了しました。")));
    // The folder name is today's date as yyyy_MM_dd followed by the fixed suffix, so the test
    // builds the expected name the same way.
    const QString stamp = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    const fs::path merged = target / (stamp.toStdString() + "検査データ");
    ASSERT_TRUE(fs::is_directory(merged));
    // These files come from both discs plus the meeting file and sit side by side in one tree.
    for (const char* f : {"PHOTO/PIC/P1.JPG", "PHOTO/PIC/P2.JPG", "MEET/ORG/M1.PDF"})
        EXPECT_TRUE(fs::exists(merged / f)) << f;
    const TDataInfo& info = InspectData().DataInfo();
    EXPECT_TRUE(info.Merged);
    // DataPath is stored with a trailing slash, so the expected path appends one before comparing.
    EXPECT_EQ(fs::path(info.DataPath), fs::path(merged.string() + "/"));
    EXPECT_EQ(MediaCountOf(InspectData().ConstructionFolder().Node), 1) << "the merged copy is one medium";

    // Clearing here makes the close-time reminder the only new message, so last() is that
    // reminder's text.
    messages.clear();
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(messages.shown(QStringLiteral("結合した成果品データが以下のフォルダに保存されています。")));
    EXPECT_TRUE(messages.last().contains(QStringLiteral("'") + stamp +
                                         QStringLiteral("検査データ' フォルダを削除してください。")));
}

TEST_F(WizardTest, AMergeThatCannotBeFinishedIsReportedAndNeverCalledDone) {
    const fs::path disc = writeDisc("DISC1", 1, 1, {"P1.JPG"});
    // A PHOTO.XML cut off after its opening tags is copied like any other file. The test expects
    // the report to name it, no completion message, and an empty target folder.
    temp.xml("DISC1/PHOTO/PHOTO.XML", "<photodata><写真情報>"); // copied, but cannot be finished
    const fs::path target = temp.folder("MERGED");
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpMedia*>(d);
        if (!w)
            return false;
        w->setDataPath(qpath(disc));
        w->chkMerge()->setChecked(true);
        w->setMergedPath(qpath(target));
        for (int i = 0; i < 4 && w->isVisible(); ++i)
            w->bbtNext()->click();
        return true;
    });
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    // The return value is not asserted; the test only needs the read to end.
    main.ConstructionSwitch();
    ASSERT_TRUE(waitForRead(main));

    // On failure, the texts that were shown are joined into the output to show what appeared
    // instead.
    EXPECT_FALSE(messages.shown(QStringLiteral("結合が終了しました。")))
        << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.shown(QStringLiteral("PHOTO.XML"))) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(fs::is_empty(target)) << "the unfinished copy is gone";
}

// The merge copies on a thread of its own. Its questions and the copy window come to the window's thread,
// which goes on meanwhile (a timer fires while a file is being copied); the file-by-file progress arrives
// there too, its last state included.
TEST_F(WizardTest, TheMergeCopiesOffTheWindowThreadAndAsksOnIt) {
    const fs::path disc1 = writeDisc("DISC1", 1, 2, {"P1.JPG"});
    const fs::path disc2 = writeDisc("DISC2", 2, 2, {"P2.JPG", "P3.JPG"});
    const fs::path target = temp.folder("MERGED");
    QThread* const windowThread = QThread::currentThread();

    // Records each UI call by name and flags any call made off the window's thread. It declines
    // confirms and retries, chooses folder selection for the missing medium, and returns the
    // second disc as that folder.
    struct Recording : TMediaMergeUI {
        QThread* windowThread;
        fs::path second;
        std::vector<std::string> calls;
        bool offThread = false;
        TCopyProgress last;
        void note(const char* what) {
            calls.emplace_back(what);
            offThread = offThread || QThread::currentThread() != windowThread;
        }
        void ShowMessage(TMessageKind, const std::string&) override { note("message"); }
        bool Confirm(const std::string&) override { return note("confirm"), false; }
        bool RetryOrCancel(const std::string&) override { return note("retry"), false; }
        TMediumAnswer AskForMedium(const std::string&) override {
            return note("medium"), TMediumAnswer::SelectFolder;
        }
        std::optional<fs::path> SelectFolder(const fs::path&) override { return note("folder"), second; }
        void ShowProgress(const TCopyProgress& p) override { note("show"), last = p; }
        // Updates are not added to calls, because their number depends on the files copied. Only
        // their thread and the latest state are kept.
        void UpdateProgress(const TCopyProgress& p) override {
            offThread = offThread || QThread::currentThread() != windowThread;
            last = p;
        }
        void HideProgress() override { note("hide"); }
        void CloseProgress() override { note("close"); }
    } ui;
    ui.windowThread = windowThread;
    ui.second = disc2;

    TWorkRunner runner;
    // Wraps ui so the merge's calls go through runner; the checks below expect every call to then
    // land on the window's thread.
    TMergeUIOnThread onThread(ui, runner);
    std::atomic<bool> timerFired{false}, firedDuringCopy{false};
    std::set<QThread*> copyThreads;
    TMediaReadController controller(onThread);
    controller.SetTemporaryFolder(temp.folder("TMP"));
    // Records the thread of each copy. The first copy made off the window's thread waits up to 500
    // × 10 ms = 5 s for the timer, which can only fire if the window's thread keeps running its
    // events.
    controller.SetFileCopier([&](const fs::path& from, const fs::path& to, std::string&) {
        copyThreads.insert(QThread::currentThread());
        if (copyThreads.count(windowThread) == 0 && !firedDuringCopy) {
            // Held until the window's thread has run a timer (bounded, so a merge on that thread fails).
            for (int i = 0; i < 500 && !timerFired; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            firedDuringCopy = timerFired.load();
        }
        return copyFileOverwrite(from, to);
    });
    bool merged = false;
    // A zero-delay timer runs only once copying.exec() starts this thread's event loop.
    QTimer::singleShot(0, [&] { timerFired = true; });
    QEventLoop copying;
    // finished ends the local loop. Until then, exec delivers the queued questions, progress and
    // timer on this thread.
    QObject::connect(&runner, &TWorkRunner::finished, &copying, &QEventLoop::quit);
    ASSERT_TRUE(runner.start([&] { merged = controller.Merge(disc1, target); }));
    copying.exec();

    EXPECT_TRUE(merged);
    EXPECT_TRUE(firedDuringCopy) << "the window's thread ran while a file was copied";
    EXPECT_EQ(copyThreads.count(windowThread), 0u);
    EXPECT_FALSE(ui.offThread) << "every question and window change came to the window's thread";
    // The expected order is: a progress window shown and hidden for the first medium, the prompt
    // for medium 2 and its folder, progress shown again, closed, then the final message.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"show", "hide", "medium", "folder", "show", "close", "message"}));
    // Only the closing state has FilePosition one past FileMax, so this shows the last queued
    // update arrived before finished.
    EXPECT_EQ(ui.last.FilePosition, ui.last.FileMax + 1) << "the last progress arrived";
    EXPECT_TRUE(fs::exists(target / "PHOTO/PIC/P3.JPG"));
}

TEST(SelBookTest, FirstRowIsChosenAndOnlyOkEndsTheDialog) {
    TBooks books;
    books.Add().Name = "工事完成図書の電子納品要領";
    books.Add().Name = "土木設計業務等の電子納品要領";
    books.Items(1).History = "平成28年3月";
    // Building the dialog selects the first row, so OK starts out enabled.
    TfrmSelBook dialog(books);
    EXPECT_EQ(dialog.selectedIndex(), 0);
    EXPECT_TRUE(dialog.bbtOk()->isEnabled());
    // With no row selected, OK is disabled.
    dialog.lvwSelBook()->clearSelection();
    EXPECT_FALSE(dialog.bbtOk()->isEnabled());
    dialog.show();
    // Rejecting is ignored while the dialog is shown, so only OK can end it.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "no way out but OK";
    dialog.lvwSelBook()->setCurrentItem(dialog.lvwSelBook()->topLevelItem(1));
    // The check icon follows the current row, moving from row 0 to row 1.
    EXPECT_FALSE(showsCheck(dialog.lvwSelBook()->topLevelItem(0)));
    EXPECT_TRUE(showsCheck(dialog.lvwSelBook()->topLevelItem(1)));
    dialog.bbtOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedIndex(), 1);
    // Column 1 shows the standard's History text.
    EXPECT_EQ(dialog.lvwSelBook()->topLevelItem(1)->text(1), QStringLiteral("平成28年3月"));
}

} // namespace

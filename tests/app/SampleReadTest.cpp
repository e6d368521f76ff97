// The whole road with the program data the build ships and the bundled samples: a construction
// deliverable of the current civil works standard through the wizard and the read, on one medium and on
// two.

#include "AppFixture.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "dialogs/AppliedStandardsDialog.h"
#include "dialogs/ReaderProgress.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "parts/EntityInfoViews.h"
#include "views/BuiltinViews.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <future>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

class SampleReadTest : public ::testing::Test {
protected:
    SampleReadTest() {
        resetProcessState();
        setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
        setWorkRootForTesting(temp.folder("work"));
        resetWorkFolderForTesting();
    }
    ~SampleReadTest() override {
        resetProcessState();
        setExecutableFolderForTesting({});
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    // The wizard with the organisation chosen by name; Next until it closes.
    void answerWizard(const fs::path& disc) {
        driver.on([disc](QDialog* d) {
            auto* w = qobject_cast<TfrmSetUpMedia*>(d);
            if (!w)
                return false;
            w->setDataPath(QString::fromStdString(disc.string()));
            w->bbtNext()->click();
            for (int i = 0; i < w->lvwSelOwner()->topLevelItemCount(); ++i)
                if (w->lvwSelOwner()->topLevelItem(i)->text(0) == QStringLiteral("国土交通省"))
                    w->lvwSelOwner()->setCurrentItem(w->lvwSelOwner()->topLevelItem(i));
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                w->bbtNext()->click();
            return true;
        });
    }

    static fs::path sample(const char* name) { return fs::path(VERITAN_SOURCE_DIR) / "samples" / name; }

    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
};

TEST_F(SampleReadTest, ConstructionDeliverableReadsIntoTreeAndIndexView) {
    answerWizard(sample("construction"));
    QStringList standards;
    driver.on([&](QDialog* d) {
        auto* books = qobject_cast<TfrmAppliedStandards*>(d);
        if (!books)
            return false;
        for (int i = 0; i < books->list()->topLevelItemCount(); ++i)
            standards.append(books->list()->topLevelItem(i)->text(0));
        d->accept();
        return true;
    });
    TfrmMain main;
    main.suppressFirstSwitch();
    main.resize(1100, 720);
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QStringLiteral(" | "));

    const TDataInfo& info = InspectData().DataInfo();
    std::vector<int> kinds;
    for (const auto& book : info.Books)
        kinds.push_back(book->Kind);
    EXPECT_EQ(kinds, (std::vector<int>{52, 54, 53}));
    EXPECT_EQ(standards.size(), 3) << "the applied-standards dialog after the read";
    EXPECT_EQ(info.OwnerName, "国土交通省");

    // The tree: the document counts of the sample's folders, PHOTO without counts, binders as nodes.
    const TConstructionFolder& construction = InspectData().ConstructionFolder();
    struct Row {
        const char* folder;
        QString documents;
    };
    const Row rows[] = {
        {"DRAWINGF", QStringLiteral("5")}, {"PLAN", QStringLiteral("4")}, {"PHOTO", QString()}};
    for (const Row& r : rows) {
        QTreeWidgetItem* item = main.treeView()->FindNode(construction.FindFolder(r.folder));
        ASSERT_NE(item, nullptr) << r.folder;
        EXPECT_EQ(item->text(TfrmEdlTreeView::colDocumentCount), r.documents) << r.folder;
        EXPECT_EQ(item->text(TfrmEdlTreeView::colUnSuitCount),
                  r.documents.isEmpty() ? QString() : QStringLiteral("0"));
    }
    QTreeWidgetItem* meet = main.treeView()->FindNode(construction.FindFolder("MEET"));
    ASSERT_NE(meet, nullptr);
    QStringList binders;
    for (int i = 0; i < meet->childCount(); ++i)
        binders.append(meet->child(i)->text(TfrmEdlTreeView::colName));
    EXPECT_TRUE(binders.contains(QStringLiteral("協議関係"))) << binders.join(QLatin1Char(','));
    auto* index = qobject_cast<TfrmIndexView*>(main.view(1));
    ASSERT_TRUE(index && index->isVisible());
    EXPECT_FALSE(index->infoView()->constructionName().isEmpty());
    EXPECT_GT(index->infoView()->VerticalGrid()->topLevelItemCount(), 0);

    const QString file = QStringLiteral(VERITAN_BINARY_DIR "/screenshots/main-window.png");
    QDir().mkpath(QFileInfo(file).path());
    processEvents();
    EXPECT_TRUE(main.grab().save(file));
}

TEST_F(SampleReadTest, TwoMediaAreReadThroughTheNextMediumPrompt) {
    const fs::path first = sample("construction-2media") / "MEDIA1";
    const fs::path second = sample("construction-2media") / "MEDIA2";
    // One drive: medium 1 is in it for the wizard and the first read; while the prompt for medium 2 is
    // up, the disc is changed, and OK reads the same drive again.
    const fs::path drive = temp.path() / "drive";
    fs::copy(first, drive, fs::copy_options::recursive);
    messages.onShow = [&](const QString& text) {
        if (text.contains(QStringLiteral("枚目のメディアをセットしてください。"))) {
            fs::remove_all(drive);
            fs::copy(second, drive, fs::copy_options::recursive);
        }
    };
    messages.answer({MsgButton::Ok});
    answerWizard(drive);
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    EXPECT_EQ(messages.texts().first(), QStringLiteral("2 枚目のメディアをセットしてください。"));
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QStringLiteral(" | "));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：2 / 2      "));
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("miRefresh"))->isEnabled());
}

TEST_F(SampleReadTest, StoppedReadIsCompletedByRefreshFromTheSecondMedium) {
    const fs::path first = sample("construction-2media") / "MEDIA1";
    const fs::path second = sample("construction-2media") / "MEDIA2";
    answerWizard(first);
    messages.answer({MsgButton::Cancel, MsgButton::Yes}); // at the prompt: stop after medium 1
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    EXPECT_TRUE(messages.shown(QStringLiteral("このメディア以降のデータ読み込みを中止しますか？")));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：1 / 2      "));
    auto photoMedia = [] {
        std::vector<int> media;
        for (const auto& record : InspectData().ConstructionFolder().FindFolder("PHOTO")->Children)
            for (const auto& f : asDocument(record.get())->Children)
                media.push_back(asFile(f.get())->DeliveredFile->MediaNo);
        return media;
    };
    ASSERT_FALSE(photoMedia().empty());
    EXPECT_EQ(photoMedia().front(), -1) << "the photographs lie on medium 2";

    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        if (!w)
            return false;
        EXPECT_TRUE(w->fvlSelectFolder()->SetSelectedPath(QString::fromStdString(second.string())));
        w->okClicked();
        return true;
    });
    main.RefreshCommand();
    ASSERT_TRUE(waitForRead(main));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：2 / 2      "));
    for (int medium : photoMedia())
        EXPECT_EQ(medium, 2);
    EXPECT_TRUE(main.centralWidget()->isEnabled()) << "the window is usable again";
}

// The read runs on a thread of its own. To look at the window while it runs, the read is held where it
// records the files it found (the icon lookup that it calls on its thread) until the test lets it go.
class HeldRead {
public:
    HeldRead() {
        SetIconIndexHook([this](const std::string&) {
            // On the window's thread it must not wait: that read would never end (and fails the test).
            if (!m_held.exchange(true) && QThread::currentThread() != qApp->thread())
                m_release.get_future().wait();
            return -1;
        });
    }
    ~HeldRead() {
        release();
        SetIconIndexHook({});
    }
    // Waits (the window's events running) until the read is held.
    bool waitUntilHeld() { return QTest::qWaitFor([this] { return m_held.load(); }, 30000); }
    void release() {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::atomic<bool> m_held{false};
    bool m_released = false;
    std::promise<void> m_release;
};

// While the read runs, the window's thread is free (timers fire, the progress window is up), nothing that
// would touch the tree being built can be started (every action waits, a second read is refused), and
// the tree is shown only once the read has ended.
TEST_F(SampleReadTest, TheReadRunsOffTheWindowThreadAndNothingReentersIt) {
    answerWizard(sample("construction"));
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    HeldRead hold;
    std::vector<bool> finished;
    QObject::connect(&main, &TfrmMain::readFinished, [&](bool read) { finished.push_back(read); });

    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(hold.waitUntilHeld());
    EXPECT_TRUE(main.reading());
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000)) << "a timer fires while the read runs";
    ASSERT_NE(main.readerProgress(), nullptr);
    EXPECT_TRUE(main.readerProgress()->isVisible());
    EXPECT_TRUE(InspectData().ConstructionFolder().Children.empty()) << "no half-built tree is shown";
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Veritan"));
    EXPECT_EQ(main.treeView()->trlEdl()->topLevelItemCount(), 0);
    for (const char* name : {"miNewKoji", "miRefresh", "miSearch", "miHistory", "miExit"})
        EXPECT_FALSE(main.findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_FALSE(main.ConstructionSwitch()) << "a second read is refused";
    TSetUpResult again;
    again.DataPath = sample("construction").string();
    EXPECT_FALSE(main.ReadDeliverable(again));
    main.RefreshCommand();
    main.ImportBinderCommand();
    EXPECT_TRUE(finished.empty());

    hold.release();
    ASSERT_TRUE(waitForRead(main));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(main.readerProgress(), nullptr);
    EXPECT_TRUE(main.dataLoaded());
    EXPECT_FALSE(InspectData().ConstructionFolder().Children.empty());
    EXPECT_GT(main.treeView()->trlEdl()->topLevelItemCount(), 0);
    EXPECT_TRUE(main.centralWidget()->isEnabled());
    for (const char* name : {"miNewKoji", "miSearch", "miHistory", "miExit"})
        EXPECT_TRUE(main.findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    for (const char* name : {"miFile", "miView", "miTools", "miHelp"})
        EXPECT_TRUE(main.findChild<QMenu*>(QLatin1String(name))->menuAction()->isEnabled()) << name;
}

// The stop button ends the read without showing any of it: after a deliverable was shown, the window is
// left without one (the switch command ready, the others waiting for a deliverable, no work folder of the
// stopped read), and the next read is whole.
TEST_F(SampleReadTest, StoppingTheReadLeavesAnEmptyConsistentWindow) {
    answerWizard(sample("construction"));
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    ASSERT_TRUE(main.dataLoaded());
    std::vector<bool> finished;
    QObject::connect(&main, &TfrmMain::readFinished, [&](bool read) { finished.push_back(read); });
    {
        HeldRead hold;
        ASSERT_TRUE(main.ConstructionSwitch());
        ASSERT_TRUE(hold.waitUntilHeld());
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Veritan")) << "the deliverable shown before is gone";
        QPushButton* stop = main.readerProgress()->btnStop();
        ASSERT_TRUE(stop->isVisible());
        stop->click();
        EXPECT_FALSE(stop->isEnabled());
        hold.release();
        ASSERT_TRUE(waitForRead(main));
    }
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_FALSE(main.dataLoaded());
    EXPECT_TRUE(InspectData().ConstructionFolder().Children.empty());
    EXPECT_EQ(main.treeView()->trlEdl()->topLevelItemCount(), 0);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Veritan"));
    EXPECT_TRUE(main.centralWidget()->isEnabled());
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("miNewKoji"))->isEnabled());
    for (const char* name : {"miFile", "miHelp"})
        EXPECT_TRUE(main.findChild<QMenu*>(QLatin1String(name))->menuAction()->isEnabled()) << name;
    for (const char* name : {"miRefresh", "miSearch", "miHistory"})
        EXPECT_FALSE(main.findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(!fs::exists(WorkFolder()) || fs::is_empty(WorkFolder())) << "no copies of the stopped read";

    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));
    EXPECT_TRUE(main.dataLoaded());
    EXPECT_GT(main.treeView()->trlEdl()->topLevelItemCount(), 0);
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("miSearch"))->isEnabled());
}

// Closing the window while a read runs stops the read as the stop button does, and the window closes
// once the read has ended: nothing of it is shown, and no question about it is left behind.
TEST_F(SampleReadTest, ClosingTheWindowDuringAReadStopsItAndThenCloses) {
    answerWizard(sample("construction"));
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    std::vector<bool> finished;
    QObject::connect(&main, &TfrmMain::readFinished, [&](bool read) { finished.push_back(read); });
    {
        HeldRead hold;
        ASSERT_TRUE(main.ConstructionSwitch());
        ASSERT_TRUE(hold.waitUntilHeld());
        EXPECT_FALSE(main.close()) << "the window waits for the read";
        EXPECT_TRUE(main.isVisible());
        ASSERT_NE(main.readerProgress(), nullptr);
        EXPECT_FALSE(main.readerProgress()->btnStop()->isEnabled()) << "the read was asked to stop";
        hold.release();
        ASSERT_TRUE(waitForRead(main));
    }
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, 5000)) << "the window closes after the read";
    EXPECT_FALSE(main.dataLoaded());
}

// The actions a read made wait get back the states they had, except where showing the new tree sets them
// anew: the preview command follows the view shown after the read, not the one shown before it.
TEST_F(SampleReadTest, AfterAReadTheCommandsFollowTheViewItShows) {
    answerWizard(sample("construction"));
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    QAction* preview = main.findChild<QAction*>(QStringLiteral("miPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isEnabled()) << "the index view has no preview";
    EntityObserver().SelectFolder(InspectData().ConstructionFolder().FindFolder("PHOTO"));
    processEvents();
    ASSERT_TRUE(preview->isEnabled()) << "the photograph list has one";

    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    EXPECT_FALSE(preview->isEnabled()) << "the index view is shown again";
}

} // namespace

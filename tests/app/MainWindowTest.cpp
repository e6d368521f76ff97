// The main window driven end to end: the set-up wizard on a deliverable, the read, the tree and the views
// that follow a folder selection, the command states, the layout rules and closing.

#include "AppFixture.h"

#include "dialogs/AppliedStandardsDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "framework/MultiFormContainer.h"
#include "framework/RuleSplitter.h"
#include "framework/Services.h"
#include "framework/TitlePanel.h"
#include "framework/ViewBase.h"
#include "inspection/InspectData.h"
#include "inspection/SystemSettings.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "parts/EntityInfoViews.h"
#include "standards/DataInfo.h"
#include "views/BuiltinViews.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

// Each test builds a TfrmMain on the AppFixture members used here unqualified (driver, messages,
// settings, temp, writeDisc, waitForRead and the registry helpers), and scripts its dialogs and
// message boxes before showing the window.
class MainWindowTest : public ::testing::Test, public AppFixture {
protected:
    // Goes through the wizard without a saved organisation: page 0, the organisation page, then (one
    // candidate) straight to the summary, and starts.
    void answerWizard(const fs::path& disc) {
        // The handler runs later, when the window opens the wizard, so disc is captured by value;
        // returning false lets other handlers take dialogs that are not the wizard.
        driver.on([this, disc](QDialog* d) {
            auto* w = qobject_cast<TfrmSetUpMedia*>(d);
            if (!w)
                return false;
            w->setDataPath(qpath(disc));
            // Next is clicked at most four times and the loop stops as soon as the wizard hides,
            // so a wizard that skips pages still finishes without extra clicks.
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                w->bbtNext()->click();
            return true;
        });
    }

    // Lookup is by objectName, so each string passed in must match an action's object name
    // exactly; an unmatched name yields null.
    QAction* action(TfrmMain& main, const char* name) {
        return main.findChild<QAction*>(QLatin1String(name));
    }

    // The node is resolved through the read data's construction folder, not by tree text, and is
    // null when either the folder or its tree node is absent.
    QTreeWidgetItem* node(TfrmMain& main, const std::string& folderName) {
        TEdlFolder* folder = InspectData().ConstructionFolder().FindFolder(folderName);
        return folder ? main.treeView()->FindNode(folder) : nullptr;
    }
};

// A saved OwnerName with NextOwnerCheck set makes the first Next ask once about the organisation
// and skip its page; with a single candidate standard, that page is skipped as well.
TEST_F(MainWindowTest, WizardSkipsPagesByTheSavedOrganisationAndTheSingleCandidate) {
    const fs::path disc = writeDisc("DISC", 1, 1);
    auto wizardSettings = settings.section("Veritan\\frmSetUpMedia");
    CreateExtRegistry("frmSetUpMedia")->WriteString("OwnerName", "テスト発注機関");
    CreateExtRegistry("frmSetUpMedia")->WriteBool("NextOwnerCheck", true);
    TfrmSetUpMedia::setCommandLineFolder(qpath(disc)); // the program's first argument preselects it
    // This single Yes answers the organisation confirmation, which the test later expects to have
    // been shown exactly once.
    messages.answer({MsgButton::Yes});

    std::vector<int> pages;
    QString summary;
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSetUpMedia*>(d);
        if (!w)
            return false;
        EXPECT_FALSE(w->edtDataPath()->text().isEmpty()) << "the argument's deliverable is preselected";
        EXPECT_FALSE(w->bbtPrev()->isVisible());
        // The recorded pages trace the skips: the first Next lands on 3 (the summary), Prev goes
        // back to 1 because page 2 was skipped, and Next returns to 3, giving {3, 1, 3}.
        w->bbtNext()->click(); // asks once, then skips the organisation page and the single standard
        pages.push_back(w->activePage());
        summary = w->memConfirm()->toPlainText();
        EXPECT_EQ(w->bbtNext()->text(), QStringLiteral("開始"));
        w->bbtPrev()->click(); // back over the skipped standard page
        pages.push_back(w->activePage());
        w->bbtNext()->click();
        pages.push_back(w->activePage());
        w->bbtNext()->click(); // start
        return true;
    });
    TfrmMain main;
    // Without this call, the first paint opens the wizard on its own (see the cancelled-wizard
    // test), so here the test starts the switch itself.
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));

    EXPECT_EQ(pages, (std::vector<int>{3, 1, 3}));
    EXPECT_EQ(messages.texts().count(
                  QStringLiteral("発注機関を 「テスト発注機関」 に設定します。\r\n\r\nよろしいですか？")),
              1);
    EXPECT_TRUE(summary.contains(QStringLiteral("「テスト発注機関」")));
    EXPECT_TRUE(summary.contains(QStringLiteral("工事完成図書の電子納品要領 平成28年3月")));
    EXPECT_TRUE(summary.contains(QStringLiteral("結合しない")));
    EXPECT_EQ(CreateExtRegistry("frmSetUpMedia")->ReadString("OwnerName", ""), "テスト発注機関");
    // The stored data path carries a trailing separator, so the expected value appends "/" and
    // both sides are compared as paths.
    EXPECT_EQ(fs::path(CreateExtRegistry("frmSetUpMedia")->ReadString("DataPath", "")),
              fs::path(disc.string() + "/"));
    // driver.seen records the class name of every dialog shown, so this proves the
    // applied-standards dialog appeared during the read even though no handler here answers it.
    EXPECT_TRUE(driver.seen().contains(QStringLiteral("veritan::TfrmAppliedStandards")));
}

TEST_F(MainWindowTest, ReadFillsTheTreeCaptionStatusAndIndexView) {
    const fs::path disc = writeDisc("DISC", 1, 1);
    answerWizard(disc);
    // Starting at -1 tells "dialog never shown" apart from a dialog that listed zero standards.
    int standardsListed = -1;
    driver.on([&](QDialog* d) {
        auto* books = qobject_cast<TfrmAppliedStandards*>(d);
        if (!books)
            return false;
        standardsListed = books->list()->topLevelItemCount();
        d->accept();
        return true;
    });
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));

    EXPECT_EQ(standardsListed, 2) << "the deliverable's standard and the photographs' standard";
    EXPECT_EQ(main.windowTitle(),
              QStringLiteral("Veritan 【 テスト発注機関[ 工事完成図書の電子納品要領 平成28年3月 ] 】"));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：1 / 1      "));
    // Refresh is enabled only when the deliverable spans more than one medium; the two-medium test
    // checks the opposite case.
    EXPECT_FALSE(action(main, "miRefresh")->isEnabled()) << "one medium: nothing to refresh from";

    QTreeWidget* tree = main.treeView()->trlEdl();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(TfrmEdlTreeView::colDocumentCount), QString())
        << "the construction folder shows no counts";
    EXPECT_EQ(top->text(TfrmEdlTreeView::colUnSuitCount), QString());
    // Blank strings are expected where the tree leaves the count columns empty, as for PHOTO,
    // rather than showing zero.
    struct Row {
        const char* folder;
        QString documents;
        QString findings;
    };
    const Row rows[] = {{"MEET", QStringLiteral("2"), QStringLiteral("0")}, {"PHOTO", QString(), QString()}};
    for (const Row& r : rows) {
        QTreeWidgetItem* item = node(main, r.folder);
        ASSERT_NE(item, nullptr) << r.folder;
        EXPECT_EQ(item->text(TfrmEdlTreeView::colDocumentCount), r.documents) << r.folder;
        EXPECT_EQ(item->text(TfrmEdlTreeView::colUnSuitCount), r.findings) << r.folder;
    }

    // View type 1 is the one shown for the construction folder, the folder that is selected right
    // after a read.
    auto* index = qobject_cast<TfrmIndexView*>(main.view(1));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->isVisible());
    EXPECT_FALSE(main.pnlInspectState()->isVisible());
    TfrmEdlIndexInfoView* info = index->infoView();
    // The full-width spaces are part of the expected caption text and must stay.
    EXPECT_EQ(info->titleBar()->caption(), QStringLiteral("　　　工事情報"));
    EXPECT_EQ(info->lblKoji1()->text(), QStringLiteral("工事件名："));
    EXPECT_EQ(info->constructionName(), QStringLiteral("県道改良工事"));
    EXPECT_GT(info->VerticalGrid()->topLevelItemCount(), 0);
}

TEST_F(MainWindowTest, FolderSelectionShowsTheViewOfItsTypeAndTheStatePaneRule) {
    answerWizard(writeDisc("DISC", 1, 1));
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    ASSERT_TRUE(action(main, "miInspectState")->isChecked());

    struct Case {
        const char* folder; // empty: the construction folder
        int viewType;
        bool pane;
        bool listSwitch;
    };
    // Each case gives the folder to select, the only view type expected to be visible, whether the
    // state pane shows, and whether the list/thumbnail switch is enabled.
    const Case cases[] = {
        {"OTHRS", 5, false, false}, // folder information: no state pane even with the menu item checked
        {"PHOTO", 3, true, true},   // files view (not in this build: an empty right-hand area)
        {"MEET", 4, true, true},
        {"", 1, false, false},
    };
    for (const Case& c : cases) {
        // An empty folder name selects the top-level item, which is the construction folder.
        QTreeWidgetItem* item = *c.folder ? node(main, c.folder) : main.treeView()->trlEdl()->topLevelItem(0);
        ASSERT_NE(item, nullptr) << c.folder;
        main.treeView()->trlEdl()->setCurrentItem(item);
        for (int type = 1; type <= 9; ++type) {
            // view() may return null for a type this build does not create, so only the views that
            // exist are checked; of those, only c.viewType may be visible.
            if (TfrmViewBase* v = main.view(static_cast<std::uint8_t>(type))) {
                EXPECT_EQ(v->isVisible(), type == c.viewType) << c.folder << " view " << type;
            }
        }
        EXPECT_EQ(main.pnlInspectState()->isVisible(), c.pane) << c.folder;
        EXPECT_EQ(action(main, "miThumb")->isEnabled(), c.listSwitch) << c.folder;
        EXPECT_EQ(main.findChild<QToolButton*>(QStringLiteral("tbnView"))->isEnabled(), c.listSwitch)
            << c.folder;
    }
}

TEST_F(MainWindowTest, CancelledFirstWizardLeavesOnlySwitchExitAndHelp) {
    // Cancelling the wizard raises a confirmation; the Yes queued here answers it, and the test
    // then checks its text.
    driver.on([&](QDialog* d) {
        if (!qobject_cast<TfrmSetUpMedia*>(d))
            return false;
        messages.answer({MsgButton::Yes});
        qobject_cast<TfrmSetUpMedia*>(d)->bbtCancel()->click();
        return true;
    });
    TfrmMain main;
    main.show(); // the first paint opens the wizard
    // Events are pumped at most ten times, until the driver has seen a dialog, because the wizard
    // opens from the first paint and not from show() itself.
    for (int i = 0; i < 10 && driver.seen().isEmpty(); ++i)
        processEvents();
    ASSERT_EQ(driver.seen().size(), 1);
    EXPECT_TRUE(messages.shown(QStringLiteral("データの読み込みを中止します。")));

    // After a cancelled first wizard, only starting a new construction, exit and help stay
    // enabled; the view and tool menus and every data-dependent button stay disabled.
    for (const char* name :
         {"miNewKoji", "miExit", "tbnExit", "miContents", "miKeyword", "miExplain", "miVersion"})
        EXPECT_TRUE(action(main, name)->isEnabled()) << name;
    for (const char* name : {"miRefresh", "miBinder", "tbnRefresh", "tbnPhoto", "tbnSearch", "tbnCheck",
                             "tbnHistory", "tbnBooks"})
        EXPECT_FALSE(action(main, name)->isEnabled()) << name;
    for (const char* menu : {"miView", "miTools"})
        EXPECT_FALSE(main.findChild<QMenu*>(QLatin1String(menu))->menuAction()->isEnabled()) << menu;
    EXPECT_FALSE(main.findChild<QToolButton*>(QStringLiteral("tbnView"))->isEnabled());
    EXPECT_FALSE(main.dataLoaded());
}

TEST_F(MainWindowTest, LeftSplitterRefusesTooNarrowSides) {
    TfrmMain main;
    main.suppressFirstSwitch();
    main.resize(1000, 700);
    main.show();
    processEvents();
    auto* splitter = static_cast<TRuleSplitter*>(main.splLeft());
    // The handle's width is subtracted so that total is the space actually shared between the two
    // sides.
    const int total = splitter->width() - splitter->handleWidth();
    // Above 700, the valid range from 200 to total - 500 is wide enough to hold every case below,
    // including 300.
    ASSERT_GT(total, 700);
    struct Case {
        int left;
        bool accepted;
    };
    // The rule has two edges: the left side needs at least 200 pixels and the right side at least
    // 500, so total - 500 is accepted and total - 499 (a 499-pixel right side) is refused. The
    // last case leaves the handle at 300 for the drag that follows.
    const Case cases[] = {{199, false}, {200, true}, {total - 500, true}, {total - 499, false}, {300, true}};
    for (const Case& c : cases) {
        const int before = main.pnlLeft()->width();
        EXPECT_EQ(splitter->tryMoveHandle(c.left), c.accepted) << c.left;
        // A refused move must leave the left panel at its previous width, not clamp it to the
        // limit.
        EXPECT_EQ(main.pnlLeft()->width(), c.accepted ? c.left : before) << c.left;
    }

    // The same rule under a real drag of the handle.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The event is built by hand so that the left button is reported as held during the move.
    // Moving by total pixels would leave the right side below its minimum.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(total, 0)),
                     handle->mapToGlobal(QPointF(grip + QPoint(total, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    EXPECT_EQ(main.pnlLeft()->width(), 300) << "a drag past the right side's minimum is refused";
}

TEST_F(MainWindowTest, ClosingWithAModifiedHistoryAsksFirst) {
    answerWizard(writeDisc("DISC", 1, 1));
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));

    TEdlFolder* meet = InspectData().ConstructionFolder().FindFolder("MEET");
    auto* file = asFile(asDocument(meet->Children[0])->Children[0]);
    // A finding on the first file of MEET's first document sets the history-modified flag and
    // raises the folder's finding count in the tree.
    file->SetInspectState(isFinding);
    EXPECT_TRUE(SystemSettings().HistoryModified);
    EXPECT_EQ(node(main, "MEET")->text(TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"))
        << "the finding reaches the tree";

    const QString question = QStringLiteral("検査履歴が変更されています。\r\n変更を保存しますか？");
    // Cancel keeps the window open, and close() reports false; the question must be the last
    // message shown.
    messages.answer({MsgButton::Cancel});
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(messages.last(), question);

    // No closes without saving, so the question has been asked twice in total and the flag is left
    // set.
    messages.answer({MsgButton::No});
    EXPECT_TRUE(main.close());
    EXPECT_EQ(messages.texts().count(question), 2);
    EXPECT_TRUE(SystemSettings().HistoryModified) << "No proceeds but keeps the history marked";
}

TEST_F(MainWindowTest, SecondMediumIsAnsweredThroughThePromptsFolderChoice) {
    // The arguments give each disc's medium number, the medium count and the photographs stored on
    // that medium.
    const fs::path disc1 = writeDisc("DISC1", 1, 2, {"P1.JPG"});
    const fs::path disc2 = writeDisc("DISC2", 2, 2, {"P2.JPG", "P3.JPG"});
    answerWizard(disc1);
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        if (!w)
            return false;
        // SetSelectedPath reports whether the path could be selected; the OK click would otherwise
        // confirm the wrong folder.
        EXPECT_TRUE(w->fvlSelectFolder()->SetSelectedPath(qpath(disc2)));
        w->okClicked();
        return true;
    });
    // Custom answers the "set medium 2" prompt by choosing a folder, which opens the folder dialog
    // handled above.
    messages.answer({MsgButton::Custom});
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));

    EXPECT_EQ(messages.texts().first(), QStringLiteral("2 枚目のメディアをセットしてください。"));
    EXPECT_FALSE(messages.shown(QStringLiteral("読み込まれている XML データが異なります。")));
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：2 / 2      "));
    EXPECT_TRUE(action(main, "miRefresh")->isEnabled()) << "two media: refresh is possible";
    // After the second medium, the data root points at disc2, and PhotoMedia lists every medium
    // that holds photographs.
    EXPECT_EQ(fs::path(InspectData().DataInfo().DataPath), fs::path(disc2.string() + "/"));
    EXPECT_EQ(InspectData().DataInfo().PhotoMedia, (std::vector<int>{1, 2}));
    std::map<std::string, int> media;
    // Each photograph's delivered file records the medium it was found on, so the map checks P1 on
    // medium 1 and P2 and P3 on medium 2.
    for (const auto& record : InspectData().ConstructionFolder().FindFolder("PHOTO")->Children)
        for (const auto& f : asDocument(record.get())->Children)
            media[f->Name] = asFile(f.get())->DeliveredFile->MediaNo;
    EXPECT_EQ(media, (std::map<std::string, int>{{"P1.JPG", 1}, {"P2.JPG", 2}, {"P3.JPG", 2}}))
        << "each photograph found on its own medium";
}

} // namespace

namespace {

TEST_F(MainWindowTest, FolderOfAnotherDeliverableAtThePromptIsRefused) {
    const fs::path disc1 = writeDisc("DISC1", 1, 2);
    writeDisc("OTHER", 2, 2);
    // Rewriting OTHER's index with a different construction name makes it a medium of another
    // deliverable, which the prompt must refuse.
    temp.xml("OTHER/INDEX_C.XML", readtest::indexXml(2, 2, "別の工事"));
    answerWizard(disc1);
    driver.on([&](QDialog* d) {
        auto* w = qobject_cast<TfrmSelectFolder*>(d);
        if (!w)
            return false;
        w->fvlSelectFolder()->SetSelectedPath(qpath(temp.path() / "OTHER"));
        w->okClicked();
        return true;
    });
    // Folder choice, the refusal, then (medium 1 read again) stop at the second prompt.
    messages.answer({MsgButton::Custom, MsgButton::Ok, MsgButton::Cancel, MsgButton::Yes});
    TfrmMain main;
    main.suppressFirstSwitch();
    main.show();
    ASSERT_TRUE(main.ConstructionSwitch());
    ASSERT_TRUE(waitForRead(main));
    const QStringList expected = {
        QStringLiteral("2 枚目のメディアをセットしてください。"),
        QStringLiteral(
            "読み込まれている XML データが異なります。\r\n\r\n別の成果品データを指定してください。"),
        QStringLiteral("2 枚目のメディアをセットしてください。"),
        QStringLiteral(
            "全てのメディアが読み込まれていません。\r\n\r\nこのメディア以降のデータ読み込みを中止しますか？"),
    };
    EXPECT_EQ(messages.texts(), expected);
    // A refused folder must not move the data root, and the status still shows medium 1 of 2.
    EXPECT_EQ(fs::path(InspectData().DataInfo().DataPath), fs::path(disc1.string() + "/"))
        << "the data root stays";
    EXPECT_EQ(main.mediaStatus()->text(), QStringLiteral("メディア番号：1 / 2      "));
}

TEST_F(MainWindowTest, StoredSettingsAndModeChecksRoundTrip) {
    auto frmMain = CreateExtRegistry("frmMain");
    frmMain->WriteInteger("PANEL_LEFT_WIDTH", 260);
    frmMain->WriteBool("IS_THUMB_VIEW", true);
    frmMain->WriteString("CHECK_SYSTEM_EXE_NAME", "/opt/check/check.exe");
    auto system = CreateExtRegistry("SystemSettings");
    system->WriteBool("SHOW_INSPECT_STATE", false);
    system->WriteBool("EXCEC_INSPECT_STATE", false);
    // The system settings are read again here, so the two values written just above take effect in
    // the window built next.
    resetProcessState(); // the system settings are read again
    answerWizard(writeDisc("DISC", 1, 1));

    {
        TfrmMain main;
        main.suppressFirstSwitch();
        main.resize(1000, 700);
        main.show();
        processEvents();
        // The stored width 260 is applied to the left panel, and the checkbox-style actions mirror
        // the stored thumbnail mode and the two system flags.
        EXPECT_EQ(main.pnlLeft()->width(), 260);
        EXPECT_EQ(main.checkSystemExeName(), QStringLiteral("/opt/check/check.exe"));
        for (const char* name : {"miThumb", "pmThumb"})
            EXPECT_TRUE(action(main, name)->isChecked()) << name;
        for (const char* name : {"miList", "pmList"})
            EXPECT_FALSE(action(main, name)->isChecked()) << name;
        EXPECT_FALSE(action(main, "miInspectState")->isChecked());
        EXPECT_TRUE(action(main, "miViewStateNone")->isChecked());
        EXPECT_TRUE(action(main, "miCommentSet")->isChecked());

        ASSERT_TRUE(main.ConstructionSwitch());  // the menus are usable once a deliverable was read
        ASSERT_TRUE(waitForRead(main));
        // Passing the negation of the current thumbnail mode flips the mode, and the main menu and
        // pop-up menu actions must follow it together.
        main.setListMode(!main.thumbnailMode()); // what the "表示切替" button does
        EXPECT_TRUE(action(main, "pmList")->isChecked());
        EXPECT_FALSE(action(main, "miThumb")->isChecked());

        // Each trigger flips the matching SystemSettings flag: the state pane turns on, comments
        // turn off and inspection-state execution turns on.
        action(main, "miInspectState")->trigger();
        action(main, "miCommentNone")->trigger();
        action(main, "miViewStateSet")->trigger();
        EXPECT_TRUE(SystemSettings().ShowInspectState);
        EXPECT_FALSE(SystemSettings().CommentSetting);
        EXPECT_TRUE(SystemSettings().ExcecInspectState);
        // The window is closed inside the block, so its settings are written before the reads
        // below check what was stored.
        main.close();
    }
    // Only the thumbnail mode changed during the session; the width and the executable name come
    // back unchanged.
    EXPECT_FALSE(frmMain->ReadBool("IS_THUMB_VIEW", true));
    EXPECT_EQ(frmMain->ReadInteger("PANEL_LEFT_WIDTH", 0), 260);
    EXPECT_EQ(frmMain->ReadString("CHECK_SYSTEM_EXE_NAME", ""), "/opt/check/check.exe");
}

// A page of the bottom panel as the search and history windows provide it.
class PageForm : public TForm {
public:
    // The page emits the request instead of deleting itself, so that the main window decides how
    // its container and panel react.
    void requestClose() { Q_EMIT closeRequested(this); }
};

TEST_F(MainWindowTest, BottomPagesShareOneContainerThatGoesWithTheLastPage) {
    TAppServices& services = TAppServices::instance();
    // The current service hooks are copied here and put back at the end, so the replaced page
    // factories do not leak into other tests.
    const TAppServices wired = services;
    QPointer<PageForm> search;
    QPointer<PageForm> history;
    // The QPointers become null once the window deletes a page, which is how the test checks that
    // closed pages are released.
    services.createSearchPage = [&] { return search = new PageForm; };
    services.createHistoryPage = [&] { return history = new PageForm; };
    {
        answerWizard(writeDisc("DISC", 1, 1));
        TfrmMain main;
        main.suppressFirstSwitch();
        main.resize(1000, 700);
        main.show();
        ASSERT_TRUE(main.ConstructionSwitch());
        ASSERT_TRUE(waitForRead(main));
        EXPECT_TRUE(action(main, "tbnSearch")->isEnabled());

        action(main, "miSearch")->trigger();
        action(main, "tbnHistory")->trigger();
        // A second request for an open page only activates it, so two tabs remain and the search
        // page (index 0) is current.
        action(main, "miSearch")->trigger(); // activates the open page, no second one
        ASSERT_NE(main.bottomContainer(), nullptr);
        EXPECT_TRUE(main.pnlBottom()->isVisible());
        QTabWidget* tabs = main.bottomContainer()->PageControl();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("オリジナルファイル検索"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("検査履歴"));
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_GE(main.pnlBottom()->height(), 130);
        // The bottom panel keeps at least 130 pixels, and a resize that would leave less than 400
        // pixels above it is refused.
        EXPECT_FALSE(main.canResizeBottom(main.splBottom()->height()))
            << "400 pixels stay above the bottom panel";

        // Closing one of two pages deletes it but keeps the shared container and the panel.
        search->requestClose();
        EXPECT_TRUE(search.isNull()) << "a closed page is released";
        EXPECT_TRUE(main.pnlBottom()->isVisible());
        history->requestClose();
        // Queued events are processed before the check, so the close of the last page has taken
        // effect when the panel and its container are tested.
        processEvents();
        EXPECT_FALSE(main.pnlBottom()->isVisible()) << "closing the last page hides the bottom panel";
        EXPECT_EQ(main.bottomContainer(), nullptr);
        main.close();
    }
    services = wired;
}

} // namespace

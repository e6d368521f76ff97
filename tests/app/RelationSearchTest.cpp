// The relation window and the search page on the bundled construction sample: a meeting chain with a
// dangling link, jumps into the main window, searches with and without case in the whole deliverable and
// in the selected folder, and the search history kept across restarts.

#include "SampleWindowFixture.h"

#include "base/ProgramFolders.h"
#include "forms/RelationView.h"
#include "framework/MultiFormContainer.h"
#include "framework/Services.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "parts/SearchEdlFile.h"
#include "pictures/PictureService.h"
#include "relations/SearchHistory.h"
#include "framework/RuleSplitter.h"
#include "thumbs/ThumbViews.h"
#include "thumbs/WaitAnimation.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

// The meeting record with that serial number.
TEdlDocument* meetRecord(const TCustomEntityNode& node, const std::string& serial) {
    // Walks the tree depth first in child order and returns the first document whose XML node has
    // a serial-number child with exactly that text; documents without a node are skipped, and
    // nullptr comes back when nothing matches.
    for (const auto& child : node.Children) {
        if (TEdlDocument* document = asDocument(child.get());
            document && document->Node && serial == document->Node.child("シリアル番号").text().get())
            return document;
        if (const TCustomEntityNode* sub = asNode(child.get()))
            if (TEdlDocument* found = meetRecord(*sub, serial))
                return found;
    }
    return nullptr;
}

// SampleWindowFixture supplies the main window and the sample reading that the tests below use.
class RelationSearchTest : public ::testing::Test, public SampleWindowFixture {
protected:
    // Record 4 of the sample's chain 1-2-3-4 also names a lower record 9 that is not delivered.
    void readWithDanglingLink() {
        readSample([](const fs::path& disc) {
            // The callback edits MEET.XML on the disc before it is read: record 4's serial
            // element, whose upper record is 3, gains a lower link to serial 9.
            replaceInSjisFile(disc / "MEET" / "MEET.XML", "<シリアル番号 上位打合せ簿シリアル番号=\"3\">4</シリアル番号>",
                              "<シリアル番号 上位打合せ簿シリアル番号=\"3\" 下位打合せ簿シリアル番号=\"9\">4</シリアル番号>");
        });
    }
    TEdlDocument* record(const std::string& serial) {
        return meetRecord(*InspectData().ConstructionFolder().FindFolder("MEET"), serial);
    }
    TfrmSearchEdlFile* searchPage() {
        // The command creates the page and it appears through events, hence the pass before it is
        // looked up; nullptr comes back if no page exists.
        main->SearchCommand();
        processEvents();
        return main->findChild<TfrmSearchEdlFile*>();
    }
    static QStringList column(const QAbstractItemModel* model, int column) {
        // Reads the display text of every row in one column of any model.
        QStringList texts;
        for (int r = 0; r < model->rowCount(); ++r)
            texts.append(model->index(r, column).data().toString());
        return texts;
    }
};

TEST_F(RelationSearchTest, MeetingChainShowsUpperSelfLowerAndTheDanglingLink) {
    readWithDanglingLink();
    TEdlDocument* second = record("2");
    ASSERT_NE(second, nullptr);
    // Opening for record 2 must create exactly one window, registered with the manager.
    TAppServices::instance().openRelationView(main.get(), second);
    processEvents();
    const auto& windows = TRelationViewManager::instance().windows();
    ASSERT_EQ(windows.size(), 1u);
    TfrmRelationView* view = windows.front();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("関連資料"));
    EXPECT_TRUE(view->targetLabel()->toolTip().startsWith(QStringLiteral(":検査対象書類(")));

    TRelationListModel* meet = view->model(TfrmRelationView::tbsMeet);
    struct Row {
        const char* serial; // null: the dangling link
        TMeetPosition position;
    };
    // Record 2's rows are record 1 above it, itself, 3 and 4 below, and last the unresolvable link
    // to 9, also placed as lower.
    const Row expected[] = {{"1", mpUpper}, {"2", mpSelf}, {"3", mpLower}, {"4", mpLower}, {nullptr, mpLower}};
    ASSERT_EQ(meet->rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        const TRelationItem* item = meet->item(r);
        EXPECT_EQ(item->Position, expected[r].position) << r;
        if (expected[r].serial) {
            EXPECT_EQ(item->Document, record(expected[r].serial)) << r;
            EXPECT_EQ(item->Caption, QStringLiteral("－")) << "the state of its file";
        } else {
            // The dangling row has no document behind it: it is flagged invalid and captioned as
            // an invalid link.
            EXPECT_TRUE(item->invalid());
            EXPECT_EQ(item->Caption, QStringLiteral("(無効な関連付け)"));
        }
    }
    // The record itself is selected when the window opens.
    EXPECT_EQ(view->SelectedDocument(), second);
    // With record 2 itself selected, there is a document to open.
    EXPECT_TRUE(view->openAction()->isEnabled());
    QTreeView* list = view->list(TfrmRelationView::tbsMeet);
    // Setting the current index from code on row 4 must already disable both open and jump.
    list->setCurrentIndex(meet->index(4, 0));
    EXPECT_FALSE(view->openAction()->isEnabled()) << "nothing to open behind a dangling link";
    EXPECT_FALSE(view->jumpAction()->isEnabled());
    // The same with the mouse, which makes a row current before it selects it.
    for (int row : {1, 4}) {
        // Clicking column 1 of row 1, record 2, enables opening, and clicking row 4 disables it
        // again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(meet->index(row, 1)).center());
        EXPECT_EQ(view->openAction()->isEnabled(), row == 1) << "clicked row " << row;
    }

    // At the window's smallest size the link legends read whole; the document's name, up to its 38
    // characters, gives way.
    const QString name = view->targetLabel()->text();
    // Thirty copies of one wide character stand for a long document name.
    view->targetLabel()->setText(QStringLiteral(":検査対象書類(") + QString(30, QChar(0x65BD)));
    view->resize(493, 420); // its designed (and smallest) size
    processEvents();
    for (const QString& legend : {QStringLiteral(":上位打合せ簿"), QStringLiteral(":下位打合せ簿")}) {
        QLabel* label = nullptr;
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->text() == legend)
                label = l;
        ASSERT_NE(label, nullptr) << legend.toStdString();
        // A label at least as wide as its size hint is shown whole, and its right edge must also
        // stay within its parent's contents.
        EXPECT_GE(label->width(), label->sizeHint().width()) << legend.toStdString();
        EXPECT_LE(label->geometry().right(), label->parentWidget()->contentsRect().right())
            << legend.toStdString() << " inside its tab";
    }
    // The real name is put back before the later checks.
    view->targetLabel()->setText(name);

    // A state set in the main window reaches the open window at once.
    TEdlDocument* third = record("3");
    // Setting state 2 on record 3's first file must change row 2's caption with no event pass in
    // between, so the change reaches the model directly.
    asFile(third->Children[0])->SetInspectState(2);
    EXPECT_EQ(meet->item(2)->Caption, QStringLiteral("指摘あり"));

    // Record 2 points at no drawing or photograph.
    for (auto tab : {TfrmRelationView::tbsDrawing, TfrmRelationView::tbsPhoto}) {
        EXPECT_EQ(view->model(tab)->rowCount(), 0);
        // An empty tab shows its empty text instead of rows.
        EXPECT_FALSE(view->emptyText(tab)->isHidden());
        EXPECT_EQ(view->emptyText(tab)->text(), QStringLiteral("関連付けされた書類がありません。"));
    }
    view->tabs()->setCurrentIndex(TfrmRelationView::tbsMeet);
    list->setCurrentIndex(meet->index(1, 0));
    list->setFocus();
    processEvents();
    EXPECT_TRUE(view->grab().save(screenshotPath(QStringLiteral("relation-view.png"))));

    // Jumping: the upper record is shown in the main window with its file.
    list->setCurrentIndex(meet->index(0, 0));
    // Row 0 is record 1, the upper record: jumping selects it and its first file in the observer
    // and makes its container's node current in the main tree.
    view->JumpToSelected();
    processEvents();
    TEdlDocument* first = record("1");
    EXPECT_EQ(EntityObserver().SelectedDocument(), first);
    EXPECT_EQ(EntityObserver().SelectedFile(), first->Children[0]);
    QTreeWidgetItem* current = main->treeView()->trlEdl()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, main->treeView()->FindNode(ContainerOf(first)));

    // Opening the same record again shows the same window; another record gets its own.
    TAppServices::instance().openRelationView(main.get(), second);
    // A second request for record 2 finds its existing window; record 1 adds a second window,
    // which is appended last.
    EXPECT_EQ(TRelationViewManager::instance().windows().size(), 1u);
    TAppServices::instance().openRelationView(main.get(), first);
    EXPECT_EQ(TRelationViewManager::instance().windows().size(), 2u);
    TfrmRelationView* firstView = TRelationViewManager::instance().windows().back();
    // Record 1 relates to one drawing and two photographs; in thumbnail mode the drawing tab shows
    // one item, and list mode is restored afterwards.
    EXPECT_EQ(firstView->model(TfrmRelationView::tbsDrawing)->rowCount(), 1) << "001C0PLZ.P21";
    EXPECT_EQ(firstView->model(TfrmRelationView::tbsPhoto)->rowCount(), 2) << "photographs 1 and 2";
    firstView->tabs()->setCurrentIndex(TfrmRelationView::tbsDrawing);
    firstView->SetListMode(false);
    EXPECT_EQ(firstView->thumbnails(TfrmRelationView::tbsDrawing)->model()->rowCount(), 1);
    firstView->SetListMode(true);

    // A construction switch closes every relation window.
    answerWizard();
    // The switch reads another deliverable, which waitForRead waits for, and afterwards the
    // manager must hold no windows.
    ASSERT_TRUE(main->ConstructionSwitch());
    ASSERT_TRUE(waitForRead(*main));
    processEvents();
    EXPECT_TRUE(TRelationViewManager::instance().windows().empty());
}

TEST_F(RelationSearchTest, RelatedPhotographsAreCardsWhosePicturesAreNeverDecodedOnTheGuiThread) {
    readSample();
    TEdlDocument* first = record("1");
    ASSERT_NE(first, nullptr);
    TPictureService& service = TPictureService::instance();
    // Clearing the cache keeps pictures decoded by earlier tests out of this one.
    service.clearCache();
    // With the workers held, a picture can only appear if the window decoded it itself.
    service.setPaused(true);
    // The guard's destructor unpauses the shared service even when an ASSERT ends the test early,
    // so later tests do not start with held workers.
    struct Resume {
        TPictureService& service;
        ~Resume() { service.setPaused(false); }
    } resume{service};

    TAppServices::instance().openRelationView(main.get(), first);
    processEvents();
    TfrmRelationView* view = TRelationViewManager::instance().windows().back();
    ASSERT_EQ(view->Document(), first);
    view->tabs()->setCurrentIndex(TfrmRelationView::tbsPhoto);
    TfrmRelationThumbView* cards = view->thumbnailView(TfrmRelationView::tbsPhoto);
    // Snapshots the kind of every card in row order.
    const auto kinds = [&] {
        std::vector<TThumbCard::Kind> out;
        for (int r = 0; r < cards->model()->count(); ++r)
            out.push_back(cards->model()->card(r).kind);
        return out;
    };
    // In list mode the cards stay Pending; switching to thumbnails makes them Requested while the
    // paused workers produce nothing, so the picture is still null but the card already shows its
    // text.
    view->SetListMode(true);
    processEvents();
    ASSERT_EQ(cards->model()->count(), 2) << "photographs 1 and 2, as cards of the thumbnail views";
    for (TThumbCard::Kind kind : kinds())
        EXPECT_EQ(kind, TThumbCard::Pending) << "nothing is asked for while the list is shown";

    view->SetListMode(false);
    processEvents();
    for (TThumbCard::Kind kind : kinds())
        EXPECT_EQ(kind, TThumbCard::Requested) << "asked of the service, not decoded by the window";
    EXPECT_TRUE(cards->GetThumbnail(0).isNull());
    EXPECT_FALSE(cards->model()->index(0).data(Qt::DisplayRole).toString().isEmpty());

    service.setPaused(false);
    // Once unpaused, the workers must deliver both pictures within 20 s, at 120 × 85.
    QTRY_VERIFY_WITH_TIMEOUT(!cards->GetThumbnail(0).isNull() && !cards->GetThumbnail(1).isNull(), 20000);
    EXPECT_EQ(cards->GetThumbnail(0).size(), QSize(120, 85));
    processEvents();
    EXPECT_TRUE(view->grab().save(screenshotPath(QStringLiteral("relation-view-photos.png"))));

    // The card grid's selection is the window's: the photograph's document can be opened.
    cards->selectRow(1);
    // Selecting card 1 in the grid must make its entity, taken as a document, the window's
    // selection and enable opening.
    EXPECT_EQ(view->SelectedDocument(), asDocument(cards->model()->card(1).entity));
    EXPECT_TRUE(view->openAction()->isEnabled());
    view->close();
}

TEST_F(RelationSearchTest, SearchWithAndWithoutCaseInTheWholeDeliverableAndTheSelectedFolder) {
    readSample();
    // The menu action is found by its object name and must be enabled after a read, with Ctrl+F as
    // its shortcut.
    QAction* search = main->findChild<QAction*>(QStringLiteral("miSearch"));
    ASSERT_TRUE(search->isEnabled());
    EXPECT_EQ(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    TfrmSearchEdlFile* page = searchPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(main->pnlBottom()->isVisible());
    // With both search boxes empty, the start button stays disabled and the explanation asks for
    // input.
    EXPECT_FALSE(page->btnSearchStart()->isEnabled());
    EXPECT_EQ(page->pnlExplain()->text(),
              QStringLiteral("検索するデータを入力し、[検索実行]ボタンをクリックしてください。"));

    TEdlFolder* meet = InspectData().ConstructionFolder().FindFolder("MEET");
    // Selecting the MEET folder shows the scope group, whose option names the selected folder.
    EntityObserver().SelectFolder(meet);
    processEvents();
    EXPECT_EQ(page->rbtSelectedFolder()->text(), QStringLiteral("選択されたフォルダ内"));
    EXPECT_FALSE(page->gbxSearchScope()->isHidden());

    struct Case {
        const char* keyword;
        const char* fileName;
        bool matchCase;
        bool allFiles;
        QStringList folders; // the top-level folders of the hits, without repeats
    };
    // Case-insensitive "ver.16" in MEET finds hits there; with case matching it finds none and the
    // explanation is shown; "Ver.16" with case matching finds them again; ".pdf" as a file name
    // over all files finds hits in four top-level folders.
    const Case cases[] = {
        {"ver.16", "", false, false, {QStringLiteral("MEET")}},
        {"ver.16", "", true, false, {}},
        {"Ver.16", "", true, false, {QStringLiteral("MEET")}},
        {"", ".pdf", false, true,
         {QStringLiteral("MEET"), QStringLiteral("OTHRS"), QStringLiteral("PLAN"), QStringLiteral("REGISTER")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + "|" + c.fileName);
        page->cbxSearchInfo()->setEditText(QString::fromUtf8(c.keyword));
        page->cbxSearchFileName()->setEditText(QString::fromUtf8(c.fileName));
        page->chkMatchCase()->setChecked(c.matchCase);
        (c.allFiles ? page->rbtAllFiles() : page->rbtSelectedFolder())->setChecked(true);
        ASSERT_TRUE(page->btnSearchStart()->isEnabled());
        page->btnSearchStart()->click();
        QStringList folders;
        // Column 2 holds the hit's folder path with backslashes, and section 0 is its top folder,
        // so a path under MEET counts as MEET; removing duplicates and sorting both lists makes
        // the comparison independent of order.
        for (const QString& path : column(page->results(), 2))
            folders.append(path.section(QLatin1Char('\\'), 0, 0));
        folders.removeDuplicates();
        folders.sort();
        QStringList expected = c.folders;
        expected.sort();
        EXPECT_EQ(folders, expected);
        // The explanation panel is visible exactly when nothing was found.
        EXPECT_EQ(page->pnlExplain()->isVisible(), c.folders.isEmpty());
        if (c.folders.isEmpty())
            EXPECT_EQ(page->pnlExplain()->text(), QStringLiteral("検索した結果、何も見つかりませんでした。"));
    }
    // Checked on the last, all-files search: no hit's path is exactly PHOTO.
    EXPECT_FALSE(column(page->results(), 2).contains(QStringLiteral("PHOTO"))) << "never the photographs";

    // Jumping to a hit of another folder selects its folder, its document and the file.
    const int row = column(page->results(), 2).indexOf(QStringLiteral("PLAN"));
    ASSERT_GE(row, 0);
    page->lvwSearchRes()->setCurrentIndex(page->results()->index(row, 0));
    main->splBottom()->setSizes({420, 260}); // as a user drags the panel up to read the results
    processEvents();
    EXPECT_TRUE(page->grab().save(screenshotPath(QStringLiteral("search-page.png"))));
    // Jumping must select the hit file and its parent document, make the node of the hit's
    // container current, and leave the scope option's text as it was.
    page->JumpToRow(row);
    processEvents();
    TEdlFile* hit = page->results()->hitAt(row)->File;
    EXPECT_EQ(EntityObserver().SelectedFile(), hit);
    EXPECT_EQ(EntityObserver().SelectedDocument(), hit->Parent);
    EXPECT_EQ(main->treeView()->trlEdl()->currentItem(), main->treeView()->FindNode(ContainerOf(hit)));
    EXPECT_EQ(page->rbtSelectedFolder()->text(), QStringLiteral("選択されたフォルダ内"));

    // With the construction folder selected the scope group is hidden and a search covers everything.
    EntityObserver().SelectFolder(&InspectData().ConstructionFolder());
    EXPECT_TRUE(page->gbxSearchScope()->isHidden());
}

TEST_F(RelationSearchTest, SearchHistoryIsKeptAcrossRestartsNewestFirst) {
    readSample();
    TfrmSearchEdlFile* page = searchPage();
    ASSERT_NE(page, nullptr);
    // "打合せ" is searched twice, and the history must keep it once, at the front, ahead of "工事".
    for (const char* text : {"打合せ", "工事", "打合せ"}) {
        page->cbxSearchInfo()->setEditText(QString::fromUtf8(text));
        page->btnSearchStart()->click();
    }
    // This search adds a file name while the keyword box still holds the last keyword.
    page->cbxSearchFileName()->setEditText(QStringLiteral("M0001"));
    page->btnSearchStart()->click();
    // Closing the only page removes it, and by then both history files must exist in the work
    // folder.
    page->sbtClose()->click();
    processEvents();
    EXPECT_EQ(main->findChild<TfrmSearchEdlFile*>(), nullptr);
    EXPECT_FALSE(main->pnlBottom()->isVisible()) << "the last page closed hides the bottom panel";
    EXPECT_TRUE(fs::exists(WorkRootFolder() / kKeywordHistoryFile));
    EXPECT_TRUE(fs::exists(WorkRootFolder() / kFileNameHistoryFile));

    // A new program run: a new window and a new page read the files again.
    main.reset();
    resetProcessState();
    readSample();
    page = searchPage();
    ASSERT_NE(page, nullptr);
    QStringList keywords;
    for (int i = 0; i < page->cbxSearchInfo()->count(); ++i)
        keywords.append(page->cbxSearchInfo()->itemText(i));
    EXPECT_EQ(keywords, (QStringList{QStringLiteral("打合せ"), QStringLiteral("工事")}));
    ASSERT_GE(page->cbxSearchFileName()->count(), 1);
    EXPECT_EQ(page->cbxSearchFileName()->itemText(0), QStringLiteral("M0001"));
}

// The search page opens at a height where its options and button show whole, Enter in a search box
// searches under the "検索中..." wait window, and a height the user drags the panel to is kept, also for
// the next opening and the next start.
TEST_F(RelationSearchTest, SearchPageOpensUsableEnterSearchesUnderTheWaitWindowDraggedHeightStays) {
    readSample();
    main->resize(1000, 700); // the window's size at a first start
    EntityObserver().SelectFolder(InspectData().ConstructionFolder().FindFolder("MEET")); // scope shown
    processEvents();
    TfrmSearchEdlFile* page = searchPage();
    ASSERT_NE(page, nullptr);
    processEvents();
    auto* options = page->findChild<QScrollArea*>();
    ASSERT_NE(options, nullptr);
    // At this height the options must fit without a vertical scroll bar; on failure the panel
    // height is printed.
    EXPECT_FALSE(options->verticalScrollBar()->isVisible()) << "options at " << main->pnlBottom()->height();
    const QRect button = page->btnSearchStart()->geometry();
    // The button's bottom edge, mapped into the viewport, must not lie below the viewport's
    // height.
    EXPECT_LE(page->btnSearchStart()->mapTo(options->viewport(), QPoint(0, button.height())).y(),
              options->viewport()->height())
        << "the search button in sight";
    EXPECT_TRUE(page->grab().save(screenshotPath(QStringLiteral("search-page-first-opening.png"))));

    // shownCount is taken as a baseline, so only the wait windows of these searches are counted.
    const int shown = TfrmWaitAnimation::shownCount();
    page->cbxSearchInfo()->setFocus();
    QTest::keyClicks(page->cbxSearchInfo()->lineEdit(), QStringLiteral("ver.16"));
    QTest::keyClick(page->cbxSearchInfo()->lineEdit(), Qt::Key_Return);
    EXPECT_GT(page->results()->rowCount(), 0) << "Enter searches";
    // One Return gives exactly one wait window with the searching text, and it is gone when
    // keyClick returns, because results are read with no wait in between.
    EXPECT_EQ(TfrmWaitAnimation::shownCount(), shown + 1);
    EXPECT_EQ(TfrmWaitAnimation::lastText(), QStringLiteral("検索中..."));
    EXPECT_EQ(TfrmWaitAnimation::current(), nullptr) << "and goes when the search is done";
    // Clearing the keyword makes the second search use the file name alone, and the keypad Enter
    // key must search too.
    page->cbxSearchInfo()->setEditText(QString());
    page->cbxSearchFileName()->setFocus();
    QTest::keyClicks(page->cbxSearchFileName()->lineEdit(), QStringLiteral("M0001"));
    QTest::keyClick(page->cbxSearchFileName()->lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(TfrmWaitAnimation::shownCount(), shown + 2);
    EXPECT_TRUE(column(page->results(), 1).contains(QStringLiteral("M0001_01.PDF")))
        << column(page->results(), 1).join(QLatin1Char(' ')).toStdString();

    auto* splitter = static_cast<TRuleSplitter*>(main->splBottom());
    const int dragged = 170;
    // The handle position leaves dragged pixels below it: in a splitter 660 high with a 5-pixel
    // handle, moving to 485 gives a 170-pixel bottom panel.
    ASSERT_TRUE(splitter->tryMoveHandle(splitter->height() - splitter->handleWidth() - dragged));
    ASSERT_EQ(main->pnlBottom()->height(), dragged);
    page->sbtClose()->click();
    processEvents();
    ASSERT_FALSE(main->pnlBottom()->isVisible());
    // Reopening after the close must restore the same 170, and after the restart below the height
    // must come back again.
    page = searchPage();
    EXPECT_EQ(main->pnlBottom()->height(), dragged) << "reopened as the user left it";

    main.reset();
    resetProcessState();
    readSample();
    searchPage();
    EXPECT_EQ(main->pnlBottom()->height(), dragged) << "and so after a restart";
}

} // namespace

// The right-hand views on the bundled samples: which view a folder shows, its lists, columns and
// information grids, the splitters and stored panel sizes, list and thumbnail switching, states set from
// the popup, opening files, and a screenshot of each view under the build tree.

#include "AppFixture.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "framework/Shell.h"
#include "framework/TitlePanel.h"
#include "framework/ViewSplitter.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "parts/ContentsModel.h"
#include "parts/ContentsViews.h"
#include "parts/EdlTreeView.h"
#include "parts/EntityInfoViews.h"
#include "thumbnails/ThumbNailManager.h"
#include "views/ListViews.h"
#include "views/PreviewHost.h"
#include "preview/PreviewPane.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace veritan;
using namespace veritan::test;
namespace fs = std::filesystem;

namespace {

QStringList columnsOf(const TfrmEdlContentsViewOrg* view) {
    return view->model()->captions();
}

// Collects the display text of column c for every row, in model order; a model with no rows gives
// an empty list, so a later first() on it would fail.
QStringList column(const TfrmEdlContentsViewOrg* view, int c) {
    QStringList texts;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        texts.append(view->model()->index(r, c).data().toString());
    return texts;
}

// A thumbnail part that stands in for the card grid: enough to switch to and focus.
class StubThumbPart : public TThumbPart {
public:
    // Embeds a bare form in the panel and puts a 50 x 50 widget inside it; the strong focus policy
    // lets the switching test find the keyboard focus on list() after the grid is shown.
    explicit StubThumbPart(QWidget* panel) {
        m_form = EmbedPartForm<TForm>(panel);
        m_list = new QWidget(m_form);
        m_list->setFocusPolicy(Qt::StrongFocus);
        m_list->resize(50, 50);
    }
    // Pairs with the EmbedPartForm call in the constructor.
    ~StubThumbPart() override { ReleasePartForm(m_form); }
    TForm* form() const override { return m_form; }
    QWidget* list() const override { return m_list; }
    void FocusList() override { m_list->setFocus(); }
    // Only counts the calls in resets; nothing is rebuilt.
    void Reset() override { ++resets; }
    // Only the inner widget is shown or hidden; the form stays as it is.
    void SetListPanelVisible(bool visible) override { m_list->setVisible(visible); }
    int resets = 0;

private:
    TForm* m_form;
    QWidget* m_list;
};

// Each test starts from fresh process state, with the executable folder pointing into the build
// tree's bin folder and the work root inside a temporary folder.
class ListViewsTest : public ::testing::Test {
protected:
    ListViewsTest() {
        resetProcessState();
        setExecutableFolderForTesting(VERITAN_BINARY_DIR "/bin");
        setWorkRootForTesting(temp.folder("work"));
        resetWorkFolderForTesting();
        // The replacement opener records each URL as a local path in opened and reports success,
        // so opening a file launches no program; the earlier opener is kept and put back by the
        // destructor.
        previousOpener = setUrlOpener([this](const QUrl& url) {
            opened.append(url.toLocalFile());
            return true;
        });
    }
    ~ListViewsTest() override {
        // The window is destroyed first, while the thumbnail factory and URL opener it was built
        // with are still set; only then are they and the process state reset.
        main.reset();
        SetThumbPartFactory({});
        setUrlOpener(previousOpener);
        resetProcessState();
        setExecutableFolderForTesting({});
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    static fs::path sample(const char* name) { return fs::path(VERITAN_SOURCE_DIR) / "samples" / name; }

    // Reads the deliverable in a main window of 1100 x 760 (the wizard answered, the organisation chosen).
    void open(const fs::path& disc) {
        // The handler takes only the set-up wizard and returns false for any other dialog. It sets
        // the data path, goes one page on, makes the organisation row current, then presses Next
        // while the wizard is still visible.
        driver.on([disc](QDialog* d) {
            auto* w = qobject_cast<TfrmSetUpMedia*>(d);
            if (!w)
                return false;
            w->setDataPath(QString::fromStdString(disc.string()));
            w->bbtNext()->click();
            // The loop does not stop at a match, so if the name appears twice the last matching
            // row becomes current.
            for (int i = 0; i < w->lvwSelOwner()->topLevelItemCount(); ++i)
                if (w->lvwSelOwner()->topLevelItem(i)->text(0) == QStringLiteral("国土交通省"))
                    w->lvwSelOwner()->setCurrentItem(w->lvwSelOwner()->topLevelItem(i));
            // At most four more presses; the loop ends as soon as the wizard has closed.
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                w->bbtNext()->click();
            return true;
        });
        main = std::make_unique<TfrmMain>();
        main->suppressFirstSwitch();
        main->resize(1100, 760);
        main->show();
        // A fatal assertion inside this void helper returns only from open, so the calling test
        // goes on and fails later at its own checks.
        ASSERT_TRUE(main->ConstructionSwitch());
        ASSERT_TRUE(waitForRead(*main));
        processEvents();
    }

    // The folder or binder at the '/'-joined path of display names or names below the construction.
    TCustomEntity* find(const QString& path) {
        // Each '/'-separated part must match a child's Name or JPNName, and the first matching
        // child wins. Only folders and binders are followed, never documents, and any part without
        // a match makes the whole lookup return nullptr.
        TCustomEntity* current = &InspectData().ConstructionFolder();
        for (const QString& part : path.split(QLatin1Char('/'))) {
            TCustomEntity* next = nullptr;
            for (const auto& child : asNode(current)->Children) {
                const QString name = QString::fromStdString(child->Name);
                const QString jpn = QString::fromStdString(child->JPNName);
                if ((asFolder(child.get()) || asBinder(child.get())) && (name == part || jpn == part)) {
                    next = child.get();
                    break;
                }
            }
            if (!next)
                return nullptr;
            current = next;
        }
        return current;
    }

    // Clicks the folder's node in the tree, as the inspector does.
    void select(const QString& path) {
        // Setting the tree's current item goes through the same path as a click; processEvents
        // lets the change reach the right-hand views before the test looks at them.
        TCustomEntity* entity = find(path);
        ASSERT_NE(entity, nullptr) << path;
        QTreeWidgetItem* node = main->treeView()->FindNode(entity);
        ASSERT_NE(node, nullptr) << path;
        main->treeView()->trlEdl()->setCurrentItem(node);
        processEvents();
    }

    // EXPECT is used instead of ASSERT because a fatal gtest assertion cannot sit in a function
    // that returns a value. A failed cast returns nullptr, which each caller then checks with
    // ASSERT_TRUE.
    template <class V> V* view(std::uint8_t type) {
        auto* v = qobject_cast<V*>(main->view(type));
        EXPECT_NE(v, nullptr) << int(type);
        EXPECT_TRUE(v && v->isVisible()) << "view " << int(type) << " is shown";
        return v;
    }

    // The text of the first top-level row's first column, or an empty string when the grid has no
    // rows.
    QString grid(TfrmInfoViewOrg* info) {
        QTreeWidget* g = info->VerticalGrid();
        return g->topLevelItemCount() ? g->topLevelItem(0)->text(0) : QString();
    }

    void screenshot(const char* name) {
        // Pending layout and paint events are handled first, so the grab shows the view as it
        // settled.
        processEvents();
        const QString file =
            QStringLiteral(VERITAN_BINARY_DIR "/screenshots/%1.png").arg(QLatin1String(name));
        // The screenshots folder under the build tree is created on demand; a failed save shows as
        // a failed expectation and does not stop the test.
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(main->grab().save(file));
    }

    // temp is declared before the constructor body runs, so the work root can be placed inside it.
    // settings is the store the tests write before a window opens and read back after it is gone.
    readtest::TempFolder temp;
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
    UrlOpener previousOpener;
    QStringList opened;
    // Declared last, so it is also destroyed first when the fixture is torn down.
    std::unique_ptr<TfrmMain> main;
};

TEST(ViewSplitterTest, ResizeKeepsTheLeftShareAndTheRightMinimum) {
    // Each case gives the current left and right widths, the container width and the minimum,
    // together with the widths expected back.
    struct Case {
        int a, b, container, minimum, wantA, wantB;
    };
    const Case cases[] = {
        {500, 497, 1500, 200, 750, 747}, // proportional
        {500, 497, 400, 200, 194, 203},  // the right part's floor comes before the left part's share
        {800, 197, 1000, 200, 794, 203}, // a right part narrower than 203 is widened to 203
    };
    for (const Case& c : cases) {
        // The minimum is passed as itself and plus 3. In every case the expected pair adds up to
        // the container less 3: 500:497 in 1500 splits 1497 as 750 and 747. In 400 the right part
        // gets its floor of 203 first and the left part keeps 194. In 1000 the proportional
        // 800:197 is raised to 794:203.
        const auto [a, b] = TViewSplitter::ProportionalSplit(c.minimum, c.minimum + 3, c.a, c.b, c.container);
        EXPECT_EQ(a, c.wantA) << c.container;
        EXPECT_EQ(b, c.wantB) << c.container;
    }
}

TEST_F(ListViewsTest, ConstructionFoldersShowTheirListsAndInformation) {
    open(sample("construction"));

    select(QStringLiteral("DRAWINGF"));
    // Drawing folders are shown in the drawing view.
    auto* drawing = view<TfrmDrawingView>(vtDrawing);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(columnsOf(drawing->contents()),
              QStringList({"検査状態", "図面番号", "図面名", "図面ファイル名", "縮尺"}));
    EXPECT_EQ(drawing->contents()->model()->rowCount(), 5);
    // The first column holds the inspection state, which reads "－" for the first drawing here.
    EXPECT_EQ(column(drawing->contents(), 0).first(), QStringLiteral("－"));
    EXPECT_EQ(drawing->contents()->selectedRow(), 0) << "a refill selects the first drawing";
    // After a refill the first row's document becomes the observer's selected document, and its
    // first file becomes the selected file.
    TEdlDocument* first = asDocument(drawing->contents()->model()->entityAt(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(EntityObserver().SelectedDocument(), first);
    EXPECT_EQ(EntityObserver().SelectedFile(), first->Children[0]) << "a drawing's first file goes along";
    EXPECT_NE(grid(drawing->info()), QString()) << "the drawing's management information";
    // The caption is compared exactly, leading ideographic spaces included.
    EXPECT_EQ(drawing->info()->titleBar()->caption(), QStringLiteral("　　　管理情報"));
    screenshot("view2-drawings");

    // Documents of a folder, and the documents filed in its binder.
    select(QStringLiteral("PLAN"));
    // A folder and a binder inside it are shown in the same document view instance; only its
    // contents change.
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    EXPECT_EQ(columnsOf(documents->contents()), QStringList({"検査状態", "シリアル番号", "施工計画書名称"}));
    EXPECT_EQ(documents->contents()->model()->rowCount(), 4);
    EXPECT_GE(documents->fileContents()->model()->rowCount(), 1) << "the files of the first document";
    EXPECT_EQ(documents->fileContents()->selectedRow(), 0);
    EXPECT_TRUE(documents->fileContents()->lvwContents()->isHeaderHidden());
    // A file is selected along with the first document, so the file information shows that file
    // rather than the prompt to choose one.
    EXPECT_NE(grid(documents->fileInfo()), QStringLiteral("ファイルを選択してください"));
    screenshot("view4-documents");
    select(QStringLiteral("PLAN/施工計画書綴"));
    // The binder lists only the one document filed in it.
    EXPECT_EQ(documents->contents()->model()->rowCount(), 1);
    EXPECT_TRUE(
        column(documents->fileContents(), 0).join(QLatin1Char(',')).contains(QStringLiteral("PLA01_01.PDF")));

    // Binders in binders, and the relation button of the meeting records.
    select(QStringLiteral("MEET/協議関係"));
    EXPECT_EQ(documents->contents()->model()->rowCount(), 2);
    // The relation button is visible for the meeting records, enabled where a record refers to
    // other documents, and hidden for the register folder.
    EXPECT_TRUE(documents->contents()->sbtRelation()->isVisible());
    select(QStringLiteral("MEET/協議関係/協議関係（添付資料）"));
    EXPECT_EQ(documents->contents()->model()->rowCount(), 1);
    EXPECT_TRUE(
        column(documents->fileContents(), 0).join(QLatin1Char(',')).contains(QStringLiteral("M0005_02.PDF")));
    select(QStringLiteral("MEET"));
    EXPECT_TRUE(documents->contents()->sbtRelation()->isEnabled()) << "record 1 refers to other documents";
    select(QStringLiteral("REGISTER/ORG002"));
    EXPECT_FALSE(documents->contents()->sbtRelation()->isVisible());

    // A folder without contents of its own, its sub-folders and the free folder's files.
    select(QStringLiteral("OTHRS"));
    // A folder with no contents of its own shows the folder information view, and the document
    // view is hidden.
    EXPECT_TRUE(main->view(vtFolderInfo)->isVisible());
    EXPECT_FALSE(main->view(vtDocument)->isVisible());
    select(QStringLiteral("OTHRS/ORG001"));
    EXPECT_EQ(documents->contents()->model()->rowCount(), 3);
    select(QStringLiteral("OTHRS/ORG001/DOC01"));
    auto* files = view<TfrmFilesView>(vtFiles);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->contents()->titleBar()->caption(), QStringLiteral("　　　目次"));
    EXPECT_EQ(columnsOf(files->contents()), QStringList({"検査状態", "ファイル名"}));
    // The free folder's file list has a single row, and that file becomes the observer's selected
    // file.
    EXPECT_EQ(column(files->contents(), 1), QStringList({"FREE0001.PDF"}));
    EXPECT_EQ(EntityObserver().SelectedFile(), files->contents()->model()->entityAt(0));
    screenshot("view3-files");

    select(QStringLiteral("PHOTO"));
    // The photograph folder lists 30 records in 9 columns.
    EXPECT_EQ(documents->contents()->model()->rowCount(), 30);
    EXPECT_EQ(columnsOf(documents->contents()).size(), 9);
    // Decoded by the picture service, never on the GUI thread: it comes a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(documents->fileInfo()->imgPicture()->isVisible(), 20000);
    EXPECT_FALSE(documents->fileInfo()->imgPicture()->pixmap().isNull());
    // A photograph's record is shown above; beside its picture there is no empty grey row.
    {
        QTreeWidget* g = documents->fileInfo()->VerticalGrid();
        // The grid counts as empty when it has no rows, or a single row with empty text and no
        // children. The check passes if the grid is hidden or has something in it.
        const bool empty = g->topLevelItemCount() == 0 ||
                           (g->topLevelItemCount() == 1 && g->topLevelItem(0)->text(0).isEmpty() &&
                            g->topLevelItem(0)->childCount() == 0);
        EXPECT_TRUE(g->isHidden() || !empty) << "a grid with nothing in it";
    }
    screenshot("view4-photos");
}

TEST_F(ListViewsTest, PopupStateReachesTheTreeCountsAndOpeningMarksInspected) {
    open(sample("construction"));
    select(QStringLiteral("PLAN"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    TfrmEdlDocumentContentsView* list = documents->contents();
    // The second document is selected, so the state changes below can be told apart from those on
    // the first row, which a refill selects.
    list->selectRow(1);
    TCustomEntity* document = list->selectedEntity();
    ASSERT_TRUE(asDocument(document));
    TCustomEntity* file = asDocument(document)->Children[0];

    // Setting the state on the document changes its first file's state. The document's state cell,
    // the tree's count of findings and the history then all follow.
    list->stateAction(1)->trigger(); // 「指摘あり」にする
    EXPECT_EQ(file->InspectState(), isFinding);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("指摘あり"));
    QTreeWidgetItem* node = main->treeView()->FindNode(find(QStringLiteral("PLAN")));
    EXPECT_EQ(node->text(TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"));
    EXPECT_EQ(InspectData().History().Count(), 1u);
    // Setting it back brings the count and the history back to zero; the history does not grow to
    // two entries.
    list->stateAction(2)->trigger(); // 「－」にする
    EXPECT_EQ(node->text(TfrmEdlTreeView::colUnSuitCount), QStringLiteral("0"));
    EXPECT_EQ(InspectData().History().Count(), 0u);

    // Opening hands the file to its program and, with the option on, marks it "検査済".
    ASSERT_TRUE(list->OpenSelected());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened.first()).fileName(), QString::fromStdString(file->Name));
    EXPECT_EQ(file->InspectState(), isInspected);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("検査済"));
    // A file already marked as a finding keeps that state when it is opened again.
    file->SetInspectState(isFinding);
    ASSERT_TRUE(list->OpenSelected());
    EXPECT_EQ(file->InspectState(), isFinding) << "a finding stays";
}

TEST_F(ListViewsTest, JumpSelectsTheEntityInItsList) {
    open(sample("construction"));
    select(QStringLiteral("DRAWINGF"));
    auto* plan = asFolder(find(QStringLiteral("PLAN")));
    ASSERT_TRUE(plan);
    TEdlDocument* document = nullptr;
    // The last document of PLAN is taken on purpose, because a refill would select the first one
    // on its own.
    for (const auto& child : plan->Children)
        if (asDocument(child.get()))
            document = asDocument(child.get()); // the last one: not what a refill selects
    ASSERT_TRUE(document && !document->Children.empty());
    TCustomEntity* file = document->Children[0];
    // The jump starts while the drawing view is showing. It has to switch to the document view and
    // select the document there, then the file in its file list.
    EntityObserver().JumpToEntity(file);
    processEvents();
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->contents()->selectedEntity(), document);
    EXPECT_EQ(documents->fileContents()->selectedEntity(), file);
    EXPECT_EQ(EntityObserver().SelectedFile(), file);
}

TEST_F(ListViewsTest, MissingFileAsksForItsMedium) {
    // The drive starts with medium 1. When the reader shows the message asking for the next
    // medium, the handler swaps medium 2 into the drive, so the read covers both media. The
    // prepared OK answer closes that message.
    const fs::path drive = temp.path() / "drive";
    fs::copy(sample("construction-2media") / "MEDIA1", drive, fs::copy_options::recursive);
    messages.onShow = [&](const QString& text) {
        if (text.contains(QStringLiteral("枚目のメディアをセットしてください。"))) {
            fs::remove_all(drive);
            fs::copy(sample("construction-2media") / "MEDIA2", drive, fs::copy_options::recursive);
        }
    };
    messages.answer({MsgButton::Ok});
    open(drive);
    // Medium 1 goes back into the drive: the photographs are not there now.
    fs::remove_all(drive);
    fs::copy(sample("construction-2media") / "MEDIA1", drive, fs::copy_options::recursive);
    // Messages from the read are dropped, so the count below covers only what opening the file
    // shows.
    messages.clear();
    select(QStringLiteral("PHOTO"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    documents->contents()->selectRow(0);
    // The file is on medium 2, which is no longer in the drive. Opening fails, nothing reaches the
    // opener, exactly one message asks for medium 2, and the file stays not inspected.
    EXPECT_FALSE(documents->contents()->OpenSelected());
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.last().contains(QStringLiteral("\n\r2番目のメディアを挿入してください。")))
        << messages.last();
    TCustomEntity* file = asDocument(documents->contents()->selectedEntity())->Children[0];
    EXPECT_EQ(file->InspectState(), isNotInspected);

    // The file information shows the placeholder that names the medium instead of the photograph.
    QTRY_VERIFY_WITH_TIMEOUT(documents->fileInfo()->imgPicture()->isVisible(), 20000);
    // The thumbnail manager keeps a placeholder picture for medium 2.
    EXPECT_NE(InspectData().ThumbNailManager().Placeholders().Find(2), nullptr);

    // The file list marks the file that is not on the inserted medium.
    ASSERT_GE(documents->fileContents()->model()->rowCount(), 1);
    // NotOnMediumRole on the first file row marks it as missing from the inserted medium.
    EXPECT_TRUE(
        documents->fileContents()->model()->index(0, 0).data(TContentsModel::NotOnMediumRole).toBool());
}

TEST_F(ListViewsTest, DesignGeologyViews) {
    open(sample("design"));

    select(QStringLiteral("REPORT"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->contents()->model()->rowCount(), 3);
    select(QStringLiteral("DRAWING"));
    EXPECT_EQ(view<TfrmDrawingView>(vtDrawing)->contents()->model()->rowCount(), 3);

    select(QStringLiteral("BORING/ボーリング/B-1"));
    auto* boring = view<TfrmBoringView>(vtBoring);
    ASSERT_TRUE(boring);
    // Boring folders get their own view, with file names and data kinds and no empty kind cell.
    // The thumbnail panel stays hidden.
    EXPECT_EQ(columnsOf(boring->contents()), QStringList({"ファイル名", "データの種類"}));
    EXPECT_EQ(boring->contents()->model()->rowCount(), 3);
    EXPECT_FALSE(column(boring->contents(), 1).contains(QString()));
    EXPECT_NE(grid(boring->info()), QString());
    EXPECT_TRUE(boring->contents()->pnlThumb()->isHidden());
    screenshot("view6-boring");

    // The core photograph folder under the boring goes back to the document view, with its two
    // records.
    select(QStringLiteral("BORING/ボーリング/B-1/コア写真"));
    EXPECT_EQ(documents->contents()->model()->rowCount(), 2);

    select(QStringLiteral("BORING/TEST"));
    auto* stList = view<TfrmSTListView>(vtSTList);
    ASSERT_TRUE(stList);
    EXPECT_EQ(stList->files()->model()->rowCount(), 1);
    // Which branch runs depends on whether the sample's test list has entries. With entries, the
    // first one is current and its information replaces the prompt; with none, the prompt stays.
    if (stList->lvwSTListContents()->count() > 0) {
        EXPECT_EQ(stList->lvwSTListContents()->currentRow(), 0);
        EXPECT_NE(grid(stList->info()), QStringLiteral("電子土質試験結果を選択してください"));
    } else {
        EXPECT_EQ(grid(stList->info()), QStringLiteral("電子土質試験結果を選択してください"));
    }
    screenshot("view8-stlist");

    select(QStringLiteral("BORING/TEST/当該ボーリング孔の調査/B-1"));
    auto* test = view<TfrmTestView>(vtTest);
    ASSERT_TRUE(test);
    // The test view splits the folder's four entries between the file list and the photograph
    // list. There is at least one photograph, and no photograph information kind is left among the
    // files.
    const int files = test->files()->model()->rowCount();
    const int photos = test->photos()->model()->rowCount();
    EXPECT_GE(photos, 1);
    EXPECT_EQ(files + photos, 4);
    for (const QString& kind : column(test->files(), 1))
        EXPECT_NE(kind, QStringLiteral("試料供試体写真情報"));
    EXPECT_FALSE(column(test->photos(), 1).contains(QString())) << "photo contents";
    EXPECT_EQ(test->photos()->titleBar()->caption(), QStringLiteral("　　　資料供試体写真情報"));
    // Selecting a photograph row makes that entity the observer's selected file.
    test->photos()->selectRow(0);
    EXPECT_EQ(EntityObserver().SelectedFile(), test->photos()->model()->entityAt(0));
    screenshot("view7-test");
}

TEST_F(ListViewsTest, PanelSizesAreStoredAndSplittersKeepTheirMinimums) {
    // The sizes are written before the window opens, so the document view takes them when it is
    // first shown.
    settings.section("frmDocumentView")->WriteInteger("PANEL_RIGHT_WIDTH", 420);
    settings.section("frmDocumentView")->WriteInteger("PANEL_FILEINFO_HEIGHT", 120);
    open(sample("construction"));
    select(QStringLiteral("PLAN"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->splV()->sizes().value(1), 420);
    EXPECT_EQ(documents->splH2()->sizes().value(1), 120);

    // Dragging a splitter past the minimum stops at it.
    struct Case {
        QSplitter* splitter;
        int minimum;
    };
    // Each splitter is paired with the smallest size its second part keeps.
    const Case cases[] = {{documents->splV(), 200}, {documents->splH1(), 100}, {documents->splH2(), 80}};
    for (const Case& c : cases) {
        const QList<int> before = c.splitter->sizes();
        const int total = before[0] + before[1];
        // The second part is asked for only 10 pixels; the splitter must keep it at its minimum or
        // more. splH1 is also accepted at 183 or more. The sizes are put back after each check.
        c.splitter->setSizes({total - 10, 10});
        EXPECT_EQ(c.splitter->sizes().value(1) >= c.minimum ||
                      (c.splitter == documents->splH1() && c.splitter->sizes().value(1) >= 183),
                  true)
            << c.splitter->objectName().toStdString() << " " << c.splitter->sizes().value(1);
        c.splitter->setSizes(before);
    }
    const QList<int> now = documents->splV()->sizes();
    // The right part is set to 333. Destroying the window then writes the sizes back: 333 for the
    // width, the untouched height still 120.
    documents->splV()->setSizes({now[0] + now[1] - 333, 333});
    main.reset();
    EXPECT_EQ(settings.section("frmDocumentView")->ReadInteger("PANEL_RIGHT_WIDTH", 0), 333);
    EXPECT_EQ(settings.section("frmDocumentView")->ReadInteger("PANEL_FILEINFO_HEIGHT", 0), 120);
    // The drawing view was never shown, yet it still writes a width of 300.
    EXPECT_EQ(settings.section("frmDrawingView")->ReadInteger("PANEL_RIGHT_WIDTH", 0), 300) << "never shown";
}

TEST_F(ListViewsTest, ColumnWidthsAreSharedByOneStructure) {
    open(sample("construction"));
    select(QStringLiteral("REGISTER/ORG001"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    // Column widths are kept per structure. A width set for one register folder carries over to
    // the other, but the planning folder's list keeps its own.
    documents->contents()->lvwContents()->header()->resizeSection(1, 177);
    select(QStringLiteral("REGISTER/ORG002"));
    EXPECT_EQ(documents->contents()->lvwContents()->header()->sectionSize(1), 177);
    select(QStringLiteral("PLAN"));
    EXPECT_NE(documents->contents()->lvwContents()->header()->sectionSize(1), 177) << "another structure";
}

TEST_F(ListViewsTest, ListAndThumbnailSwitching) {
    // Every thumbnail kind gets the stub, and the selection callback is ignored, so only switching
    // and focus are tested.
    SetThumbPartFactory([](TThumbKind, QWidget* panel, std::function<void(TCustomEntity*)>) {
        return std::make_unique<StubThumbPart>(panel);
    });
    open(sample("construction"));
    select(QStringLiteral("PHOTO"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    ASSERT_TRUE(documents);
    TfrmEdlDocumentContentsView* list = documents->contents();
    // The focus starts in the list, so the test can check that switching carries it into the grid
    // and back.
    list->lvwContents()->setFocus();
    main->setListMode(true);
    EXPECT_TRUE(list->pnlThumb()->isVisible());
    EXPECT_EQ(main->focusWidget(), list->thumbPart()->list()) << "the focus follows into the grid";
    // While the grid is shown, the list refuses focus, so tabbing cannot land on the hidden list.
    EXPECT_EQ(list->lvwContents()->focusPolicy(), Qt::NoFocus);
    main->setListMode(false);
    EXPECT_FALSE(list->pnlThumb()->isVisible());
    EXPECT_EQ(main->focusWidget(), list->lvwContents()) << "and back into the list";

    // The boring view always lists; the test view switches only its specimen photographs.
    main->setListMode(true);
    // List mode stays on across folders: the meeting folder in the same document view opens
    // straight into the grid.
    select(QStringLiteral("MEET"));
    EXPECT_TRUE(list->pnlThumb()->isVisible());
}

} // namespace

namespace {

// The soil-test view on a small tree: its documents, and the sections of the selected one.
TEST(SoilTestViewTest, SelectingADocumentRefillsItsSections) {
    resetProcessState();
    MemorySettings settings;
    // The first document has a title with a place name and one test section; the second has an
    // empty title and two test sections. They should yield two and three section rows.
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(R"(<r>
  <doc><標題情報><地点><地点名>A-1</地点名></地点></標題情報><試験情報/></doc>
  <doc><標題情報/><試験情報/><試験情報/></doc>
</r>)"));
    TConstructionFolder& root = InspectData().ConstructionFolder();
    // The folder is tagged as a soil-test folder and hung under the construction root, so the
    // observer can select it without reading any medium.
    auto owned = std::make_unique<TEdlFolder>();
    TEdlFolder& folder = *owned;
    folder.Name = "STLIST";
    folder.Property.ViewType = vtST;
    root.AddChild(std::move(owned));
    std::vector<TEdlDocument*> documents;
    for (pugi::xml_node node : xml.child("r").children("doc")) {
        auto doc = std::make_unique<TEdlDocument>();
        doc->Name = "試験" + std::to_string(documents.size() + 1);
        // Each document points into xml, which is declared before the view's block and outlives
        // it.
        doc->Node = node;
        documents.push_back(doc.get());
        folder.AddChild(std::move(doc));
    }
    {
        QWidget window;
        window.resize(900, 600);
        auto* view = new TfrmSTView;
        // The view is created on the heap and embedded in a stack window; it is released before
        // the window leaves its block.
        EmbedForm(&window, view);
        window.show();
        view->show();
        processEvents();
        // Selecting the folder fills the document list, selects the first document and fills its
        // sections. The place name goes into the title section's text.
        EntityObserver().SelectFolder(&folder);
        ASSERT_EQ(view->lvwSTContents()->count(), 2);
        EXPECT_EQ(view->lvwSTContents()->item(1)->text(), QStringLiteral("試験2"));
        EXPECT_EQ(EntityObserver().SelectedDocument(), documents[0]);
        QListWidget* sections = view->stList()->lvwSTListContents();
        ASSERT_EQ(sections->count(), 2);
        EXPECT_EQ(sections->item(0)->text(), QStringLiteral("標題情報(A-1)"));
        EXPECT_NE(EntityObserver().SelectedSTItem(), nullptr);

        // Selecting the second document refills the sections to three rows and makes the first one
        // current.
        view->lvwSTContents()->setCurrentRow(1);
        EXPECT_EQ(EntityObserver().SelectedDocument(), documents[1]);
        ASSERT_EQ(sections->count(), 3);
        EXPECT_EQ(sections->currentRow(), 0);
        ReleasePartForm(view);
    }
    resetProcessState();
}

} // namespace

TEST_F(ListViewsTest, PreviewFollowsTheSelectedFileWithoutTakingTheFocus) {
    open(sample("construction"));
    select(QStringLiteral("DRAWINGF"));
    auto* drawing = view<TfrmDrawingView>(vtDrawing);
    ASSERT_TRUE(drawing);
    // The preview toggle is found by its object name. It starts enabled and unchecked, and the
    // drawing view's pane is hidden.
    QAction* toggle = main->findChild<QAction*>(QStringLiteral("miPreview"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    TPreviewHost* host = TPreviewHost::Of(drawing);
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->Pane()->isVisible());

    QTreeView* list = drawing->contents()->lvwContents();
    // The window is made active first, so the focus checks refer to real keyboard focus.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    toggle->trigger();
    preview::TPreviewPane* pane = host->Pane();
    ASSERT_TRUE(pane->isVisible());
    // The pane loads the selected drawing in its own time; settled() is polled for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->settled(); }, 5000));
    EXPECT_TRUE(pane->file().endsWith(QStringLiteral("001C0PLZ.P21"))) << pane->file();

    // Arrowing down the drawings: the preview follows, the list keeps the keyboard.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->settled() && pane->file().endsWith("002C0PFZ.SFC"); }, 5000))
        << pane->file();
    EXPECT_EQ(pane->kind(), preview::PreviewKind::Drawing);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), list);

    // The open button opens what the list has selected.
    opened.clear();
    // The pane's push button opens the list's selected file through the recording opener.
    pane->findChild<QPushButton*>()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().endsWith(QStringLiteral("002C0PFZ.SFC"))) << opened.front();

    // Each view keeps its own pane: the document view's is still hidden.
    select(QStringLiteral("PLAN"));
    auto* documents = view<TfrmDocumentView>(vtDocument);
    // The toggle shows the current view's pane, so it reads unchecked for the document view, whose
    // pane was never shown.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(TPreviewHost::Of(documents)->Pane()->isVisible());
    // At the window's first size, the pane beside the documents and their information takes no more
    // than the lists leave: neither is cut off at the view's edge.
    main->resize(1000, 700);
    toggle->trigger();
    QWidget* lists = documents->pnlBase();
    preview::TPreviewPane* documentPane = TPreviewHost::Of(documents)->Pane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentPane->isVisible() && documentPane->settled(); }, 5000));
    // Posted layout events are flushed, so the widths below are the settled ones.
    QApplication::sendPostedEvents();
    EXPECT_GE(lists->width(), lists->minimumSizeHint().width());
    EXPECT_LE(documentPane->geometry().right(), documents->width() - 1);
    // The document pane is hidden again. Back in the drawing view, the toggle shows that view's
    // pane, which is still visible.
    toggle->trigger();
    select(QStringLiteral("DRAWINGF"));
    EXPECT_TRUE(toggle->isChecked());

    // Visibility and width are kept with the view's settings.
    host->SetWidth(333);
    main.reset();
    EXPECT_TRUE(settings.section("frmDrawingView")->ReadBool("PREVIEW_VISIBLE", false));
    EXPECT_EQ(settings.section("frmDrawingView")->ReadInteger("PREVIEW_WIDTH", 0), 333);
    EXPECT_FALSE(settings.section("frmDocumentView")->ReadBool("PREVIEW_VISIBLE", true));
}

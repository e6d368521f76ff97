/*
 * Builds the main window, keeps its panels in proportion and decides which view, pane and command
 * is usable at each moment. The constructor creates actions first, then the menus, splitter layout
 * and tool bar that hold them, then the embedded part forms, whose views sit in m_views indexed by
 * view type 1 to 9. Entity selections arrive through the observer handlers and pick the view to
 * show; list mode, preview and command state follow the visible view. Search, history and check
 * pages open on demand in a container in the bottom panel. The first paint queues the construction
 * switch, and closing and destruction free views, handlers and data in a fixed order.
 */
#include "forms/MainWindow.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "dialogs/AppliedStandardsDialog.h"
#include "dialogs/ReaderProgress.h"
#include "dialogs/VersionDialog.h"
#include "framework/WorkRunner.h"
#include "forms/TitleSplash.h"
#include "framework/FileIcons.h"
#include "framework/FormControl.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "framework/MultiFormContainer.h"
#include "framework/RuleSplitter.h"
#include "framework/Services.h"
#include "framework/Shell.h"
#include "framework/ViewBase.h"
#include "inspection/InspectData.h"
#include "inspection/InspectRules.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"
#include "reading/XmlContainer.h"
#include "standards/DataInfo.h"
#include "thumbs/ThumbParts.h"
#include "views/BuiltinViews.h"
#include "views/PreviewHost.h"

#include <QAction>
#include <QStyle>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace veritan {

namespace {

// Minimum width of the tree panel on the left, used by the splitter rule, by resizing and by the
// stored width loaded from the settings.
constexpr int kLeftMinimum = 200;
// Minimum width of the client side; the left panel gives way before this side falls below it.
constexpr int kRightMinimum = 500;
// Minimum height of the base area above the bottom panel, in pixels; canResizeBottom and
// adjustBottomPanel both keep it.
constexpr int kBaseMinimum = 400;
// Minimum height of the bottom panel; a stored height below it is raised to it.
constexpr int kBottomMinimum = 130;
// Fixed height of the tool bar panel, also subtracted from the client height when checking whether
// the bottom panel may grow.
constexpr int kToolBarHeight = 43;
// Fixed height of the inspection state pane above the right views.
constexpr int kInspectStateHeight = 71;
// Help topic of the main window itself, used whenever the focused widget has no positive context
// of its own.
constexpr int kMainHelpContext = 24;

// The views whose lists can switch between a list and thumbnails.
constexpr std::uint8_t kListViews[] = {3, 2, 4, 6, 7};

// Tells the main window about folder and binder selections; registered before any part form, so the
// right view is visible before the part forms hear of the selection.
class TEntityObserverChangeEventHandlerMain : public TModelChangeEventHandler {
public:
    // One instance is registered for binders and one for folders; both forward to the same window.
    explicit TEntityObserverChangeEventHandlerMain(TfrmMain* window) : m_window(window) {}
    // Every changed object is passed on; SelectionChanged itself drops anything that is neither a
    // folder nor a binder.
    void Changed(TModelObject* object) override {
        if (m_window)
            m_window->SelectionChanged(object);
    }

private:
    // A guarded pointer: once the window is gone, a late notification finds it null and does
    // nothing.
    QPointer<TfrmMain> m_window;
};

// Maps a short name to an image in the resources, for example "tb_refresh" to
// ":/veritan/tb_refresh.png".
QIcon toolIcon(const char* name) {
    return QIcon(QStringLiteral(":/veritan/%1.png").arg(QLatin1String(name)));
}

} // namespace

// ---- creation ------------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), m_exRg(CreateExtRegistry("frmMain")) {
    setProperty("helpContext", kMainHelpContext); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Veritan"));
    setWindowIcon(QIcon(QStringLiteral(":/veritan/app64.png")));
    // Only the starting size; the form control installed below sets the minimum client size the
    // user can shrink to.
    resize(1000, 700);

    // Actions come first because the menus and tool bar only add existing actions; the layout
    // precedes the tool bar, which is placed inside m_pnlTop.
    createActions();
    createMenus();
    createLayout();
    createToolBar();

    // The form control limits the client area to at least 860 by 586.
    m_fmc = new TFormControl(this, QStringLiteral("frmMain"));
    m_fmc->SetMinClientSize(860, 586);
    m_fmc->SetMaxClientSize(0, 0);

    // Needs m_pnlBottom and the list and thumbnail actions, so it runs only after the layout and
    // actions exist.
    loadSettings();
    // Files remember the icon of their type from the medium they were found on.
    installIconIndexHook();
    // The contents views cover their lists with card grids in thumbnail mode.
    InstallThumbnailViews();

    // The window's own selection handlers come first, so the right view is visible before the part
    // forms hear of a selection.
    EntityObserver().AddBinderHandler(std::make_unique<TEntityObserverChangeEventHandlerMain>(this));
    // The same main handler kind is registered for folders as for binders, so either selection
    // switches the view.
    EntityObserver().AddFolderHandler(std::make_unique<TEntityObserverChangeEventHandlerMain>(this));
    // Needs m_pnlLeft, m_pnlRight, m_pnlInspectState and the state submenu, all made above.
    createParts();
    // Any change reported on the tree marks the inspection history as modified; this handler is
    // registered on each tree read and unregistered before the data goes.
    m_stateHandler = std::make_unique<TCallbackChangeEventHandler>(
        [](TModelObject*) { SystemSettings().HistoryModified = true; });

    // Parented to the window; its finished signal is where every read and refresh ends.
    m_runner = new TWorkRunner(this);
    connect(m_runner, &TWorkRunner::finished, this, &TfrmMain::readEnded);

    // The first paint will start the construction switch; until a deliverable is read, the data
    // commands stay disabled.
    m_firstPaintPending = true;
    m_commandsEnabled = false;
    setCommandsEnabled(false);
    // The drop-down takes the menu's thumbnail mark; both list items the opposite.
    setListMode(m_miThumb->isChecked());
}

// Keeps closeBottomPages from deleting the container, which this destructor deletes itself further
// down.
TfrmMain::~TfrmMain() {
    m_destroying = true;
    // A read still running is stopped first: it calls back into this window.
    delete m_runner;
    m_runner = nullptr;
    // A job still held owns data and documents that were never installed; they are freed under the
    // private tree scope.
    if (m_job) {
        TPrivateTreeScope unseen; // its tree never reached a window
        m_job.reset();
    }
    // Pages are released while the container and panels still exist; saveSettings then reads the
    // bottom panel's real height.
    closeBottomPages();
    saveSettings();
    // Unregistered before the handler object is destroyed, so the tree keeps no pointer to freed
    // memory.
    if (HasInspectData() && m_stateHandler)
        UnregisterFromTree(InspectData().ConstructionFolder(), m_stateHandler.get());
    m_stateHandler.reset();
    if (const auto& close = TAppServices::instance().closeRelationViews)
        close();
    // Frees the observer together with the window's selection handlers registered in the
    // constructor.
    FreeEntityObserver();
    if (m_tree)
        m_tree->ClearTree();
    // Every slot is set to null after its release, since m_views is still read by code that runs
    // while the window is torn down.
    for (TfrmViewBase*& v : m_views) {
        ReleasePartForm(v);
        v = nullptr;
    }
    ReleasePartForm(m_inspectState);
    m_inspectState = nullptr;
    ReleasePartForm(m_tree);
    m_tree = nullptr;
    // Deleted here directly because closeBottomPages skipped it while m_destroying was set.
    delete m_container;
    m_container = nullptr;
    // The tree goes with the documents it points into: a window made afterwards must not show it.
    DiscardInspectData();
    DiscardXMLContainer();
    removeTree(WorkFolder());
}

void TfrmMain::createActions() {
    // Each action is a child of the window, which is how setBusy finds them all with findChildren.
    auto make = [this](const QString& text, const char* name) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_miNewKoji = make(QStringLiteral("工事切り替え(&C)..."), "miNewKoji");
    m_miRefresh = make(QStringLiteral("更新(&R)..."), "miRefresh");
    // F5 reaches the refresh command even while the menu bar is disabled, which is why setBusy
    // disables actions too.
    m_miRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_miBinder = make(QStringLiteral("バインダ情報ファイル取り込み(&I)..."), "miBinder");
    m_miExit = make(QStringLiteral("終了(&X)"), "miExit");

    // Checked by default; applyInspectStateOptions replaces this with the stored setting when the
    // window is shown.
    m_miInspectState = make(QStringLiteral("検査状態・検査コメント(&I)"), "miInspectState");
    m_miInspectState->setCheckable(true);
    m_miInspectState->setChecked(true);
    m_miList = make(QStringLiteral("一覧(&L)"), "miList");
    m_miThumb = make(QStringLiteral("サムネイル(&T)"), "miThumb");
    m_miPreview = make(QStringLiteral("プレビュー(&P)"), "miPreview");
    m_miPreview->setCheckable(true);
    m_miPreview->setIconText(QStringLiteral("プレビュー"));
    m_miPreview->setIcon(QIcon(QStringLiteral(":/veritan/preview/tb_preview.png")));
    m_miPreview->setToolTip(QStringLiteral("選択したファイルをウィンドウ内に表示します"));
    // An exclusive group: checking list unchecks thumbnail and back; setListMode still sets both
    // explicitly.
    auto* viewGroup = new QActionGroup(this);
    for (QAction* a : {m_miList, m_miThumb}) {
        a->setCheckable(true);
        viewGroup->addAction(a);
    }
    m_miList->setChecked(true);
    // The tool bar's view switch from the keyboard.
    m_miViewSwitch = make(QStringLiteral("表示切替(&W)"), "miViewSwitch");
    // Ctrl+T toggles between list and thumbnails like a click on the tool bar's view button.
    m_miViewSwitch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    m_miPhoto = make(QStringLiteral("写真閲覧(&S)..."), "miPhoto");
    m_miSearch = make(QStringLiteral("検索(&F)"), "miSearch");
    m_miSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_miDataCheckRun = make(QStringLiteral("データチェック(&C)"), "miDataCheckRun");
    m_miCheckSetting = make(QStringLiteral("チェック用ソフト設定(&S)..."), "miCheckSetting");
    m_miDeliverableCheck = make(QStringLiteral("成果品チェック(&K)"), "miDeliverableCheck");
    m_miHistory = make(QStringLiteral("検査履歴(&H)"), "miHistory");
    m_miHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_miBooks = make(QStringLiteral("適用要領基準(&A)..."), "miBooks");
    // Two radio pairs for the inspection state set on viewing a document and on entering a
    // comment; their checked item is written to the system settings.
    m_miViewStateSet = make(QStringLiteral("「－」 → 「検査済」(&S)"), "miViewStateSet");
    m_miViewStateNone = make(QStringLiteral("変更なし(&N)"), "miViewStateNone");
    m_miCommentSet = make(QStringLiteral("「指摘あり」(&U)"), "miCommentSet");
    m_miCommentNone = make(QStringLiteral("変更なし(&N)"), "miCommentNone");
    auto* viewStateGroup = new QActionGroup(this);
    for (QAction* a : {m_miViewStateSet, m_miViewStateNone}) {
        a->setCheckable(true);
        viewStateGroup->addAction(a);
    }
    auto* commentGroup = new QActionGroup(this);
    for (QAction* a : {m_miCommentSet, m_miCommentNone}) {
        a->setCheckable(true);
        commentGroup->addAction(a);
    }

    m_miContents = make(QStringLiteral("目次(&C)"), "miContents");
    m_miKeyword = make(QStringLiteral("キーワードの検索(&K)"), "miKeyword");
    m_miExplain = make(QStringLiteral("説明"), "miExplain");
    m_miExplain->setShortcut(QKeySequence(Qt::Key_F1));
    m_miVersion = make(QStringLiteral("バージョン情報(&A)..."), "miVersion");

    // Tool bar items are separate actions from the menu items, so every enabling and hiding below
    // covers both members of a pair.
    m_tbnRefresh = make(QStringLiteral("更 新"), "tbnRefresh");
    m_tbnPhoto = make(QStringLiteral("写真閲覧"), "tbnPhoto");
    m_tbnSearch = make(QStringLiteral("検 索"), "tbnSearch");
    m_tbnCheck = make(QStringLiteral("ﾃﾞｰﾀﾁｪｯｸ"), "tbnCheck");
    m_tbnDeliverableCheck = make(QStringLiteral("成果品ﾁｪｯｸ"), "tbnDeliverableCheck");
    m_tbnHistory = make(QStringLiteral("検査履歴"), "tbnHistory");
    m_tbnBooks = make(QStringLiteral("適用要領"), "tbnBooks");
    m_tbnExit = make(QStringLiteral("終 了"), "tbnExit");
    // Items of the view button's drop-down, kept in step with the menu's list and thumbnail items
    // by setListMode.
    m_pmList = make(QStringLiteral("一覧(&L)"), "pmList");
    m_pmThumb = make(QStringLiteral("サムネイル(&T)"), "pmThumb");
    auto* popupGroup = new QActionGroup(this);
    for (QAction* a : {m_pmList, m_pmThumb}) {
        a->setCheckable(true);
        popupGroup->addAction(a);
    }
    m_tbnRefresh->setIcon(toolIcon("tb_refresh"));
    m_tbnPhoto->setIcon(toolIcon("tb_photo"));
    m_tbnSearch->setIcon(toolIcon("tb_search"));
    m_tbnCheck->setIcon(toolIcon("tb_check"));
    // The deliverable check button takes a standard style icon instead of a resource image.
    m_tbnDeliverableCheck->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_tbnHistory->setIcon(toolIcon("tb_history"));
    m_tbnBooks->setIcon(toolIcon("tb_books"));
    m_tbnExit->setIcon(toolIcon("tb_exit"));

    // Menu item and tool bar button of the same command are connected to the same slot.
    connect(m_miNewKoji, &QAction::triggered, this, &TfrmMain::NewKojiCommand);
    connect(m_miRefresh, &QAction::triggered, this, &TfrmMain::RefreshCommand);
    connect(m_tbnRefresh, &QAction::triggered, this, &TfrmMain::RefreshCommand);
    connect(m_miBinder, &QAction::triggered, this, &TfrmMain::ImportBinderCommand);
    connect(m_miExit, &QAction::triggered, this, &QWidget::close);
    connect(m_tbnExit, &QAction::triggered, this, &QWidget::close);
    connect(m_miSearch, &QAction::triggered, this, &TfrmMain::SearchCommand);
    connect(m_tbnSearch, &QAction::triggered, this, &TfrmMain::SearchCommand);
    connect(m_miDataCheckRun, &QAction::triggered, this, &TfrmMain::DataCheckCommand);
    connect(m_tbnCheck, &QAction::triggered, this, &TfrmMain::DataCheckCommand);
    connect(m_miCheckSetting, &QAction::triggered, this, &TfrmMain::CheckSettingCommand);
    connect(m_miDeliverableCheck, &QAction::triggered, this, &TfrmMain::DeliverableCheckCommand);
    connect(m_tbnDeliverableCheck, &QAction::triggered, this, &TfrmMain::DeliverableCheckCommand);
    connect(m_miHistory, &QAction::triggered, this, &TfrmMain::HistoryCommand);
    connect(m_tbnHistory, &QAction::triggered, this, &TfrmMain::HistoryCommand);
    connect(m_miBooks, &QAction::triggered, this, &TfrmMain::AppliedStandardsCommand);
    connect(m_tbnBooks, &QAction::triggered, this, &TfrmMain::AppliedStandardsCommand);
    connect(m_miVersion, &QAction::triggered, this, &TfrmMain::VersionCommand);
    connect(m_miContents, &QAction::triggered, this, [this] { showHelpContents(this); });
    connect(m_miKeyword, &QAction::triggered, this, [this] { showHelpIndex(this); });
    // The topic of the part that has the focus (a bottom page, the state pane, a survey view), else the
    // main window's own.
    connect(m_miExplain, &QAction::triggered, this, [this] {
        // The focus widget may be null or carry no topic; any context of zero or below falls back
        // to the main topic.
        const int context = helpContextOf(QApplication::focusWidget());
        showHelpContext(this, context > 0 ? context : kMainHelpContext);
    });

    // An open viewer window is brought forward rather than started again; without the start
    // service nothing happens.
    auto photo = [this] {
        TAppServices& s = TAppServices::instance();
        if (s.findViewerWindow && s.findViewerWindow()) {
            if (s.activateViewer)
                s.activateViewer();
        } else if (s.startViewer) {
            s.startViewer(this);
        }
    };
    connect(m_miPhoto, &QAction::triggered, this, photo);
    connect(m_tbnPhoto, &QAction::triggered, this, photo);

    connect(m_miList, &QAction::triggered, this, [this] { setListMode(false); });
    connect(m_pmList, &QAction::triggered, this, [this] { setListMode(false); });
    connect(m_miThumb, &QAction::triggered, this, [this] { setListMode(true); });
    // Reads the current mode from the thumbnail menu item and switches to the other one.
    connect(m_miViewSwitch, &QAction::triggered, this, [this] { setListMode(!thumbnailMode()); });
    // Only visible views that host a preview pane are told; the action is then resynced from the
    // pane's actual state, not from the click.
    connect(m_miPreview, &QAction::triggered, this, [this](bool checked) {
        for (TfrmViewBase* v : m_views)
            if (TPreviewHost* host = v && v->isVisible() ? TPreviewHost::Of(v) : nullptr)
                host->SetShown(checked);
        syncPreviewAction();
    });
    connect(m_pmThumb, &QAction::triggered, this, [this] { setListMode(true); });

    // The setting is stored even when the pane stays hidden: it is hidden while view 1 or 5 is
    // visible or no data is loaded.
    connect(m_miInspectState, &QAction::triggered, this, [this](bool checked) {
        SystemSettings().ShowInspectState = checked;
        const bool infoView =
            (m_views[1] && m_views[1]->isVisible()) || (m_views[5] && m_views[5]->isVisible());
        m_pnlInspectState->setVisible(checked && !infoView && m_dataLoaded);
    });
    // The stored flag is true only while the "set" item of the pair is checked.
    auto viewState = [this] { SystemSettings().ExcecInspectState = m_miViewStateSet->isChecked(); };
    connect(m_miViewStateSet, &QAction::triggered, this, viewState);
    connect(m_miViewStateNone, &QAction::triggered, this, viewState);
    // Same pattern for the comment pair: true only while its "set" item is checked.
    auto commentState = [this] { SystemSettings().CommentSetting = m_miCommentSet->isChecked(); };
    connect(m_miCommentSet, &QAction::triggered, this, commentState);
    connect(m_miCommentNone, &QAction::triggered, this, commentState);
}

void TfrmMain::createMenus() {
    QMenuBar* bar = menuBar();
    m_miFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    m_miFile->setObjectName(QStringLiteral("miFile"));
    m_miFile->addAction(m_miNewKoji);
    m_miFile->addAction(m_miRefresh);
    m_miFile->addAction(m_miBinder);
    m_miFile->addSeparator();
    m_miFile->addAction(m_miExit);

    m_miView = bar->addMenu(QStringLiteral("表示(&V)"));
    m_miView->setObjectName(QStringLiteral("miView"));
    m_miView->addAction(m_miInspectState);
    m_miView->addSeparator();
    m_miView->addAction(m_miList);
    m_miView->addAction(m_miThumb);
    m_miView->addAction(m_miViewSwitch);
    m_miView->addSeparator();
    m_miView->addAction(m_miPreview);

    m_miTools = bar->addMenu(QStringLiteral("ツール(&T)"));
    m_miTools->setObjectName(QStringLiteral("miTools"));
    m_miTools->addAction(m_miPhoto);
    // The separator is kept so that it can be hidden together with the photo command.
    m_miPhotoSeparator = m_miTools->addSeparator();
    m_miTools->addAction(m_miSearch);
    m_miDataCheck = m_miTools->addMenu(QStringLiteral("データチェック(&C)"));
    m_miDataCheck->setObjectName(QStringLiteral("miDataCheck"));
    m_miDataCheck->addAction(m_miDataCheckRun);
    m_miDataCheck->addSeparator();
    m_miDataCheck->addAction(m_miCheckSetting);
    m_miTools->addAction(m_miDeliverableCheck);
    m_miTools->addAction(m_miHistory);
    // Stays empty here; createParts fills it with the state pane's own actions and hides it if
    // none arrive.
    m_miStateMenu = m_miTools->addMenu(QStringLiteral("選択中の項目の検査状態(&M)"));
    m_miStateMenu->setObjectName(QStringLiteral("miStateMenu"));
    m_miTools->addSeparator();
    m_miTools->addAction(m_miBooks);
    m_miTools->addSeparator();
    // Submenu holding the view-state radio pair created in createActions.
    QMenu* viewState = m_miTools->addMenu(QStringLiteral("書類閲覧時の検査状態(&T)"));
    viewState->addAction(m_miViewStateSet);
    viewState->addAction(m_miViewStateNone);
    QMenu* commentState = m_miTools->addMenu(QStringLiteral("検査コメント入力時の検査状態(&E)"));
    commentState->addAction(m_miCommentSet);
    commentState->addAction(m_miCommentNone);

    m_miHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    m_miHelp->setObjectName(QStringLiteral("miHelp"));
    m_miHelp->addAction(m_miContents);
    m_miHelp->addAction(m_miKeyword);
    m_miHelp->addAction(m_miExplain);
    m_miHelp->addSeparator();
    m_miHelp->addAction(m_miVersion);
}

void TfrmMain::createLayout() {
    // The media label is a permanent widget, so it stays at the right end of the status bar;
    // updateStatusBar writes its text.
    auto* stb = new QStatusBar(this);
    m_stbMedia = new QLabel(stb);
    m_stbMedia->setObjectName(QStringLiteral("stbMedia"));
    m_stbMedia->setMinimumWidth(100); // 100 by design; the text may need a little more with the mapped font
    m_stbMedia->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stb->addPermanentWidget(m_stbMedia);
    setStatusBar(stb);

    m_pnlMain = new QWidget(this);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* mainLayout = new QVBoxLayout(m_pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // The base area sits above, the bottom panel below; canResize vetoes drags that would leave
    // less than kBaseMinimum above.
    m_splBottom = new TRuleSplitter(Qt::Vertical, m_pnlMain);
    m_splBottom->setObjectName(QStringLiteral("splBottom"));
    m_splBottom->ruleOnLastWidget = true;
    m_splBottom->canResize = [this](int h) { return canResizeBottom(h); };
    // What the user drags the bottom panel to is kept, also for the next opening.
    connect(m_splBottom, &QSplitter::splitterMoved, this, [this] {
        // Drags while the panel is hidden are ignored; only a visible panel's height is remembered
        // and marked as chosen by the user.
        if (m_pnlBottom->isVisible()) {
            m_bottomHeight = m_pnlBottom->height();
            m_bottomDragged = true;
        }
    });
    mainLayout->addWidget(m_splBottom);

    // No parent yet: adding it to the splitter below makes the splitter its parent.
    m_pnlBase = new QWidget;
    m_pnlBase->setObjectName(QStringLiteral("pnlBase"));
    m_pnlBase->setMinimumHeight(kBaseMinimum);
    auto* baseLayout = new QVBoxLayout(m_pnlBase);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->setSpacing(0);

    m_pnlTop = new QWidget(m_pnlBase);
    m_pnlTop->setObjectName(QStringLiteral("pnlTop"));
    m_pnlTop->setFixedHeight(kToolBarHeight);
    baseLayout->addWidget(m_pnlTop);

    // Splits the tree panel from the client side; the drag rule keeps both minimum widths.
    m_splLeft = new TRuleSplitter(Qt::Horizontal, m_pnlBase);
    m_splLeft->setObjectName(QStringLiteral("splLeft"));
    m_splLeft->canResize = [this](int w) { return canResizeLeft(w); };
    baseLayout->addWidget(m_splLeft, 1);

    m_pnlLeft = new QWidget;
    m_pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    m_pnlLeft->setMinimumWidth(kLeftMinimum);
    m_pnlClient = new QWidget;
    m_pnlClient->setObjectName(QStringLiteral("pnlClient"));
    m_pnlClient->setMinimumWidth(kRightMinimum);
    auto* clientLayout = new QVBoxLayout(m_pnlClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    // Hidden until a view that wants it is shown and the state menu item is checked.
    m_pnlInspectState = new QWidget(m_pnlClient);
    m_pnlInspectState->setObjectName(QStringLiteral("pnlInspectState"));
    m_pnlInspectState->setFixedHeight(kInspectStateHeight);
    m_pnlInspectState->hide();
    m_pnlRight = new QWidget(m_pnlClient);
    m_pnlRight->setObjectName(QStringLiteral("pnlRight"));
    clientLayout->addWidget(m_pnlInspectState);
    clientLayout->addWidget(m_pnlRight, 1);
    m_splLeft->addWidget(m_pnlLeft);
    m_splLeft->addWidget(m_pnlClient);
    // On window resize only the client side stretches; resizeEvent takes width from the left panel
    // only when the client side would drop below its minimum.
    m_splLeft->setStretchFactor(0, 0);
    m_splLeft->setStretchFactor(1, 1);

    m_pnlBottom = new QWidget;
    m_pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_pnlBottom->setMinimumHeight(kBottomMinimum);
    auto* bottomLayout = new QVBoxLayout(m_pnlBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_splBottom->addWidget(m_pnlBase);
    m_splBottom->addWidget(m_pnlBottom);
    // Extra height goes to the base area, so the bottom panel keeps its height as the window
    // grows.
    m_splBottom->setStretchFactor(0, 1);
    m_splBottom->setStretchFactor(1, 0);
    // Shown only when a bottom page is opened.
    m_pnlBottom->hide();

    setCentralWidget(m_pnlMain);
}

void TfrmMain::createToolBar() {
    auto* layout = new QVBoxLayout(m_pnlTop);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tlb = new QToolBar(m_pnlTop);
    m_tlb->setObjectName(QStringLiteral("tlb"));
    m_tlb->setMovable(false);
    m_tlb->setFloatable(false);
    m_tlb->setIconSize(QSize(20, 20));
    m_tlb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(m_tlb);

    // Tool bar buttons get one fixed size of 56 by 39 so captions of different length line up.
    auto fixSize = [this](QAction* a) {
        if (QWidget* w = m_tlb->widgetForAction(a))
            w->setFixedSize(56, 39);
    };
    m_tlb->addAction(m_tbnRefresh);
    m_tlb->addSeparator();
    m_tlb->addAction(m_tbnPhoto);
    // Kept so that updatePhotoCommand can hide it with the photo button.
    m_tbnPhotoSeparator = m_tlb->addSeparator();
    m_tlb->addAction(m_tbnSearch);
    m_tlb->addAction(m_tbnCheck);
    m_tlb->addAction(m_tbnDeliverableCheck);
    m_tlb->addAction(m_tbnHistory);
    m_tlb->addSeparator();

    // A split button: a click on its face toggles the mode, its arrow opens the list and thumbnail
    // drop-down.
    m_tbnView = new QToolButton(m_tlb);
    m_tbnView->setObjectName(QStringLiteral("tbnView"));
    m_tbnView->setText(QStringLiteral("表示切替"));
    m_tbnView->setIcon(toolIcon("tb_view"));
    m_tbnView->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tbnView->setPopupMode(QToolButton::MenuButtonPopup);
    auto* popup = new QMenu(m_tbnView);
    popup->addAction(m_pmList);
    popup->addAction(m_pmThumb);
    m_tbnView->setMenu(popup);
    m_tbnView->setFixedSize(68, 39);
    connect(m_tbnView, &QToolButton::clicked, this, [this] { setListMode(!thumbnailMode()); });
    // addWidget wraps the button in an action that is kept in m_tbnViewAction.
    m_tbnViewAction = m_tlb->addWidget(m_tbnView);
    // The preview menu action itself goes on the tool bar, so its checked state shows in both
    // places.
    m_tlb->addAction(m_miPreview);
    if (QWidget* w = m_tlb->widgetForAction(m_miPreview))
        w->setFixedSize(62, 39);
    m_tlb->addSeparator();
    m_tlb->addAction(m_tbnBooks);
    m_tlb->addSeparator();
    m_tlb->addAction(m_tbnExit);
    for (QAction* a :
         {m_tbnRefresh, m_tbnPhoto, m_tbnSearch, m_tbnCheck, m_tbnDeliverableCheck, m_tbnHistory, m_tbnBooks,
          m_tbnExit})
        fixSize(a);
    // Its caption is longer than the others'.
    if (QWidget* w = m_tlb->widgetForAction(m_tbnDeliverableCheck))
        w->setFixedSize(68, 39);
}

void TfrmMain::createParts() {
    RegisterBuiltinViews(TViewCatalog::instance());
    // The tree view fills the left panel.
    m_tree = EmbedPartForm<TfrmEdlTreeView>(m_pnlLeft);
    // The table's order: index, files, drawing, document, folder information, boring, test, soil tests.
    for (std::uint8_t type : {1, 3, 2, 4, 5, 6, 7, 8, 9}) {
        if (TfrmViewBase* v = TViewCatalog::instance().Create(type)) {
            EmbedForm(m_pnlRight, v);
            m_views[type] = v;
        }
    }
    // The state view is optional; without it m_inspectState stays null and the state submenu stays
    // empty.
    if (TForm* state = TViewCatalog::instance().CreateInspectStateView()) {
        EmbedForm(m_pnlInspectState, state);
        m_inspectState = state;
        // The pane's own state commands (with their keys) appear in the tools menu.
        m_miStateMenu->addActions(state->actions());
    }
    // The submenu is hidden when the state pane brought no actions.
    m_miStateMenu->menuAction()->setVisible(!m_miStateMenu->actions().isEmpty());
}

void TfrmMain::loadSettings() {
    // Defaults of 200 and 100; a bottom height of 100 is raised to 130 by the minimum below.
    const int left = m_exRg->ReadInteger("PANEL_LEFT_WIDTH", 200);
    const int bottom = m_exRg->ReadInteger("PANEL_BOTTOM_HEIGHT", 100);
    m_checkSystemExeName = QString::fromStdString(m_exRg->ReadString("CHECK_SYSTEM_EXE_NAME", ""));
    const bool thumbs = m_exRg->ReadBool("IS_THUMB_VIEW", false);
    // Applied when the window is first shown, once the splitter has its real width.
    m_storedLeftWidth = std::max(left, kLeftMinimum);
    m_bottomHeight = std::max(bottom, kBottomMinimum);
    m_bottomDragged = m_exRg->ReadBool("PANEL_BOTTOM_DRAGGED", false);
    // Gives the panel its stored height before it is first shown.
    m_pnlBottom->resize(m_pnlBottom->width(), m_bottomHeight);
    // Only the menu pair is set here; the constructor's setListMode passes the mode on to the
    // drop-down and the views.
    m_miThumb->setChecked(thumbs);
    m_miList->setChecked(!thumbs);
}

void TfrmMain::saveSettings() {
    m_exRg->WriteInteger("PANEL_LEFT_WIDTH", m_pnlLeft->width());
    // While the panel is hidden its widget height means nothing, so the last known height is
    // stored instead.
    const int bottom = m_pnlBottom->isVisible() ? m_pnlBottom->height() : m_bottomHeight;
    m_exRg->WriteInteger("PANEL_BOTTOM_HEIGHT", bottom);
    m_exRg->WriteBool("PANEL_BOTTOM_DRAGGED", m_bottomDragged);
    m_exRg->WriteString("CHECK_SYSTEM_EXE_NAME", m_checkSystemExeName.toStdString());
    m_exRg->WriteBool("IS_THUMB_VIEW", m_miThumb->isChecked());
}

QSplitter* TfrmMain::splLeft() const {
    return m_splLeft;
}
QSplitter* TfrmMain::splBottom() const {
    return m_splBottom;
}

// Types outside the array give null, as do types whose view was not created.
TfrmViewBase* TfrmMain::view(std::uint8_t viewType) const {
    return viewType < m_views.size() ? m_views[viewType] : nullptr;
}

// ---- events --------------------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows caused by the system, such as restoring a minimised window, skip the one-time setup.
    if (event->spontaneous())
        return;
    // Stored width clamped so the client side keeps its minimum: total 900, stored 450 gives
    // min(450, max(200, 400)) = 400 on the left and 500 on the right.
    if (m_storedLeftWidth > 0) {
        const int total = m_splLeft->width() - m_splLeft->handleWidth();
        const int left = std::min(m_storedLeftWidth, std::max(kLeftMinimum, total - kRightMinimum));
        m_splLeft->setSizes({left, std::max(0, total - left)});
        // Zero marks the width as applied, so later shows do not reset a width the user has
        // dragged.
        m_storedLeftWidth = 0;
    }
    updateCaption();
    applyInspectStateOptions();
    // Attaches the tree to whatever construction folder the data holds at this moment, before any
    // read has run.
    m_tree->SetConstructionFolder(&InspectData().ConstructionFolder());
    m_tree->show();
    RealignChildren(m_tree);
    m_tree->AttachStateHandler();
}

// Copies the three stored options into the menu items; the radio groups uncheck the other member
// of each pair.
void TfrmMain::applyInspectStateOptions() {
    const TSystemSettings& s = SystemSettings();
    m_miInspectState->setChecked(s.ShowInspectState);
    (s.ExcecInspectState ? m_miViewStateSet : m_miViewStateNone)->setChecked(true);
    (s.CommentSetting ? m_miCommentSet : m_miCommentNone)->setChecked(true);
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!m_firstPaintPending)
        return;
    // Cleared before queuing, so later paints never start the switch a second time.
    m_firstPaintPending = false;
    // Not from inside the paint: the wizard is modal and must not run in a paint event.
    QTimer::singleShot(0, this, [this] { ConstructionSwitch(); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (m_reading) {
        // A read is stopped as its stop button stops it (a refresh cannot be and is waited for); the
        // window closes once the read has ended and the tree is either whole or gone.
        m_closeWhenRead = true;
        // Clicked only when the stop button is visible and enabled; a refresh has it hidden, so
        // the close waits for its end.
        if (m_progress && m_progress->btnStop()->isVisible() && m_progress->btnStop()->isEnabled())
            m_progress->btnStop()->click();
        // The close is retried from readEnded through m_closeWhenRead once the read has ended.
        event->ignore();
        return;
    }
    // A cancel answer, or a failed export, keeps the window open with its data.
    if (!askUnsavedHistory()) {
        event->ignore();
        return;
    }
    if (InspectData().DataInfo().Merged)
        showMergedNotice();
    if (const auto& closed = TAppServices::instance().deliverableClosed)
        closed();
    // Views and tree let go of the entities before the documents they point into are discarded.
    letGoOfTree();
    // The entities go with the documents: nothing (a window shown again) can reach them afterwards.
    if (HasInspectData() && m_stateHandler)
        UnregisterFromTree(InspectData().ConstructionFolder(), m_stateHandler.get());
    DiscardInspectData();
    DiscardXMLContainer();
    if (TAppServices::instance().closeViewer)
        TAppServices::instance().closeViewer();
    event->accept();
}

void TfrmMain::letGoOfTree() {
    // Hiding a view moves the focus: a tree that still held its nodes would select one and have the views
    // read element texts from documents about to be freed. So the views go first, then the tree.
    for (TfrmViewBase* v : m_views)
        if (v)
            v->hide();
    // The state pane is hidden with the views, since it also shows entity data.
    m_pnlInspectState->hide();
    m_tree->ClearTree();
    if (const auto& close = TAppServices::instance().closeRelationViews)
        close();
    // Clears the observer's current selection state after the tree has emptied.
    EntityObserver().Clear();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The splitter keeps the left panel's width; only when the right side would fall below its minimum
    // does the left panel give way, never below its own minimum.
    const QList<int> sizes = m_splLeft->sizes();
    // Only with both panes present; otherwise the sizes list cannot be split in two.
    if (sizes.size() == 2) {
        const int total = m_splLeft->width() - m_splLeft->handleWidth();
        // Example: total 650 and right side 300 give left = max(200, 150) = 200 and right 450; the
        // left panel stops at its minimum even though the right stays below 500.
        if (sizes[1] < kRightMinimum && total > 0) {
            const int left = std::max(kLeftMinimum, total - kRightMinimum);
            m_splLeft->setSizes({left, total - left});
        }
    }
    // A hidden bottom panel keeps its remembered height and is adjusted when it is shown again.
    if (m_pnlBottom->isVisible())
        adjustBottomPanel();
}

// ---- layout rules --------------------------------------------------------------------------------

bool TfrmMain::canResizeLeft(int newWidth) const {
    // Example: base 1000 wide, handle 5, new width 400 leaves 595 for the right side, so the drag
    // is allowed.
    return newWidth >= kLeftMinimum &&
           m_pnlBase->width() - m_splLeft->handleWidth() - newWidth >= kRightMinimum;
}

bool TfrmMain::canResizeBottom(int newHeight) const {
    // Example: a main panel 700 high allows bottom heights up to 700 - 43 - 400 = 257.
    const int client = m_pnlMain->height();
    return client - kToolBarHeight - newHeight >= kBaseMinimum;
}

void TfrmMain::adjustBottomPanel() {
    // Example: total 600, handle 5, panel 300: the top would be 295, below 405, so the height
    // becomes 600 - 5 - 400 = 195 and the sizes are 400 and 195.
    const int total = m_splBottom->height();
    const int handle = m_splBottom->handleWidth();
    int height = std::max(m_pnlBottom->height(), kBottomMinimum);
    const int top = total - height - handle;
    if (top < handle + kBaseMinimum)
        height = total - handle - kBaseMinimum;
    // On a very short window the minimum bottom height wins over the base area's minimum.
    height = std::max(height, kBottomMinimum);
    m_splBottom->setSizes({std::max(0, total - height - handle), height});
}

// ---- view choice ---------------------------------------------------------------------------------

bool TfrmMain::thumbnailMode() const {
    // The thumbnail menu item is the single place the mode is held; every other control mirrors
    // it.
    return m_miThumb->isChecked();
}

// Keeps both item pairs in step before telling the views, so any later reader of thumbnailMode
// sees the new mode.
void TfrmMain::setListMode(bool thumbnails) {
    m_miThumb->setChecked(thumbnails);
    m_pmThumb->setChecked(thumbnails);
    m_miList->setChecked(!thumbnails);
    m_pmList->setChecked(!thumbnails);
    passListMode();
}

void TfrmMain::passListMode() {
    // Only visible list views are told; a view shown later gets the mode when applyViewVisibility
    // calls this again.
    for (std::uint8_t type : kListViews) {
        if (m_views[type] && m_views[type]->isVisible())
            m_views[type]->SetThumbnailMode(thumbnailMode());
    }
    syncPreviewAction();
}

// The preview command shows and hides the pane of the visible view, and shows its state.
void TfrmMain::syncPreviewAction() {
    // Takes the first visible view that hosts a preview pane; with none the action is disabled and
    // unchecked.
    TPreviewHost* host = nullptr;
    for (TfrmViewBase* v : m_views)
        if (v && v->isVisible() && (host = TPreviewHost::Of(v)))
            break;
    // Even with a host, the action stays disabled while the data commands are off.
    m_miPreview->setEnabled(host && m_commandsEnabled);
    m_miPreview->setChecked(host && host->Shown());
}

void TfrmMain::SelectionChanged(TModelObject* object) {
    // A binder selection is mapped to its folder; any other object, or a binder without folder,
    // leaves the view as it is.
    auto* entity = dynamic_cast<TCustomEntity*>(object);
    TEdlFolder* folder = asFolder(entity);
    if (!folder && asBinder(entity))
        folder = FolderOf(entity);
    if (!folder)
        return;
    const TFolderProperty& p = folder->Property;

    TAppServices& services = TAppServices::instance();
    // Offers the viewer only for a folder of structure code 8 when the photo button is enabled,
    // the photo management file exists on the data root and no viewer window is open.
    if (p.structureCode() == 8 && m_tbnPhoto->isEnabled() && services.locateViewer &&
        photoManagementFileExists() && !(services.findViewerWindow && services.findViewerWindow())) {
        const QString viewer = services.locateViewer();
        if (!viewer.isEmpty() && QFileInfo(viewer).isFile() &&
            confirmYesNo(this, QStringLiteral("XMLビューアを起動します。\r\n\r\nよろしいですか?")) &&
            services.startViewer)
            services.startViewer(this);
    }
    // The focus handler is cleared before the views switch, so no stale focus target survives the
    // change.
    TFocusEventHandler::instance().clear();
    // The folder's own view type decides which view appears.
    applyViewVisibility(p.ViewType, true);
}

void TfrmMain::SelectView(std::uint8_t viewType) {
    // Used after a read to show view 1; unlike a selection, it asks for the state pane on view 5.
    TFocusEventHandler::instance().clear();
    applyViewVisibility(viewType, false);
}

void TfrmMain::applyViewVisibility(std::uint8_t n, bool fromSelection) {
    // Every other view is hidden before the chosen one is shown.
    for (std::uint8_t type = 1; type <= 9; ++type) {
        if (m_views[type] && type != n)
            m_views[type]->hide();
    }
    // A type outside 1 to 9, or one without a view, leaves every view hidden.
    if (n >= 1 && n <= 9 && m_views[n])
        m_views[n]->show();
    const bool checked = m_miInspectState->isChecked();
    // From a selection the pane is hidden for views 1 and 5; from SelectView only for view 1. The
    // menu item must be checked as well.
    const bool paneWanted = fromSelection ? (n != 1 && n != 5) : n != 1;
    m_pnlInspectState->setVisible(paneWanted && checked);

    // The list and thumbnail switch is disabled for views 1, 5, 6, 8 and 9, and also while the
    // data commands are off.
    const bool listSwitch = !(n == 1 || n == 5 || n == 6 || n == 8 || n == 9);
    const bool enabled = listSwitch && m_commandsEnabled;
    m_miList->setEnabled(enabled);
    m_miThumb->setEnabled(enabled);
    m_miViewSwitch->setEnabled(enabled);
    m_tbnView->setEnabled(enabled);

    // The state view is shown inside its pane; the pane's own visibility was decided above.
    if (m_inspectState)
        m_inspectState->show();
    passListMode();
    // Realigns only the view now visible, after the mode has been passed to it.
    for (TfrmViewBase* v : m_views)
        if (v && v->isVisible())
            RealignChildren(v);
}

// ---- command state -------------------------------------------------------------------------------

void TfrmMain::setCommandsEnabled(bool enabled) {
    // Menu items and tool bar buttons of the same commands are switched together.
    for (QAction* a : {m_miRefresh, m_miBinder, m_tbnRefresh, m_tbnPhoto, m_tbnSearch, m_tbnCheck, m_tbnDeliverableCheck,
                       m_tbnHistory, m_tbnBooks})
        a->setEnabled(enabled);
    m_tbnView->setEnabled(enabled);
    m_miView->menuAction()->setEnabled(enabled);
    m_miTools->menuAction()->setEnabled(enabled);
    // Every item of the view menu follows, including the preview and the list and thumbnail items.
    for (QAction* a : m_miView->actions())
        a->setEnabled(enabled);
    for (QAction* a : {m_miPhoto, m_miSearch, m_miDataCheckRun, m_miCheckSetting, m_miDeliverableCheck, m_miHistory, m_miBooks,
                       m_miViewStateSet, m_miViewStateNone, m_miCommentSet, m_miCommentNone})
        a->setEnabled(enabled);
    m_miDataCheck->menuAction()->setEnabled(enabled);
    m_miStateMenu->menuAction()->setEnabled(enabled);
    // On enabling, the page commands are switched back off when no factory for their page was
    // provided.
    if (enabled) {
        // Pages that no part of the program provides cannot be opened.
        const TAppServices& s = TAppServices::instance();
        m_miSearch->setEnabled(static_cast<bool>(s.createSearchPage));
        m_tbnSearch->setEnabled(static_cast<bool>(s.createSearchPage));
        m_miHistory->setEnabled(static_cast<bool>(s.createHistoryPage));
        m_tbnHistory->setEnabled(static_cast<bool>(s.createHistoryPage));
        m_miDeliverableCheck->setEnabled(static_cast<bool>(s.createCheckPage));
        m_tbnDeliverableCheck->setEnabled(static_cast<bool>(s.createCheckPage));
    }
    // The preview action depends on m_commandsEnabled, so it is resynced last.
    syncPreviewAction();
}

// ---- bottom pages --------------------------------------------------------------------------------

void TfrmMain::SearchCommand() {
    openBottomPage(0);
}
void TfrmMain::HistoryCommand() {
    openBottomPage(1);
}
void TfrmMain::DeliverableCheckCommand() {
    openBottomPage(2);
}

void TfrmMain::openBottomPage(int which) {
    const TAppServices& s = TAppServices::instance();
    // Index 0 is search, 1 history and any other value the check page; factory and remembered page
    // are chosen together.
    const auto& create = which == 0 ? s.createSearchPage : which == 1 ? s.createHistoryPage : s.createCheckPage;
    QPointer<TForm>& page = which == 0 ? m_searchPage : which == 1 ? m_historyPage : m_checkPage;
    // Without a factory nothing is shown, not even the empty bottom panel.
    if (!create)
        return;
    // Taken before showing, so the height rule below knows whether the panel was already open.
    const bool wasOpen = m_pnlBottom->isVisible();
    m_pnlBottom->show();
    // The container is made on first use and goes away when its last page closes.
    if (!m_container) {
        m_container = EmbedPartForm<TfrmMultiFormContainer>(m_pnlBottom);
        m_container->show();
        m_container->OnAllFormsClosed = [this](TfrmMultiFormContainer*) {
            // Released after the current event: the container is still on the call stack.
            TfrmMultiFormContainer* c = m_container;
            m_container = nullptr;
            m_pnlBottom->hide();
            if (c)
                c->deleteLater();
        };
    }
    // An existing page is reused; the guarded pointer turns null once the page is deleted, and a
    // new one is created then.
    if (!page) {
        page = create();
        if (!page)
            return;
        page->setCaption(which == 0   ? QStringLiteral("オリジナルファイル検索")
                         : which == 1 ? QStringLiteral("検査履歴")
                                      : QStringLiteral("成果品チェック"));
        CreateForm(page);
        // Closing a page removes it from the container, clears the slot that held it and releases
        // the form.
        connect(page, &TForm::closeRequested, this, [this](TForm* form) {
            if (m_container)
                m_container->RemoveForm(form);
            if (m_searchPage == form)
                m_searchPage.clear();
            if (m_historyPage == form)
                m_historyPage.clear();
            if (m_checkPage == form)
                m_checkPage.clear();
            ReleasePartForm(form);
        });
    }
    m_container->AddForm(page);
    m_container->ShowForm(page);
    // A page opens at the height it is designed for, so that its buttons and options show without
    // scrolling, unless the user has dragged the panel to a height of his own; the window's own rule
    // (400 pixels stay above) has the last word.
    int height = m_bottomDragged ? m_bottomHeight : std::max(m_bottomHeight, bottomPageHeight(page));
    // Example: not dragged, stored 130, design 250 gives 250; with the panel already open at 300
    // it stays at 300.
    if (wasOpen && !m_bottomDragged)
        height = std::max(height, m_pnlBottom->height());
    const int total = m_splBottom->height();
    // The base area takes the rest; adjustBottomPanel then enforces the 400 pixels above.
    m_splBottom->setSizes({std::max(0, total - height - m_splBottom->handleWidth()), height});
    adjustBottomPanel();
}

int TfrmMain::bottomPageHeight(const TForm* page) const {
    // The page's designHeight property wins; without it the page's minimum size hint is used. The
    // container's tab bar height is added on top.
    const QVariant design = page->property("designHeight");
    const int pageHeight = design.isValid() ? design.toInt() : page->minimumSizeHint().height();
    const int tabs = m_container ? m_container->PageControl()->tabBar()->sizeHint().height() : 0;
    return pageHeight + tabs;
}

void TfrmMain::closeBottomPages() {
    // Each slot is cleared before its form is released, so no handler reached during removal finds
    // it.
    for (QPointer<TForm>* page : {&m_searchPage, &m_historyPage, &m_checkPage}) {
        if (TForm* form = page->data()) {
            page->clear();
            if (m_container) {
                // The all-closed callback is detached while each page is removed, so removing the
                // last page does not schedule the container's deletion and hide the panel; it is
                // put back afterwards.
                auto onClosed = std::move(m_container->OnAllFormsClosed);
                m_container->RemoveForm(form);
                m_container->OnAllFormsClosed = std::move(onClosed);
            }
            ReleasePartForm(form);
        }
    }
    // During destruction the container is deleted by the destructor instead.
    if (m_container && !m_destroying) {
        delete m_container;
        m_container = nullptr;
        m_pnlBottom->hide();
    }
}

// ---- other commands ------------------------------------------------------------------------------

void TfrmMain::NewKojiCommand() {
    // A cancel answer keeps the current deliverable and skips the switch.
    if (!askUnsavedHistory())
        return;
    ConstructionSwitch();
}

bool TfrmMain::askUnsavedHistory() {
    TInspectData& data = InspectData();
    // Gives true when the window may let go of the data: history saved, deliberately dropped or
    // not needing a save.
    return confirmSaveHistory(
        SystemSettings(), data.History(),
        [this] {
            const MsgButton b =
                showMessage(this, {MsgKind::Confirmation,
                                   QString::fromUtf8(SaveHistoryQuestion.data(), SaveHistoryQuestion.size()),
                                   {MsgButton::Yes, MsgButton::No, MsgButton::Cancel},
                                   MsgButton::Yes,
                                   {}});
            // Any button other than Yes or No, such as closing the box, counts as Cancel.
            return b == MsgButton::Yes  ? TSaveAnswer::Yes
                   : b == MsgButton::No ? TSaveAnswer::No
                                        : TSaveAnswer::Cancel;
        },
        [this] {
            // Without an export service the export counts as failed.
            const auto& exportOnExit = TAppServices::instance().exportHistoryOnExit;
            return exportOnExit && exportOnExit(this);
        });
}

void TfrmMain::DataCheckCommand() {
    // At most two attempts: a valid program is started; an empty name goes straight to the
    // settings, a set but invalid one asks first. After the settings a second failure ends
    // quietly.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_checkSystemExeName.isEmpty() && QFileInfo(m_checkSystemExeName).isFile()) {
            startProgram(this, m_checkSystemExeName);
            return;
        }
        if (attempt == 1)
            return;
        if (!m_checkSystemExeName.isEmpty() &&
            !confirmYesNo(
                this, QStringLiteral("チェック用ソフトが起動できませんでした。\r\r設定画面を開きますか？")))
            return;
        CheckSettingCommand();
    }
}

void TfrmMain::CheckSettingCommand() {
    const auto& setUp = TAppServices::instance().setUpCheckSystem;
    // Without a settings service the command does nothing.
    if (!setUp)
        return;
    // The window is minimised while the settings run and then restored to its former state.
    const Qt::WindowStates state = windowState();
    setWindowState(state | Qt::WindowMinimized);
    // The returned name replaces the stored one and is saved with the other settings on
    // destruction.
    m_checkSystemExeName = setUp(this, m_checkSystemExeName);
    setWindowState(state);
}

void TfrmMain::AppliedStandardsCommand() {
    // Shows the standards of the loaded data in a modal dialog.
    TfrmAppliedStandards dialog(InspectData().DataInfo().Books, this);
    execModal(&dialog);
}

void TfrmMain::VersionCommand() {
    // The version dialog waits until the splash has gone: asked again a little later, the window going on.
    if (TfrmEdlTitleSplash::showing()) {
        // Retried every 50 milliseconds until the splash has closed.
        QTimer::singleShot(50, this, &TfrmMain::VersionCommand);
        return;
    }
    TfrmVersion dialog(this);
    execModal(&dialog);
}

} // namespace veritan

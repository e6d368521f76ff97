#pragma once
// The main window: the folder tree on the left, the right-hand view chosen by the selected folder's
// ViewType with the inspection-state pane above it, the bottom page container, and the commands of the
// menus and the tool bar. It holds no entity data: everything read lives in the inspection data.

#include "base/SettingsStore.h"
#include "standards/Books.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace veritan {

class TCustomEntity;
class TEdlFolder;
class TForm;
class TFormControl;
class TModelChangeEventHandler;
class TModelObject;
class TfrmEdlTreeView;
class TfrmMultiFormContainer;
class TfrmReaderProgress;
class TInspectData;
class TWorkRunner;
class TfrmViewBase;
class TRuleSplitter;
struct TReadCallbacks;

// What the set-up wizard hands back for a read.
struct TSetUpResult {
    std::string DataPath;
    std::uint8_t OwnerType = 0;
    TBook Book;
    bool Merged = false;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- commands (menus and tool bar) ----
    // "工事切り替え(&C)...": the construction switch after the unsaved-history question.
    void NewKojiCommand();
    // The construction switch itself (also run by the first paint). True when the read of a deliverable
    // was started; readFinished() follows when it has ended.
    bool ConstructionSwitch();
    // Steps after the wizard: discards the current data and starts reading the chosen deliverable on a
    // thread of its own, the progress window showing it; the window's commands wait meanwhile. Refused
    // (false) while a read or refresh runs.
    bool ReadDeliverable(const TSetUpResult& setUp);
    // The commands a read deliverable offers, enabled once a set-up was accepted.
    void enableCommandsForData();
    // "更新(&R)...": reads another medium of the same deliverable into the tree (on the read's thread too;
    // readFinished() follows when a read was started).
    void RefreshCommand();
    // "バインダ情報ファイル取り込み(&I)...".
    void ImportBinderCommand();
    void DataCheckCommand();
    void CheckSettingCommand();
    // "成果品チェック(&K)": the check page of the bottom panel.
    void DeliverableCheckCommand();
    void SearchCommand();
    void HistoryCommand();
    void AppliedStandardsCommand();
    void VersionCommand();

    // ---- view choice ----
    // Shows the view of that number (used after every read with 1, the index view).
    void SelectView(std::uint8_t viewType);
    // The observer's folder and binder selections arrive here.
    void SelectionChanged(TModelObject* object);
    // The check mark of the menu's "サムネイル(&T)".
    bool thumbnailMode() const;
    void setListMode(bool thumbnails);

    // ---- layout rules ----
    // The left splitter accepts a new left width only when it is at least 200 and leaves 500 for the right.
    bool canResizeLeft(int newWidth) const;
    // The bottom splitter accepts a new bottom height only when 400 remain above it (tool bar excluded).
    bool canResizeBottom(int newHeight) const;

    // ---- for the windows that follow, and for tests ----
    TfrmEdlTreeView* treeView() const { return m_tree; }
    TfrmViewBase* view(std::uint8_t viewType) const;
    TForm* inspectStateView() const { return m_inspectState; }
    QWidget* pnlInspectState() const { return m_pnlInspectState; }
    QWidget* pnlLeft() const { return m_pnlLeft; }
    QWidget* pnlRight() const { return m_pnlRight; }
    QWidget* pnlBottom() const { return m_pnlBottom; }
    QSplitter* splLeft() const;
    QSplitter* splBottom() const;
    QLabel* mediaStatus() const { return m_stbMedia; }
    TfrmMultiFormContainer* bottomContainer() const { return m_container; }
    bool commandsEnabled() const { return m_commandsEnabled; }
    bool dataLoaded() const { return m_dataLoaded; }
    const QString& checkSystemExeName() const { return m_checkSystemExeName; }
    // Keeps the first paint from starting the construction switch (windows built by tests).
    void suppressFirstSwitch() { m_firstPaintPending = false; }
    // A read or refresh runs (from the start of a construction switch's read to the end of its steps).
    bool reading() const { return m_reading; }
    // The progress window of the read that runs; null otherwise.
    TfrmReaderProgress* readerProgress() const { return m_progress; }

Q_SIGNALS:
    // A read or refresh has ended and the window shows its result: the deliverable read (true), or after
    // a stopped read the window without a deliverable (false).
    void readFinished(bool read);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createLayout();
    void createActions();
    void createMenus();
    void createToolBar();
    void createParts();
    void loadSettings();
    void saveSettings();

    void setCommandsEnabled(bool enabled);
    void applyViewVisibility(std::uint8_t viewType, bool fromSelection);
    void passListMode();
    void syncPreviewAction();
    void adjustBottomPanel();
    void openBottomPage(int which);
    // The height of the bottom panel at which the page shows whole (its design height and the tabs).
    int bottomPageHeight(const TForm* page) const;
    void closeBottomPages();
    void discardData();
    // Every view, the tree and the relation windows let go of the entities (before the tree or the
    // management files they point into go, or while a read adds to the tree).
    void letGoOfTree();
    void afterRead();
    void updateStatusBar();
    void updateRefreshCommand();
    void updatePhotoCommand();
    void updateBinderCommand();
    void updateCaption();
    bool askUnsavedHistory();
    void showMergedNotice();
    struct ReadJob;
    bool askNextMedium(int number, const std::string& indexName, std::string& dataRoot);
    TBook chooseStandard(const TBooks& candidates, const TInspectData& data);
    // The reading callbacks shared by a full read and a refresh, called on the read's thread: progress
    // to the progress window, the standard choice and errors put to the user on this thread.
    TReadCallbacks readCallbacks(const TInspectData& target);
    void showProgressWindow(int maximum, bool stoppable);
    void readEnded();
    void deliverableReadEnded(ReadJob& job);
    void refreshEnded(ReadJob& job);
    bool photoManagementFileExists() const;
    void setBusy(bool busy);
    void applyInspectStateOptions();

    // settings and geometry
    std::unique_ptr<TExtRegistry> m_exRg;
    TFormControl* m_fmc = nullptr;

    // layout
    QWidget* m_pnlMain = nullptr;
    TRuleSplitter* m_splBottom = nullptr;
    QWidget* m_pnlBase = nullptr;
    QWidget* m_pnlBottom = nullptr;
    QWidget* m_pnlTop = nullptr;
    QToolBar* m_tlb = nullptr;
    TRuleSplitter* m_splLeft = nullptr;
    QWidget* m_pnlLeft = nullptr;
    QWidget* m_pnlClient = nullptr;
    QWidget* m_pnlInspectState = nullptr;
    QWidget* m_pnlRight = nullptr;
    QLabel* m_stbMedia = nullptr;

    // menus
    QMenu* m_miFile = nullptr;
    QMenu* m_miView = nullptr;
    QMenu* m_miTools = nullptr;
    QMenu* m_miHelp = nullptr;
    QMenu* m_miDataCheck = nullptr;
    QAction* m_miNewKoji = nullptr;
    QAction* m_miRefresh = nullptr;
    QAction* m_miBinder = nullptr;
    QAction* m_miExit = nullptr;
    QAction* m_miInspectState = nullptr;
    QAction* m_miList = nullptr;
    QAction* m_miThumb = nullptr;
    QAction* m_miPreview = nullptr; // the preview pane of the visible list view
    QAction* m_miPhoto = nullptr;
    QAction* m_miPhotoSeparator = nullptr;
    QAction* m_miSearch = nullptr;
    QAction* m_miDataCheckRun = nullptr;
    QAction* m_miCheckSetting = nullptr;
    QAction* m_miDeliverableCheck = nullptr;
    QAction* m_miHistory = nullptr;
    QAction* m_miBooks = nullptr;
    QAction* m_miViewStateSet = nullptr;
    QAction* m_miViewStateNone = nullptr;
    QAction* m_miCommentSet = nullptr;
    QAction* m_miCommentNone = nullptr;
    QAction* m_miContents = nullptr;
    QAction* m_miKeyword = nullptr;
    QAction* m_miExplain = nullptr;
    QAction* m_miVersion = nullptr;

    // tool bar
    QAction* m_tbnRefresh = nullptr;
    QAction* m_tbnPhoto = nullptr;
    QAction* m_tbnPhotoSeparator = nullptr;
    QAction* m_tbnSearch = nullptr;
    QAction* m_tbnCheck = nullptr;
    QAction* m_tbnDeliverableCheck = nullptr;
    QAction* m_tbnHistory = nullptr;
    QToolButton* m_tbnView = nullptr;
    QAction* m_tbnViewAction = nullptr;
    QAction* m_miViewSwitch = nullptr;
    QMenu* m_miStateMenu = nullptr;
    QAction* m_pmList = nullptr;
    QAction* m_pmThumb = nullptr;
    QAction* m_tbnBooks = nullptr;
    QAction* m_tbnExit = nullptr;

    // part forms
    TfrmEdlTreeView* m_tree = nullptr;
    std::array<TfrmViewBase*, 10> m_views{}; // index = ViewType, 1 to 9
    TForm* m_inspectState = nullptr;
    TfrmMultiFormContainer* m_container = nullptr;
    QPointer<TForm> m_searchPage;
    QPointer<TForm> m_historyPage;
    QPointer<TForm> m_checkPage;

    // handlers
    std::unique_ptr<TModelChangeEventHandler> m_stateHandler;

    // state
    QString m_checkSystemExeName;
    bool m_firstPaintPending = true;
    bool m_commandsEnabled = false;
    bool m_dataLoaded = false;
    bool m_reading = false;
    // The user closed the window while a read ran: the read was asked to stop and the window closes when
    // it has ended.
    bool m_closeWhenRead = false;
    bool m_destroying = false;
    int m_storedLeftWidth = 0;
    // The bottom panel's height: stored, or as the user last dragged it (then kept as it is).
    int m_bottomHeight = 0;
    bool m_bottomDragged = false;
    TfrmReaderProgress* m_progress = nullptr;
    TWorkRunner* m_runner = nullptr;
    std::shared_ptr<ReadJob> m_job;
    // The actions' states before a read made the window busy, restored after it.
    std::vector<std::pair<QPointer<QAction>, bool>> m_actionsBeforeBusy;
    bool m_bottomWasVisible = false;
};

} // namespace veritan

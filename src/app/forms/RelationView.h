#pragma once
// The relation window of one document: its chain of meeting records, the drawings and the photographs its
// management information points at, each on a tab. It stays open beside the main window, follows
// inspection-state changes, opens the related files and shows a related document in the main window.

#include "relations/Relations.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QAbstractItemView;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace veritan {

class TExtRegistry;
class TfrmRelationThumbView;
class TFormControl;
class TModelChangeEventHandler;

// Where a meeting row lies in the chain.
enum TMeetPosition : std::uint8_t { mpNone = 0, mpSelf = 1, mpUpper = 2, mpLower = 3 };

// One row of a relation list.
struct TRelationItem {
    TEdlDocument* Document = nullptr; // may be the invalid-document placeholder
    std::vector<std::string> ColumnTexts;
    QString Caption;
    int State = -1; // the state image, -1 for none
    TMeetPosition Position = mpNone;
    bool invalid() const { return Document && Document->IsInvalid(); }
};

// The rows of one tab, as its controller made them.
class TRelationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TRelationListModel(QObject* parent = nullptr);
    void setColumns(const std::vector<std::string>& captions);
    void setItems(std::vector<TRelationItem> items);
    const TRelationItem* item(int row) const;
    // The rows whose document's first file is the file get its state again.
    void updateState(const TEdlFile& file);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QString> m_columns;
    std::vector<TRelationItem> m_items;
};

// Fills one tab's list: the relation list of the document, turned into rows under the columns of the
// tab's folder. The three kinds differ in how a row shows its state and its texts.
class TCustomRelationListViewController {
public:
    TCustomRelationListViewController(QTreeView* list, TRelationListModel* model, int relationType);
    virtual ~TCustomRelationListViewController() = default;

    void SetDocument(TEdlDocument* document) { m_document = document; }
    TEdlDocument* Document() const { return m_document; }
    int RelationType() const { return m_relationType; }
    QTreeView* ListView() const { return m_list; }
    TRelationListModel* Model() const { return m_model; }

    // Rebuilds the columns from the tab's folder.
    void SetUpColumns();
    // Makes the relation list and fills the rows.
    void FillRows();

protected:
    virtual bool ShowsState() const = 0;
    // Caption and sub-items from the column texts.
    virtual void SetRowTexts(TRelationItem& item) const = 0;
    // Called for each row after it was added (the meeting list computes the row's place in the chain).
    virtual void RowAdded(TRelationItem& item, std::size_t row, const TRelationList& list) const {}

private:
    QTreeView* m_list;
    TRelationListModel* m_model;
    int m_relationType;
    TEdlDocument* m_document = nullptr;
    std::vector<std::string> m_columns;
};

class TMeetRelationListViewController : public TCustomRelationListViewController {
public:
    using TCustomRelationListViewController::TCustomRelationListViewController;

protected:
    bool ShowsState() const override { return true; }
    void SetRowTexts(TRelationItem& item) const override;
    void RowAdded(TRelationItem& item, std::size_t row, const TRelationList& list) const override;
};

class TDrawingRelationListViewController : public TCustomRelationListViewController {
public:
    using TCustomRelationListViewController::TCustomRelationListViewController;

protected:
    bool ShowsState() const override { return true; }
    void SetRowTexts(TRelationItem& item) const override;
};

class TPhotoRelationListViewController : public TCustomRelationListViewController {
public:
    using TCustomRelationListViewController::TCustomRelationListViewController;

protected:
    bool ShowsState() const override { return false; }
    void SetRowTexts(TRelationItem& item) const override;
};

// Draws a meeting row: the band of its place in the chain, the link icon, the texts at the band's edge.
class TMeetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TMeetRowDelegate(QTreeView* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* m_list;
    QIcon m_upper;
    QIcon m_lower;
};

class TfrmRelationView : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 36;
    enum Tab { tbsMeet = 0, tbsDrawing = 1, tbsPhoto = 2 };

    explicit TfrmRelationView(QWidget* parent = nullptr);
    ~TfrmRelationView() override;

    // Remembers the document, sets the target label and loads all tabs.
    void SetDocument(TEdlDocument* document);
    TEdlDocument* Document() const { return m_document; }

    // "開 く": opens the selected row's (or card's) file.
    void OpenSelected();
    // Shows the selected related document in the main window (the observer's jump to its first file).
    void JumpToSelected();
    // The related document now selected on the active tab, or null.
    TEdlDocument* SelectedDocument() const;
    // List (true) or thumbnails on the drawing and photo tabs.
    void SetListMode(bool list);
    bool listMode() const { return m_listMode; }

    QTabWidget* tabs() const { return m_tabs; }
    QTreeView* list(Tab tab) const { return m_lists[tab]; }
    TRelationListModel* model(Tab tab) const { return m_models[tab]; }
    // The card grid of the drawing and photo tabs (null for the meeting tab).
    QAbstractItemView* thumbnails(Tab tab) const { return tab == tbsMeet ? nullptr : m_thumbs[tab]; }
    TfrmRelationThumbView* thumbnailView(Tab tab) const { return tab == tbsMeet ? nullptr : m_thumbViews[tab]; }
    QLabel* emptyText(Tab tab) const { return m_empty[tab]; }
    QLabel* targetLabel() const { return m_target; }
    QAction* openAction() const { return m_miOpen; }
    QAction* jumpAction() const { return m_pmJump; }

    // Hides: the position is saved and the manager lets the window go.
    std::function<void(TfrmRelationView*)> OnHide;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    QWidget* createListPage(Tab tab);
    void loadTabs();
    void fillThumbnails(Tab tab);
    void showEmptyText(Tab tab);
    void selectOnShow(Tab tab);
    void updateCommands();
    void loadColumnWidths(Tab tab);
    void saveColumnWidths();
    void stateChanged(TModelObject* object);
    int selectedRow(Tab tab) const;
    Tab activeTab() const;

    TEdlDocument* m_document = nullptr;
    std::unique_ptr<TExtRegistry> m_exRg;
    TFormControl* m_fmc = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_target = nullptr;
    QTreeView* m_lists[3] = {};
    TRelationListModel* m_models[3] = {};
    QLabel* m_empty[3] = {};
    QStackedWidget* m_stacks[3] = {};
    TfrmRelationThumbView* m_thumbViews[3] = {};
    QAbstractItemView* m_thumbs[3] = {}; // the grids of m_thumbViews
    std::unique_ptr<TCustomRelationListViewController> m_controllers[3];
    std::unique_ptr<TModelChangeEventHandler> m_stateHandler;
    QAction* m_miOpen = nullptr;
    QAction* m_tbnOpen = nullptr;
    QAction* m_pmOpen = nullptr;
    QAction* m_pmJump = nullptr;
    QAction* m_miList = nullptr;
    QAction* m_miThumb = nullptr;
    QToolButton* m_tbnView = nullptr;
    bool m_listMode = true;
};

// The open relation windows, one per document.
class TRelationViewManager {
public:
    static TRelationViewManager& instance();
    // Shows the document's window, made first when there is none.
    TfrmRelationView* Open(TEdlDocument* document);
    // Releases the window and forgets it.
    void Remove(TfrmRelationView* window);
    // Closes every window (before the data they show is discarded).
    void CloseAll();
    const std::vector<QPointer<TfrmRelationView>>& windows() const { return m_windows; }

private:
    std::vector<QPointer<TfrmRelationView>> m_windows;
};

// Puts opening and closing the relation windows into the main window's services.
void RegisterRelationViewServices();

} // namespace veritan

/*
 * Contents views are built from a base form that holds a title panel, a flat list over
 * TContentsModel, a thumbnail panel sharing the list's cell, and a popup menu. Subclasses follow
 * the observer's binder, folder, document or file selection and fill the list from a contents
 * maker. A follow saves the previous entity's column widths, clears and refills the list
 * (MakerClass, MakeRows, then FillItems for columns and widths), selects a row, then loads the new
 * entity's widths and remembers it. m_suppress keeps selections the view makes itself from being
 * sent back to the observer. Handlers are registered in formCreate, where a wanted state handler
 * also starts refreshing rows through the model.
 */
#include "parts/ContentsViews.h"

#include "framework/Fonts.h"
#include "framework/Messages.h"
#include "framework/Services.h"
#include "framework/Shell.h"
#include "framework/TitlePanel.h"
#include "inspection/InspectData.h"
#include "inspection/InspectRules.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "parts/ContentsModel.h"
#include "relations/Relations.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace veritan {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A selection or jump handler of a view: forwards to the view while it exists.
class TViewSelectionHandler : public TModelChangeEventHandler {
public:
    // The QPointer turns null when the view is destroyed, so a change arriving later calls
    // nothing. An object that is not a TCustomEntity arrives as null.
    TViewSelectionHandler(QObject* view, std::function<void(TCustomEntity*)> action)
        : m_view(view), m_action(std::move(action)) {}
    void Changed(TModelObject* object) override {
        if (m_view && m_action)
            m_action(dynamic_cast<TCustomEntity*>(object));
    }

private:
    QPointer<QObject> m_view;
    std::function<void(TCustomEntity*)> m_action;
};

// Wraps a member function of the view taking a TCustomEntity* as an observer handler; the captured
// raw view is used only while the handler's QPointer still holds it.
template <class View, class Method>
std::unique_ptr<TModelChangeEventHandler> handler(View* view, Method method) {
    return std::make_unique<TViewSelectionHandler>(view,
                                                   [view, method](TCustomEntity* e) { (view->*method)(e); });
}

// An entity that is not a node counts as having no children.
bool hasChildren(const TCustomEntity* entity) {
    const TCustomEntityNode* node = asNode(entity);
    return node && !node->Children.empty();
}

// The entity itself when it is a folder, otherwise the folder it belongs to; null stays null.
const TEdlFolder* folderOrFolderOf(const TCustomEntity* entity) {
    if (!entity)
        return nullptr;
    const TEdlFolder* folder = asFolder(entity);
    return folder ? folder : FolderOf(entity);
}

// The factory lives in a function-local static; SetThumbPartFactory replaces it, and
// createThumbPart does nothing while it is empty.
TThumbPartFactory& thumbFactory() {
    static TThumbPartFactory f;
    return f;
}

const QString kTitleContents = QStringLiteral("　　　目次");

} // namespace

void SetThumbPartFactory(TThumbPartFactory factory) {
    thumbFactory() = std::move(factory);
}

const TThumbPartFactory& ThumbPartFactory() {
    return thumbFactory();
}

// ---- base ----------------------------------------------------------------------------------------

TfrmEdlContentsViewOrg::TfrmEdlContentsViewOrg(QWidget* parent)
    : TForm(parent), m_exRg(CreateExtRegistry("frmDocContentsView")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new TTitlePanel(QStringLiteral("ファイル一覧"), this);
    layout->addWidget(m_title);

    // The list and the thumbnail panel share the grid's single cell, so whichever is shown fills
    // the body.
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    layout->addWidget(body, 1);

    m_model = new TContentsModel(this);
    m_list = new QTreeView(body);
    m_list->setObjectName(QStringLiteral("lvwContents"));
    m_list->setModel(m_model);
    // With no root decoration and no expanding, the tree view works as a flat list.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setFont(uiFont(15));
    m_list->setIconSize(QSize(16, 16));
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setFont(uiFont(12));
    // 50 pixels is also the floor LoadColumnWidths puts on stored widths.
    m_list->header()->setMinimumSectionSize(50);
    m_list->header()->setStretchLastSection(true);
    // Fitting a column measures the rows in sight only: lists hold tens of thousands of rows.
    m_list->header()->setResizeContentsPrecision(0);
    // The selection stays visible when the list loses the focus.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(pal);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter turns Return and Enter on the list into opening the selected row.
    m_list->installEventFilter(this);
    grid->addWidget(m_list, 0, 0);

    // The label is a child of the viewport, so it is drawn over the empty list; updateEmptyText
    // shows or hides it.
    m_empty = new QLabel(QStringLiteral("書類がありません。"), m_list->viewport());
    m_empty->setObjectName(QStringLiteral("stxtEmpty"));
    m_empty->setFont(uiFont(15));
    m_empty->move(8, 8);
    m_empty->adjustSize();
    m_empty->hide();

    m_pnlThumb = new QWidget(body);
    m_pnlThumb->setObjectName(QStringLiteral("pnlThumb"));
    auto* thumbLayout = new QVBoxLayout(m_pnlThumb);
    thumbLayout->setContentsMargins(0, 0, 0, 0);
    thumbLayout->setSpacing(0);
    grid->addWidget(m_pnlThumb, 0, 0);
    m_pnlThumb->hide();

    m_pmn = new QMenu(this);
    m_pmn->setObjectName(QStringLiteral("pmn"));
    m_miOpen = m_pmn->addAction(QStringLiteral("開く(&O)"));
    m_miOpen->setObjectName(QStringLiteral("miOpen"));
    // Open stays disabled until a row is selected; SelectionChanged switches it.
    m_miOpen->setEnabled(false);
    connect(m_miOpen, &QAction::triggered, this, [this] { OpenSelected(); });
    // The request comes in viewport coordinates and is mapped to global ones for the popup.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmn->popup(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OpenSelected(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onSelectionChanged(); });
    // The form hears of freed entities so that m_remembered never points at one; the destructor
    // removes the listener.
    AddEntityFreedListener(this);
}

TfrmEdlContentsViewOrg::~TfrmEdlContentsViewOrg() {
    RemoveEntityFreedListener(this);
}

// Only the remembered entity is dropped; the list's rows are not touched here.
void TfrmEdlContentsViewOrg::EntityFreed(TCustomEntity* entity) {
    if (entity == m_remembered)
        m_remembered = nullptr;
}

void TfrmEdlContentsViewOrg::formCreate() {
    ResetList();
    // A view asks for the state handler by setStateHandlerWanted(true) in its constructor, before
    // formCreate runs; the handler is registered on the construction folder's tree and calls
    // stateChanged.
    if (m_wantStateHandler) {
        m_stateHandler =
            std::make_unique<TViewSelectionHandler>(this, [this](TCustomEntity* e) { stateChanged(e); });
        AttachStateHandler();
    }
}

void TfrmEdlContentsViewOrg::formDestroy() {
    // The handler is unregistered before it is destroyed, so the tree keeps no pointer to it; the
    // widths of the last remembered entity are saved last.
    releaseThumbPart();
    DetachStateHandler();
    m_stateHandler.reset();
    SaveColumnWidths(m_remembered);
}

void TfrmEdlContentsViewOrg::AttachStateHandler() {
    if (m_stateHandler)
        RegisterOnTree(InspectData().ConstructionFolder(), m_stateHandler.get());
}

void TfrmEdlContentsViewOrg::DetachStateHandler() {
    // Skipped when HasInspectData is false; AttachStateHandler does not make this check.
    if (m_stateHandler && HasInspectData())
        UnregisterFromTree(InspectData().ConstructionFolder(), m_stateHandler.get());
}

// The three actions carry tags 0, 1 and 2, which setStateFromPopup maps in the same order to
// inspected, finding and not inspected. They start disabled; SelectionChanged enables them with a
// selection.
void TfrmEdlContentsViewOrg::addStateItems() {
    m_pmn->addSeparator();
    const QString captions[3] = {QStringLiteral("「検査済」にする(&I)"),
                                 QStringLiteral("「指摘あり」にする(&U)"),
                                 QStringLiteral("「－」にする(&N)")};
    for (int tag = 0; tag < 3; ++tag) {
        QAction* a = m_pmn->addAction(captions[tag]);
        a->setData(tag);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, tag] { setStateFromPopup(tag); });
        m_stateActions[tag] = a;
    }
}

QAction* TfrmEdlContentsViewOrg::stateAction(int tag) const {
    return tag >= 0 && tag < 3 ? m_stateActions[tag] : nullptr;
}

void TfrmEdlContentsViewOrg::setStateFromPopup(int tag) {
    // tag indexes the array unchecked; addStateItems passes 0 to 2 only. Nothing happens when no
    // row is selected.
    static constexpr std::uint8_t states[3] = {isInspected, isFinding, isNotInspected};
    if (TCustomEntity* e = selectedEntity())
        setStateByHand(e, states[tag]);
}

void TfrmEdlContentsViewOrg::createThumbPart(TThumbKind kind) {
    if (!ThumbPartFactory())
        return;
    // Selecting an entity in the thumbnail part selects its row in this list.
    m_thumb = ThumbPartFactory()(kind, m_pnlThumb, [this](TCustomEntity* e) { SelectEntity(e); });
    if (m_thumb && m_thumb->form())
        m_thumb->form()->show();
}

void TfrmEdlContentsViewOrg::releaseThumbPart() {
    m_thumb.reset();
}

bool TfrmEdlContentsViewOrg::hostVisible() const {
    // The follow handlers and stateChanged do nothing while the host view is hidden.
    QWidget* host = HostView(this, 1);
    return host && host->isVisible();
}

void TfrmEdlContentsViewOrg::setSingleColumn(bool single) {
    // A single-column list has no header, and FillItems, LoadColumnWidths and SaveColumnWidths
    // leave its widths alone.
    m_singleColumn = single;
    m_list->setHeaderHidden(single);
}

void TfrmEdlContentsViewOrg::updateEmptyText() {
    // The text shows only when the list has no rows and the thumbnail panel is hidden.
    m_empty->setVisible(m_model->rowCount() == 0 && m_pnlThumb->isHidden());
}

// ---- filling ---------------------------------------------------------------------------------------

void TfrmEdlContentsViewOrg::FillList(TCustomEntity* entity) {
    // Painting is held off while the list is cleared and refilled. m_lastSelected is reset so a
    // later deselection does not report a row of the old list.
    m_list->setUpdatesEnabled(false);
    m_lastSelected = -1;
    m_model->clear();
    TStringLists rows;
    // An entity with no maker class gets no rows, but FillItems still runs, so the columns are set
    // up.
    if (const TContentsMakerClass makerClass = MakerClass(entity)) {
        std::unique_ptr<TEdlContentsMaker> maker = makerClass();
        MakeRows(entity, *maker, rows);
    }
    FillItems(entity, rows);
    m_list->setUpdatesEnabled(true);
}

void TfrmEdlContentsViewOrg::MakeRows(TCustomEntity* entity, TEdlContentsMaker& maker, TStringLists& rows) {
    // The maker works on the node's children; an entity that is not a node gives no rows.
    const TCustomEntityNode* node = asNode(entity);
    if (node)
        maker.Make(node->Children, rows);
    else
        rows.clear();
}

void TfrmEdlContentsViewOrg::FillItems(TCustomEntity*, TStringLists& rows) {
    QStringList captions = m_captions;
    // With no captions one untitled column is added.
    if (captions.isEmpty())
        captions.append(QString()); // a list without a column would show nothing
    m_model->setRows(std::move(rows), captions);
    QHeaderView* header = m_list->header();
    header->setStretchLastSection(true);
    // Example: a column whose widest hint is 60 gets 100 pixels, one at 350 gets 280, and one at
    // 150 keeps 150.
    if (!m_singleColumn) {
        // 100 pixels as designed, wider where the caption or the rows in sight need it (up to a limit),
        // so that short Japanese texts are not cut; stored widths replace these.
        for (int i = 0; i < captions.size(); ++i) {
            // The cast reaches the public declaration in QAbstractItemView; the call still goes to
            // the tree view's override.
            const int fit = std::max(header->sectionSizeHint(i),
                                     static_cast<QAbstractItemView*>(m_list)->sizeHintForColumn(i));
            header->resizeSection(i, std::clamp(fit, 100, 280));
        }
    }
}

void TfrmEdlContentsViewOrg::ClearList() {
    // Selection changes raised while the model is cleared are not passed on. The old flag is
    // restored rather than set to false, so a caller that set it keeps it.
    const bool was = m_suppress;
    m_suppress = true;
    m_lastSelected = -1;
    m_model->clear();
    m_suppress = was;
}

void TfrmEdlContentsViewOrg::SetUpColumns(TCustomEntity* folder) {
    m_captions.clear();
    // The columns come from the folder itself or from the folder of the entity. Without a folder,
    // including when nullptr is passed, the list gets a single column with no header.
    if (const TEdlFolder* f = folderOrFolderOf(folder)) {
        for (const std::string& c : f->Property.Columns)
            m_captions.append(qs(c));
        setSingleColumn(false);
    } else {
        setSingleColumn(true);
    }
}

// Keys read "<structure>_COLUMN_WIDTH_<n>" and default to the width FillItems gave. A stored width
// below the minimum is raised to it; for example, 20 becomes 50.
void TfrmEdlContentsViewOrg::LoadColumnWidths(TCustomEntity* entity) {
    if (m_singleColumn)
        return;
    const std::string structure = StructureNameOf(entity);
    QHeaderView* header = m_list->header();
    for (int n = 0; n < m_model->columnCount(); ++n) {
        const int width =
            m_exRg->ReadInteger(structure + "_COLUMN_WIDTH_" + std::to_string(n), header->sectionSize(n));
        header->resizeSection(n, std::max(width, header->minimumSectionSize()));
    }
    m_list->viewport()->update();
}

void TfrmEdlContentsViewOrg::SaveColumnWidths(TCustomEntity* entity) {
    // Nothing is saved for a null entity or a single-column list. The key uses the structure of
    // the entity the widths were loaded for, so each structure keeps its own widths.
    if (!entity || m_singleColumn)
        return;
    const std::string structure = StructureNameOf(entity);
    QHeaderView* header = m_list->header();
    for (int n = 0; n < m_model->columnCount(); ++n)
        m_exRg->WriteInteger(structure + "_COLUMN_WIDTH_" + std::to_string(n), header->sectionSize(n));
}

int TfrmEdlContentsViewOrg::IndexOfEntity(const TCustomEntity* entity) const {
    return veritan::IndexOfEntity(m_model->rows(), entity);
}

// Used by SelectEntity and selectAfterFill; the document view gives its own rule.
int TfrmEdlContentsViewOrg::ItemOfEntity(TCustomEntity* entity) {
    return RowToSelect(m_model->rows(), entity);
}

// ---- selection -------------------------------------------------------------------------------------

void TfrmEdlContentsViewOrg::selectRow(int row) {
    QItemSelectionModel* sel = m_list->selectionModel();
    // -1 or any row outside the list clears the selection. Otherwise the whole row becomes current
    // and selected and is scrolled into sight, which goes on to onSelectionChanged, so callers
    // that must not notify the observer set m_suppress first.
    if (row < 0 || row >= m_model->rowCount()) {
        sel->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

int TfrmEdlContentsViewOrg::selectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // With single selection there is at most one row; none gives -1.
    return rows.isEmpty() ? -1 : rows.first().row();
}

TCustomEntity* TfrmEdlContentsViewOrg::selectedEntity() const {
    return m_model->entityAt(selectedRow());
}

void TfrmEdlContentsViewOrg::SelectEntity(TCustomEntity* entity) {
    selectRow(entity ? ItemOfEntity(entity) : -1);
}

void TfrmEdlContentsViewOrg::onSelectionChanged() {
    const int row = selectedRow();
    if (row >= 0) {
        m_lastSelected = row;
        itemSelected(row, true);
    } else {
        // On a deselection the selection model no longer names the row, so the row last selected
        // is reported with false.
        const int old = m_lastSelected;
        m_lastSelected = -1;
        itemSelected(old, false);
    }
}

void TfrmEdlContentsViewOrg::itemSelected(int, bool) {
    // The base view only updates its menu.
    SelectionChanged();
}

void TfrmEdlContentsViewOrg::SelectionChanged() {
    const bool any = selectedRow() >= 0;
    m_miOpen->setEnabled(any);
    // Views without state items have null entries here.
    for (QAction* a : m_stateActions)
        if (a)
            a->setEnabled(any);
}

void TfrmEdlContentsViewOrg::selectAfterFill(TCustomEntity* entity,
                                             const std::function<void()>& emptyReaction) {
    // The followed entity's row is chosen by ItemOfEntity. For an empty list or a null entity,
    // emptyReaction runs instead; the views use it to clear the observer's selection.
    if (m_model->rowCount() > 0 && entity)
        selectRow(ItemOfEntity(entity));
    else if (emptyReaction)
        emptyReaction();
}

void TfrmEdlContentsViewOrg::stateChanged(TCustomEntity*) {}

void TfrmEdlContentsViewOrg::ResetList() {
    // formCreate calls this; subclasses also forget the remembered entity.
    m_suppress = false;
}

// ---- opening ---------------------------------------------------------------------------------------

bool TfrmEdlContentsViewOrg::OpenSelected() {
    // Returns false when nothing is selected, the subclass's FileToOpen gives no file, the file is
    // missing (a message is shown) or no program took it. Subclasses mark the file as viewed only
    // on true.
    TCustomEntity* entity = selectedEntity();
    if (!entity)
        return false;
    TEdlFile* file = FileToOpen(entity);
    if (!file)
        return false;
    if (file->DeliveredFile->Exists()) {
        const TOpenResult result = openWithAssociatedProgram(this, qs(file->DeliveredFile->Path));
        // A file that no program took is not counted as looked at.
        return result == TOpenResult::Opened;
    }
    showInformation(this, qs(MissingFileMessage(file)));
    return false;
}

bool TfrmEdlContentsViewOrg::eventFilter(QObject* watched, QEvent* event) {
    // The key is consumed, so the list does not handle Return or Enter itself; other events go on
    // as usual.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenSelected();
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

// ---- file lists ------------------------------------------------------------------------------------

TfrmEdlFileContentsViewOrg::TfrmEdlFileContentsViewOrg(QWidget* parent) : TfrmEdlContentsViewOrg(parent) {
    model()->setIcons(TContentsModel::Icons::File);
}

TEdlFile* TfrmEdlFileContentsViewOrg::FileToOpen(TCustomEntity* entity) {
    return FileToOpenOf(entity, false);
}

TContentsMakerClass TfrmEdlFileContentsViewOrg::MakerClass(TCustomEntity*) {
    return &createContentsMaker<TEdlFileContentsMaker>;
}

void TfrmEdlFileContentsViewOrg::ResetList() {
    // The remembered entity is forgotten as well, so no widths are saved under an entity of the
    // earlier list.
    TfrmEdlContentsViewOrg::ResetList();
    m_remembered = nullptr;
}

// ---- files of a files folder -----------------------------------------------------------------------

TfrmEdlFilesContentsView::TfrmEdlFilesContentsView(QWidget* parent) : TfrmEdlFileContentsViewOrg(parent) {
    setObjectName(QStringLiteral("frmEdlFilesContentsView"));
    titleBar()->setCaption(kTitleContents);
    titleBar()->setIcon(QIcon(QStringLiteral(":/veritan/contents16.png")));
    // This view shows the state column with its popup items and wants the state handler, set
    // before formCreate.
    model()->setFirstColumn(TContentsModel::FirstColumn::State);
    addStateItems();
    setStateHandlerWanted(true);
}

void TfrmEdlFilesContentsView::formCreate() {
    TfrmEdlFileContentsViewOrg::formCreate();
    // Binder and folder selections refill the list; a file selection acts only during a jump.
    EntityObserver().AddBinderHandler(handler(this, &TfrmEdlFilesContentsView::followContainer));
    EntityObserver().AddFolderHandler(handler(this, &TfrmEdlFilesContentsView::followContainer));
    EntityObserver().AddFileHandler(handler(this, &TfrmEdlFilesContentsView::followJump));
    createThumbPart(TThumbKind::Files);
}

void TfrmEdlFilesContentsView::formDestroy() {
    TfrmEdlFileContentsViewOrg::formDestroy();
}

void TfrmEdlFilesContentsView::FocusList() {
    if (isVisible())
        lvwContents()->setFocus();
}

void TfrmEdlFilesContentsView::followContainer(TCustomEntity* entity) {
    // Selections during a jump are left to followJump.
    if (!hostVisible() || EntityObserver().Jumping())
        return;
    // The widths of the entity shown so far are saved before the list changes, so they are stored
    // under the structure they were measured on.
    SaveColumnWidths(m_remembered);
    TFocusEventHandler::instance().SetFocusTarget([this] { FocusList(); }, this);
    ClearList();
    // Only an entity with children is filled. For an empty list, the observer's file is cleared
    // and the menu updated.
    if (hasChildren(entity))
        FillList(entity);
    selectAfterFill(entity, [this] {
        EntityObserver().SelectFile(nullptr);
        SelectionChanged();
    });
    // The new entity's stored widths replace the fitted ones, and it becomes the entity whose
    // widths the next follow saves.
    if (entity) {
        LoadColumnWidths(entity);
        m_remembered = entity;
    }
    updateEmptyText();
}

void TfrmEdlFilesContentsView::followJump(TCustomEntity* entity) {
    // Acts only during a jump.
    if (!EntityObserver().Jumping() || !hostVisible())
        return;
    SaveColumnWidths(m_remembered);
    TFocusEventHandler::instance().SetFocusTarget([this] { FocusList(); }, this);
    // The suppress flag stays on through the fill and the selection, so the row chosen for the
    // jump target is not sent back to the observer as a new selection.
    m_suppress = true;
    ClearList();
    m_suppress = true;
    // The list is filled with the target's parent and the target's row is selected; an entity with
    // no parent leaves the list empty.
    if (entity && entity->Parent) {
        FillList(entity->Parent);
        selectRow(IndexOfEntity(entity));
    }
    if (entity) {
        LoadColumnWidths(entity);
        m_remembered = entity;
    }
    m_suppress = false;
    updateEmptyText();
}

void TfrmEdlFilesContentsView::FillItems(TCustomEntity* entity, TStringLists& rows) {
    // The columns come from the followed entity's folder before the base fill.
    SetUpColumns(entity);
    TfrmEdlFileContentsViewOrg::FillItems(entity, rows);
}

void TfrmEdlFilesContentsView::itemSelected(int row, bool selected) {
    // The menu is updated in every case; while suppressed, the observer is not told.
    SelectionChanged();
    if (m_suppress)
        return;
    // A deselection clears the observer's file; a selected row that is not a file sends nothing.
    if (!selected)
        EntityObserver().SelectFile(nullptr);
    else if (TEdlFile* file = asFile(model()->entityAt(row)))
        EntityObserver().SelectFile(file);
}

void TfrmEdlFilesContentsView::SelectionChanged() {
    TfrmEdlFileContentsViewOrg::SelectionChanged();
    updateEmptyText();
}

bool TfrmEdlFilesContentsView::OpenSelected() {
    if (!TfrmEdlFileContentsViewOrg::OpenSelected())
        return false;
    // The file is marked as opened for viewing only after a program took it.
    if (TEdlFile* file = FileToOpen(selectedEntity()))
        markOpenedForViewing(file, true, SystemSettings());
    return true;
}

void TfrmEdlFilesContentsView::stateChanged(TCustomEntity* entity) {
    // A list whose host is hidden is not repainted; the model merges the rows it queues within one
    // turn.
    if (hostVisible())
        model()->refreshEntity(entity);
}

// ---- files of a document ---------------------------------------------------------------------------

TfrmEdlFileContentsView::TfrmEdlFileContentsView(QWidget* parent) : TfrmEdlFileContentsViewOrg(parent) {
    setObjectName(QStringLiteral("frmEdlFileContentsView"));
    // This view has one column and no state column, state items or state handler.
    setSingleColumn(true);
}

void TfrmEdlFileContentsView::formCreate() {
    TfrmEdlFileContentsViewOrg::formCreate();
    // Document selections refill the list; a file selection acts only during a jump.
    EntityObserver().AddDocumentHandler(handler(this, &TfrmEdlFileContentsView::followDocument));
    EntityObserver().AddFileHandler(handler(this, &TfrmEdlFileContentsView::followJump));
}

void TfrmEdlFileContentsView::followDocument(TCustomEntity* entity) {
    if (!hostVisible())
        return;
    // Being single-column, this view saves and loads no widths.
    ClearList();
    if (hasChildren(entity))
        FillList(entity);
    selectAfterFill(entity, [this] {
        EntityObserver().SelectFile(nullptr);
        SelectionChanged();
    });
}

void TfrmEdlFileContentsView::followJump(TCustomEntity* entity) {
    if (!EntityObserver().Jumping() || !hostVisible())
        return;
    // The list is not refilled: the target's row is selected in the list as it is, and an entity
    // not in it clears the selection. Suppressed, so it is not sent back to the observer.
    m_suppress = true;
    selectRow(IndexOfEntity(entity));
    m_suppress = false;
}

void TfrmEdlFileContentsView::FillItems(TCustomEntity* entity, TStringLists& rows) {
    // nullptr makes SetUpColumns give a single column.
    SetUpColumns(nullptr);
    TfrmEdlFileContentsViewOrg::FillItems(entity, rows);
}

void TfrmEdlFileContentsView::itemSelected(int row, bool selected) {
    SelectionChanged();
    if (m_suppress)
        return;
    // A deselection clears the observer's file, except during a jump.
    if (selected) {
        if (TEdlFile* file = asFile(model()->entityAt(row)))
            EntityObserver().SelectFile(file);
    } else if (!EntityObserver().Jumping()) {
        EntityObserver().SelectFile(nullptr);
    }
}

// ---- soil-test files -------------------------------------------------------------------------------

TfrmEdlSTLContentsView::TfrmEdlSTLContentsView(QWidget* parent) : TfrmEdlFileContentsViewOrg(parent) {
    setObjectName(QStringLiteral("frmEdlSTLContentsView"));
    // One column, no state column or handler.
    setSingleColumn(true);
}

void TfrmEdlSTLContentsView::formCreate() {
    TfrmEdlFileContentsViewOrg::formCreate();
    SubscribeHandlers();
}

// The hook decides which observer selection fills the list; this view follows folders, and the H20
// view follows documents instead.
void TfrmEdlSTLContentsView::SubscribeHandlers() {
    EntityObserver().AddFolderHandler(handler(this, &TfrmEdlSTLContentsView::followSelection));
}

void TfrmEdlSTLContentsView::followSelection(TCustomEntity* entity) {
    // Fills from the selected entity's children; with no rows the observer's file is cleared.
    if (!hostVisible())
        return;
    ClearList();
    if (hasChildren(entity))
        FillList(entity);
    selectAfterFill(entity, [this] {
        EntityObserver().SelectFile(nullptr);
        SelectionChanged();
    });
}

void TfrmEdlSTLContentsView::FillItems(TCustomEntity* entity, TStringLists& rows) {
    // nullptr makes SetUpColumns give a single column.
    SetUpColumns(nullptr);
    TfrmEdlFileContentsViewOrg::FillItems(entity, rows);
}

TfrmEdlSTLContentsView_H20::TfrmEdlSTLContentsView_H20(QWidget* parent) : TfrmEdlSTLContentsView(parent) {
    setObjectName(QStringLiteral("frmEdlSTLContentsView_H20"));
}

void TfrmEdlSTLContentsView_H20::SubscribeHandlers() {
    // Replaces the folder subscription; the same followSelection now runs on document selections.
    EntityObserver().AddDocumentHandler(handler(this, &TfrmEdlSTLContentsView::followSelection));
}

// ---- document lists --------------------------------------------------------------------------------

TfrmEdlDocumentContentsViewOrg::TfrmEdlDocumentContentsViewOrg(QWidget* parent)
    : TfrmEdlContentsViewOrg(parent) {}

void TfrmEdlDocumentContentsViewOrg::ResetList() {
    // The remembered entity is forgotten, so no widths are saved under an entity of the earlier
    // list.
    TfrmEdlContentsViewOrg::ResetList();
    m_remembered = nullptr;
}

void TfrmEdlDocumentContentsViewOrg::followContainer(TCustomEntity* entity) {
    // Follows as the file list's followContainer does, but clears the observer's document for an
    // empty list and ends with the afterFollow hook.
    if (!hostVisible() || EntityObserver().Jumping())
        return;
    SaveColumnWidths(m_remembered);
    TFocusEventHandler::instance().SetFocusTarget([this] { FocusList(); }, this);
    ClearList();
    if (hasChildren(entity))
        FillList(entity);
    selectAfterFill(entity, [this] {
        EntityObserver().SelectDocument(nullptr);
        SelectionChanged();
    });
    if (entity) {
        LoadColumnWidths(entity);
        m_remembered = entity;
    }
    updateEmptyText();
    afterFollow(entity);
}

// ---- documents of a folder or binder ---------------------------------------------------------------

TfrmEdlDocumentContentsView::TfrmEdlDocumentContentsView(QWidget* parent)
    : TfrmEdlDocumentContentsViewOrg(parent) {
    setObjectName(QStringLiteral("frmEdlDocumentContentsView"));
    titleBar()->setCaption(kTitleContents);
    titleBar()->setIcon(QIcon(QStringLiteral(":/veritan/contents16.png")));
    // The stretch pushes the relation button to the right edge of the title bar.
    auto* bar = new QHBoxLayout(titleBar());
    bar->setContentsMargins(0, 1, 2, 1);
    bar->addStretch(1);
    m_sbtRelation = new QPushButton(QStringLiteral("関連資料"), titleBar());
    m_sbtRelation->setObjectName(QStringLiteral("sbtRelation"));
    m_sbtRelation->setFixedSize(81, 22);
    m_sbtRelation->setFont(uiFont(12));
    // The button starts disabled; itemSelected enables it for a document row with relations.
    m_sbtRelation->setEnabled(false);
    // Clicking it does not take the focus from the list.
    m_sbtRelation->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(m_sbtRelation);
    connect(m_sbtRelation, &QPushButton::clicked, this, [this] {
        // Opens the relation view for the observer's selected document, when the service is set.
        TEdlDocument* document = EntityObserver().SelectedDocument();
        if (document && TAppServices::instance().openRelationView)
            TAppServices::instance().openRelationView(this, document);
    });
    model()->setFirstColumn(TContentsModel::FirstColumn::State);
    addStateItems();
    setStateHandlerWanted(true);
}

void TfrmEdlDocumentContentsView::formCreate() {
    TfrmEdlDocumentContentsViewOrg::formCreate();
    // Binder and folder selections refill the list; a document selection acts only during a jump.
    // The thumbnail part shows documents.
    EntityObserver().AddBinderHandler(handler(this, &TfrmEdlDocumentContentsViewOrg::followContainer));
    EntityObserver().AddFolderHandler(handler(this, &TfrmEdlDocumentContentsViewOrg::followContainer));
    EntityObserver().AddDocumentHandler(handler(this, &TfrmEdlDocumentContentsView::followJump));
    createThumbPart(TThumbKind::Documents);
}

void TfrmEdlDocumentContentsView::formDestroy() {
    TfrmEdlDocumentContentsViewOrg::formDestroy();
}

void TfrmEdlDocumentContentsView::ResetList() {
    TfrmEdlDocumentContentsViewOrg::ResetList();
    // m_shown is set when FocusList gives the list the focus, and cleared here.
    m_shown = false;
}

void TfrmEdlDocumentContentsView::FocusList() {
    if (isVisible()) {
        lvwContents()->setFocus();
        m_shown = true;
    }
}

TEdlFile* TfrmEdlDocumentContentsView::FileToOpen(TCustomEntity* entity) {
    return FileToOpenOf(entity, true);
}

TContentsMakerClass TfrmEdlDocumentContentsView::MakerClass(TCustomEntity* entity) {
    const TEdlFolder* folder = asFolder(entity);
    // A folder whose Attr is "EZDRAWING" gets the EzDraw maker; any other entity, including a
    // binder, gets the document maker.
    if (folder && folder->Property.Attr == "EZDRAWING")
        return &createContentsMaker<TEdlEzDrawContentsMaker>;
    return &createContentsMaker<TEdlDocContentsMaker>;
}

void TfrmEdlDocumentContentsView::FillItems(TCustomEntity* entity, TStringLists& rows) {
    SetUpColumns(entity);
    TfrmEdlDocumentContentsViewOrg::FillItems(entity, rows);
}

int TfrmEdlDocumentContentsView::ItemOfEntity(TCustomEntity* entity) {
    // -1 for a null entity or an empty list. A document selects its own row; any other entity,
    // such as a followed folder, or a document not in the list, selects row 0. Example: following
    // a folder of 12 documents selects row 0.
    if (!entity || model()->rowCount() == 0)
        return -1;
    const int index = asDocument(entity) ? IndexOfEntity(entity) : -1;
    return index >= 0 ? index : 0;
}

void TfrmEdlDocumentContentsView::SelectionChanged() {
    TfrmEdlDocumentContentsViewOrg::SelectionChanged();
    updateEmptyText();
}

void TfrmEdlDocumentContentsView::itemSelected(int row, bool selected) {
    SelectionChanged();
    TCustomEntity* entity = selected ? model()->entityAt(row) : nullptr;
    // The relation button is enabled only for a selected document row that has relations.
    m_sbtRelation->setEnabled(asDocument(entity) && HasRelations(*entity));
    // A file row selects the file; a document row selects the document and, in a drawing-view
    // folder, also its first child when that child is a file.
    if (selected && !m_suppress) {
        if (TEdlFile* file = asFile(entity)) {
            EntityObserver().SelectFile(file);
        } else if (TEdlDocument* document = asDocument(entity)) {
            EntityObserver().SelectDocument(document);
            const TEdlFolder* folder = FolderOf(document);
            if (folder && folder->Property.ViewType == vtDrawing && !document->Children.empty())
                if (TEdlFile* first = asFile(document->Children[0]))
                    EntityObserver().SelectFile(first);
        }
    } else if (!EntityObserver().Jumping()) {
        EntityObserver().SelectDocument(nullptr);
        EntityObserver().SelectFile(nullptr);
    }
}

void TfrmEdlDocumentContentsView::followJump(TCustomEntity* entity) {
    if (!EntityObserver().Jumping() || !hostVisible())
        return;
    SaveColumnWidths(m_remembered);
    TFocusEventHandler::instance().SetFocusTarget([this] { FocusList(); }, this);
    // The suppress flag stays on through the fill and the selection, so the jump target's row is
    // not sent back to the observer.
    m_suppress = true;
    ClearList();
    m_suppress = true;
    // The document's container fills the list and its row is selected; a target that is not a
    // document leaves the list empty.
    if (TEdlDocument* document = asDocument(entity)) {
        FillList(ContainerOf(document));
        selectRow(IndexOfEntity(document));
    }
    if (entity) {
        LoadColumnWidths(entity);
        m_remembered = entity;
    }
    // The relation button follows the target's folder; a null target hides it.
    updateRelationButton(entity ? FolderOf(entity) : nullptr);
    m_suppress = false;
    updateEmptyText();
}

void TfrmEdlDocumentContentsView::afterFollow(TCustomEntity* entity) {
    // After a follow, the relation button follows the followed folder, or the folder of the
    // followed entity.
    updateRelationButton(folderOrFolderOf(entity));
}

void TfrmEdlDocumentContentsView::updateRelationButton(const TCustomEntity* folder) {
    const TEdlFolder* f = asFolder(folder);
    // Shown only for a folder with UseRelation set; a null or non-folder entity hides it.
    // itemSelected handles enabling it.
    m_sbtRelation->setVisible(f && f->Property.UseRelation);
}

bool TfrmEdlDocumentContentsView::OpenSelected() {
    if (!TfrmEdlDocumentContentsViewOrg::OpenSelected())
        return false;
    if (TEdlFile* file = FileToOpen(selectedEntity()))
        markOpenedForViewing(file, true, SystemSettings());
    return true;
}

void TfrmEdlDocumentContentsView::stateChanged(TCustomEntity* entity) {
    // A list whose host is hidden is not repainted; the model merges the rows it queues within one
    // turn.
    if (hostVisible())
        model()->refreshEntity(entity);
}

// ---- files of a boring or test folder --------------------------------------------------------------

TfrmEdlBoringContentsView::TfrmEdlBoringContentsView(QWidget* parent)
    : TfrmEdlDocumentContentsViewOrg(parent) {
    setObjectName(QStringLiteral("frmEdlBoringContentsView"));
    model()->setIcons(TContentsModel::Icons::File);
    // The boring list's inspection-state handler has nothing to do: its rows show no state.
}

void TfrmEdlBoringContentsView::formCreate() {
    // Binder and folder selections refill the list; a file selection acts only during a jump. The
    // thumbnail part shows test pictures.
    TfrmEdlDocumentContentsViewOrg::formCreate();
    EntityObserver().AddBinderHandler(handler(this, &TfrmEdlDocumentContentsViewOrg::followContainer));
    EntityObserver().AddFolderHandler(handler(this, &TfrmEdlDocumentContentsViewOrg::followContainer));
    EntityObserver().AddFileHandler(handler(this, &TfrmEdlBoringContentsView::followJump));
    createThumbPart(TThumbKind::TestPictures);
}

void TfrmEdlBoringContentsView::formDestroy() {
    TfrmEdlDocumentContentsViewOrg::formDestroy();
}

TEdlFile* TfrmEdlBoringContentsView::FileToOpen(TCustomEntity* entity) {
    return FileToOpenOf(entity, false);
}

TContentsMakerClass TfrmEdlBoringContentsView::MakerClass(TCustomEntity* entity) {
    // The maker depends on the view type of the folder, either the entity itself or its folder.
    // Boring and test types get their makers; any other type, or no folder, gets null and the list
    // stays empty.
    const TEdlFolder* folder = folderOrFolderOf(entity);
    const int viewType = folder ? folder->Property.ViewType : 0;
    if (viewType == vtBoring)
        return &createContentsMaker<TEdlBoringContentsMaker>;
    if (viewType == vtTest)
        return &createContentsMaker<TEdlTestContentsMaker>;
    return nullptr;
}

void TfrmEdlBoringContentsView::MakeRows(TCustomEntity* entity, TEdlContentsMaker& maker,
                                         TStringLists& rows) {
    const TCustomEntityNode* node = asNode(entity);
    if (!node) {
        rows.clear();
        return;
    }
    // The test maker is told whether this is a photo list; the boring maker gets the plain call.
    if (dynamic_cast<TEdlTestContentsMaker*>(&maker))
        maker.MakeWithFlag(PhotoList, node->Children, rows);
    else
        maker.Make(node->Children, rows);
}

void TfrmEdlBoringContentsView::FillItems(TCustomEntity* entity, TStringLists& rows) {
    SetUpColumns(entity);
    TfrmEdlDocumentContentsViewOrg::FillItems(entity, rows);
}

void TfrmEdlBoringContentsView::itemSelected(int row, bool selected) {
    SelectionChanged();
    // Without PhotoList, a selection in this list is not sent to the observer at all.
    if (!PhotoList)
        return;
    // A selected file row is sent unless suppressed; a deselection clears the observer's file
    // unless a jump is under way.
    if (selected) {
        if (TEdlFile* file = asFile(model()->entityAt(row)); file && !m_suppress)
            EntityObserver().SelectFile(file);
    } else if (!EntityObserver().Jumping()) {
        EntityObserver().SelectFile(nullptr);
    }
}

void TfrmEdlBoringContentsView::followJump(TCustomEntity* entity) {
    // Unlike the other jump handlers, this one sets no focus target and leaves the empty text as
    // it is.
    if (!EntityObserver().Jumping() || !hostVisible())
        return;
    SaveColumnWidths(m_remembered);
    m_suppress = true;
    ClearList();
    m_suppress = true;
    // The file's container fills the list and the file's row is selected; a target that is not a
    // file leaves the list empty.
    if (TEdlFile* file = asFile(entity)) {
        FillList(ContainerOf(file));
        selectRow(IndexOfEntity(file));
    }
    if (entity) {
        LoadColumnWidths(entity);
        m_remembered = entity;
    }
    m_suppress = false;
}

} // namespace veritan

/*
 * Shows, for one document, three tabs of related documents (meetings, drawings, photos) in a
 * window of its own. Each tab's list is fed by a controller that builds rows from MakeRelations
 * into a TRelationListModel, and the drawing and photo tabs also hold a thumbnail card view in a
 * stack, switched by a list mode kept in the settings. The meeting list is drawn by
 * TMeetRowDelegate, which places each row's band by its position before, at or after the document
 * itself. A change handler registered on the construction folder's tree passes state changes to
 * the rows and cards. TRelationViewManager keeps one window per document and deletes a window once
 * it is hidden by a call or closed.
 */
#include "forms/RelationView.h"

#include "thumbs/ThumbViews.h"

#include "base/SettingsStore.h"
#include "framework/FormControl.h"
#include "framework/Messages.h"
#include "framework/Services.h"
#include "framework/Shell.h"
#include "framework/StateImages.h"
#include "inspection/InspectData.h"
#include "inspection/InspectMsgs.h"
#include "model/ChangeEvents.h"
#include "relations/RelationRows.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace veritan {

namespace {

// The settings section of the window, and the prefix of each list's own column-width store
// (section + "\\" + list name).
constexpr const char* kSection = "frmRelationView";
// Indexed by Tab: the object names of the three lists in tab order, also the sub-keys of their
// column widths.
constexpr const char* kListNames[] = {"lvwMeetRelation", "lvwDrawingRelation", "lvwPhotoRelation"};
// Every meeting row has this height; paint splits it so a band is half of it (16).
constexpr int kMeetRowHeight = 32;
constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 85;
// Fills the band of the row of the document itself, and the legend's swatch in front of the
// document's name.
const QColor kSelfBand(191, 255, 191);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Built once; the caption of rows whose relation is invalid, and the text column 0 is sized to
// fit.
const QString& invalidCaption() {
    static const QString text = QStringLiteral("(無効な関連付け)");
    return text;
}

// The document's first child when it is a file.
TEdlFile* firstFile(const TEdlDocument* document) {
    // Null for a null or invalid document, or one without children.
    if (!document || document->IsInvalid() || document->Children.empty())
        return nullptr;
    return asFile(document->Children[0]);
}

QString missingFileMessage(const TEdlFile* file) {
    if (!file)
        return QStringLiteral("表示できるファイルがありません。");
    // -1 when the file has no delivered file; only a medium number of 1 or more is named in the
    // message, any other case gets the general text.
    const int medium = file->DeliveredFile ? file->DeliveredFile->MediaNo : -1;
    if (medium >= 1)
        return QStringLiteral("現在挿入されているメディアにファイルが見つかりません。\n\r%1番目のメディアを挿入してください。"
                              "\n\r\n\rOKボタンを選択後、「メイン画面」にて [更新(F5)] を行ってください。")
            .arg(medium);
    return QStringLiteral("読み込まれたメディアの中にファイルが見つかりません。\n\r読み込まれていないメディアを挿入してください。"
                          "\n\r\n\rOKボタンを選択後、「メイン画面」にて [更新(F5)] を行ってください。");
}

// The two link icons: an arrow up to the upper record, an arrow down to the lower one.
QIcon linkIcon(bool up) {
    // A 16×16 transparent pixmap: a vertical stroke at x 8 from y 3 to 13, with a filled triangle
    // head at the top (tip at y 2) or at the bottom (tip at y 14).
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 90, 170), 2));
    p.drawLine(8, 3, 8, 13);
    const QPolygonF head = up ? QPolygonF({QPointF(3, 8), QPointF(8, 2), QPointF(13, 8)})
                              : QPolygonF({QPointF(3, 8), QPointF(8, 14), QPointF(13, 8)});
    p.setBrush(QColor(40, 90, 170));
    p.drawPolygon(head);
    return QIcon(pixmap);
}

// The QImage constructor only wraps the bitmap's buffer, so copy() gives an image that owns its
// pixels and outlives the bitmap; rows are read as 3-byte RGB at the bitmap's stride.
QImage toImage(const Bitmap& bitmap) {
    if (bitmap.empty())
        return {};
    return QImage(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
                  QImage::Format_RGB888)
        .copy();
}

} // namespace

// ---- list model ----------------------------------------------------------------------------------

TRelationListModel::TRelationListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resetting the columns also drops every row, so setItems has to follow (FillRows after
// SetUpColumns in loadTabs).
void TRelationListModel::setColumns(const std::vector<std::string>& captions) {
    beginResetModel();
    m_columns.clear();
    for (const std::string& c : captions)
        m_columns.push_back(qs(c));
    m_items.clear();
    endResetModel();
}

// A full reset: the views lose their selection and current row.
void TRelationListModel::setItems(std::vector<TRelationItem> items) {
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

// Null for any row outside the items; callers check before use.
const TRelationItem* TRelationListModel::item(int row) const {
    return row >= 0 && row < static_cast<int>(m_items.size()) ? &m_items[row] : nullptr;
}

// Updates each row whose document's first file is this file, once per matching row, but only rows
// that already show a state (State >= 0); only column 0 changes, so only its cell is reported.
void TRelationListModel::updateState(const TEdlFile& file) {
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        TRelationItem& item = m_items[row];
        if (item.invalid() || firstFile(item.Document) != &file || item.State < 0)
            continue;
        item.State = file.InspectState();
        item.Caption = qs(std::string(InspectStateText(file.InspectState())));
        const QModelIndex at = index(static_cast<int>(row), 0);
        Q_EMIT dataChanged(at, at);
    }
}

// A flat table: a valid parent has no children.
int TRelationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int TRelationListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Column 0 gives Caption as text and tooltip; the other columns are blank for invalid rows and an
// empty string past the row's ColumnTexts. The state icon goes only to column 0 of rows with a
// state.
QVariant TRelationListModel::data(const QModelIndex& index, int role) const {
    const TRelationItem* it = item(index.row());
    if (!it)
        return {};
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (column == 0)
            return it->Caption;
        if (it->invalid())
            return {};
        return column < static_cast<int>(it->ColumnTexts.size()) ? qs(it->ColumnTexts[column]) : QString();
    }
    if (role == Qt::DecorationRole && column == 0 && it->State >= 0)
        return stateIcon(static_cast<std::uint8_t>(it->State));
    return {};
}

// Only horizontal captions exist; any other section or role gives nothing.
QVariant TRelationListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(m_columns.size()))
        return m_columns[section];
    return {};
}

// ---- controllers ---------------------------------------------------------------------------------

TCustomRelationListViewController::TCustomRelationListViewController(QTreeView* list, TRelationListModel* model,
                                                                     int relationType)
    : m_list(list), m_model(model), m_relationType(relationType) {}

// Without inspect data the columns are built from a null folder. Every column starts at 100 wide
// (at least 50), then column 0 is widened: a caption 80 wide gives max(100, 128) = 128.
void TCustomRelationListViewController::SetUpColumns() {
    const TEdlFolder* root = HasInspectData() ? &InspectData().ConstructionFolder() : nullptr;
    m_columns = RelationColumns(root ? RelationColumnsFolder(*root, m_relationType) : nullptr);
    m_model->setColumns(m_columns);
    m_list->header()->setMinimumSectionSize(50);
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c)
        m_list->setColumnWidth(c, 100);
    // The first column carries the icons before its text: room for "(無効な関連付け)".
    m_list->setColumnWidth(0, std::max(100, m_list->fontMetrics().horizontalAdvance(invalidCaption()) + 48));
}

// With no document the list stays empty. Each relation becomes one row in the same order: invalid
// ones get only the invalid caption, valid ones get the state (when the controller shows states
// and a first file exists), the cells of m_columns, the subclass's text changes and then its
// RowAdded hook with the row number.
void TCustomRelationListViewController::FillRows() {
    TRelationList relations;
    if (m_document)
        MakeRelations(*m_document, m_relationType, relations);
    std::vector<TRelationItem> items;
    items.reserve(relations.size());
    for (std::size_t row = 0; row < relations.size(); ++row) {
        TRelationItem item;
        item.Document = relations[row];
        if (item.invalid()) {
            item.Caption = invalidCaption();
        } else {
            if (const TEdlFile* file = firstFile(item.Document); ShowsState() && file) {
                item.State = file->InspectState();
                item.Caption = qs(std::string(InspectStateText(file->InspectState())));
            }
            item.ColumnTexts = DocumentCells(*item.Document, m_columns);
            SetRowTexts(item);
        }
        RowAdded(item, row, relations);
        items.push_back(std::move(item));
    }
    m_model->setItems(std::move(items));
}

void TMeetRelationListViewController::SetRowTexts(TRelationItem&) const {
    // Column 0 shows the state; the other columns come from the texts as they are.
}

void TMeetRelationListViewController::RowAdded(TRelationItem& item, std::size_t row,
                                               const TRelationList& list) const {
    // Finds the document itself in the relation list; when it is absent self ends at the list's
    // size and every row is upper. Example: [A, B, self, C] gives self 2, rows 0 and 1 upper, 2
    // self, 3 lower.
    std::size_t self = 0;
    while (self < list.size() && list[self] != Document())
        ++self;
    item.Position = row < self ? mpUpper : row == self ? mpSelf : mpLower;
}

void TDrawingRelationListViewController::SetRowTexts(TRelationItem&) const {}

// Replaces any caption set from the state with the first cell (empty without cells); State is
// kept, so the state icon still shows.
void TPhotoRelationListViewController::SetRowTexts(TRelationItem& item) const {
    item.Caption = item.ColumnTexts.empty() ? QString() : qs(item.ColumnTexts.front());
}

// ---- meeting row drawing -------------------------------------------------------------------------

TMeetRowDelegate::TMeetRowDelegate(QTreeView* list)
    : QStyledItemDelegate(list), m_list(list), m_upper(linkIcon(true)), m_lower(linkIcon(false)) {}

// The row height is fixed whatever the font asks for.
QSize TMeetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kMeetRowHeight);
    return size;
}

void TMeetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The delegate is set only on the meeting list, whose model is a TRelationListModel.
    const auto* model = static_cast<const TRelationListModel*>(index.model());
    const TRelationItem* item = model->item(index.row());
    if (!item)
        return;
    const QRect rect = option.rect;
    const int h = rect.height();
    // A half-height band: upper rows use the top half, lower rows the bottom half, any other
    // position the middle; with h 32 that is 0–16, 16–32 and 8–24.
    QRect band = rect;
    band.setHeight(h / 2);
    if (item->Position == mpLower)
        band.moveTop(rect.top() + h / 2);
    else if (item->Position != mpUpper)
        band.moveTop(rect.top() + h / 4);

    const QPalette& pal = option.palette;
    painter->save();
    // The whole row gets the base colour; only the band is highlighted, and without focus the band
    // is a darker Midlight with the text keeping its normal colour.
    painter->fillRect(rect, pal.color(QPalette::Base));
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = m_list->hasFocus();
    QColor textColour = pal.color(QPalette::Text);
    if (selected) {
        painter->fillRect(band, focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Midlight).darker(105));
        if (focused)
            textColour = pal.color(QPalette::HighlightedText);
    } else if (item->Position == mpSelf) {
        painter->fillRect(band, kSelfBand);
    }

    const int column = index.column();
    int left = rect.left() + 3;
    if (column == 0) {
        // The link icon in the column's margin, the state icon after it.
        if (item->Position == mpUpper || item->Position == mpLower) {
            const QIcon& link = item->Position == mpUpper ? m_upper : m_lower;
            const int y = item->Position == mpUpper ? rect.bottom() - 16 : rect.top();
            link.paint(painter, QRect(rect.left() + 4, y, 16, 16));
        }
        left = rect.left() + 22;
        if (item->State >= 0) {
            // State icon at the top for upper rows, 16 down for lower rows, centred otherwise (8
            // down when h is 32); text then starts 18 further right.
            const int y = item->Position == mpUpper   ? rect.top()
                          : item->Position == mpLower ? rect.top() + 16
                                                      : rect.top() + (h - 16) / 2;
            stateIcon(static_cast<std::uint8_t>(item->State)).paint(painter, QRect(left, y, 16, 16));
            left += 18;
        }
        left += 2;
    }
    // Text runs from after the icons to 4 short of the right edge, vertically within the band, cut
    // with an ellipsis to fit.
    const QRect textRect(left, band.top(), rect.right() - 4 - left, band.height());
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(textColour);
    painter->setFont(option.font);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    // The dotted focus frame is drawn only around column 0's band of the focused current row.
    if (selected && focused && (option.state & QStyle::State_HasFocus) && column == 0) {
        painter->setPen(QPen(pal.color(QPalette::HighlightedText), 1, Qt::DotLine));
        painter->drawRect(band.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// ---- window --------------------------------------------------------------------------------------

TfrmRelationView::TfrmRelationView(QWidget* parent)
    : QMainWindow(parent), m_exRg(CreateExtRegistry(kSection)) {
    setProperty("helpContext", kHelpContext); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmRelationView"));
    setWindowTitle(QStringLiteral("関連資料"));
    // Closing does not delete the window; the manager deletes it (Remove through OnHide, or
    // CloseAll).
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(493, 420);
    createActions();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("pgcRelation"));

    // Meeting tab: the legend line over the list.
    auto* meet = new QWidget(m_tabs);
    meet->setObjectName(QStringLiteral("tbsMeet"));
    auto* meetLayout = new QVBoxLayout(meet);
    meetLayout->setContentsMargins(2, 2, 2, 2);
    meetLayout->setSpacing(2);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(4);
    auto* selfIcon = new QLabel(meet);
    QPixmap selfBox(14, 14);
    selfBox.fill(kSelfBand);
    selfIcon->setPixmap(selfBox);
    legend->addWidget(selfIcon);
    m_target = new QLabel(meet);
    m_target->setObjectName(QStringLiteral("lblTarget"));
    // The document's name takes what the two link legends leave (its full text is the tooltip).
    m_target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    legend->addWidget(m_target, 1);
    // Two icon and caption pairs, the upper link first.
    for (bool up : {true, false}) {
        auto* icon = new QLabel(meet);
        icon->setPixmap(linkIcon(up).pixmap(16, 16));
        legend->addWidget(icon);
        legend->addWidget(new QLabel(up ? QStringLiteral(":上位打合せ簿") : QStringLiteral(":下位打合せ簿"), meet));
    }
    meetLayout->addLayout(legend);
    // createListPage fills m_lists and m_models for the tab; the controllers built below take
    // those pointers, so the pages come first.
    meetLayout->addWidget(createListPage(tbsMeet), 1);
    m_tabs->addTab(meet, QStringLiteral("関連打合せ簿"));

    for (Tab tab : {tbsDrawing, tbsPhoto}) {
        auto* page = new QWidget(m_tabs);
        page->setObjectName(tab == tbsDrawing ? QStringLiteral("tbsDrawing") : QStringLiteral("tbsPhoto"));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        // Page 0 of the stack is the list, page 1 the card view; SetListMode switches between
        // them.
        m_stacks[tab] = new QStackedWidget(page);
        m_stacks[tab]->addWidget(createListPage(tab));
        // The card grid of the thumbnail views; its pictures come from the picture service while it is
        // shown, so nothing is decoded when the window opens (in list mode not at all).
        m_thumbViews[tab] = new TfrmRelationThumbView(m_stacks[tab]);
        m_thumbViews[tab]->setObjectName(tab == tbsDrawing ? QStringLiteral("frmDrawingThumbView")
                                                           : QStringLiteral("frmPhotoThumbView"));
        CreateForm(m_thumbViews[tab]);
        m_thumbViews[tab]->stxt()->setText(QStringLiteral("関連付けされた書類がありません。"));
        m_thumbViews[tab]->stxt()->adjustSize();
        // The card view's own open entry is hidden and this window's open and jump actions are
        // added, so its popup shares their handlers and enabled states.
        m_thumbViews[tab]->pmiOpen()->setVisible(false);
        m_thumbViews[tab]->popupMenu()->addAction(m_pmOpen);
        m_thumbViews[tab]->popupMenu()->addAction(m_pmJump);
        m_thumbs[tab] = m_thumbViews[tab]->ListView();
        connect(m_thumbViews[tab], &TfrmRelationThumbView::openWanted, this, &TfrmRelationView::OpenSelected);
        // Both current and selection changes of the cards refresh the commands.
        connect(m_thumbs[tab]->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TfrmRelationView::updateCommands);
        connect(m_thumbs[tab]->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TfrmRelationView::updateCommands);
        m_stacks[tab]->addWidget(m_thumbViews[tab]);
        pageLayout->addWidget(m_stacks[tab]);
        m_tabs->addTab(page, tab == tbsDrawing ? QStringLiteral("関連図面") : QStringLiteral("関連写真"));
    }
    layout->addWidget(m_tabs);
    setCentralWidget(central);

    // One controller per tab, each with the list, model and relation type of its tab.
    m_controllers[tbsMeet] =
        std::make_unique<TMeetRelationListViewController>(m_lists[tbsMeet], m_models[tbsMeet], rtMeet);
    m_controllers[tbsDrawing] = std::make_unique<TDrawingRelationListViewController>(
        m_lists[tbsDrawing], m_models[tbsDrawing], rtDrawing);
    m_controllers[tbsPhoto] =
        std::make_unique<TPhotoRelationListViewController>(m_lists[tbsPhoto], m_models[tbsPhoto], rtPhoto);
    // Only the meeting list gets the banded rows.
    m_lists[tbsMeet]->setItemDelegate(new TMeetRowDelegate(m_lists[tbsMeet]));

    // The status bar belongs to a window without a parent window.
    if (!parent)
        setStatusBar(new QStatusBar(this));

    // The minimum client size equals the starting size.
    m_fmc = new TFormControl(this, QStringLiteral("frmRelationView"));
    m_fmc->SetMinClientSize(493, 420);

    // The stored mode, list by default; SetListMode needs the stacks and card views built above
    // and writes the mode back at once.
    m_listMode = m_exRg->ReadBool("VIEW_TYPE", true);
    SetListMode(m_listMode);
    // A tab shown for the first time gets a default selection, and the commands follow the new
    // tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        selectOnShow(activeTab());
        updateCommands();
    });

    // Registered on the whole construction tree so any file's state change reaches stateChanged;
    // the destructor unregisters it from the same folder.
    m_stateHandler = std::make_unique<TCallbackChangeEventHandler>([this](TModelObject* o) { stateChanged(o); });
    if (HasInspectData())
        RegisterOnTree(InspectData().ConstructionFolder(), m_stateHandler.get());
}

TfrmRelationView::~TfrmRelationView() {
    if (HasInspectData())
        UnregisterFromTree(InspectData().ConstructionFolder(), m_stateHandler.get());
}

void TfrmRelationView::createActions() {
    // An action owned by the window with the given object name.
    auto make = [this](const QString& text, const char* name) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_miOpen = make(QStringLiteral("開く(&O)"), "miOpen");
    QAction* miClose = make(QStringLiteral("閉じる(&C)"), "miClose");
    m_miList = make(QStringLiteral("一覧(&L)"), "miList");
    m_miThumb = make(QStringLiteral("サムネイル(&T)"), "miThumb");
    // The group makes the list and thumbnail checks exclusive.
    auto* group = new QActionGroup(this);
    for (QAction* a : {m_miList, m_miThumb}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    QAction* miContents = make(QStringLiteral("目次(&C)"), "miContents");
    QAction* miKeyword = make(QStringLiteral("キーワードの検索(&K)"), "miKeyword");
    // Eight ideographic spaces separate the caption from "F1".
    QAction* miExplain = make(QStringLiteral("説明(&H)") + QString(8, QChar(0x3000)) + QStringLiteral("F1"), "miExplain");
    m_tbnOpen = make(QStringLiteral("開 く"), "tbnOpen");
    QAction* tbnClose = make(QStringLiteral("閉じる"), "tbnClose");
    m_pmOpen = make(QStringLiteral("開く(&O)"), "pmOpen");
    m_pmJump = make(QStringLiteral("メイン画面で表示(&J)"), "pmJump");
    m_tbnOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    tbnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(m_miOpen);
    file->addAction(miClose);
    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->addAction(m_miList);
    view->addAction(m_miThumb);
    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(miContents);
    help->addAction(miKeyword);
    help->addAction(miExplain);

    auto* bar = addToolBar(QStringLiteral("tlb"));
    bar->setObjectName(QStringLiteral("tlb"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(20, 20));
    bar->addAction(m_tbnOpen);
    m_tbnView = new QToolButton(bar);
    m_tbnView->setObjectName(QStringLiteral("tbnView"));
    m_tbnView->setText(QStringLiteral("表示切替"));
    m_tbnView->setIcon(QIcon(QStringLiteral(":/veritan/tb_view.png")));
    m_tbnView->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tbnView->setPopupMode(QToolButton::MenuButtonPopup);
    auto* popup = new QMenu(m_tbnView);
    popup->addAction(m_miList);
    popup->addAction(m_miThumb);
    m_tbnView->setMenu(popup);
    bar->addWidget(m_tbnView);
    bar->addSeparator();
    bar->addAction(tbnClose);

    // Opening is reached from the menu, the tool bar and the popup here, and by double-click and
    // Return elsewhere.
    for (QAction* a : {m_miOpen, m_tbnOpen, m_pmOpen})
        connect(a, &QAction::triggered, this, &TfrmRelationView::OpenSelected);
    connect(m_pmJump, &QAction::triggered, this, &TfrmRelationView::JumpToSelected);
    connect(miClose, &QAction::triggered, this, &QWidget::close);
    connect(tbnClose, &QAction::triggered, this, &QWidget::close);
    connect(m_miList, &QAction::triggered, this, [this] { SetListMode(true); });
    connect(m_miThumb, &QAction::triggered, this, [this] { SetListMode(false); });
    // The button itself toggles the mode; its menu arrow offers both choices.
    connect(m_tbnView, &QToolButton::clicked, this, [this] { SetListMode(!m_listMode); });
    connect(miContents, &QAction::triggered, this, [this] { showHelpContents(this); });
    connect(miKeyword, &QAction::triggered, this, [this] { showHelpIndex(this); });
    connect(miExplain, &QAction::triggered, this, [this] { showHelpContext(this, kHelpContext); });
}

// The list is made without a parent; adding it to the layout or the stack gives it one. One row at
// a time, no sorting or editing, and its context menu is its actions.
QWidget* TfrmRelationView::createListPage(Tab tab) {
    auto* list = new QTreeView;
    list->setObjectName(QLatin1String(kListNames[tab]));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addAction(m_pmOpen);
    list->addAction(m_pmJump);
    m_models[tab] = new TRelationListModel(list);
    list->setModel(m_models[tab]);
    connect(list, &QTreeView::doubleClicked, this, &TfrmRelationView::OpenSelected);
    // A click makes a row current before it selects it: the commands follow the selection.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmRelationView::updateCommands);
    m_lists[tab] = list;

    // A label over the list's viewport, passing clicks through; eventFilter keeps it the
    // viewport's size.
    m_empty[tab] = new QLabel(QStringLiteral("関連付けされた書類がありません。"), list->viewport());
    m_empty[tab]->setObjectName(QStringLiteral("lblEmpty"));
    m_empty[tab]->setAlignment(Qt::AlignCenter);
    m_empty[tab]->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty[tab]->hide();
    list->viewport()->installEventFilter(this);
    return list;
}

// The name falls back to JPNName when Name is empty. Labels over 38 characters are cut to 37 plus
// "…": a 45-character label shows 38; the tooltip keeps the full text.
void TfrmRelationView::SetDocument(TEdlDocument* document) {
    m_document = document;
    const QString name = document ? qs(document->Name.empty() ? document->JPNName : document->Name) : QString();
    const QString label = QStringLiteral(":検査対象書類(%1)").arg(name);
    m_target->setText(label.size() > 38 ? label.left(37) + QStringLiteral("…") : label);
    m_target->setToolTip(label);
    loadTabs();
}

// Per tab, in this order: the document, the columns (which clear the rows), the stored widths
// (they need the column count), the rows, the empty text. Cards exist only for drawings and
// photos.
void TfrmRelationView::loadTabs() {
    for (Tab tab : {tbsMeet, tbsDrawing, tbsPhoto}) {
        m_controllers[tab]->SetDocument(m_document);
        m_controllers[tab]->SetUpColumns();
        loadColumnWidths(tab);
        m_controllers[tab]->FillRows();
        showEmptyText(tab);
    }
    fillThumbnails(tbsDrawing);
    fillThumbnails(tbsPhoto);
    updateCommands();
}

// An empty list takes the application's Button colour as its base and shows the centred label.
void TfrmRelationView::showEmptyText(Tab tab) {
    QTreeView* list = m_lists[tab];
    const bool empty = m_models[tab]->rowCount() == 0;
    QPalette p = list->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(empty ? QPalette::Button : QPalette::Base));
    list->setPalette(p);
    m_empty[tab]->setGeometry(list->viewport()->rect());
    m_empty[tab]->setVisible(empty);
}

// Without a document or inspect data the cards are cleared; otherwise the relations are built
// again with the tab's relation type and passed as entities.
void TfrmRelationView::fillThumbnails(Tab tab) {
    if (!m_document || !HasInspectData()) {
        m_thumbViews[tab]->Clear();
        return;
    }
    TRelationList relations;
    MakeRelations(*m_document, m_controllers[tab]->RelationType(), relations);
    m_thumbViews[tab]->Fill(std::vector<TCustomEntity*>(relations.begin(), relations.end()));
}

TfrmRelationView::Tab TfrmRelationView::activeTab() const {
    // Keeps the cast within the three tabs; an index of -1 becomes the meeting tab.
    return static_cast<Tab>(std::clamp(m_tabs->currentIndex(), 0, 2));
}

// The card view is read for drawings and photos in thumbnail mode, the list otherwise; the first
// selected index gives the row, -1 when nothing is selected.
int TfrmRelationView::selectedRow(Tab tab) const {
    const QModelIndexList rows = (tab != tbsMeet && !m_listMode ? static_cast<QAbstractItemView*>(m_thumbs[tab])
                                                                 : static_cast<QAbstractItemView*>(m_lists[tab]))
                                     ->selectionModel()
                                     ->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// In thumbnail mode the document comes from the card's entity and may be null.
TEdlDocument* TfrmRelationView::SelectedDocument() const {
    const Tab tab = activeTab();
    const int row = selectedRow(tab);
    if (row < 0)
        return nullptr;
    if (tab != tbsMeet && !m_listMode)
        return asDocument(m_thumbViews[tab]->model()->card(row).entity);
    const TRelationItem* item = m_models[tab]->item(row);
    return item ? item->Document : nullptr;
}

// Open and jump need a selected, valid document; the view switch works only on the drawing and
// photo tabs.
void TfrmRelationView::updateCommands() {
    const TEdlDocument* document = SelectedDocument();
    const bool real = document && !document->IsInvalid();
    for (QAction* a : {m_miOpen, m_tbnOpen, m_pmOpen, m_pmJump})
        a->setEnabled(real);
    const bool switchable = activeTab() != tbsMeet;
    m_miList->setEnabled(switchable);
    m_miThumb->setEnabled(switchable);
    m_tbnView->setEnabled(switchable);
}

// Opens the delivered file with its associated program when it exists; otherwise a message names
// the medium to insert when known.
void TfrmRelationView::OpenSelected() {
    TEdlDocument* document = SelectedDocument();
    if (!document || document->IsInvalid())
        return;
    TEdlFile* file = firstFile(document);
    if (file && file->DeliveredFile && file->DeliveredFile->Exists())
        openWithAssociatedProgram(this, qs(file->DeliveredFile->Path));
    else
        showInformation(this, missingFileMessage(file));
}

void TfrmRelationView::JumpToSelected() {
    TEdlDocument* document = SelectedDocument();
    if (!document || document->IsInvalid())
        return;
    // The main window shows the document's folder with the document and its first file selected.
    if (TEdlFile* file = firstFile(document))
        EntityObserver().JumpToEntity(file);
    else
        EntityObserver().JumpToEntity(document);
    // Raises the active window only when it is another window than this one.
    if (QWidget* main = QApplication::activeWindow(); main && main != this)
        main->raise();
}

// Rows are read before m_listMode changes, because selectedRow reads the view of the current mode;
// rows[0] (meetings) stays -1.
void TfrmRelationView::SetListMode(bool list) {
    // The row selected in the view shown before is selected in the view shown now.
    int rows[3] = {-1, -1, -1};
    for (Tab tab : {tbsDrawing, tbsPhoto})
        rows[tab] = selectedRow(tab);
    m_listMode = list;
    // Written on every call, also the one from the constructor.
    m_exRg->WriteBool("VIEW_TYPE", list);
    m_miList->setChecked(list);
    m_miThumb->setChecked(!list);
    for (Tab tab : {tbsDrawing, tbsPhoto}) {
        QAbstractItemView* shown = list ? static_cast<QAbstractItemView*>(m_lists[tab]) : m_thumbs[tab];
        m_stacks[tab]->setCurrentWidget(list ? static_cast<QWidget*>(m_lists[tab]) : m_thumbViews[tab]);
        // The row is carried over only when the newly shown view has it.
        if (rows[tab] >= 0 && rows[tab] < shown->model()->rowCount())
            shown->setCurrentIndex(shown->model()->index(rows[tab], 0));
        if (tab == activeTab())
            shown->setFocus();
    }
    updateCommands();
}

// Acts only on a non-empty view without a selection. Row 0 is chosen, except on the meeting tab,
// where the last row at the document itself wins.
void TfrmRelationView::selectOnShow(Tab tab) {
    QAbstractItemView* view =
        tab != tbsMeet && !m_listMode ? static_cast<QAbstractItemView*>(m_thumbs[tab]) : m_lists[tab];
    const int count = view->model()->rowCount();
    if (count == 0 || view->selectionModel()->hasSelection())
        return;
    int row = 0;
    if (tab == tbsMeet)
        for (int r = 0; r < count; ++r)
            if (m_models[tbsMeet]->item(r)->Position == mpSelf)
                row = r;
    view->setCurrentIndex(view->model()->index(row, 0));
}

void TfrmRelationView::loadColumnWidths(Tab tab) {
    // Each list has its own store; a stored width is floored at 50, and the current width is the
    // default.
    auto store = CreateExtRegistry(std::string(kSection) + "\\" + kListNames[tab]);
    for (int c = 0; c < m_models[tab]->columnCount(); ++c)
        m_lists[tab]->setColumnWidth(
            c, std::max(50, store->ReadInteger("LVColWidth" + std::to_string(c), m_lists[tab]->columnWidth(c))));
}

// Runs when the window is hidden by a call or loses activation.
void TfrmRelationView::saveColumnWidths() {
    for (Tab tab : {tbsMeet, tbsDrawing, tbsPhoto}) {
        auto store = CreateExtRegistry(std::string(kSection) + "\\" + kListNames[tab]);
        for (int c = 0; c < m_models[tab]->columnCount(); ++c)
            store->WriteInteger("LVColWidth" + std::to_string(c), m_lists[tab]->columnWidth(c));
    }
}

// Only files with a folder count; the folder name picks the tab. Meeting files update the meeting
// rows, drawing files the drawing rows and cards, photo files only the cards.
void TfrmRelationView::stateChanged(TModelObject* object) {
    const TEdlFile* file = asFile(dynamic_cast<TCustomEntity*>(object));
    const TEdlFolder* folder = file ? FolderOf(file) : nullptr;
    if (!folder)
        return;
    if (folder->Name == "MEET") {
        m_models[tbsMeet]->updateState(*file);
    } else if (folder->Name == "DRAWINGS" || folder->Name == "DRAWINGF") {
        m_models[tbsDrawing]->updateState(*file);
        m_thumbViews[tbsDrawing]->model()->stateChanged(file);
    } else if (folder->Name == "PHOTO") {
        m_thumbViews[tbsPhoto]->model()->stateChanged(file); // the cards' state strips
    }
}

// The empty labels are placed again now the viewports have their size, and each tab gets its
// default selection.
void TfrmRelationView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    for (Tab tab : {tbsMeet, tbsDrawing, tbsPhoto}) {
        showEmptyText(tab);
        selectOnShow(tab);
    }
    updateCommands();
}

// Hides made by the system (such as minimising) are ignored; others save the widths and call
// OnHide, which the manager uses to delete the window.
void TfrmRelationView::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    saveColumnWidths();
    if (OnHide)
        OnHide(this);
}

// Saves the widths whenever the window stops being the active one.
void TfrmRelationView::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        saveColumnWidths();
}

// Keeps each empty label the size of its list's viewport; the event always goes on.
bool TfrmRelationView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        for (Tab tab : {tbsMeet, tbsDrawing, tbsPhoto})
            if (watched == m_lists[tab]->viewport())
                m_empty[tab]->setGeometry(m_lists[tab]->viewport()->rect());
    return QMainWindow::eventFilter(watched, event);
}

// F1 shows this window's help topic; Return or Enter opens the selected document like the open
// command.
void TfrmRelationView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showHelpContext(this, kHelpContext);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OpenSelected();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- manager -------------------------------------------------------------------------------------

TRelationViewManager& TRelationViewManager::instance() {
    // One manager for the application, built on first use.
    static TRelationViewManager manager;
    return manager;
}

// A document has one window: an open one is shown and raised again; otherwise a new one gets the
// document before it is shown.
TfrmRelationView* TRelationViewManager::Open(TEdlDocument* document) {
    for (const auto& window : m_windows) {
        if (window && window->Document() == document) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    auto* window = new TfrmRelationView;
    m_windows.emplace_back(window);
    window->SetDocument(document);
    // Hiding the window removes it from the list and schedules its deletion.
    window->OnHide = [this](TfrmRelationView* w) { Remove(w); };
    window->show();
    return window;
}

void TRelationViewManager::Remove(TfrmRelationView* window) {
    // Also drops entries whose window is already gone. deleteLater, since this runs inside the
    // window's hide event.
    std::erase_if(m_windows, [window](const QPointer<TfrmRelationView>& w) { return !w || w == window; });
    if (window)
        window->deleteLater();
}

void TRelationViewManager::CloseAll() {
    // Swapped out first so the list is empty while the windows close; OnHide is cleared so closing
    // schedules nothing, and each window is deleted at once.
    std::vector<QPointer<TfrmRelationView>> windows;
    windows.swap(m_windows);
    for (const auto& window : windows) {
        if (!window)
            continue;
        window->OnHide = nullptr;
        window->close();
        delete window.data(); // the tree it shows is about to go
    }
}

void RegisterRelationViewServices() {
    TAppServices& s = TAppServices::instance();
    // Null documents open nothing.
    s.openRelationView = [](QWidget*, TEdlDocument* document) {
        if (document)
            TRelationViewManager::instance().Open(document);
    };
    s.closeRelationViews = [] { TRelationViewManager::instance().CloseAll(); };
}

} // namespace veritan

/*
 * Shows the inspection history as a four-column list beside a panel with print, CSV export and CSV
 * import buttons and a three-way display filter. A listener registered in formCreate passes each
 * history change to historyChanged, which either appends a whole history list to THistoryModel or
 * updates one entity's row. The model changes its rows at once but defers the views' change and
 * removal notices to one queued flush per event-loop turn, so a burst of state changes costs one
 * repaint. Freed entities, and entities that no longer match the filter, leave their row, and the
 * flush erases it. Column widths are read on first show and written in formDestroy.
 */
#include "parts/EdlInspectHistory.h"

#include "base/FileUtil.h"
#include "base/SettingsStore.h"
#include "dialogs/InputFailInfo.h"
#include "dialogs/SetupOutputInfo.h"
#include "framework/Fonts.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "framework/StateImages.h"
#include "framework/TitlePanel.h"
#include "inspection/InputCSV.h"
#include "inspection/InspectData.h"
#include "inspection/InspectMsgs.h"
#include "inspection/OutputCSV.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace veritan {

namespace {

// Defaults apply at construction; the minimum widths are enforced both on restore and on every
// resize, so a saved width of 30 for column 2 comes back as 100.
constexpr int kColumns = 4;
constexpr int kDefaultWidths[kColumns] = {80, 250, 100, 250};
constexpr int kMinimumWidths[kColumns] = {50, 50, 100, 100};

// Uses the view's explicit length, so the text need not be null-terminated.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// The history tells the page of every change (one of its listeners; owned by the page).
class TInspectStateChangeEventHandlerIHV : public TModelChangeEventHandler {
public:
    explicit TInspectStateChangeEventHandlerIHV(TfrmEdlInspectHistoryView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        if (m_view)
            m_view->historyChanged(object);
    }

private:
    // A QPointer, so a change reported after the view is destroyed reaches nothing.
    QPointer<TfrmEdlInspectHistoryView> m_view;
};

} // namespace

THistoryModel::THistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

int THistoryModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children, so the tree view shows no expandable levels.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int THistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
    // The bounds check is needed because flushChanges removes rows later than the view may ask for
    // them.
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()) || index.column() >= kColumns)
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.texts[index.column()];
    case Qt::ToolTipRole:
        return index.column() > 0 ? QVariant(row.texts[index.column()]) : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(stateIcon(row.state)) : QVariant();
    case Qt::UserRole:
        // The entity as an integer; null for a row that has left but is not yet removed.
        return QVariant::fromValue(reinterpret_cast<quintptr>(row.entity));
    default:
        return {};
    }
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Maps each section to its index in InspectColumnCaptions; index 1 is not shown.
    static const int kCaptions[kColumns] = {0, 2, 3, 4};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return qs(InspectColumnCaptions[kCaptions[section]]);
}

// Resets every piece of bookkeeping, pending leaves included. A flush that is already queued still
// runs, but it finds no dirty rows and no leaving flag, so it does nothing.
void THistoryModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    m_dirty.clear();
    m_isDirty.clear();
    m_leaving = false;
    m_live = 0;
    endResetModel();
}

// The entity must be non-null; its four history texts go into column order: state, name, folder
// path, comment.
void THistoryModel::fill(Row& row, TCustomEntity* entity) {
    const THistoryRow texts = HistoryRowOf(*entity);
    row.entity = entity;
    row.state = entity->InspectState();
    row.texts[0] = QString::fromStdString(texts.StateText);
    row.texts[1] = QString::fromStdString(texts.Name);
    row.texts[2] = QString::fromStdString(texts.FolderPath);
    row.texts[3] = QString::fromStdString(texts.Comment);
}

// Rows always go at the end, so existing row numbers and m_index entries stay valid. The insert
// notice is sent at once, not deferred.
void THistoryModel::appendRows(const std::vector<TCustomEntity*>& entities) {
    if (entities.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(entities.size()) - 1);
    m_rows.reserve(m_rows.size() + entities.size());
    for (TCustomEntity* entity : entities) {
        Row row;
        fill(row, entity);
        // An entity listed twice keeps the first row as its own.
        if (!m_index.contains(entity))
            m_index.insert(entity, static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    // Keeps m_isDirty parallel to m_rows, with new rows clean.
    m_isDirty.resize(m_rows.size(), 0);
    // Counts every appended row, including a second row for an entity that is already listed.
    m_live += static_cast<int>(entities.size());
    endInsertRows();
}

// Example with filter 2: an entity of state 2 not yet listed is appended; a listed one is refilled
// and marked dirty only once per flush; one that changed to state 1 leaves. An entity that is not
// inspected never stays listed.
void THistoryModel::entityChanged(TCustomEntity* entity, std::uint8_t filter) {
    const int row = rowOf(entity);
    const std::uint8_t state = entity->InspectState();
    if (state != isNotInspected && (filter == 0 || filter == state)) {
        if (row < 0) {
            appendRows({entity});
            return;
        }
        fill(m_rows[static_cast<std::size_t>(row)], entity);
        if (!m_isDirty[static_cast<std::size_t>(row)]) {
            m_isDirty[static_cast<std::size_t>(row)] = 1;
            m_dirty.push_back(row);
        }
        post();
    } else if (row >= 0) {
        leave(row);
    }
}

void THistoryModel::entityFreed(TCustomEntity* entity) {
    const int row = rowOf(entity);
    if (row >= 0)
        leave(row);
}

// The row stays in m_rows with a null entity until the flush, so the numbers of the other rows and
// those in m_dirty stay valid during this turn. Dropping it from m_index means a later change of
// the same entity appends a new row.
void THistoryModel::leave(int row) {
    Row& r = m_rows[static_cast<std::size_t>(row)];
    m_index.remove(r.entity);
    r.entity = nullptr;
    --m_live;
    m_leaving = true;
    post();
}

TCustomEntity* THistoryModel::entityAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)].entity
                                                             : nullptr;
}

int THistoryModel::rowOf(const TCustomEntity* entity) const {
    return m_index.value(entity, -1);
}

void THistoryModel::post() {
    // At most one flush is queued per turn, however many changes arrive.
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, &THistoryModel::flushChanges, Qt::QueuedConnection);
    }
}

void THistoryModel::flushChanges() {
    m_flushPosted = false;
    // The changed rows as runs of consecutive rows, one notice per run.
    if (!m_dirty.empty()) {
        std::vector<int> rows;
        // Swapped out, so changes reported while the notices are being emitted collect in a fresh
        // list for the next flush.
        rows.swap(m_dirty);
        // Example: dirty rows {7,3,4,5} sort to 3,4,5,7 and give two notices, rows 3–5 and row 7.
        std::sort(rows.begin(), rows.end());
        for (int r : rows)
            m_isDirty[static_cast<std::size_t>(r)] = 0;
        std::size_t i = 0;
        while (i < rows.size()) {
            std::size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            Q_EMIT dataChanged(index(rows[i], 0), index(rows[j], kColumns - 1));
            i = j + 1;
        }
    }
    // The leaving rows, a run at a time from the bottom so that the rows above keep their numbers; then
    // the numbers of the rows that moved up, once.
    if (m_leaving) {
        m_leaving = false;
        // Example: six rows with rows 2, 4 and 5 left: rows 4–5 are removed first, then row 2.
        // lowest becomes 2, and only the old row 3, now row 2, is renumbered.
        int r = static_cast<int>(m_rows.size()) - 1;
        int lowest = r + 1;
        while (r >= 0) {
            if (m_rows[static_cast<std::size_t>(r)].entity) {
                --r;
                continue;
            }
            int first = r;
            while (first > 0 && !m_rows[static_cast<std::size_t>(first - 1)].entity)
                --first;
            beginRemoveRows({}, first, r);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + r + 1);
            m_isDirty.erase(m_isDirty.begin() + first, m_isDirty.begin() + r + 1);
            endRemoveRows();
            lowest = first;
            r = first - 1;
        }
        for (int i = lowest; i < static_cast<int>(m_rows.size()); ++i)
            m_index[m_rows[static_cast<std::size_t>(i)].entity] = i;
    }
}

TfrmEdlInspectHistoryView::TfrmEdlInspectHistoryView(QWidget* parent)
    : TForm(parent), m_exRg(CreateExtRegistry("frmInspectHistory")) {
    setProperty("helpContext", 30); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmEdlInspectHistoryView"));
    setCaption(QStringLiteral("検査履歴"));
    resize(721, 264);
    // The main window opens its bottom panel at this height.
    setProperty("designHeight", 264);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Left column: header with the close button, the three outputs and the display filter.
    // Laid out to fit the bottom panel at its smallest (130 pixels): the buttons side by side, the
    // filter in one row.
    auto* left = new QWidget(this);
    // The fixed width keeps the three buttons and the filter row from wrapping.
    left->setFixedWidth(228);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    auto* top = new TTitlePanel(QStringLiteral(" 検査履歴　　"), left);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 2, 0);
    topLayout->addStretch();
    m_close = new QToolButton(top);
    m_close->setObjectName(QStringLiteral("sbtClose"));
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(QStringLiteral("閉じる"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(20, 20);
    topLayout->addWidget(m_close);
    leftLayout->addWidget(top);

    auto button = [left](const QString& text, const QString& hint, const char* name) {
        auto* b = new QPushButton(text, left);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setFixedHeight(22);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(3);
    m_print = button(QStringLiteral("結果印刷"), QStringLiteral("印刷"), "sbtPrint");
    // These tag values match the numbers the click handlers below pass to outputClicked.
    m_print->setProperty("tag", 1);
    m_csv = button(QStringLiteral("CSV出力"), QStringLiteral("CSV出力"), "sbtOutputCSV");
    m_csv->setProperty("tag", 0);
    m_import = button(QStringLiteral("CSV取込"), QStringLiteral("CSV入力"), "sbIntputCSV");
    m_import->setProperty("tag", 2);
    for (QPushButton* b : {m_print, m_csv, m_import})
        buttons->addWidget(b);
    leftLayout->addLayout(buttons);

    auto* rgr = new QGroupBox(QStringLiteral(" 履歴表示設定 "), left);
    rgr->setObjectName(QStringLiteral("rgrMode"));
    auto* modes = new QHBoxLayout(rgr);
    modes->setContentsMargins(6, 0, 6, 2);
    // The button ids 0–2 are the values filter() returns; 1 and 2 are compared directly with an
    // entity's inspect state.
    m_group = new QButtonGroup(this);
    const char* captions[3] = {"すべて", "検査済", "指摘あり"};
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new QRadioButton(QString::fromUtf8(captions[i]), rgr);
        m_group->addButton(m_modes[i], i);
        modes->addWidget(m_modes[i]);
    }
    m_modes[0]->setChecked(true);
    // Stops the small bottom panel from squeezing the group box below its radio buttons.
    rgr->setMinimumHeight(rgr->sizeHint().height());
    leftLayout->addWidget(rgr);
    leftLayout->addStretch();
    layout->addWidget(left);

    // Right: the list under its header.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* panel3 = new TTitlePanel(QStringLiteral("  検査を行った書類を一覧に表示します。"), right);
    panel3->setObjectName(QStringLiteral("Panel3"));
    rightLayout->addWidget(panel3);
    m_model = new THistoryModel(this);
    m_list = new QTreeView(right);
    m_list->setObjectName(QStringLiteral("lvwHistory"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    // The view's own floor is the smallest minimum for every column; the larger minima of columns
    // 2 and 3 come from the sectionResized handler.
    m_list->header()->setMinimumSectionSize(kMinimumWidths[0]);
    for (int c = 0; c < kColumns; ++c)
        m_list->setColumnWidth(c, kDefaultWidths[c]);
    rightLayout->addWidget(m_list, 1);
    layout->addWidget(right, 1);

    // Any click refills the list, even on the filter that is already checked.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { reload(); });
    connect(m_list, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { jumpTo(index.row()); });
    // Rows leave at the end of a turn: the buttons follow then as well.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { updateButtons(); });
    // A column dragged below its minimum snaps back; for example column 3 dragged to 60 becomes
    // 100. The resulting second resize is at the minimum, so it does not recurse.
    connect(m_list->header(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        if (c >= 0 && c < kColumns && size < kMinimumWidths[c])
            m_list->setColumnWidth(c, kMinimumWidths[c]);
    });
    connect(m_print, &QPushButton::clicked, this, [this] { outputClicked(1); });
    connect(m_csv, &QPushButton::clicked, this, [this] { outputClicked(0); });
    connect(m_import, &QPushButton::clicked, this, &TfrmEdlInspectHistoryView::importClicked);
    connect(m_close, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(this); });
}

TfrmEdlInspectHistoryView::~TfrmEdlInspectHistoryView() {
    // Removing the listener here too covers a view that is destroyed without formDestroy having
    // run.
    RemoveEntityFreedListener(this);
}

void TfrmEdlInspectHistoryView::formCreate() {
    AddEntityFreedListener(this);
    // reload does nothing until this handler exists.
    m_handler = std::make_unique<TInspectStateChangeEventHandlerIHV>(this);
    InspectData().History().AddListener(m_handler.get());
    updateButtons();
}

void TfrmEdlInspectHistoryView::formDestroy() {
    // Column widths as they are now, in "frmInspectHistory\lvwHistory".
    std::unique_ptr<TExtRegistry> columns = CreateExtRegistry(m_exRg->Section() + "\\lvwHistory");
    for (int c = 0; c < kColumns; ++c)
        columns->WriteInteger("LVColWidth" + std::to_string(c), m_list->columnWidth(c));
    // The history is left alone when no inspection data exists any more.
    if (HasInspectData())
        InspectData().History().RemoveListener(m_handler.get());
    // With the handler gone, reload returns early from now on.
    m_handler.reset();
    RemoveEntityFreedListener(this);
}

void TfrmEdlInspectHistoryView::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    if (!m_widthsRestored) {
        // A missing key keeps the current width, and any value is raised to the column's minimum.
        std::unique_ptr<TExtRegistry> columns = CreateExtRegistry(m_exRg->Section() + "\\lvwHistory");
        for (int c = 0; c < kColumns; ++c)
            m_list->setColumnWidth(c, std::max(kMinimumWidths[c], columns->ReadInteger("LVColWidth" + std::to_string(c),
                                                                                       m_list->columnWidth(c))));
        m_widthsRestored = true;
    }
    // The list is rebuilt on every show, not only the first.
    reload();
}

std::uint8_t TfrmEdlInspectHistoryView::filter() const {
    const int id = m_group->checkedId();
    // With no button checked the filter falls back to 0, which shows every state.
    return static_cast<std::uint8_t>(id < 0 ? 0 : id);
}

void TfrmEdlInspectHistoryView::reload() {
    if (!m_handler)
        return;
    // The model is emptied before the filter is set, so rows reported afterwards land in an empty
    // list.
    m_model->clear();
    InspectData().History().SetDisplayFilter(filter());
}

void TfrmEdlInspectHistoryView::historyChanged(TModelObject* object) {
    if (auto* list = dynamic_cast<TCustomInspectHistory*>(object))
        m_model->append(*list);
    else if (auto* entity = dynamic_cast<TCustomEntity*>(object))
        m_model->entityChanged(entity, InspectData().History().DisplayFilter());
    updateButtons();
}

void TfrmEdlInspectHistoryView::updateButtons() {
    // Counts live rows only, so rows that have left but are not yet removed do not keep the
    // buttons enabled.
    const bool rows = m_model->liveRows() > 0;
    m_print->setEnabled(rows);
    m_csv->setEnabled(rows);
    m_import->setEnabled(true);
}

// A row with no entity does nothing. A document jumps to its first file child, or nowhere if it
// has none; a folder is selected rather than jumped to.
void TfrmEdlInspectHistoryView::jumpTo(int row) {
    TCustomEntity* entity = entityOf(row);
    if (!entity)
        return;
    if (asFile(entity)) {
        EntityObserver().JumpToEntity(entity);
    } else if (TEdlDocument* document = asDocument(entity)) {
        for (const auto& child : document->Children)
            if (asFile(child.get())) {
                EntityObserver().JumpToEntity(child.get());
                break;
            }
    } else if (TEdlFolder* folder = asFolder(entity)) {
        EntityObserver().SelectFolder(folder);
    }
}

void TfrmEdlInspectHistoryView::outputClicked(int tag) {
    const std::uint8_t shown = filter();
    // Only CSV output under a narrowed filter asks first, because the file would hold only the
    // shown state; declining cancels before the output dialog opens. Printing never asks.
    if (tag == 0 && shown != 0) {
        const QString name = shown == 1 ? QStringLiteral("検査済") : QStringLiteral("指摘あり");
        const QString text = QStringLiteral("履歴表示設定で『") + name + QStringLiteral("』を選択しているため、") +
                             QStringLiteral("\r\n") + QStringLiteral("『") + name +
                             QStringLiteral("』以外の履歴は保存されません。") + QStringLiteral("\r\n\r\n") +
                             QStringLiteral("よろしいですか？");
        if (!confirmYesNo(this, text, true))
            return;
    }
    const int result = ShowOutputInfo(this, false, tag == 1 ? TOutputKind::Print : TOutputKind::Csv);
    // A file of one state saves only that state: the others are still asked about at closing.
    if (tag == 0 && result == QDialog::Accepted && OutputHoldsWholeHistory(InspectData().History(), false))
        SystemSettings().HistoryModified = false;
}

void TfrmEdlInspectHistoryView::importClicked() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Starts in the documents folder when it exists, otherwise in the home folder.
    QFileDialog dialog(this, QStringLiteral("CSV取込"), QDir(docs).exists() ? docs : QDir::homePath(),
                       QStringLiteral("CSVファイル (*.csv *.CSV)"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("CSV"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    if (!QFileInfo(file).isFile())
        return;

    TInspectData& data = InspectData();
    TInputCSV input;
    std::vector<std::string> names;
    // A failure to read the element names leaves names empty instead of aborting the import.
    try {
        names = OutputElementNames(data.DataInfo());
    } catch (const std::exception&) {
        // Without readable element names the file cannot be compared; the import goes on unchecked.
    }
    input.SetConstruction(names, data.ConstructionFolder().Node);
    input.Import(pathFromUtf8(file.toStdString()), data.ConstructionFolder());
    // Imported shows the failure list only when some rows failed. OtherConstruction shows its
    // message only when there is one. Failed and NotHistory always warn. FileMissing stays silent.
    switch (input.Status()) {
    case TInputCSV::TStatus::Imported:
        if (!input.Failures().empty()) {
            TfrmInputInspectHistroyFailInfo failures(input.Failures(), this);
            execModal(&failures);
        }
        break;
    case TInputCSV::TStatus::OtherConstruction:
        if (!input.Message().empty())
            showInformation(this, QString::fromStdString(input.Message()));
        break;
    case TInputCSV::TStatus::Failed:
    case TInputCSV::TStatus::NotHistory:
        showWarning(this, QString::fromStdString(input.Message()));
        break;
    case TInputCSV::TStatus::FileMissing:
        break;
    }
}

void TfrmEdlInspectHistoryView::EntityFreed(TCustomEntity* entity) {
    // The entity's row, if it has one, leaves in the next flush.
    m_model->entityFreed(entity);
}

} // namespace veritan

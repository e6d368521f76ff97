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
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace veritan {

namespace {

constexpr int kColumns = 4;
constexpr int kDefaultWidths[kColumns] = {80, 250, 100, 250};
constexpr int kMinimumWidths[kColumns] = {50, 50, 100, 100};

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
    QPointer<TfrmEdlInspectHistoryView> m_view;
};

} // namespace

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
    m_group = new QButtonGroup(this);
    const char* captions[3] = {"すべて", "検査済", "指摘あり"};
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new QRadioButton(QString::fromUtf8(captions[i]), rgr);
        m_group->addButton(m_modes[i], i);
        modes->addWidget(m_modes[i]);
    }
    m_modes[0]->setChecked(true);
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
    m_list = new QTreeWidget(right);
    m_list->setObjectName(QStringLiteral("lvwHistory"));
    m_list->setColumnCount(kColumns);
    QStringList headers;
    headers << qs(InspectColumnCaptions[0]) << qs(InspectColumnCaptions[2]) << qs(InspectColumnCaptions[3])
            << qs(InspectColumnCaptions[4]);
    m_list->setHeaderLabels(headers);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setMinimumSectionSize(kMinimumWidths[0]);
    for (int c = 0; c < kColumns; ++c)
        m_list->setColumnWidth(c, kDefaultWidths[c]);
    rightLayout->addWidget(m_list, 1);
    layout->addWidget(right, 1);

    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { reload(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { jumpTo(item); });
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
    RemoveEntityFreedListener(this);
}

void TfrmEdlInspectHistoryView::formCreate() {
    AddEntityFreedListener(this);
    m_handler = std::make_unique<TInspectStateChangeEventHandlerIHV>(this);
    InspectData().History().AddListener(m_handler.get());
    updateButtons();
}

void TfrmEdlInspectHistoryView::formDestroy() {
    // Column widths as they are now, in "frmInspectHistory\lvwHistory".
    std::unique_ptr<TExtRegistry> columns = CreateExtRegistry(m_exRg->Section() + "\\lvwHistory");
    for (int c = 0; c < kColumns; ++c)
        columns->WriteInteger("LVColWidth" + std::to_string(c), m_list->columnWidth(c));
    if (HasInspectData())
        InspectData().History().RemoveListener(m_handler.get());
    m_handler.reset();
    RemoveEntityFreedListener(this);
}

void TfrmEdlInspectHistoryView::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    if (!m_widthsRestored) {
        std::unique_ptr<TExtRegistry> columns = CreateExtRegistry(m_exRg->Section() + "\\lvwHistory");
        for (int c = 0; c < kColumns; ++c)
            m_list->setColumnWidth(c, std::max(kMinimumWidths[c], columns->ReadInteger("LVColWidth" + std::to_string(c),
                                                                                       m_list->columnWidth(c))));
        m_widthsRestored = true;
    }
    reload();
}

std::uint8_t TfrmEdlInspectHistoryView::filter() const {
    const int id = m_group->checkedId();
    return static_cast<std::uint8_t>(id < 0 ? 0 : id);
}

void TfrmEdlInspectHistoryView::reload() {
    if (!m_handler)
        return;
    m_list->clear();
    InspectData().History().SetDisplayFilter(filter());
}

TCustomEntity* TfrmEdlInspectHistoryView::entityOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<TCustomEntity*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TfrmEdlInspectHistoryView::findRow(const TCustomEntity* entity) const {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (entityOf(m_list->topLevelItem(i)) == entity)
            return m_list->topLevelItem(i);
    return nullptr;
}

void TfrmEdlInspectHistoryView::fillRow(QTreeWidgetItem* item, TCustomEntity* entity) {
    const THistoryRow row = HistoryRowOf(*entity);
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(entity)));
    item->setIcon(0, stateIcon(entity->InspectState()));
    item->setText(0, QString::fromStdString(row.StateText));
    item->setText(1, QString::fromStdString(row.Name));
    item->setText(2, QString::fromStdString(row.FolderPath));
    item->setText(3, QString::fromStdString(row.Comment));
    for (int c = 1; c < kColumns; ++c)
        item->setToolTip(c, item->text(c));
}

void TfrmEdlInspectHistoryView::historyChanged(TModelObject* object) {
    if (auto* list = dynamic_cast<TCustomInspectHistory*>(object)) {
        QList<QTreeWidgetItem*> items;
        for (TCustomEntity* entity : *list) {
            auto* item = new QTreeWidgetItem;
            fillRow(item, entity);
            items.append(item);
        }
        m_list->addTopLevelItems(items);
    } else if (auto* entity = dynamic_cast<TCustomEntity*>(object)) {
        QTreeWidgetItem* item = findRow(entity);
        const std::uint8_t state = entity->InspectState();
        const std::uint8_t shown = InspectData().History().DisplayFilter();
        if (state != isNotInspected && (shown == 0 || shown == state)) {
            if (!item) {
                item = new QTreeWidgetItem;
                m_list->addTopLevelItem(item);
            }
            fillRow(item, entity);
        } else {
            delete item;
        }
    }
    updateButtons();
}

void TfrmEdlInspectHistoryView::updateButtons() {
    const bool rows = m_list->topLevelItemCount() > 0;
    m_print->setEnabled(rows);
    m_csv->setEnabled(rows);
    m_import->setEnabled(true);
}

void TfrmEdlInspectHistoryView::jumpTo(QTreeWidgetItem* item) {
    TCustomEntity* entity = entityOf(item);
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
    try {
        names = OutputElementNames(data.DataInfo());
    } catch (const std::exception&) {
        // Without readable element names the file cannot be compared; the import goes on unchecked.
    }
    input.SetConstruction(names, data.ConstructionFolder().Node);
    input.Import(pathFromUtf8(file.toStdString()), data.ConstructionFolder());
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
    if (QTreeWidgetItem* item = findRow(entity))
        delete item;
}

} // namespace veritan

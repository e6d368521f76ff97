/*
 * Runs the deliverable check on a worker thread and shows its findings on a page with a filterable
 * table. RunCheck finds the media roots at hand and starts CheckDeliverable on m_worker with a
 * cancel flag. The thread posts progress and the result back to the GUI thread as queued calls,
 * where finished joins it and hands the findings to TCheckFindingModel. The model keeps every
 * finding plus the indices that pass the level and rule filters, and CSV export and printing use
 * only those. openPage lets the main window's tree-change notice stop a run and clear results.
 */
#include "parts/CheckDeliverable.h"

#include "base/FileUtil.h"
#include "base/SettingsStore.h"
#include "check/CheckReport.h"
#include "dialogs/SetupOutputInfo.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "framework/Services.h"
#include "framework/Shell.h"
#include "framework/TitlePanel.h"
#include "inspection/InspectData.h"
#include "inspection/OutPutInfo.h"
#include "model/ChangeEvents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace veritan {

namespace {

// kSection is the settings section for the page's options. kColumnWidths gives default widths in
// column order: level, rule, entity, file, message.
constexpr const char* kSection = "frmCheckDeliverable";
constexpr int kColumnWidths[] = {70, 170, 260, 200, 520};

// Passes the length explicitly, so the view needs no terminating zero.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The page that is open, for the main window's notice that the tree is about to change.
QPointer<TfrmCheckDeliverable>& openPage() {
    // The QPointer turns null when the page is destroyed, so the tree-change notice then does
    // nothing. A newly built page replaces the one held here.
    static QPointer<TfrmCheckDeliverable> page;
    return page;
}

// A file to write, from the save dialog (through execModal, so tests can answer it). Empty when cancelled.
QString chooseCsvFile(QWidget* parent) {
    // Proposes the file in the Documents folder when it exists, otherwise the bare name.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QStringLiteral("成果品チェック結果.csv");
    QFileDialog dialog(parent, QStringLiteral("CSV出力"), QDir(docs).exists() ? QDir(docs).filePath(proposed) : proposed,
                       QStringLiteral("CSVファイル (*.csv)"));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.selectFile(proposed);
    if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Gives an empty list when no inspection data is loaded.
TNameValueList standardsList() {
    return HasInspectData() ? BuildStandardsList(InspectData().DataInfo().Books) : TNameValueList{};
}

} // namespace

// ---- findings model ------------------------------------------------------------------------------

TCheckFindingModel::TCheckFindingModel(QObject* parent) : QAbstractTableModel(parent) {
    // The icon slots 0 to 2 follow the level values error, warning and info, as data() indexes
    // them by level.
    QStyle* style = QApplication::style();
    m_icons[0] = style->standardIcon(QStyle::SP_MessageBoxCritical);
    m_icons[1] = style->standardIcon(QStyle::SP_MessageBoxWarning);
    m_icons[2] = style->standardIcon(QStyle::SP_MessageBoxInformation);
    // Stays a freed-entity listener for its whole life; the destructor removes it.
    AddEntityFreedListener(this);
}

TCheckFindingModel::~TCheckFindingModel() {
    RemoveEntityFreedListener(this);
}

// Nulls the pointer and cached text of every finding of the freed entity, so JumpToRow ignores
// those rows instead of using freed memory.
void TCheckFindingModel::EntityFreed(TCustomEntity* entity) {
    for (std::size_t i = 0; i < m_findings.size(); ++i)
        if (m_findings[i].Entity == entity) {
            m_findings[i].Entity = nullptr;
            m_entityTexts[i].clear();
        }
}

// Entity texts are computed once here, one per finding in the same index order, so data() needs no
// lookups. The reset makes views reload everything.
void TCheckFindingModel::setFindings(std::vector<TCheckFinding> findings) {
    beginResetModel();
    m_findings = std::move(findings);
    TCheckPathNames names;
    m_entityTexts.clear();
    m_entityTexts.reserve(m_findings.size());
    for (const auto& f : m_findings)
        m_entityTexts.push_back(qs(names.Text(f.Entity)));
    applyFilter();
    endResetModel();
}

void TCheckFindingModel::clear() {
    setFindings({});
}

// An empty rule shows every rule.
void TCheckFindingModel::setFilter(bool errors, bool warnings, bool infos, const std::string& rule) {
    beginResetModel();
    m_levels[0] = errors;
    m_levels[1] = warnings;
    m_levels[2] = infos;
    m_rule = rule;
    applyFilter();
    endResetModel();
}

// m_rows holds indices into m_findings in their original order; levels above 2 are never shown.
// Example: levels [0,1,2,1] with warnings unchecked give m_rows [0,2].
void TCheckFindingModel::applyFilter() {
    m_rows.clear();
    for (std::size_t i = 0; i < m_findings.size(); ++i) {
        const TCheckFinding& f = m_findings[i];
        const int level = static_cast<int>(f.Level);
        if (level > 2 || !m_levels[level] || (!m_rule.empty() && f.Rule != m_rule))
            continue;
        m_rows.push_back(static_cast<int>(i));
    }
}

// Maps a view row through m_rows; rows out of range give null.
const TCheckFinding* TCheckFindingModel::findingAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_findings[static_cast<std::size_t>(m_rows[row])]
                                                               : nullptr;
}

std::vector<const TCheckFinding*> TCheckFindingModel::visibleFindings() const {
    std::vector<const TCheckFinding*> list;
    list.reserve(m_rows.size());
    for (int i : m_rows)
        list.push_back(&m_findings[static_cast<std::size_t>(i)]);
    return list;
}

int TCheckFindingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TCheckFindingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colCount;
}

QVariant TCheckFindingModel::data(const QModelIndex& index, int role) const {
    const TCheckFinding* f = findingAt(index.row());
    if (!f)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case colLevel:
            return qs(checkLevelCaption(f->Level));
        case colRule:
            // The tooltip shows the raw rule id, while the display shows its caption.
            return role == Qt::ToolTipRole ? qs(f->Rule) : qs(checkRuleCaption(f->Rule));
        case colEntity:
            // The cached text is indexed by finding, not by view row.
            return m_entityTexts[static_cast<std::size_t>(m_rows[index.row()])];
        case colFile:
            return qs(f->File);
        case colMessage:
            return qs(f->Message);
        }
    }
    // Icons are only given for levels 0 to 2, matching m_icons.
    if (role == Qt::DecorationRole && index.column() == colLevel && static_cast<int>(f->Level) <= 2)
        return m_icons[static_cast<int>(f->Level)];
    return {};
}

QVariant TCheckFindingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString captions[] = {QStringLiteral("区分"), QStringLiteral("ルール"), QStringLiteral("対象"),
                                       QStringLiteral("ファイル"), QStringLiteral("内容")};
    // Sections outside the column count get no header.
    return section >= 0 && section < colCount ? captions[section] : QVariant();
}

// ---- check page ----------------------------------------------------------------------------------

TfrmCheckDeliverable::TfrmCheckDeliverable(QWidget* parent) : TForm(parent), m_exRg(CreateExtRegistry(kSection)) {
    setObjectName(QStringLiteral("frmCheckDeliverable"));
    setCaption(QStringLiteral("成果品チェック"));
    setProperty("helpContext", kHelpContext); // F1 anywhere inside shows its topic
    resize(868, 304);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new TTitlePanel(QStringLiteral("  読み込まれている成果品を、適用要領基準の規則でチェックします。"), this);
    header->setObjectName(QStringLiteral("pnlCheckTitle"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 2, 3, 2);
    headerLayout->addStretch();
    m_lblSummary = new QLabel(header);
    m_lblSummary->setObjectName(QStringLiteral("lblSummary"));
    headerLayout->addWidget(m_lblSummary);
    headerLayout->addSpacing(12);
    m_sbtClose = new QToolButton(header);
    m_sbtClose->setObjectName(QStringLiteral("sbtClose"));
    m_sbtClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_sbtClose->setAutoRaise(true);
    m_sbtClose->setFixedSize(20, 20);
    m_sbtClose->setToolTip(QStringLiteral("閉じる"));
    headerLayout->addWidget(m_sbtClose);
    // The button only asks its owner to close the page through closeRequested.
    connect(m_sbtClose, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(this); });
    layout->addWidget(header);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlCheckOption"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    m_btnRun = new QPushButton(QStringLiteral("チェック実行"), bar);
    m_btnRun->setObjectName(QStringLiteral("btnCheckRun"));
    m_btnRun->setMinimumWidth(100);
    row->addWidget(m_btnRun);
    m_chkPictures = new QCheckBox(QStringLiteral("写真の画像も調べる"), bar);
    m_chkPictures->setObjectName(QStringLiteral("chkPictures"));
    m_chkPictures->setChecked(true);
    m_chkPictures->setToolTip(QStringLiteral("写真を 1 枚ずつ開いて、壊れていないか、画素数と撮影日を調べます"));
    row->addWidget(m_chkPictures);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("pgbCheck"));
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(true);
    m_progress->hide();
    row->addWidget(m_progress);
    row->addSpacing(12);
    auto* lblShow = new QLabel(QStringLiteral("表示:"), bar);
    row->addWidget(lblShow);
    static const char* const levelNames[] = {"chkErrors", "chkWarnings", "chkInfos"};
    // Check box index 0 to 2 is the level value, matching the model's m_levels order in setFilter.
    for (int level = 0; level < 3; ++level) {
        m_chkLevels[level] = new QCheckBox(qs(checkLevelCaption(static_cast<TCheckLevel>(level))), bar);
        m_chkLevels[level]->setObjectName(QString::fromLatin1(levelNames[level]));
        m_chkLevels[level]->setChecked(true);
        row->addWidget(m_chkLevels[level]);
        connect(m_chkLevels[level], &QCheckBox::toggled, this, &TfrmCheckDeliverable::updateFilter);
    }
    m_cbxRule = new QComboBox(bar);
    m_cbxRule->setObjectName(QStringLiteral("cbxRule"));
    // The first item carries an empty rule, which the model reads as every rule.
    m_cbxRule->addItem(QStringLiteral("すべてのルール"), QString());
    for (const std::string& id : checkRuleIds())
        m_cbxRule->addItem(qs(checkRuleCaption(id)) + QStringLiteral(" (") + qs(id) + QStringLiteral(")"), qs(id));
    m_cbxRule->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_cbxRule);
    connect(m_cbxRule, &QComboBox::currentIndexChanged, this, &TfrmCheckDeliverable::updateFilter);
    row->addStretch();
    m_btnCsv = new QPushButton(QStringLiteral("CSV出力"), bar);
    m_btnCsv->setObjectName(QStringLiteral("btnCheckCsv"));
    row->addWidget(m_btnCsv);
    m_btnPrint = new QPushButton(QStringLiteral("結果印刷"), bar);
    m_btnPrint->setObjectName(QStringLiteral("btnCheckPrint"));
    row->addWidget(m_btnPrint);
    layout->addWidget(bar);

    m_lvwFindings = new QTreeView(this);
    m_lvwFindings->setObjectName(QStringLiteral("lvwFindings"));
    m_lvwFindings->setRootIsDecorated(false);
    m_lvwFindings->setItemsExpandable(false);
    m_lvwFindings->setUniformRowHeights(true);
    m_lvwFindings->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwFindings->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwFindings->setAllColumnsShowFocus(true);
    m_lvwFindings->setTextElideMode(Qt::ElideMiddle);
    // The model is parented to the view, so it goes with the view.
    m_model = new TCheckFindingModel(m_lvwFindings);
    m_lvwFindings->setModel(m_model);
    m_lvwFindings->header()->setSectionsClickable(false);
    m_lvwFindings->header()->setStretchLastSection(true);
    for (int c = 0; c < TCheckFindingModel::colCount; ++c)
        m_lvwFindings->setColumnWidth(c, kColumnWidths[c]);
    m_lvwFindings->setMinimumHeight(120);
    layout->addWidget(m_lvwFindings, 1);

    // One button both starts and stops, chosen by running(); updateButtons changes its caption to
    // match.
    connect(m_btnRun, &QPushButton::clicked, this, [this] { running() ? StopCheck() : RunCheck(); });
    connect(m_btnCsv, &QPushButton::clicked, this, &TfrmCheckDeliverable::ExportCsv);
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmCheckDeliverable::PrintFindings);
    connect(m_lvwFindings, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { JumpToRow(index.row()); });
    setFocusProxy(m_btnRun);
    // Makes this page the one the tree-change notice reaches.
    openPage() = this;
    updateButtons();
    updateSummary();
}

// Joins a running worker so the thread does not go on using this page's members after it is gone.
TfrmCheckDeliverable::~TfrmCheckDeliverable() {
    StopCheck();
}

// Stops any run before saving the options.
void TfrmCheckDeliverable::formDestroy() {
    StopCheck();
    saveSettings();
}

void TfrmCheckDeliverable::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    // Options are loaded at the first show, not in the constructor, and only once.
    if (!m_settingsLoaded)
        loadSettings();
}

// Widths below 40 are raised to 40; keys are LVColWidth0 to LVColWidth4.
void TfrmCheckDeliverable::loadSettings() {
    m_chkPictures->setChecked(m_exRg->ReadBool("Pictures", true));
    for (int c = 0; c < TCheckFindingModel::colCount; ++c)
        m_lvwFindings->setColumnWidth(
            c, std::max(40, m_exRg->ReadInteger("LVColWidth" + std::to_string(c), kColumnWidths[c])));
    m_settingsLoaded = true;
}

void TfrmCheckDeliverable::saveSettings() {
    // A page never shown has not loaded its options, so it writes nothing and the stored values
    // are kept.
    if (!m_settingsLoaded)
        return;
    m_exRg->WriteBool("Pictures", m_chkPictures->isChecked());
    for (int c = 0; c < TCheckFindingModel::colCount; ++c)
        m_exRg->WriteInteger("LVColWidth" + std::to_string(c), m_lvwFindings->columnWidth(c));
}

void TfrmCheckDeliverable::RunCheck() {
    // Does nothing while a run is active or without loaded data.
    if (running() || !HasInspectData())
        return;
    // Every medium read whose disc is still at hand: all of them for folders and a merged copy, only the
    // last one for discs read one after another in one drive.
    TCheckMedia media = MediaToCheck(InspectData());
    std::vector<std::filesystem::path> roots = std::move(media.Roots);
    // Media that are not at hand are kept for the summary text and, as MediaIncomplete, passed to
    // the checker.
    m_missingMedia = std::move(media.Missing);
    const bool incomplete = !m_missingMedia.empty();
    m_cancel = false;
    // Old findings go before the run starts. The range 0..0 makes the bar a busy indicator until
    // the first progress report.
    m_model->clear();
    m_progress->setRange(0, 0);
    m_progress->show();
    const bool pictures = m_chkPictures->isChecked();
    // The tree is only read meanwhile; the window stops this run before anything changes the tree
    // (TreeChanging, closing the page, a construction switch).
    m_worker = std::thread([this, roots, pictures, incomplete] {
        TCheckOptions options;
        options.Pictures = pictures;
        options.MediaIncomplete = incomplete;
        options.Cancel = &m_cancel;
        // Each report is posted to the GUI thread. A total of 0 becomes a range of 0..1, so the
        // bar leaves its busy state.
        options.OnProgress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    m_progress->setRange(0, std::max(1, total));
                    m_progress->setValue(done);
                },
                Qt::QueuedConnection);
        };
        // The result is held in a shared_ptr so the queued lambda can carry it; an exception
        // leaves a null result plus the error text.
        auto result = std::make_shared<TCheckResult>();
        std::string error;
        try {
            *result = CheckDeliverable(InspectData(), roots, options);
        } catch (const std::exception& e) {
            error = e.what();
            result.reset();
        }
        // The queued call runs on the GUI thread once the loop gets to it, which is after the
        // worker posted it as its last step.
        QMetaObject::invokeMethod(
            this,
            [this, result, error] {
                finished(result);
                if (!error.empty())
                    showWarning(this, QStringLiteral("チェックを完了できませんでした。\r\n\r\n") + qs(error));
            },
            Qt::QueuedConnection);
    });
    updateButtons();
    m_lblSummary->setText(QStringLiteral("チェック中..."));
}

// After StopCheck the thread is already joined, and this queued call still arrives later with
// joinable false. Runs that failed or were cancelled leave the counts from before and the model
// empty, yet m_ran is still set.
void TfrmCheckDeliverable::finished(std::shared_ptr<TCheckResult> result) {
    if (m_worker.joinable())
        m_worker.join();
    m_progress->hide();
    m_ran = true;
    if (result && !result->Cancelled) {
        m_counts[0] = result->Errors;
        m_counts[1] = result->Warnings;
        m_counts[2] = result->Infos;
        m_model->setFindings(std::move(result->Findings));
    }
    updateButtons();
    updateSummary();
    Q_EMIT checkFinished();
}

// Sets the flag, then blocks the GUI thread until the worker returns.
void TfrmCheckDeliverable::StopCheck() {
    if (!m_worker.joinable())
        return;
    m_cancel = true;
    m_worker.join();
    m_progress->hide();
    updateButtons();
    updateSummary();
}

// Findings point at entities of the tree about to change, so they are dropped, and the summary
// asks for a new run.
void TfrmCheckDeliverable::TreeChanging() {
    StopCheck();
    m_model->clear();
    m_ran = false;
    updateButtons();
    updateSummary();
}

// The filter may change the row count, so the export and print buttons are updated too.
void TfrmCheckDeliverable::updateFilter() {
    const QString rule = m_cbxRule->currentData().toString();
    m_model->setFilter(m_chkLevels[0]->isChecked(), m_chkLevels[1]->isChecked(), m_chkLevels[2]->isChecked(),
                       rule.toStdString());
    updateButtons();
}

void TfrmCheckDeliverable::updateButtons() {
    m_btnRun->setText(running() ? QStringLiteral("中止") : QStringLiteral("チェック実行"));
    // Enabled while running so the run can be stopped, otherwise only when data is loaded. Export
    // and print need a finished run with visible rows.
    m_btnRun->setEnabled(running() || HasInspectData());
    m_chkPictures->setEnabled(!running());
    const bool rows = !running() && m_model->rowCount() > 0;
    m_btnCsv->setEnabled(rows);
    m_btnPrint->setEnabled(rows);
}

void TfrmCheckDeliverable::updateSummary() {
    // While running, the "checking" text set by RunCheck stays.
    if (running())
        return;
    if (!m_ran) {
        m_lblSummary->setText(QStringLiteral("［チェック実行］を押してください。"));
        return;
    }
    QString text = QStringLiteral("エラー %1 件　警告 %2 件　情報 %3 件").arg(m_counts[0]).arg(m_counts[1]).arg(m_counts[2]);
    // Example: media 2 and 3 missing are listed as "2・3".
    if (!m_missingMedia.empty()) {
        QStringList numbers;
        for (int number : m_missingMedia)
            numbers << QString::number(number);
        text += QStringLiteral("　（%1 枚目のメディアは手元にないため、そのファイルはチェックしていません）")
                    .arg(numbers.join(QStringLiteral("・")));
    }
    m_lblSummary->setText(text);
}

void TfrmCheckDeliverable::JumpToRow(int row) {
    const TCheckFinding* f = m_model->findingAt(row);
    // Rows whose entity was freed have a null pointer and are ignored. The const_cast is needed
    // because the finding holds a const pointer.
    if (f && f->Entity)
        EntityObserver().JumpToEntity(const_cast<TCustomEntity*>(f->Entity));
}

void TfrmCheckDeliverable::ExportCsv() {
    const QString file = chooseCsvFile(this);
    if (file.isEmpty())
        return;
    std::string detail;
    // Only the rows visible under the current filter are written, preceded by the standards list;
    // detail receives the failure reason.
    if (!WriteCheckCsv(pathFromUtf8(file.toStdString()), standardsList(), m_model->visibleFindings(), detail))
        showWarning(this, QStringLiteral("CSV出力に失敗しました。\r\n\r\n") + qs(detail));
}

void TfrmCheckDeliverable::PrintFindings() {
    // Given to the preview, which calls it to ask for a PDF file; the dialog is parented to the
    // preview window.
    const auto choosePdf = [](QWidget* preview) {
        QFileDialog dialog(preview, QStringLiteral("PDFに保存"), QStringLiteral("成果品チェック結果.pdf"),
                           QStringLiteral("PDFファイル (*.pdf)"));
        dialog.setObjectName(QStringLiteral("dlgSave"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ShowReportPreview(this, CheckReportLayout(standardsList(), m_model->visibleFindings()),
                      QStringLiteral("成果品チェック結果"), choosePdf);
}

void TfrmCheckDeliverable::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showHelpContext(this, kHelpContext);
        return;
    }
    // Enter in the list jumps to the current row's entity, like a double click.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_lvwFindings->hasFocus()) {
        JumpToRow(m_lvwFindings->currentIndex().row());
        return;
    }
    TForm::keyPressEvent(event);
}

// createCheckPage makes a fresh page each time, and treeChanging forwards the notice to the open
// page, if there is one.
void RegisterCheckPageService() {
    TAppServices& s = TAppServices::instance();
    s.createCheckPage = [] { return new TfrmCheckDeliverable; };
    s.treeChanging = [] {
        if (TfrmCheckDeliverable* page = openPage().data())
            page->TreeChanging();
    };
}

} // namespace veritan

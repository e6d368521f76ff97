/*
 * Runs the original-file search page: two history combo boxes take a keyword and a file-name text,
 * a scope group chooses between the selected folder or binder and all files, and RunSearch hands
 * these to the search routine and puts the hits into a three-column table model. The history boxes
 * keep their entries in history files under the work root folder, set in formCreate, and record
 * the typed text on focus loss and on every search. The case option, scope and column widths are
 * read on the first show and written in formDestroy only if they were read. While shown, the page
 * keeps folder and binder change handlers registered with the entity observer so the scope caption
 * and visibility follow the selection; formDestroy and the destructor remove them.
 */
#include "parts/SearchEdlFile.h"

#include "base/ProgramFolders.h"
#include "base/SettingsStore.h"
#include "framework/FileIcons.h"
#include "framework/Services.h"
#include "framework/Shell.h"
#include "framework/TitlePanel.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "thumbs/WaitAnimation.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace veritan {

namespace {

// The settings section; the column widths live in a sub-section below it, see columnStore.
constexpr const char* kSection = "frmSearchEdlFile";
// Default and minimum widths of the document, file and folder columns, in that order; the minimums
// apply on loading and when a column is dragged.
constexpr int kColumnWidths[] = {200, 100, 250};
constexpr int kColumnMinimums[] = {50, 70, 70};

// Uses the view's explicit length, since a string_view need not be null-terminated.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Key of one column's width, e.g. column 2 gives LVColWidth2.
QString columnKey(int column) {
    return QStringLiteral("LVColWidth%1").arg(column);
}

// The file's own icon when it is on the inserted medium; the icon it was seen with, marked, when it is
// not; the "no icon" picture when it was never seen.
QIcon hitIcon(const TEdlFile& file) {
    // The delivered file's path must exist now; a shell icon index below 0 falls through to the
    // remembered icon.
    const TDeliveredFile* delivered = file.DeliveredFile.get();
    if (delivered && !delivered->Path.empty() && delivered->Exists())
        if (const int index = fileIconIndex(QString::fromStdString(delivered->Path)); index >= 0)
            return fileIconAt(index);
    if (delivered && delivered->IconIndex >= 0)
        return notOnMediumIcon(delivered->IconIndex);
    return fileIconAt(noIconIndex());
}

// The section that holds the result list's column widths.
std::unique_ptr<TExtRegistry> columnStore() {
    // A fresh store object is made on each call; loadSettings and saveSettings each open their
    // own.
    return CreateExtRegistry(std::string(kSection) + "\\lvwSearchRes");
}

} // namespace

// ---- history combo box ---------------------------------------------------------------------------

TMovComboAddHist::TMovComboAddHist(QWidget* parent) : QComboBox(parent) {
    // With NoInsert the box never adds typed text itself; entries come only from the history,
    // through AddCurrentText.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(255);
    // The filter watches the line edit for focus-in and Enter.
    lineEdit()->installEventFilter(this);
    setEditing(false);
}

// The typed text is saved and put back because reloadItems clears the box; SetHistoryFileName does
// the same.
void TMovComboAddHist::SetHistoryFolder(const QString& folder) {
    const QString text = currentText();
    m_history.SetFolder(folder.toStdString());
    reloadItems();
    setEditText(text);
}

void TMovComboAddHist::SetHistoryFileName(const QString& name) {
    const QString text = currentText();
    m_history.SetFileName(name.toStdString());
    reloadItems();
    setEditText(text);
}

void TMovComboAddHist::reloadItems() {
    // Blocks the box's signals while the list is cleared and refilled, so connected slots are not
    // called for each change.
    const QSignalBlocker block(this);
    clear();
    for (const std::string& item : m_history.Items())
        addItem(QString::fromStdString(item));
}

// Blank or whitespace-only text is never recorded. The list is reloaded only when the history
// reports a change; the text is set again after setCurrentIndex(0), which would otherwise replace
// it.
void TMovComboAddHist::AddCurrentText() {
    const QString text = currentText();
    if (text.trimmed().isEmpty())
        return;
    if (m_history.Add(text.toStdString()))
        reloadItems();
    setCurrentIndex(0);
    setEditText(text);
}

void TMovComboAddHist::setEditing(bool editing) {
    QPalette p = palette();
    // A fixed highlight colour marks a box being edited; the application's Base colour restores
    // the normal look. The line edit gets the palette too, because it paints its own background.
    p.setColor(QPalette::Base, editing ? QColor(192, 255, 255) : QApplication::palette().color(QPalette::Base));
    setPalette(p);
    lineEdit()->setPalette(p);
}

void TMovComboAddHist::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    setEditing(true);
}

void TMovComboAddHist::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The drop-down list taking the focus is not leaving the box.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Focus really left: the highlight goes and the text is recorded.
    setEditing(false);
    AddCurrentText();
}

bool TMovComboAddHist::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the highlight in step with focus entering the line edit itself.
    if (watched == lineEdit() && event->type() == QEvent::FocusIn)
        setEditing(true);
    // Taken here: the box would otherwise hand the same key to its line edit a second time.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter emits enterPressed and is consumed here; other keys go on to the default
            // handling.
            Q_EMIT enterPressed();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- result model --------------------------------------------------------------------------------

TSearchResultModel::TSearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

// One icon per hit in the same order, so m_icons[i] belongs to m_hits[i]; the reset makes attached
// views drop the old rows.
void TSearchResultModel::setHits(std::vector<TSearchHit> hits) {
    beginResetModel();
    m_hits = std::move(hits);
    m_icons.clear();
    for (const TSearchHit& hit : m_hits)
        m_icons.push_back(hitIcon(*hit.File));
    endResetModel();
}

// Rows outside the hits, including -1 from an invalid index, give null.
const TSearchHit* TSearchResultModel::hitAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_hits.size()) ? &m_hits[row] : nullptr;
}

// Recomputes every icon in place and signals only the decoration of column 0 across all rows.
void TSearchResultModel::refreshIcons() {
    for (std::size_t i = 0; i < m_hits.size(); ++i)
        m_icons[i] = hitIcon(*m_hits[i].File);
    if (!m_hits.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_hits.size());
}

int TSearchResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
    const TSearchHit* hit = hitAt(index.row());
    if (!hit)
        return {};
    // Tool tips repeat the cell text, since long values are elided on the right.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0:
            return QString::fromStdString(hit->DocumentName);
        case 1:
            return QString::fromStdString(hit->FileName);
        case 2:
            return QString::fromStdString(hit->FolderPath);
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return m_icons[index.row()];
    return {};
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString captions[] = {QStringLiteral("書類名"), QStringLiteral("ファイル名"),
                                       QStringLiteral("フォルダ名")};
    return section >= 0 && section < 3 ? captions[section] : QVariant();
}

// ---- search page ---------------------------------------------------------------------------------

TfrmSearchEdlFile::TfrmSearchEdlFile(QWidget* parent) : TForm(parent), m_exRg(CreateExtRegistry(kSection)) {
    setProperty("helpContext", kHelpContext); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmSearchEdlFile"));
    setCaption(QStringLiteral("オリジナルファイル検索"));
    resize(868, 304);
    // The main window opens its bottom panel at this height.
    setProperty("designHeight", 304);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    // Left column: the texts and options.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlSearchOption"));
    // The options column keeps its width; the results take the rest through the stretch factor
    // below.
    left->setFixedWidth(290);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* header = new TTitlePanel(QStringLiteral("オリジナルファイル検索"), left);
    header->setObjectName(QStringLiteral("pnlSearchOptionLeft"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 2, 3, 2);
    headerLayout->addStretch();
    m_sbtClose = new QToolButton(header);
    m_sbtClose->setObjectName(QStringLiteral("sbtClose"));
    m_sbtClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_sbtClose->setAutoRaise(true);
    m_sbtClose->setFixedSize(20, 20);
    m_sbtClose->setToolTip(QStringLiteral("閉じる"));
    headerLayout->addWidget(m_sbtClose);
    // Closing is left to whatever listens to closeRequested; the page passes itself.
    connect(m_sbtClose, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(this); });
    leftLayout->addWidget(header);

    auto* options = new QWidget(left);
    auto* grid = new QVBoxLayout(options);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(2);
    auto* lblInfo = new QLabel(QStringLiteral("検索する管理情報"), options);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_cbxSearchInfo = new TMovComboAddHist(options);
    m_cbxSearchInfo->setObjectName(QStringLiteral("cbxSearchInfo"));
    lblInfo->setBuddy(m_cbxSearchInfo);
    auto* lblFile = new QLabel(QStringLiteral("検索するファイル名"), options);
    lblFile->setObjectName(QStringLiteral("lblSearchFileName"));
    m_cbxSearchFileName = new TMovComboAddHist(options);
    m_cbxSearchFileName->setObjectName(QStringLiteral("cbxSearchFileName"));
    lblFile->setBuddy(m_cbxSearchFileName);
    grid->addWidget(lblInfo);
    grid->addWidget(m_cbxSearchInfo);
    grid->addWidget(lblFile);
    grid->addWidget(m_cbxSearchFileName);

    m_gbxSearchScope = new QGroupBox(QStringLiteral(" 検索範囲 "), options);
    m_gbxSearchScope->setObjectName(QStringLiteral("gbxSearchScope"));
    // The two scopes side by side: one row less in a low bottom panel.
    auto* scopeLayout = new QHBoxLayout(m_gbxSearchScope);
    scopeLayout->setContentsMargins(6, 0, 6, 2);
    scopeLayout->setSpacing(8);
    m_rbtSelectedFolder = new QRadioButton(QStringLiteral("選択されたフォルダ内"), m_gbxSearchScope);
    m_rbtSelectedFolder->setObjectName(QStringLiteral("rbtSelectedFolder"));
    m_rbtAllFiles = new QRadioButton(QStringLiteral("全てのファイル"), m_gbxSearchScope);
    m_rbtAllFiles->setObjectName(QStringLiteral("rbtAllFiles"));
    // The folder scope is the default until loadSettings reads the saved choice.
    m_rbtSelectedFolder->setChecked(true);
    scopeLayout->addWidget(m_rbtSelectedFolder);
    scopeLayout->addWidget(m_rbtAllFiles);
    grid->addWidget(m_gbxSearchScope);

    // The case option and the button share the last row, so that the whole column fits the bottom
    // panel of a window at its usual size.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    m_chkMatchCase = new QCheckBox(QStringLiteral("大文字小文字を区別する"), options);
    m_chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    row->addWidget(m_chkMatchCase);
    row->addStretch();
    m_btnSearchStart = new QPushButton(QStringLiteral("検索実行"), options);
    m_btnSearchStart->setObjectName(QStringLiteral("btnSearchStart"));
    m_btnSearchStart->setMinimumWidth(76);
    row->addWidget(m_btnSearchStart);
    grid->addLayout(row);
    grid->addStretch();
    // A low bottom panel scrolls the options instead of squeezing them over each other.
    auto* scroll = new QScrollArea(left);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // (The area follows the options' own minimum, which shrinks while the scope group is hidden.)
    scroll->setWidget(options);
    leftLayout->addWidget(scroll, 1);
    layout->addWidget(left);

    // Right: the results.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* panel2 = new TTitlePanel(QStringLiteral("  読み込まれている XML ファイルの情報から、ファイルの検索を行います。"), right);
    panel2->setObjectName(QStringLiteral("Panel2"));
    rightLayout->addWidget(panel2);
    m_lvwSearchRes = new QTreeView(right);
    m_lvwSearchRes->setObjectName(QStringLiteral("lvwSearchRes"));
    m_lvwSearchRes->setRootIsDecorated(false);
    m_lvwSearchRes->setItemsExpandable(false);
    // Uniform heights let the view size rows without measuring each one.
    m_lvwSearchRes->setUniformRowHeights(true);
    m_lvwSearchRes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwSearchRes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwSearchRes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwSearchRes->setSortingEnabled(false);
    m_lvwSearchRes->setAllColumnsShowFocus(true);
    m_lvwSearchRes->setTextElideMode(Qt::ElideRight);
    // The model is parented to the view and goes with it.
    m_model = new TSearchResultModel(m_lvwSearchRes);
    m_lvwSearchRes->setModel(m_model);
    m_lvwSearchRes->header()->setSectionsClickable(false);
    m_lvwSearchRes->header()->setStretchLastSection(false);
    m_lvwSearchRes->header()->setMinimumSectionSize(50);
    for (int c = 0; c < 3; ++c)
        m_lvwSearchRes->setColumnWidth(c, kColumnWidths[c]);
    rightLayout->addWidget(m_lvwSearchRes, 1);
    layout->addWidget(right, 1);

    // The explanation sits on the list's viewport outside any layout, so placeExplain sets its
    // geometry on each resize; it ignores the mouse so clicks reach the list.
    m_pnlExplain = new QLabel(m_lvwSearchRes->viewport());
    m_pnlExplain->setObjectName(QStringLiteral("pnlExplain"));
    m_pnlExplain->setAlignment(Qt::AlignCenter);
    m_pnlExplain->setWordWrap(true);
    m_pnlExplain->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(m_btnSearchStart, &QPushButton::clicked, this, &TfrmSearchEdlFile::RunSearch);
    // Either text changing re-checks whether a search may start.
    connect(m_cbxSearchInfo, &QComboBox::editTextChanged, this, &TfrmSearchEdlFile::updateSearchButton);
    connect(m_cbxSearchFileName, &QComboBox::editTextChanged, this, &TfrmSearchEdlFile::updateSearchButton);
    // Enter in either box searches, as the button would.
    for (TMovComboAddHist* box : {m_cbxSearchInfo, m_cbxSearchFileName})
        connect(box, &TMovComboAddHist::enterPressed, this, [this] {
            // Enter honours the same enabled check as the button.
            if (m_btnSearchStart->isEnabled())
                RunSearch();
        });
    // Double-clicking a result jumps to its entity; keyPressEvent does the same for Enter.
    connect(m_lvwSearchRes, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { JumpToRow(index.row()); });
    // A width set back to its minimum emits sectionResized again, which then passes the check, so
    // the reset does not loop.
    connect(m_lvwSearchRes->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Keeps the designed minimums of the two right columns.
        if (column >= 0 && column < 3 && width < kColumnMinimums[column])
            m_lvwSearchRes->setColumnWidth(column, kColumnMinimums[column]);
    });
    // Focusing the page focuses the keyword box.
    setFocusProxy(m_cbxSearchInfo);
}

// Covers destruction without formDestroy; unregisterHandlers does nothing once the handlers are
// gone.
TfrmSearchEdlFile::~TfrmSearchEdlFile() {
    unregisterHandlers();
}

void TfrmSearchEdlFile::formCreate() {
    const QString folder = QString::fromStdString(WorkRootFolder().string());
    // Each box gets its history file name and the work root folder; the edit texts are then
    // emptied, since reloading keeps the previous text.
    m_cbxSearchInfo->SetHistoryFileName(QString::fromLatin1(kKeywordHistoryFile));
    m_cbxSearchInfo->SetHistoryFolder(folder);
    m_cbxSearchFileName->SetHistoryFileName(QString::fromLatin1(kFileNameHistoryFile));
    m_cbxSearchFileName->SetHistoryFolder(folder);
    m_cbxSearchInfo->setEditText(QString());
    m_cbxSearchFileName->setEditText(QString());
}

void TfrmSearchEdlFile::formDestroy() {
    // saveSettings writes nothing if the page was never shown.
    saveSettings();
    unregisterHandlers();
}

void TfrmSearchEdlFile::loadSettings() {
    m_chkMatchCase->setChecked(m_exRg->ReadBool("MatchCase", false));
    (m_exRg->ReadInteger("SearchScope", 0) == 1 ? m_rbtAllFiles : m_rbtSelectedFolder)->setChecked(true);
    // Stored widths below a column's minimum are raised to it; missing keys fall back to the
    // default widths.
    const auto widths = columnStore();
    for (int c = 0; c < 3; ++c)
        m_lvwSearchRes->setColumnWidth(
            c, std::max(kColumnMinimums[c], widths->ReadInteger(columnKey(c).toStdString(), kColumnWidths[c])));
    // From here on saveSettings writes; before the first show nothing was read, so the stored
    // values are left alone.
    m_settingsLoaded = true;
}

void TfrmSearchEdlFile::saveSettings() {
    if (!m_settingsLoaded)
        return;
    m_exRg->WriteBool("MatchCase", m_chkMatchCase->isChecked());
    m_exRg->WriteInteger("SearchScope", m_rbtAllFiles->isChecked() ? 1 : 0);
    auto widths = columnStore();
    for (int c = 0; c < 3; ++c)
        widths->WriteInteger(columnKey(c).toStdString(), m_lvwSearchRes->columnWidth(c));
}

// On every show: settings once, then the button, scope and explanation are brought up to date and
// the handlers registered, which a second show does not repeat.
void TfrmSearchEdlFile::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    if (!m_settingsLoaded)
        loadSettings();
    updateSearchButton();
    updateScope();
    updateExplain();
    registerHandlers();
}

// m_folderHandler serves as the registered flag. Both handlers call updateScope whatever object
// changed.
void TfrmSearchEdlFile::registerHandlers() {
    if (m_folderHandler)
        return;
    auto follow = [this](TModelObject*) { updateScope(); };
    m_folderHandler = new TCallbackChangeEventHandler(follow);
    m_binderHandler = new TCallbackChangeEventHandler(follow);
    EntityObserver().AddFolderHandler(m_folderHandler);
    EntityObserver().AddBinderHandler(m_binderHandler);
}

void TfrmSearchEdlFile::unregisterHandlers() {
    if (!m_folderHandler)
        return;
    // The observer owns the handlers; taken out, they come back and are freed here.
    EntityObserver().RemoveFolderHandler(m_folderHandler);
    EntityObserver().RemoveBinderHandler(m_binderHandler);
    // Cleared pointers let a later show register again.
    m_folderHandler = nullptr;
    m_binderHandler = nullptr;
}

void TfrmSearchEdlFile::updateSearchButton() {
    // CanStartSearch decides from the two texts; editTextChanged calls this on every edit.
    m_btnSearchStart->setEnabled(CanStartSearch(m_cbxSearchInfo->currentText().toStdString(),
                                                m_cbxSearchFileName->currentText().toStdString()));
}

// A selected folder wins; the selected binder is used only when no folder is selected. The node,
// possibly null, sets the folder option's caption and whether the scope group shows at all.
void TfrmSearchEdlFile::updateScope() {
    TEntityObserver& observer = EntityObserver();
    const TCustomEntityNode* selected = observer.SelectedFolder();
    if (!selected)
        selected = observer.SelectedBinder();
    m_rbtSelectedFolder->setText(qs(SelectedScopeCaption(selected)));
    m_gbxSearchScope->setVisible(ScopeGroupVisible(selected));
}

void TfrmSearchEdlFile::updateExplain() {
    // With hits the explanation hides; otherwise it shows the prompt before the first search and
    // the nothing-found text after one.
    if (m_model->rowCount() > 0) {
        m_pnlExplain->hide();
        return;
    }
    m_pnlExplain->setText(m_searched ? qs(SearchNothingFoundText) : qs(SearchPromptText));
    placeExplain();
    m_pnlExplain->show();
}

void TfrmSearchEdlFile::placeExplain() {
    // The explanation is inset by 8 pixels from each side of the viewport.
    m_pnlExplain->setGeometry(m_lvwSearchRes->viewport()->rect().adjusted(8, 8, -8, -8));
}

void TfrmSearchEdlFile::resizeEvent(QResizeEvent* event) {
    TForm::resizeEvent(event);
    placeExplain();
}

// The texts are recorded first, then the wait indication is shown, then the request is built from
// the current texts and options.
void TfrmSearchEdlFile::RunSearch() {
    // The texts count as entered even when the button is pressed with the keyboard focus still in a box.
    m_cbxSearchInfo->AddCurrentText();
    m_cbxSearchFileName->AddCurrentText();
    ShowWait(QStringLiteral("検索中..."));
    TSearchRequest request;
    request.MatchCase = m_chkMatchCase->isChecked();
    request.FileName = m_cbxSearchFileName->currentText().toStdString();
    request.Keyword = m_cbxSearchInfo->currentText().toStdString();
    TEntityObserver& observer = EntityObserver();
    const TCustomEntityNode* scope = observer.SelectedFolder();
    if (!scope)
        scope = observer.SelectedBinder();
    // All files applies only when that option is checked and the scope group is shown; otherwise
    // the search uses the selected scope.
    const bool allFiles = m_rbtAllFiles->isChecked() && !m_gbxSearchScope->isHidden();
    std::vector<TSearchHit> hits;
    // Without inspection data the hit list stays empty, yet the page counts as searched and shows
    // the nothing-found text.
    if (HasInspectData()) {
        // veritan::RunSearch names the free search function, not this member.
        for (TEdlFile* file : veritan::RunSearch(InspectData().ConstructionFolder(), scope, allFiles, request))
            hits.push_back(SearchHitOf(*file));
    }
    m_model->setHits(std::move(hits));
    m_searched = true;
    updateExplain();
    HideWait();
}

// Rows outside the hits, such as -1 when there is no current index, do nothing.
void TfrmSearchEdlFile::JumpToRow(int row) {
    if (const TSearchHit* hit = m_model->hitAt(row))
        EntityObserver().JumpToEntity(hit->File);
}

void TfrmSearchEdlFile::RefreshView() {
    // Only the icons are recomputed; the hits stay as they are.
    m_model->refreshIcons();
}

void TfrmSearchEdlFile::keyPressEvent(QKeyEvent* event) {
    // F1 shows this page's help topic, the same one the helpContext property names.
    if (event->key() == Qt::Key_F1) {
        showHelpContext(this, kHelpContext);
        return;
    }
    // Enter in the result list jumps to the current row; Enter anywhere else goes to the base
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_lvwSearchRes->hasFocus()) {
        JumpToRow(m_lvwSearchRes->currentIndex().row());
        return;
    }
    TForm::keyPressEvent(event);
}

void RegisterSearchPageService() {
    // Each call creates a new page with no parent.
    TAppServices::instance().createSearchPage = [] { return new TfrmSearchEdlFile; };
}

} // namespace veritan

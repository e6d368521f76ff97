/*
 * Runs the deliverable set-up wizard. TfrmWizardOrign lays out a stack of pages over back, next
 * and cancel buttons, and each click moves one page. TfrmWizard adds a caption panel that follows
 * the active page. TfrmSetUpMedia fills four pages (data folder and merge choice, ordering
 * organisation, standard, confirmation) and overrides the click handler so that each page is
 * checked before it is left. Settings are read on the first show and written back by done unless
 * the dialog was rejected. A merge runs on a worker thread while the wizard waits in a nested
 * event loop, and ShowSetUpMedia gathers the outcome.
 */
#include "dialogs/SetUpMedia.h"

#include "base/ProgramFolders.h"
#include "base/SettingsStore.h"
#include "dialogs/FolderChecks.h"
#include "dialogs/MergeWindows.h"
#include "dialogs/SelBookDialog.h"
#include "dialogs/SelectFolderDialog.h"
#include "framework/Fonts.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "framework/Shell.h"
#include "framework/WorkRunner.h"
#include "reading/MediaMerge.h"
#include "reading/SetUpRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>

namespace veritan {

namespace {

// Settings section used both by the first show, which reads the path, organisation and check box,
// and by done, which writes them back. Both use this one constant, so the stored values
// round-trip.
const char* const kSection = "frmSetUpMedia";

// Converts the std::string values that come from the settings store, exception messages and the
// reading layer.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Captions in page order. Entry i goes to addPage for page i, so the order must match the
// buildPage calls in the constructor. The function-local static builds the list once, on first
// use.
const QStringList& pageCaptions() {
    static const QStringList captions = {
        QStringLiteral("検査・閲覧を行う成果品の保存場所を選択してください。"),
        QStringLiteral("発注機関を指定してください。"),
        QStringLiteral("適用要領基準を選択してください。"),
        QStringLiteral("準備が整いました。読み込みを行うには[開始]をクリックしてください。"),
    };
    return captions;
}

// Image from the Img folder beneath the program folder, used for the glyph on the next button.
QIcon glyph(const char* name) {
    return QIcon(QString::fromStdString((ProgramFolder() / "Img" / name).string()));
}

// True only when the path's volume is valid and reports an ISO 9660 or UDF file system, compared
// in lower case. An invalid QStorageInfo gives false. The merged-folder dialog uses it to refuse
// an optical disc as the destination.
bool onOpticalDrive(const QString& path) {
    const QStorageInfo info(path);
    const QByteArray type = info.fileSystemType().toLower();
    return info.isValid() && (type == "iso9660" || type == "udf");
}

// Today's local date as a chrono date for the merge. Month and day are cast to unsigned because
// chrono::month and chrono::day take unsigned values.
std::chrono::year_month_day today() {
    const QDate d = QDate::currentDate();
    return std::chrono::year_month_day{std::chrono::year(d.year()),
                                       std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

// Function-local static shared by the static setter and getter. The folder can therefore be set
// before any wizard exists and is read when one is first shown.
QString& commandLineFolderStore() {
    static QString folder;
    return folder;
}

} // namespace

// ---- wizard frame --------------------------------------------------------------------------------

TfrmWizardOrign::TfrmWizardOrign(QWidget* parent) : QDialog(parent) {
    // The outer layout has no margins, so the caption panel and the pages reach the dialog's
    // edges.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Empty frame above the pages. Subclasses add their caption panel here through frameLayout, so
    // it appears above the stack.
    m_frame = new QVBoxLayout;
    m_frame->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_frame);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcWizardOption"));
    // Stretch factor 1 gives the pages all spare height; the separator and button row keep their
    // natural size.
    outer->addWidget(m_pages, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 8, 10, 10);
    bottom->addStretch();
    m_prev = new QPushButton(QStringLiteral("戻る"), this);
    m_prev->setObjectName(QStringLiteral("bbtPrev"));
    m_next = new QPushButton(QStringLiteral("次へ"), this);
    m_next->setObjectName(QStringLiteral("bbtNext"));
    // As the default button, next is pressed by Enter.
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_cancel->setObjectName(QStringLiteral("bbtCancel"));
    for (QPushButton* b : {m_prev, m_next, m_cancel}) {
        b->setMinimumWidth(88);
        bottom->addWidget(b);
    }
    outer->addLayout(bottom);

    // Both buttons share the virtual buttonClicked, so the lambdas reach a subclass's override
    // rather than the base version.
    connect(m_prev, &QPushButton::clicked, this, [this] { buttonClicked(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { buttonClicked(true); });
    // Cancel goes through the virtual reject, so a subclass can ask before closing or refuse to
    // close.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Pages are appended in call order, so the first call makes page 0. The caption is kept as the
// page's window title, where the caption panel reads it.
QWidget* TfrmWizardOrign::addPage(const QString& caption) {
    auto* page = new QWidget(m_pages);
    page->setWindowTitle(caption);
    m_pages->addWidget(page);
    return page;
}

int TfrmWizardOrign::activePage() const {
    return m_pages->currentIndex();
}

// Moves by one page and clamps without notice. Going back on the first page or forward on the last
// leaves the index as it is. It neither updates the buttons nor emits pageChanged; callers do
// that.
void TfrmWizardOrign::NextPage(bool forward) {
    const int target = activePage() + (forward ? 1 : -1);
    if (target >= 0 && target < m_pages->count())
        m_pages->setCurrentIndex(target);
}

// With no pages, count - 1 and currentIndex are both -1, so an empty stack counts as being on its
// last page.
bool TfrmWizardOrign::IsLastPage() const {
    return activePage() == m_pages->count() - 1;
}

void TfrmWizardOrign::UpdateNextButton() {
    if (IsLastPage()) {
        m_next->setText(QStringLiteral("開始"));
        m_next->setIcon(glyph("OK.bmp"));
    } else {
        m_next->setText(QStringLiteral("次へ"));
        m_next->setIcon(glyph("Next.bmp"));
    }
}

void TfrmWizardOrign::UpdatePrevButton() {
    // The back button is hidden, not disabled, on the first page.
    m_prev->setVisible(activePage() != 0);
}

// True only when the modal run ends with Accepted.
bool TfrmWizardOrign::Execute() {
    return execModal(this) == QDialog::Accepted;
}

// Forward on the last page accepts. Otherwise it moves, signals, then refreshes both buttons, so
// their text and visibility describe the new page.
void TfrmWizardOrign::buttonClicked(bool forward) {
    if (forward && IsLastPage()) {
        accept();
        return;
    }
    NextPage(forward);
    Q_EMIT pageChanged();
    UpdateNextButton();
    UpdatePrevButton();
}

TfrmWizard::TfrmWizard(QWidget* parent) : TfrmWizardOrign(parent) {
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("pnlCaption"));
    m_caption->setFixedHeight(44);
    m_caption->setAutoFillBackground(true);
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_caption->setPalette(pal);
    m_caption->setFont(uiFont(12, true));
    m_caption->setContentsMargins(10, 0, 10, 0);
    frameLayout()->addWidget(m_caption);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    frameLayout()->addWidget(line);
    // Reads the current page's title with two blanks in front. It is connected to pageChanged and
    // to currentChanged, so a direct setCurrentIndex updates the caption too. With no current
    // page, the text is left unchanged.
    auto refresh = [this] {
        if (QWidget* page = pgcWizardOption()->currentWidget())
            m_caption->setText(QStringLiteral("  ") + page->windowTitle());
    };
    connect(this, &TfrmWizardOrign::pageChanged, this, refresh);
    connect(pgcWizardOption(), &QStackedWidget::currentChanged, this, refresh);
}

void TfrmWizard::showEvent(QShowEvent* event) {
    TfrmWizardOrign::showEvent(event);
    // Recentres on the primary screen's available area at every show. rect().center() is in widget
    // coordinates, so subtracting it places the widget so that the two centres meet.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// ---- the set-up wizard ---------------------------------------------------------------------------

void TfrmSetUpMedia::setCommandLineFolder(const QString& folder) {
    commandLineFolderStore() = folder;
}
QString TfrmSetUpMedia::commandLineFolder() {
    return commandLineFolderStore();
}

// The drive facts default to the system's; setDriveQuery can replace them before the checks run.
TfrmSetUpMedia::TfrmSetUpMedia(QWidget* parent) : TfrmWizard(parent), m_drives(&SystemDrives()) {
    setProperty("helpContext", kHelpContext); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmSetUpMedia"));
    setWindowTitle(QStringLiteral("成果品データ読み込み"));
    resize(560, 460);
    buildPage0(addPage(pageCaptions()[0]));
    buildPage1(addPage(pageCaptions()[1]));
    buildPage2(addPage(pageCaptions()[2]));
    buildPage3(addPage(pageCaptions()[3]));
    // The caption is also set directly, so page 0 shows it before any click. The next button's
    // state waits for showEvent, which first loads the stored path.
    pgcWizardOption()->setCurrentIndex(0);
    pnlCaption()->setText(QStringLiteral("  ") + pageCaptions()[0]);
    UpdatePrevButton();
}

TfrmSetUpMedia::~TfrmSetUpMedia() = default;

void TfrmSetUpMedia::buildPage0(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);

    auto* advice = new QFrame(page);
    advice->setFrameShape(QFrame::StyledPanel);
    advice->setAutoFillBackground(true);
    QPalette pal = advice->palette();
    // Pale yellow background for the advice panel about merging.
    pal.setColor(QPalette::Window, QColor(255, 255, 235));
    advice->setPalette(pal);
    auto* adviceLayout = new QVBoxLayout(advice);
    auto* lines =
        new QLabel(QStringLiteral("「全てのメディアを結合し、読み込みを行う」にチェックを付けると、\n"
                                  "全てのメディアからハードディスク内に成果品データをコピーします。\n"
                                  "結合したデータにて検査を行うと、メディア交換などの作業が軽減でき\n"
                                  "効率的な閲覧が可能になります。"),
                   advice);
    lines->setFont(uiFont(12, true));
    auto* warning =
        new QLabel(QStringLiteral("※ 全データをコピーするため、この処理は時間を必要とします。"), advice);
    warning->setFont(uiFont(12, true));
    warning->setStyleSheet(QStringLiteral("color: red;"));
    adviceLayout->addWidget(lines);
    adviceLayout->addWidget(warning);
    layout->addWidget(advice);
    layout->addSpacing(10);

    // The edit and button are taken as references to pointers, so the lambda fills the member
    // fields. The edits are read-only, so a path arrives only through the folder buttons or the
    // setters.
    auto pathRow = [page](const QString& label, QLineEdit*& edit, QToolButton*& button, const char* editName,
                          const char* buttonName, QVBoxLayout* into) {
        into->addWidget(new QLabel(label, page));
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(editName));
        edit->setReadOnly(true);
        button = new QToolButton(page);
        button->setObjectName(QLatin1String(buttonName));
        button->setIcon(QIcon(QStringLiteral(":/veritan/folder16.png")));
        button->setToolTip(QStringLiteral("フォルダ選択"));
        row->addWidget(edit, 1);
        row->addWidget(button);
        into->addLayout(row);
    };
    pathRow(QStringLiteral("成果品保存場所"), m_edtDataPath, m_btnDataPath, "edtDataPath", "btnDataPath",
            layout);
    layout->addSpacing(8);
    m_chkMerge = new QCheckBox(QStringLiteral("全てのメディアを結合し、読み込みを行う"), page);
    m_chkMerge->setObjectName(QStringLiteral("chkMerge"));
    layout->addWidget(m_chkMerge);
    pathRow(QStringLiteral("結合した成果品の保存場所"), m_edtMergedPath, m_btnMergedPath, "edtMergedPath",
            "btnMergedPath", layout);
    layout->addStretch();

    connect(m_btnDataPath, &QToolButton::clicked, this, &TfrmSetUpMedia::chooseDataFolder);
    connect(m_btnMergedPath, &QToolButton::clicked, this, &TfrmSetUpMedia::chooseMergedFolder);
    // Toggling merge changes whether a merged path is needed, so the next button is re-evaluated
    // as well.
    connect(m_chkMerge, &QCheckBox::toggled, this, [this] {
        updateMergeControls();
        UpdateNextButton();
    });
}

void TfrmSetUpMedia::buildPage1(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    m_lvwSelOwner = new QTreeWidget(page);
    m_lvwSelOwner->setObjectName(QStringLiteral("lvwSelOwner"));
    m_lvwSelOwner->setRootIsDecorated(false);
    m_lvwSelOwner->setHeaderLabels({QStringLiteral("発注機関一覧")});
    m_lvwSelOwner->header()->setSectionsClickable(false);
    m_lvwSelOwner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_lvwSelOwner, 1);
    m_chkNextOwner = new QCheckBox(QStringLiteral("次回以降、この発注機関で読み込む"), page);
    m_chkNextOwner->setObjectName(QStringLiteral("chkNextOwner"));
    layout->addWidget(m_chkNextOwner);
    // A change of selection re-evaluates next, because page 1 can be left only with an owner
    // selected.
    connect(m_lvwSelOwner, &QTreeWidget::itemSelectionChanged, this, [this] {
        markCheckedRow(m_lvwSelOwner);
        UpdateNextButton();
    });
}

void TfrmSetUpMedia::buildPage2(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    m_lvwSelBook = new QTreeWidget(page);
    m_lvwSelBook->setObjectName(QStringLiteral("lvwSelBook"));
    m_lvwSelBook->setRootIsDecorated(false);
    m_lvwSelBook->setHeaderLabels({QStringLiteral("適用要領基準一覧"), QStringLiteral("改訂日付")});
    m_lvwSelBook->header()->setSectionsClickable(false);
    m_lvwSelBook->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwSelBook->setColumnWidth(0, 340);
    layout->addWidget(m_lvwSelBook, 1);
    connect(m_lvwSelBook, &QTreeWidget::itemSelectionChanged, this, [this] {
        markCheckedRow(m_lvwSelBook);
        UpdateNextButton();
    });
}

void TfrmSetUpMedia::buildPage3(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    m_memConfirm = new QPlainTextEdit(page);
    m_memConfirm->setObjectName(QStringLiteral("memConfirm"));
    m_memConfirm->setReadOnly(true);
    layout->addWidget(m_memConfirm, 1);
}

bool TfrmSetUpMedia::merge() const {
    return m_chkMerge->isChecked();
}

// The first selected row is used as an index into m_owners. This relies on fillOwners having added
// one row per owner in the same order. No selection, or a row out of range, gives null.
const TOwnerData* TfrmSetUpMedia::selectedOwner() const {
    const QList<QTreeWidgetItem*> selected = m_lvwSelOwner->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = m_lvwSelOwner->indexOfTopLevelItem(selected.first());
    return row >= 0 && row < static_cast<int>(m_owners.size()) ? m_owners[static_cast<std::size_t>(row)].get()
                                                               : nullptr;
}

// The row index is used as an index into m_candidates, as listed by fillBookList. No selection, or
// a row out of range, gives null.
const TBook* TfrmSetUpMedia::selectedBook() const {
    const QList<QTreeWidgetItem*> selected = m_lvwSelBook->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = m_lvwSelBook->indexOfTopLevelItem(selected.first());
    return row >= 0 && row < static_cast<int>(m_candidates.Count())
               ? &m_candidates.Items(static_cast<std::size_t>(row))
               : nullptr;
}

void TfrmSetUpMedia::setDataPath(const QString& path) {
    // Stored with a trailing slash. showDataPath may still blank the display, and the next button
    // reads that displayed text.
    m_dataPath = withTrailingSlash(path);
    showDataPath();
    UpdateNextButton();
}

void TfrmSetUpMedia::setMergedPath(const QString& path) {
    m_mergedPath = withTrailingSlash(path);
    // Shown in full with native separators. The cursor is put at 0 so the start of a long path is
    // visible.
    m_edtMergedPath->setText(QDir::toNativeSeparators(m_mergedPath));
    m_edtMergedPath->setToolTip(m_edtMergedPath->text());
    m_edtMergedPath->setCursorPosition(0);
    UpdateNextButton();
}

void TfrmSetUpMedia::showDataPath() {
    // A folder without a top management file leaves the display empty: the page cannot be left until a
    // deliverable is chosen, though the remembered text stays.
    const bool deliverable =
        !m_dataPath.isEmpty() && !TopManagementFileName(m_dataPath.toStdString()).empty();
    const QString shown = deliverable ? QDir::toNativeSeparators(m_dataPath) : QString();
    // The path is elided in the middle to the edit's width minus 8 pixels, never below 80. The
    // tooltip keeps the full text, and m_dataPath is unchanged.
    m_edtDataPath->setText(m_edtDataPath->fontMetrics().elidedText(shown, Qt::ElideMiddle,
                                                                   std::max(80, m_edtDataPath->width() - 8)));
    m_edtDataPath->setToolTip(shown);
    m_edtDataPath->setCursorPosition(0);
}

void TfrmSetUpMedia::updateMergeControls() {
    const bool on = merge();
    m_edtMergedPath->setEnabled(on);
    m_btnMergedPath->setEnabled(on);
    QPalette pal = m_edtMergedPath->palette();
    // When merging is off, the edit's base colour becomes the dialog's button colour, so it looks
    // inactive.
    pal.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    m_edtMergedPath->setPalette(pal);
}

// The base class first sets the text and glyph. Enabling then depends on the page. Page 0 needs
// the displayed data path and, when merging, a merged path; with merge checked and no merged
// folder, next stays disabled. Pages 1 and 2 need a selection. Page 3 and any other page are
// always enabled.
void TfrmSetUpMedia::UpdateNextButton() {
    TfrmWizard::UpdateNextButton();
    bool enabled = true;
    switch (activePage()) {
    case 0:
        enabled = !m_edtDataPath->text().isEmpty() && (!merge() || !m_edtMergedPath->text().isEmpty());
        break;
    case 1:
        enabled = selectedOwner() != nullptr;
        break;
    case 2:
        enabled = selectedBook() != nullptr;
        break;
    default:
        break;
    }
    bbtNext()->setEnabled(enabled);
}

void TfrmSetUpMedia::fillOwners() {
    m_lvwSelOwner->clear();
    try {
        // Owners are loaded from folder 0. On an exception the list stays empty, an error is
        // shown, and next stays disabled on page 1.
        m_owners = ListOwnerDatas(OwnerDataFolder(0).string());
    } catch (const std::exception& e) {
        m_owners.clear();
        showError(this, qs(e.what()));
    }
    for (const auto& owner : m_owners) {
        auto* item = new QTreeWidgetItem(m_lvwSelOwner);
        item->setText(0, qs(owner->Name));
    }
    // Selecting the first row raises itemSelectionChanged, which marks the row and re-evaluates
    // next. The call after it also marks an empty list.
    if (m_lvwSelOwner->topLevelItemCount() > 0)
        m_lvwSelOwner->setCurrentItem(m_lvwSelOwner->topLevelItem(0));
    markCheckedRow(m_lvwSelOwner);
}

void TfrmSetUpMedia::showEvent(QShowEvent* event) {
    TfrmWizard::showEvent(event);
    // Runs once per dialog. Spontaneous show events from the window system are skipped, and the
    // "opened" property marks that loading has already been done, so showing the dialog again does
    // not reload.
    if (event->spontaneous() || property("opened").toBool())
        return;
    setProperty("opened", true);
    const auto store = CreateExtRegistry(kSection);
    m_dataPath = qs(store->ReadString("DataPath", ""));
    m_savedOwner = qs(store->ReadString("OwnerName", ""));
    m_chkNextOwner->setChecked(store->ReadBool("NextOwnerCheck", false));

    const QString argument = commandLineFolder();
    // The command-line folder replaces the stored path only when it is a directory holding a top
    // management file. The canonical form stored resolves links and dot segments.
    if (!argument.isEmpty() && QFileInfo(argument).isDir() &&
        !TopManagementFileName(withTrailingSlash(argument).toStdString()).empty())
        m_dataPath = withTrailingSlash(QFileInfo(argument).canonicalFilePath());
    // The path is shown before the buttons are updated, because next on page 0 reads the displayed
    // text.
    showDataPath();

    fillOwners();
    updateMergeControls();
    UpdateNextButton();
    UpdatePrevButton();
}

void TfrmSetUpMedia::done(int result) {
    // Settings are saved for any result other than Rejected. The saved path is m_dataPath even
    // when its display is blank, and the organisation name is empty when nothing is selected.
    if (result != QDialog::Rejected) {
        const auto store = CreateExtRegistry(kSection);
        store->WriteString("DataPath", m_dataPath.toStdString());
        const TOwnerData* owner = selectedOwner();
        store->WriteString("OwnerName", owner ? owner->Name : std::string());
        store->WriteBool("NextOwnerCheck", m_chkNextOwner->isChecked());
    }
    TfrmWizard::done(result);
}

bool TfrmSetUpMedia::askCancel() {
    // A Yes/No question with No as the default. Only Yes returns true.
    return showMessage(this, {MsgKind::Confirmation,
                              QStringLiteral("データの読み込みを中止します。\r\n\r\nよろしいですか？"),
                              {MsgButton::Yes, MsgButton::No},
                              MsgButton::No,
                              {}}) == MsgButton::Yes;
}

// Cancel and Escape arrive here. Input is ignored during a merge. Once the start step has run, the
// wizard closes without asking.
void TfrmSetUpMedia::reject() {
    if (m_merging)
        return; // the copy window has no way out: it ends with the merge
    if (!m_started && !askCancel())
        return;
    TfrmWizard::reject();
}

void TfrmSetUpMedia::keyPressEvent(QKeyEvent* event) {
    // F1 shows this dialog's help topic. Other keys go to the base class, which turns Escape into
    // reject.
    if (event->key() == Qt::Key_F1) {
        showHelpContext(this, kHelpContext);
        return;
    }
    TfrmWizard::keyPressEvent(event);
}

void TfrmSetUpMedia::chooseDataFolder() {
    TSelectFolderDialog dialog(this);
    // Read-only folders are allowed for the source. The callback ANDs the dialog's own verdict
    // with the presence of a top management file, so only a deliverable folder can be chosen.
    dialog.Options = sfCanSelectReadOnly;
    dialog.Path = m_dataPath;
    dialog.OnSelectFolder = [](QObject*, const QString& path, bool& ok) {
        ok = ok && !TopManagementFileName(path.toStdString()).empty();
    };
    if (dialog.Execute())
        setDataPath(dialog.Path);
}

void TfrmSetUpMedia::chooseMergedFolder() {
    TSelectFolderDialog dialog(this);
    // The destination folder may be created. A folder on an optical disc is refused.
    dialog.Options = sfMakeDir;
    dialog.Path = m_mergedPath;
    dialog.OnSelectFolder = [](QObject*, const QString& path, bool& ok) { ok = ok && !onOpticalDrive(path); };
    if (dialog.Execute())
        setMergedPath(dialog.Path);
}

bool TfrmSetUpMedia::mediumReady() {
    // A negative free-space answer for the data path counts as the medium not being ready. The
    // user is asked Retry or Cancel, with Retry as the default. Anything but Retry returns false;
    // a non-negative answer returns true.
    while (m_drives->FreeSpace(m_dataPath.toStdString()) < 0) {
        if (showMessage(this, {MsgKind::Warning,
                               qs(kMediumNotReadyMessage),
                               {MsgButton::Retry, MsgButton::Cancel},
                               MsgButton::Retry,
                               {}}) != MsgButton::Retry)
            return false;
    }
    return true;
}

bool TfrmSetUpMedia::startStep() {
    // Set before the merge test, so from now on reject closes without the cancel question, whether
    // or not a merge runs.
    m_started = true;
    if (!merge())
        return true;
    // The copy runs on a thread of its own, its questions and progress put to this thread, which waits in
    // the copy window's own loop meanwhile: the wizard's controls wait too, only the copy window and the
    // prompts over it take input.
    TGuiMergeUI ui(this);
    TWorkRunner runner;
    TMergeUIOnThread onThread(ui, runner);
    std::optional<std::filesystem::path> merged;
    std::string failure;
    // The inputs are copied into locals before the thread starts, so the worker reads no widget or
    // QString member.
    const std::string source = m_dataPath.toStdString(), parent = m_mergedPath.toStdString();
    const auto date = today();
    const TDriveQuery& drives = *m_drives;
    std::vector<QPointer<QWidget>> waiting;
    // Only direct, non-window children that are enabled now are disabled and remembered. Controls
    // that were already disabled stay disabled afterwards. QPointer skips a child deleted during
    // the nested loop.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isEnabled()) {
            child->setEnabled(false);
            waiting.emplace_back(child);
        }
    m_merging = true;
    QEventLoop copying;
    // Connected before the start, so the finish signal is never emitted unconnected.
    connect(&runner, &TWorkRunner::finished, &copying, &QEventLoop::quit);
    // The lambda captures by reference. This holds because copying.exec() blocks here until the
    // runner finishes. Exceptions are caught on the worker and reported only after the loop ends.
    runner.start([&] {
        try {
            merged = MergeIntoDatedFolder(source, parent, date, onThread, drives);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    copying.exec();
    m_merging = false;
    for (const QPointer<QWidget>& child : waiting)
        if (child)
            child->setEnabled(true);
    if (!failure.empty())
        showError(this, qs(failure));
    m_mergedOk = merged.has_value();
    // The merged output replaces m_mergedPath, so callers get the folder that was actually
    // written. A failed merge returns false and leaves mergedOk false.
    if (merged)
        m_mergedPath = withTrailingSlash(qs(merged->string()));
    return m_mergedOk;
}

void TfrmSetUpMedia::rebuildSummary() {
    TSetUpSummary s;
    // Paths are shown with native separators. The summary's CRLF line ends become LF for the
    // plain-text view.
    s.DataPath = QDir::toNativeSeparators(m_dataPath).toStdString();
    if (const TOwnerData* owner = selectedOwner())
        s.OwnerName = owner->Name;
    if (const TBook* book = selectedBook()) {
        s.BookName = book->Name;
        s.BookHistory = book->History;
    }
    s.Merge = merge();
    s.MergedPath = QDir::toNativeSeparators(m_mergedPath).toStdString();
    m_memConfirm->setPlainText(qs(SetUpSummaryText(s)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfrmSetUpMedia::buttonClicked(bool forward) {
    if (m_merging)
        return;
    // The steps run in order, each looking at the page active at that moment; a failed check ends the
    // click on the current page.
    if (activePage() == 0) {
        // Page 0 checks. A failed check ends the click, and the user stays on page 0.
        if (isSpecialFolder(m_dataPath) || (merge() && isSpecialFolder(m_mergedPath))) {
            showWarning(this, QStringLiteral(
                                  "現在選択している成果品は特殊フォルダーにあるため、開くことができません"));
            return;
        }
        if (!IsReadableDeliverable(m_dataPath.toStdString())) {
            showWarning(this, QStringLiteral("成果品に異常があるため、\r\n読み込むことができません。"));
            return;
        }
        // The saved organisation is matched by exact row text. On Yes, the row is selected and
        // NextPage already moves to page 1. The page-1 block below then runs in the same click,
        // and the final NextPage lands on page 2. On No, or when the name is not found, the click
        // still goes on to page 1 as usual.
        if (m_chkNextOwner->isChecked() && forward) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < m_lvwSelOwner->topLevelItemCount(); ++i)
                if (m_lvwSelOwner->topLevelItem(i)->text(0) == m_savedOwner) {
                    found = m_lvwSelOwner->topLevelItem(i);
                    break;
                }
            if (found) {
                if (confirmYesNo(this,
                                 QStringLiteral("発注機関を 「%1」 に設定します。\r\n\r\nよろしいですか？")
                                     .arg(m_savedOwner))) {
                    m_lvwSelOwner->setCurrentItem(found);
                    NextPage(true);
                }
            } else {
                showInformation(
                    this,
                    QStringLiteral("「%1」が見つかりませんでした。\r\n\r\n発注機関を再設定してください。")
                        .arg(m_savedOwner));
            }
        }
    }
    if (activePage() == 1 && forward) {
        const TOwnerData* owner = selectedOwner();
        // Moving on from page 1 needs an owner and a ready medium. The candidate standards are
        // found in that owner type's folder.
        if (!owner || !mediumReady())
            return;
        try {
            FindCandidateStandards(m_dataPath.toStdString(), OwnerDataFolder(owner->OwnerType), m_candidates);
        } catch (const std::exception& e) {
            showError(this, qs(e.what()));
            return;
        }
        // A lone candidate of kind 0 stops the click with a message naming the owner, and the user
        // stays on page 1.
        if (m_candidates.Count() == 1 && m_candidates.Items(0).Kind == 0) {
            showInformation(this, qs(NoStandardMessage(owner->Name)));
            return;
        }
        fillBookList(m_lvwSelBook, m_candidates);
        // With exactly one candidate, page 2 is skipped. The page-2 block then runs in the same
        // click on the book list's selection.
        if (m_candidates.Count() == 1)
            NextPage(true);
    }
    if (activePage() == 2 && forward) {
        const TBook* book = selectedBook();
        if (!book)
            return;
        // A standard whose XML name does not match the deliverable keeps the user on page 2.
        if (!XMLNameMatches(*book, m_dataPath.toStdString())) {
            showWarning(this, qs(XMLNameMismatchMessage(*book)));
            return;
        }
    }
    if (activePage() == 3) {
        if (forward) {
            if (!mediumReady())
                return;
            // The result is not checked here. The click goes on to accept, and ShowSetUpMedia
            // reports a failed merge through mergedOk.
            startStep();
        } else if (m_candidates.Count() == 1) {
            NextPage(false);
        }
    }
    if (forward && IsLastPage()) {
        accept();
        return;
    }
    NextPage(forward);
    // The summary is rebuilt each time page 3 is reached, so it reflects the latest choices.
    if (activePage() == 3)
        rebuildSummary();
    Q_EMIT pageChanged();
    UpdateNextButton();
    UpdatePrevButton();
}

bool ShowSetUpMedia(QWidget* parent, TSetUpResult& result) {
    // The outputs are read after the run whatever its result. DataPath is the merged folder when
    // merge is checked, else the source. OwnerType is 0 without an owner, and Book is assigned
    // only when one is selected. True only when the wizard was accepted and, with merging,
    // mergedOk.
    TfrmSetUpMedia wizard(parent);
    const bool ok = wizard.Execute();
    const bool merge = wizard.merge();
    result.DataPath = (merge ? wizard.mergedPath() : wizard.dataPath()).toStdString();
    const TOwnerData* owner = wizard.selectedOwner();
    result.OwnerType = owner ? owner->OwnerType : 0;
    if (const TBook* book = wizard.selectedBook())
        result.Book.Assign(*book);
    result.Merged = merge;
    return ok && (!merge || wizard.mergedOk());
}

} // namespace veritan

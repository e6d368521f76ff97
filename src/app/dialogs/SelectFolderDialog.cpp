/*
 * Implements the folder selection window and the component that configures and runs it.
 * TSelectFolderDialog::Execute copies its public settings and handlers into the window's public
 * fields just before the modal run. showEvent then applies them, selects the starting folder,
 * falling back to Documents or the home folder, and calls changePath. changePath runs on every
 * move in the tree: it checks the buttons against the length limit, shows the elided path and
 * optionally the free space, and lets onSelectFolder override whether OK is enabled. okClicked
 * runs the special-folder, writability and onOKClick checks in that order, and only then stores
 * the '/'-terminated path and accepts.
 */
#include "dialogs/SelectFolderDialog.h"

#include "dialogs/FolderChecks.h"
#include "dialogs/MakeDirDialog.h"
#include "framework/Fonts.h"
#include "framework/FormControl.h"
#include "framework/Messages.h"
#include "framework/Modal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

namespace veritan {

// ---- the window ----------------------------------------------------------------------------------

TfrmSelectFolder::TfrmSelectFolder(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelectFolder"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(420, 380);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 6, 6, 6);
    auto* caption = new QLabel(QStringLiteral("選択フォルダ："), top);
    caption->setFont(fixedGothicFont(12));
    m_lblPath = new QLabel(top);
    m_lblPath->setObjectName(QStringLiteral("lblPath"));
    // An ignored horizontal policy lets the label shrink below its text width; showPathLabel
    // elides the text to whatever width it gets.
    m_lblPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topLayout->addWidget(caption);
    topLayout->addWidget(m_lblPath, 1);
    outer->addWidget(top);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(6, 0, 6, 6);
    m_tree = new TFolderViewLT(this);
    middle->addWidget(m_tree, 1);
    auto* buttonColumn = new QWidget(this);
    buttonColumn->setFixedWidth(90);
    auto* buttons = new QVBoxLayout(buttonColumn);
    buttons->setContentsMargins(6, 0, 0, 0);
    m_ok = new QPushButton(QStringLiteral("OK"), buttonColumn);
    m_ok->setObjectName(QStringLiteral("bbtOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), buttonColumn);
    m_cancel->setObjectName(QStringLiteral("bbtCancel"));
    m_makeDir = new QPushButton(QStringLiteral("ﾌｫﾙﾀﾞ作成"), buttonColumn);
    m_makeDir->setObjectName(QStringLiteral("bbtMakeDir"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(12);
    buttons->addWidget(m_makeDir);
    buttons->addStretch();
    middle->addWidget(buttonColumn);
    outer->addLayout(middle, 1);

    m_stb = new QStatusBar(this);
    m_stb->setObjectName(QStringLiteral("STB"));
    m_stb->setSizeGripEnabled(false);
    outer->addWidget(m_stb);

    m_fmc = new TFormControl(this, QStringLiteral("frmSelectFolder"));
    m_fmc->SetMinClientSize(310, 293);
    m_fmc->SetMaxClientSize(0, 0);

    connect(m_tree, &TFolderViewLT::OnChangePath, this,
            [this](QObject*, const QString& p) { changePath(p); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmSelectFolder::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_makeDir, &QPushButton::clicked, this, &TfrmSelectFolder::makeDirClicked);
}

TfrmSelectFolder::~TfrmSelectFolder() = default;

void TfrmSelectFolder::setStatusText(const QString& text) {
    // With sfShowDiskFree the status line is kept for the free space, so other text is dropped.
    if (!(options & sfShowDiskFree))
        m_stb->showMessage(text);
}

void TfrmSelectFolder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Options are read at each showing because Execute fills them just before.
    m_makeDir->setVisible(options.testFlag(sfMakeDir));
    m_tree->SetShowFolder(showFolder);
    // Collapsing everything and then expanding only the root makes each showing start from a
    // folded tree.
    m_tree->collapseAll();
    if (QTreeWidgetItem* root = m_tree->rootNode())
        root->setExpanded(true);
    bool selected = false;
    // The given path is used only when it is an existing directory and the tree can select it;
    // otherwise Documents is used, or the home folder when Documents is empty or not a folder.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        selected = m_tree->SetSelectedPath(path);
    if (!selected) {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty() || !QFileInfo(documents).isDir())
            documents = QDir::homePath();
        m_tree->SetSelectedPath(documents);
    }
    if (m_tree->currentItem())
        m_tree->scrollToItem(m_tree->currentItem());
    // Showing the same folder again still refreshes the buttons and the verdict.
    changePath(m_tree->SelectedPath());
    m_tree->setFocus();
}

void TfrmSelectFolder::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    showPathLabel();
}

void TfrmSelectFolder::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        // F5 remembers the selection, which is empty when the current node cannot be selected,
        // reloads the tree, reselects and swallows the key.
        const QString selected = m_tree->IsNotSelectable() ? QString() : m_tree->SelectedPath();
        m_tree->Reload();
        if (!selected.isEmpty())
            m_tree->SetSelectedPath(selected);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSelectFolder::showPathLabel() {
    // Five pixels are kept free and the width never goes negative: a 200-pixel label elides to 195
    // pixels. The tooltip always carries the full path.
    const int width = std::max(0, m_lblPath->width() - 5);
    m_lblPath->setText(
        m_lblPath->fontMetrics().elidedText(QDir::toNativeSeparators(m_fullPath), Qt::ElideMiddle, width));
    m_lblPath->setToolTip(QDir::toNativeSeparators(m_fullPath));
}

void TfrmSelectFolder::updateButtons() {
    const bool selectable = !m_tree->IsNotSelectable();
    // A maxLength of 0 or less means no limit, and both buttons follow selectability alone.
    if (maxLength <= 0) {
        m_ok->setEnabled(selectable);
        m_makeDir->setEnabled(selectable);
        return;
    }
    const int length = pathByteLength(m_tree->SelectedPath());
    const bool ok = selectable && length <= maxLength;
    m_ok->setEnabled(ok);
    // Making a folder needs two more bytes of room: with maxLength 100, a path of length 99
    // enables OK but not the make-folder button, while 98 enables both.
    m_makeDir->setEnabled(ok && length <= maxLength - 2);
}

void TfrmSelectFolder::changePath(const QString& selected) {
    // The buttons are updated first, so the verdict read below starts from the length and
    // selectability result.
    updateButtons();
    m_fullPath = selected;
    showPathLabel();
    // The message appears each time the selection moves onto a path over the limit.
    if (maxLength > 0 && !m_tree->IsNotSelectable() && pathByteLength(selected) > maxLength)
        showInformation(this, QString::number(maxLength) +
                                  QStringLiteral("文字を超えるフォルダは設定できません。"));
    if (options & sfShowDiskFree)
        m_stb->showMessage(m_tree->IsNotSelectable() ? QStringLiteral("空き容量：--")
                                                     : freeSpaceStatus(selected));
    // The handler receives OK's current state and may change it either way; whatever it leaves is
    // written back to OK.
    bool verdict = m_ok->isEnabled();
    if (onSelectFolder)
        onSelectFolder(m_tree, selected, verdict);
    m_ok->setEnabled(verdict);
}

void TfrmSelectFolder::okClicked() {
    if (m_tree->IsNotSelectable())
        return;
    const QString selected = m_tree->SelectedPath();
    // A refusal only returns focus to the tree; the dialog stays open.
    auto refuse = [this] { m_tree->setFocus(); };
    if (!options.testFlag(sfCanSelectSpecial) && isSpecialFolder(selected)) {
        showWarning(this,
                    QStringLiteral("現在選択しているフォルダーは特殊フォルダーのため、選択できません\r\n\r\n"
                                   "別のフォルダーを選択してください"));
        return refuse();
    }
    if (!options.testFlag(sfCanSelectReadOnly)) {
        // The wait cursor covers only the writability test and is restored before any message box
        // appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool writable = writabilityTest(selected);
        QApplication::restoreOverrideCursor();
        if (!writable) {
            showInformation(
                this, QStringLiteral("選択されたフォルダは、書き込み禁止、空き容量がない、\r\n"
                                     "または読み取り専用フォルダです。\r\n別のフォルダを指定してください。"));
            return refuse();
        }
    }
    // The trailing '/' is added before onOKClick, so the handler and Path see the same form.
    const QString chosen = withTrailingSlash(selected);
    if (onOKClick) {
        bool verdict = true;
        onOKClick(m_ok, chosen, verdict);
        if (!verdict)
            return refuse();
    }
    // m_chosen is set before accept, so Execute can read it once execModal returns.
    m_chosen = chosen;
    accept();
}

void TfrmSelectFolder::makeDirClicked() {
    if (m_tree->IsNotSelectable())
        return;
    const QString parent = m_tree->SelectedPath();
    // MakeNewFolder replaces proposal with the created path on success, and that path is selected
    // after the reload.
    QString proposal = proposeNewFolderName(parent);
    if (!MakeNewFolder(this, parent, proposal))
        return;
    // The tree is reloaded so the new folder exists in it before it is selected.
    m_tree->Reload();
    m_tree->SetSelectedPath(proposal);
    m_tree->setFocus();
}

// ---- the component -------------------------------------------------------------------------------

TSelectFolderDialog::TSelectFolderDialog(QWidget* owner)
    : QObject(owner), m_window(std::make_unique<TfrmSelectFolder>(owner)) {}

TSelectFolderDialog::~TSelectFolderDialog() = default;

void TSelectFolderDialog::SetStatusText(const QString& text) {
    // The text is stored so Execute can apply it again at the next showing.
    m_statusText = text;
    if (m_window && !Options.testFlag(sfShowDiskFree))
        m_window->setStatusText(text);
}

bool TSelectFolderDialog::Execute() {
    TfrmSelectFolder& w = *m_window;
    const QString caption = Caption.trimmed();
    // A blank or whitespace-only Caption falls back to the default title; any other Caption is
    // used untrimmed.
    w.setWindowTitle(caption.isEmpty() ? QStringLiteral("フォルダ選択") : Caption);
    w.maxLength = MaxLength;
    w.path = Path;
    w.showFolder = ShowFolder;
    w.options = Options;
    if (!Options.testFlag(sfShowDiskFree))
        w.setStatusText(m_statusText);
    w.onSelectFolder = OnSelectFolder;
    w.onOKClick = OnOKClick;
    // Path changes only on OK; Cancel leaves the caller's starting folder in it.
    if (execModal(&w) != QDialog::Accepted)
        return false;
    Path = w.chosenPath();
    return true;
}

bool MakeNewFolder(QWidget* owner, const QString& parent, QString& proposal) {
    TfrmMakeDir dialog(parent, proposal, owner);
    if (execModal(&dialog) != QDialog::Accepted)
        return false;
    // proposal is overwritten only when the make-folder dialog is accepted.
    proposal = dialog.createdPath();
    return true;
}

} // namespace veritan

/*
 * A dialog that names a new folder below a given parent folder and creates it. The parent is shown
 * with its separator normalised, and the edit starts with the proposal selected. OK stays enabled
 * only while the trimmed name is non-empty. okClicked validates the name, creates the folder
 * (intermediate folders included) and accepts with createdPath set. Any failure shows a message
 * and keeps the dialog open with focus on the edit. The window position is restored on show and
 * saved on hide under the "DlgMakeDir" section.
 */
#include "dialogs/MakeDirDialog.h"

#include "dialogs/FolderChecks.h"
#include "framework/FormControl.h"
#include "framework/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veritan {

namespace {
const std::string kSection = "DlgMakeDir";

// The parent as the label shows it: a bare drive with its final separator, anything else without.
QString parentDisplay(const QString& parent) {
    QString shown = QDir::toNativeSeparators(parent);
    // A bare drive is two or three characters with ':' second, for example "C:" or "C:\".
    const bool bareDrive = shown.size() <= 3 && shown.size() >= 2 && shown[1] == QLatin1Char(':');
    // The size check keeps a lone root "/" as it is. Otherwise one trailing separator is dropped,
    // so "D:/data/" is shown as "D:\data" on Windows.
    if (shown.size() > 1 && !bareDrive &&
        (shown.endsWith(QLatin1Char('/')) || shown.endsWith(QLatin1Char('\\'))))
        shown.chop(1);
    // A bare drive keeps or gains its separator: "C:" becomes "C:\".
    if (bareDrive && !shown.endsWith(QLatin1Char('\\')))
        shown += QLatin1Char('\\');
    return shown;
}
} // namespace

TfrmMakeDir::TfrmMakeDir(const QString& parentFolder, const QString& proposal, QWidget* parent)
    : QDialog(parent), m_parent(parentFolder) {
    setObjectName(QStringLiteral("DlgMakeDir"));
    setWindowTitle(QStringLiteral("新規フォルダ作成"));
    setFixedSize(378, 122);
    // m_parent must end in a separator because okClicked builds the target by plain concatenation
    // with the name.
    if (!m_parent.endsWith(QLatin1Char('/')) && !m_parent.endsWith(QLatin1Char('\\')))
        m_parent += QLatin1Char('/');

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(bevel);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("現在のフォルダ名"), bevel), 0, 0);
    m_lblDirNow = new QLabel(bevel);
    m_lblDirNow->setObjectName(QStringLiteral("lblDirNow"));
    m_lblDirNow->setFixedWidth(249);
    const QString shown = parentDisplay(m_parent);
    // The label has a fixed width of 249 pixels, so long paths are shortened in the middle; the
    // tooltip keeps the full path.
    m_lblDirNow->setText(m_lblDirNow->fontMetrics().elidedText(shown, Qt::ElideMiddle, 249));
    m_lblDirNow->setToolTip(shown);
    grid->addWidget(m_lblDirNow, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("新規フォルダ名"), bevel), 2, 0);
    m_edit = new QLineEdit(proposal, bevel);
    m_edit->setObjectName(QStringLiteral("edtDirNew"));
    // Names are limited to 50 characters.
    m_edit->setMaxLength(50);
    m_edit->setMinimumHeight(24);
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, true);
    grid->addWidget(m_edit, 3, 0);
    layout->addWidget(bevel, 1);

    auto* buttons = new QVBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("bbtOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_cancel->setObjectName(QStringLiteral("bbtCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!text.trimmed().isEmpty()); });
    // textChanged does not fire for the text passed to the constructor, so the initial enabled
    // state is set here from the proposal.
    m_ok->setEnabled(!proposal.trimmed().isEmpty());
    connect(m_ok, &QPushButton::clicked, this, &TfrmMakeDir::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMakeDir::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The position is restored after the base class has shown the window, so the geometry applies
    // to the visible window.
    restoreOrCentreWindowPos(kSection, this);
    m_edit->setFocus();
    // Selecting all lets typing replace the proposed name at once.
    m_edit->selectAll();
}

void TfrmMakeDir::hideEvent(QHideEvent* event) {
    // The position is saved before the base class hides the window.
    saveWindowPos(kSection, this);
    QDialog::hideEvent(event);
}

void TfrmMakeDir::okClicked() {
    // The wait cursor covers the whole handler. The guard pops it on every return path, including
    // the early ones.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorGuard {
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } guard;
    const QString name = m_edit->text().trimmed();
    // With an empty name nothing happens. The button is disabled then, but okClicked is public and
    // can be called directly.
    if (name.isEmpty())
        return;
    if (hasForbiddenFolderCharacter(name)) {
        // Before each message box the cursor is popped and afterwards pushed again. This keeps the
        // override stack balanced for the guard's single restore.
        QApplication::restoreOverrideCursor();
        showError(this, QStringLiteral("ﾌｫﾙﾀﾞ名には、以下の文字を使う事はできません。\r\n\r\n"
                                       "               / : , ; * ? \" < > |"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_edit->setFocus();
        return;
    }
    // A backslash nests folders.
    QString relative = name;
    // Backslashes become '/', so "a\b" creates folder b inside a new or existing folder a under
    // the parent.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString target = m_parent + relative;
    // An existing folder is rejected before anything is created.
    if (QFileInfo(target).isDir()) {
        QApplication::restoreOverrideCursor();
        showWarning(this, QStringLiteral("指定されたフォルダは既に存在します。"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_edit->setFocus();
        return;
    }
    // mkpath's return value is not used; success is judged by checking again whether the target is
    // now a folder.
    QDir().mkpath(target);
    if (!QFileInfo(target).isDir()) {
        QApplication::restoreOverrideCursor();
        // A parent with zero free space gets the disk-full message; any other failure is reported
        // as the parent being write-protected.
        if (freeSpaceOf(m_parent) == 0)
            showWarning(
                this,
                QStringLiteral("指定されたﾌｫﾙﾀﾞを作成できません。\r\n\r\nﾃﾞｨｽｸ上に十分な領域がありません。"));
        else
            showWarning(this, QStringLiteral("指定されたﾌｫﾙﾀﾞを作成できません。\r\n\r\n'") +
                                  QDir::toNativeSeparators(m_parent) +
                                  QStringLiteral("' は書き込み禁止です。"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_edit->setFocus();
        return;
    }
    // createdPath joins the parent with the trimmed name as it was typed.
    m_created = m_parent + name;
    accept();
}

} // namespace veritan

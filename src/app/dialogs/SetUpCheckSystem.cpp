/*
 * Lets the user name the checking program, either by file dialog or by dropping a file onto a
 * panel, and shows its path, version and modification date. Every route ends in SetPath, which
 * resolves symbolic links and desktop entries through ResolveShortcut and enables OK only when the
 * result is an existing file. The file dialog and the drop panel also turn away anything
 * IsExecutableFile rejects after resolution. SetUpCheckSystem runs the dialog modally and returns
 * the resolved path on OK, or the unchanged current value otherwise. The window position is
 * restored on construction and saved on destruction.
 */
#include "dialogs/SetUpCheckSystem.h"

#include "framework/FormControl.h"
#include "framework/Messages.h"
#include "framework/Modal.h"
#include "framework/Platform.h"
#include "framework/Shell.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace veritan {

namespace {

// The section name under which the window position is restored and saved.
constexpr const char* kSection = "frmSetUpCheckSystem";

// A function-local static, built once on the first call and shared afterwards.
const QString& notProgramMessage() {
    static const QString text = QStringLiteral("実行ファイルまたは実行ファイルのリンクを選択してください。");
    return text;
}

// The program a desktop entry starts: its "Exec" command (first word, quotes honoured), found on the
// search path when it is not absolute; or the local file of a "Link" entry.
QString desktopEntryTarget(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    // Only lines inside the [Desktop Entry] group count; each section header switches inEntry for
    // the lines that follow it.
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // A URL line returns at once when it names a local file; any other URL line is skipped,
        // since it cannot also start with "Exec=".
        if (line.startsWith(QLatin1String("URL="))) {
            const QUrl url(line.mid(4));
            if (url.isLocalFile())
                return url.toLocalFile();
        }
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        const QString command = line.mid(5).trimmed();
        QString program;
        // A quoted program runs up to the closing quote, or to the end when none follows: `"/opt/x
        // y/run" --a` gives `/opt/x y/run`.
        if (command.startsWith(QLatin1Char('"'))) {
            const int end = command.indexOf(QLatin1Char('"'), 1);
            program = command.mid(1, end < 0 ? -1 : end - 1);
        } else {
            // An unquoted command keeps its first space-separated word: `checker %f` gives
            // `checker`.
            program = command.section(QLatin1Char(' '), 0, 0);
        }
        // The first Exec line ends the search, whether or not it yields a program.
        if (program.isEmpty())
            return {};
        if (QFileInfo(program).isAbsolute())
            return program;
        // A relative name is looked up on the search path and comes back empty when it is not
        // found there.
        const QString found = QStandardPaths::findExecutable(program);
        return found;
    }
    return {};
}

} // namespace

QString ResolveShortcut(const QString& path) {
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // canonicalFilePath follows the whole chain and is empty when the final target is missing;
        // symLinkTarget then gives the link's own target.
        const QString target = info.canonicalFilePath();
        return target.isEmpty() ? info.symLinkTarget() : target;
    }
    if (info.isFile() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        const QString target = desktopEntryTarget(path);
        if (!target.isEmpty())
            return QFileInfo(target).canonicalFilePath().isEmpty() ? target : QFileInfo(target).canonicalFilePath();
    }
    return path;
}

bool IsExecutableFile(const QString& resolvedPath) {
    const QFileInfo info(resolvedPath);
#ifdef _WIN32
    // On Windows only the .exe suffix is tested; whether the file exists is not.
    return info.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0;
#else
    // Elsewhere the path must be an existing regular file with execute permission.
    return info.isFile() && info.isExecutable();
#endif
}

// ---- file dialog ---------------------------------------------------------------------------------

TCheckSystemFileDialog::TCheckSystemFileDialog(QWidget* parent, const QString& folder)
    : QFileDialog(parent, QStringLiteral("チェック用ソフト設定"), folder) {
    setObjectName(QStringLiteral("dlgOpenCheckSystem"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
#ifdef _WIN32
    setNameFilter(QStringLiteral("チェック用ソフト(*.exe)"));
#else
    // Programs carry no extension here; links and desktop entries are offered too.
    setNameFilter(QStringLiteral("チェック用ソフト(*)"));
#endif
}

void TCheckSystemFileDialog::accept() {
    const QStringList files = selectedFiles();
    const QString chosen = files.isEmpty() ? QString() : files.first();
    // Only an existing file is tested, so an empty selection or a directory goes on to the base
    // accept.
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile() && !IsExecutableFile(ResolveShortcut(chosen))) {
        showInformation(this, notProgramMessage());
        return; // the dialog stays open
    }
    QFileDialog::accept();
}

// ---- set-up dialog -------------------------------------------------------------------------------

TfrmSetUpCheckSystem::TfrmSetUpCheckSystem(QWidget* parent) : QDialog(parent) {
    setProperty("helpContext", kHelpContext); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmSetUpCheckSystem"));
    setWindowTitle(QStringLiteral("チェック用ソフト設定"));
    setFixedSize(508, 288);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(6);

    auto* advice = new QLabel(this);
    advice->setObjectName(QStringLiteral("lblAdvice"));
    advice->setFrameShape(QFrame::StyledPanel);
    advice->setTextFormat(Qt::RichText);
    advice->setWordWrap(false);
    advice->setContentsMargins(8, 4, 8, 4);
    advice->setText(QStringLiteral(
        "ここで設定したチェック用ソフトを使用して成果品のチェックを<br>"
        "行うことが可能になります。<br>"
        "以下の方法で、使用するチェック用ソフトを指定してください。<br>"
        "&nbsp;&nbsp;① フォルダのボタンをクリックして設定<br>"
        "&nbsp;&nbsp;② アイコンのドラッグ＆ドロップ<br>"
        "<span style=\"color:#ff0000\">※ ショートカット等のアイコンでも設定が可能です。</span>"));
    layout->addWidget(advice);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->setVerticalSpacing(4);
    fields->addWidget(new QLabel(QStringLiteral("チェック用ソフトの場所"), this), 0, 0, 1, 3);
    m_edtPath = new QLineEdit(this);
    m_edtPath->setObjectName(QStringLiteral("edtPath"));
    // The fields are read-only, so the path changes only through the folder button or a drop.
    m_edtPath->setReadOnly(true);
    fields->addWidget(m_edtPath, 1, 0, 1, 2);
    m_sbtFolder = new QToolButton(this);
    m_sbtFolder->setObjectName(QStringLiteral("sbtFolder"));
    m_sbtFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_sbtFolder->setToolTip(QStringLiteral("フォルダ選択"));
    connect(m_sbtFolder, &QToolButton::clicked, this, &TfrmSetUpCheckSystem::chooseFile);
    fields->addWidget(m_sbtFolder, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("バージョン："), this), 2, 0);
    m_edtVersion = new QLineEdit(this);
    m_edtVersion->setObjectName(QStringLiteral("edtVersion"));
    m_edtVersion->setReadOnly(true);
    fields->addWidget(m_edtVersion, 2, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("日付　　　："), this), 3, 0);
    m_edtDate = new QLineEdit(this);
    m_edtDate->setObjectName(QStringLiteral("edtDate"));
    m_edtDate->setReadOnly(true);
    fields->addWidget(m_edtDate, 3, 1, 1, 2);
    fields->setColumnStretch(1, 1);
    body->addLayout(fields, 1);

    m_drop = new QLabel(QStringLiteral("ここにチェック用ソフトのショートカットを\nドラッグ＆ドロップしてください。"),
                        this);
    m_drop->setObjectName(QStringLiteral("pnlDrop"));
    m_drop->setAlignment(Qt::AlignCenter);
    m_drop->setFrameShape(QFrame::Panel);
    m_drop->setFrameShadow(QFrame::Sunken);
    m_drop->setAutoFillBackground(true);
    // The palette gives the drop panel a white background, which autofill then paints.
    QPalette white = m_drop->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_drop->setPalette(white);
    // The two lines wrap inside the area, which keeps within the dialog's fixed width.
    m_drop->setWordWrap(true);
    m_drop->setMargin(6);
    m_drop->setMinimumWidth(200);
    m_drop->setMaximumWidth(200);
    m_drop->setAcceptDrops(true);
    // The event filter lets the dialog handle the label's drag and drop without subclassing it.
    m_drop->installEventFilter(this);
    body->addWidget(m_drop);
    layout->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("bbtOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bbtCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // OK stays disabled until SetPath finds an existing file.
    m_ok->setEnabled(false);
    restoreOrCentreWindowPos(kSection, this);
}

TfrmSetUpCheckSystem::~TfrmSetUpCheckSystem() {
    saveWindowPos(kSection, this);
}

void TfrmSetUpCheckSystem::SetPath(const QString& path) {
    // The resolved path is stored, so a dropped link leaves the target's path in m_path and in
    // path().
    m_path = ResolveShortcut(path);
    const QFileInfo info(m_path);
    // An empty path or anything that is not a regular file disables OK and clears the fields,
    // though m_path keeps the resolved value; showPath checks OK for this reason.
    const bool exists = !m_path.isEmpty() && info.isFile();
    m_ok->setEnabled(exists);
    if (!exists) {
        m_edtPath->clear();
        m_edtPath->setToolTip(QString());
        m_edtVersion->clear();
        m_edtDate->clear();
        return;
    }
    showPath();
    // The version text comes from the file's "FileVersion" value.
    m_edtVersion->setText(fileVersionString(m_path, QStringLiteral("FileVersion")));
    const QDateTime modified = info.lastModified();
    // The date is written as year/month/day with zero padding, and left empty when the time is
    // invalid.
    m_edtDate->setText(modified.isValid() ? modified.toString(QStringLiteral("yyyy/MM/dd")) : QString());
}

void TfrmSetUpCheckSystem::showPath() {
    if (m_path.isEmpty() || !m_ok->isEnabled())
        return;
    // The text gets the edit's width less 12 pixels, but never less than 40: a 300-pixel edit
    // gives 288 and a 30-pixel one still gives 40.
    const int room = std::max(40, m_edtPath->width() - 12);
    m_edtPath->setText(m_edtPath->fontMetrics().elidedText(m_path, Qt::ElideMiddle, room));
    m_edtPath->setToolTip(m_path);
    // Moving the cursor to 0 keeps the start of the elided text in view.
    m_edtPath->setCursorPosition(0);
}

void TfrmSetUpCheckSystem::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    showPath();
}

void TfrmSetUpCheckSystem::chooseFile() {
    // The dialog opens in the current program's folder, or in its default folder when no program
    // is set.
    const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    TCheckSystemFileDialog dialog(this, start);
    // Cancelling, or accepting with no file, leaves everything unchanged.
    if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SetPath(dialog.selectedFiles().first());
}

QString TfrmSetUpCheckSystem::droppedProgram(const QMimeData* data) const {
    // Only the first URL is considered, and it must be a local file.
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return {};
    const QString file = data->urls().first().toLocalFile();
    // The unresolved file is returned; SetPath resolves it again.
    return IsExecutableFile(ResolveShortcut(file)) ? file : QString();
}

bool TfrmSetUpCheckSystem::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_drop)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedProgram(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Returning true consumes the event, so the label's own handling never runs.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = droppedProgram(drop->mimeData());
        if (file.isEmpty()) {
            drop->ignore();
        } else {
            drop->acceptProposedAction();
            SetPath(file);
        }
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TfrmSetUpCheckSystem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // F1 opens the dialog's help topic and is not passed on.
        showHelpContext(this, kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

QString SetUpCheckSystem(QWidget* parent, const QString& current) {
    TfrmSetUpCheckSystem dialog(parent);
    dialog.SetPath(current);
    if (execModal(&dialog) != QDialog::Accepted)
        return current;
    // path() holds the resolved program path that SetPath stored.
    return dialog.path();
}

} // namespace veritan

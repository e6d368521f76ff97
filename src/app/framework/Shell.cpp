/*
 * Opens files and help pages through the desktop's handlers or through a replaceable opener. Once
 * an opener is set with setUrlOpener, every URL goes to it instead of QDesktopServices, and the
 * missing-handler check is skipped. Help pages are files in the Hlp folder under the program
 * folder; each is checked for existence first, and any failure shows a warning and returns false.
 */
#include "framework/Shell.h"

#include "base/ProgramFolders.h"
#include "framework/Messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace veritan {

namespace {

// Empty until setUrlOpener sets it; shared by the whole process.
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}

bool openUrl(const QUrl& url) {
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

QString helpFolder() {
    return QDir(QString::fromStdString((ProgramFolder() / "Hlp").string())).absolutePath();
}

bool openHelpPage(QWidget* parent, const QString& name) {
    const QString path = helpFolder() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) {
        showWarning(parent, QDir::toNativeSeparators(path) + QStringLiteral("が存在しません。"));
        return false;
    }
    if (!openUrl(QUrl::fromLocalFile(path))) {
        showWarning(parent, QStringLiteral("ヘルプを表示できませんでした。"));
        return false;
    }
    return true;
}

} // namespace

// Returns the previous opener so the caller can put it back.
UrlOpener setUrlOpener(UrlOpener o) {
    UrlOpener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

// The codes in the warning are 2 for a missing file, 5 for an executable that failed to start, and
// 31 for a file no handler opened. Executables start detached with their own folder as working
// directory. A file whose type resolves only to the default MIME type gets an information message
// and NoAssociation instead of a warning.
TOpenResult openWithAssociatedProgram(QWidget* parent, const QString& path) {
    const QFileInfo info(path);
    bool opened = false;
    int code = 0;
    if (!info.exists()) {
        code = 2;
    } else if (info.isExecutable() && !info.isDir()) {
        opened = QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
        code = opened ? 0 : 5;
    } else {
        // Without a registered handler for the file's type there is no program to hand it to.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        if (type.isDefault() && !opener()) {
            showInformation(
                parent,
                QStringLiteral("指定されたファイル '") + info.fileName() +
                    QStringLiteral(
                        "' を開くことのできるアプリケーションが見つかりません。\r\r"
                        "必要なアプリケーションのインストールを行った後に、この操作を行って下さい。"));
            return TOpenResult::NoAssociation;
        }
        opened = openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        code = opened ? 0 : 31;
    }
    if (opened)
        return TOpenResult::Opened;
    const QString reason = code == 2 ? QStringLiteral("指定されたファイルが見つかりません。")
                                     : QStringLiteral("ファイルを開くことができませんでした。");
    showWarning(parent, reason + QStringLiteral(" ( %1 )").arg(code));
    return TOpenResult::Failed;
}

// Example: context 120 gives "topic120.html" in the help folder.
QString helpPageOf(int context) {
    return QStringLiteral("topic%1.html").arg(context);
}

bool showHelpContents(QWidget* parent) {
    return openHelpPage(parent, QStringLiteral("index.html"));
}

bool showHelpIndex(QWidget* parent) {
    return openHelpPage(parent, QStringLiteral("keywords.html"));
}

bool showHelpContext(QWidget* parent, int context) {
    return openHelpPage(parent, helpPageOf(context));
}

} // namespace veritan

#include "framework/Shell.h"

#include "base/ProgramFolders.h"
#include "framework/HelpWindow.h"
#include "framework/Messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace veritan {

namespace {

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

// The page must exist; the help window then shows it.
bool helpPageExists(QWidget* parent, const QString& name) {
    const QString path = helpFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return true;
    showWarning(parent, QDir::toNativeSeparators(path) + QStringLiteral("が存在しません。"));
    return false;
}

// Whether the desktop has a program for files of this type. Without the desktop's opener nothing can be
// opened at all; with it, its own lookup answers (a type without a default program has none).
bool hasAssociatedProgram(const QMimeType& type) {
    if (type.isDefault())
        return false;
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true; // the opener may still know one; its own failure is reported then
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return true;
    }
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

UrlOpener setUrlOpener(UrlOpener o) {
    UrlOpener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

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
        if (!opener() && !hasAssociatedProgram(type)) {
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

QString helpPageOf(int context) {
    return QStringLiteral("topic%1.html").arg(context);
}

bool showHelpContents(QWidget* parent) {
    if (!helpPageExists(parent, QStringLiteral("index.html")))
        return false;
    helpWindow()->showContents();
    return true;
}

bool showHelpIndex(QWidget* parent) {
    if (!helpPageExists(parent, QStringLiteral("keywords.html")))
        return false;
    helpWindow()->showIndex();
    return true;
}

bool showHelpContext(QWidget* parent, int context) {
    if (!helpPageExists(parent, helpPageOf(context)))
        return false;
    helpWindow()->showContext(context);
    return true;
}

} // namespace veritan

#include "framework/Shell.h"

#include "base/ProgramFolders.h"
#include "framework/HelpWindow.h"
#include "framework/Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPointer>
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

// Executables, scripts, libraries and launcher entries: handing one to the desktop's opener may run it.
bool isProgramType(const QMimeType& type) {
    static const char* const programs[] = {
        "application/x-executable",  "application/x-sharedlib",        "application/x-shellscript",
        "application/x-desktop",     "application/x-ms-dos-executable", "application/x-msdownload",
        "application/x-msi",         "application/x-ms-shortcut",       "application/x-bat",
        "application/x-java-archive", "application/x-appimage",
    };
    for (const char* name : programs)
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

} // namespace

UrlOpener setUrlOpener(UrlOpener o) {
    UrlOpener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

TOpenResult openWithAssociatedProgram(QWidget* parent, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        showWarning(parent, QStringLiteral("指定されたファイルが見つかりません。 ( 2 )"));
        return TOpenResult::Failed;
    }
    // A delivered file is data from outside: its content, not its name or its executable bit (removable
    // media are often mounted with every file executable), says what it is, and a program is never run.
    const QMimeDatabase types;
    const QMimeType byContent = types.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    const QMimeType type = types.mimeTypeForFile(info);
    if (isProgramType(byContent) || isProgramType(type) || (!opener() && !hasAssociatedProgram(type))) {
        showInformation(
            parent,
            QStringLiteral("指定されたファイル '") + QDir::toNativeSeparators(info.absoluteFilePath()) +
                QStringLiteral(
                    "' を開くことのできるアプリケーションが見つかりません。\r\r"
                    "必要なアプリケーションのインストールを行った後に、この操作を行って下さい。"));
        return TOpenResult::NoAssociation;
    }
    if (openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return TOpenResult::Opened;
    showWarning(parent, QStringLiteral("ファイルを開くことができませんでした。 ( 31 )"));
    return TOpenResult::Failed;
}

bool startProgram(QWidget* parent, const QString& path) {
    const QFileInfo info(path);
    if (info.isFile() && QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath()))
        return true;
    const int code = info.exists() ? 5 : 2;
    const QString reason = code == 2 ? QStringLiteral("指定されたファイルが見つかりません。")
                                     : QStringLiteral("ファイルを開くことができませんでした。");
    showWarning(parent, reason + QStringLiteral(" ( %1 )").arg(code));
    return false;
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

int helpContextOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        bool ok = false;
        const int context = w->property("helpContext").toInt(&ok);
        if (ok && context > 0)
            return context;
    }
    return 0;
}

namespace {

// Takes F1 before any window's own shortcut does, so that the part with the focus (a bottom page, the
// state pane, a survey view) shows its own topic rather than that of the window around it.
class THelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() == target->window())
            target = focus;
        const int context = helpContextOf(target);
        if (context <= 0)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // delivered as a key press, below
            return true;
        }
        showHelpContext(target->window(), context);
        return true;
    }
};

} // namespace

void installHelpKey() {
    static QPointer<THelpKeyFilter> filter;
    if (filter || !qApp)
        return;
    filter = new THelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

bool showHelpContext(QWidget* parent, int context) {
    if (!helpPageExists(parent, helpPageOf(context)))
        return false;
    helpWindow()->showContext(context);
    return true;
}

} // namespace veritan

#include "PhotoViewApp.h"

#include "PhotoViewWindow.h"

#include "base/FileUtil.h"
#include "base/SettingsStore.h"
#include "framework/Fonts.h"
#include "framework/QtRegistry.h"
#include "framework/QtTranslations.h"
#include "reading/PhotoAlbum.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace veritan::photoview {

namespace {

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// The workstation ends the viewer it started with a termination signal. The handler is installed first
// thing, so that a termination during a slow start (a large album being read) is not a kill: the
// viewer then ends without showing its window. Once the window is up, it closes as if the user had
// closed it, so that its place is remembered.
void installTerminationHandler() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

// A termination arrived before the window was there.
bool terminationPending() {
    if (g_signalPipe[0] < 0)
        return false;
    pollfd fd{g_signalPipe[0], POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

void closeOnTermination(QWidget* window) {
    if (g_signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        window->close();
    });
}
#endif

// There is a screen that a user looks at.
bool interactive() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The message goes to the error stream always, and into a message box where there is a screen to show
// it on.
void tell(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    if (!interactive())
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Veritan 写真ビューア"), message, QMessageBox::Ok);
    box.exec();
}

} // namespace

QString usageText() {
    return QStringLiteral("使い方: veritan-photoview 写真フォルダ\n"
                          "成果品の写真フォルダ（PHOTO.XML のあるフォルダ）を一つ指定してください。\n"
                          "\n"
                          "  -h, --help     この説明を表示して終了します\n"
                          "  --version      バージョンを表示して終了します");
}

PhotoViewArguments parseArguments(const QStringList& arguments) {
    PhotoViewArguments result;
    QStringList folders;
    for (const QString& a : arguments) {
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            result.help = true;
        else
            folders.append(a);
    }
    if (result.help)
        return result;
    if (folders.isEmpty() || folders.front().trimmed().isEmpty())
        result.error = QStringLiteral("写真フォルダが指定されていません。\n\n") + usageText();
    else if (folders.size() > 1)
        result.error = QStringLiteral("写真フォルダは一つだけ指定してください。\n\n") + usageText();
    else
        result.folder = pathFromUtf8(QDir::fromNativeSeparators(folders.front()).toStdString());
    return result;
}

int runPhotoView(int argc, char** argv) {
    // Answered before the application object: they need no display.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fprintf(stdout, "%s\n", usageText().toUtf8().constData());
            return 0;
        }
        if (a == QLatin1String("--version")) {
            std::fprintf(stdout, "veritan-photoview %s\n", VERITAN_VERSION);
            return 0;
        }
    }
#ifdef Q_OS_UNIX
    installTerminationHandler();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veritan"));
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("jp.varnel.Veritan.PhotoView"));
    // The installed icon of the viewer; from a build tree, the workstation's own.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("veritan-photoview"), QIcon(QStringLiteral(":/veritan/app64.png"))));
    installJapaneseFonts();

    // Qt's own texts (buttons of message boxes, context menus) in Japanese, as in the workstation.
    installQtTranslations(app);

    TExtRegistry::SetApplicationName("Veritan");
    TQtSettingsStore settings;
    settings.install();

    PhotoViewArguments args = parseArguments(QApplication::arguments().mid(1));
    if (args.help) {
        std::fprintf(stdout, "%s\n", usageText().toUtf8().constData());
        return 0;
    }
    // Started from the desktop's menu without a folder: the user chooses one; cancelling ends quietly.
    if (QApplication::arguments().size() == 1 && interactive()) {
        const QString chosen = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("写真フォルダを選択"), QDir::homePath());
        if (chosen.isEmpty())
            return kExitUsage;
        args = parseArguments({chosen});
    }
    if (!args.error.isEmpty()) {
        tell(args.error);
        return kExitUsage;
    }

    PhotoAlbum album;
    try {
        album = readPhotoAlbum(args.folder);
    } catch (const EPhotoAlbumError& e) {
        tell(QString::fromUtf8(e.what()));
        return kExitCannotShow;
    } catch (const std::exception& e) {
        tell(QStringLiteral("写真フォルダを読み込めませんでした。\n") + QString::fromUtf8(e.what()));
        return kExitCannotShow;
    }

#ifdef Q_OS_UNIX
    if (terminationPending())
        return 0;
#endif
    int result = 0;
    {
        PhotoViewWindow window;
        window.setAlbum(std::move(album));
#ifdef Q_OS_UNIX
        closeOnTermination(&window);
#endif
        window.show();
        result = QApplication::exec();
    }
    return result;
}

} // namespace veritan::photoview

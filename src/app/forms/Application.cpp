#include "forms/Application.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "forms/ServiceWiring.h"
#include "forms/TestDrive.h"
#include "forms/TitleSplash.h"
#include "framework/Fonts.h"
#include "framework/QtRegistry.h"
#include "framework/QtTranslations.h"
#include "inspection/InspectData.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "reading/XmlContainer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <memory>

namespace veritan {

std::optional<int> answerInformationArguments(const QStringList& arguments, QString& out) {
    for (const QString& a : arguments.mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out = QStringLiteral(
                "使い方: veritan [成果品フォルダ]\n"
                "電子納品 検査システム。成果品フォルダを指定すると、"
                "セットアップ画面でそのフォルダが選ばれた状態で始まります。\n"
                "\n"
                "  -h, --help     この説明を表示して終了します\n"
                "  --version      バージョンを表示して終了します\n"
                "\n"
                "詳しくは man veritan を参照してください。\n");
            return 0;
        }
        if (a == QLatin1String("--version")) {
            out = QStringLiteral("veritan %1\n").arg(QStringLiteral(VERITAN_VERSION));
            return 0;
        }
    }
    return std::nullopt;
}

bool setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Veritan"));
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
    // The desktop entry that started us, so that the desktop shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("jp.varnel.Veritan"));
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    installJapaneseFonts();
    return installQtTranslations(app);
}

QString argumentFolder(const QString& argument) {
    if (argument.isEmpty())
        return {};
    return QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(argument)));
}

int runApplication(int argc, char** argv) {
    // Answered before any window or lock: they need no display and touch no work folder.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        QString text;
        if (auto code = answerInformationArguments(arguments, text)) {
            std::fputs(text.toUtf8().constData(), stdout);
            return *code;
        }
    }
    // Only an instance that finds no other running deletes leftover work folders; several may run at once.
    InstanceLock lock;
    StartInstance(lock);

    QApplication app(argc, argv);
    setUpApplication(app);

    TQtSettingsStore settings;
    settings.install();
    WireAppServices();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        TfrmSetUpMedia::setCommandLineFolder(argumentFolder(args.at(1)));

    auto* splash = new TfrmEdlTitleSplash;
    splash->start();

    int result = 0;
    {
        TfrmMain main;
        installTestDrive(main);
        main.show();
        result = QApplication::exec();
    }
    // Process-wide objects go before the settings store they write into.
    FreeSystemSettings();
    DiscardInspectData();
    DiscardXMLContainer();
    FreeEntityObserver();
    ReleaseWorkFolder();
    return result;
}

} // namespace veritan

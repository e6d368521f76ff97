#include "forms/Application.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
#include "forms/ServiceWiring.h"
#include "forms/TestDrive.h"
#include "forms/TitleSplash.h"
#include "framework/Fonts.h"
#include "framework/QtRegistry.h"
#include "inspection/InspectData.h"
#include "inspection/SystemSettings.h"
#include "model/ChangeEvents.h"
#include "model/Pump.h"
#include "reading/XmlContainer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace veritan {

bool installQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    bool loaded = false;
    for (const char* name : {"qtbase", "qt"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(japanese, QLatin1String(name), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            loaded = true;
            // qt_ja is a meta catalogue over qtbase_ja and others: one of them is enough.
            break;
        }
        delete translator;
    }
    return loaded;
}

bool setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Veritan"));
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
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
    // Only an instance that finds no other running deletes leftover work folders; several may run at once.
    InstanceLock lock;
    StartInstance(lock);

    QApplication app(argc, argv);
    setUpApplication(app);
    SetPendingMessagesHook([] { QCoreApplication::processEvents(); });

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
    SetPendingMessagesHook({});
    ReleaseWorkFolder();
    return result;
}

} // namespace veritan

#include "forms/Application.h"

#include "base/ProgramFolders.h"
#include "dialogs/SetUpMedia.h"
#include "forms/MainWindow.h"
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

#include <memory>

namespace veritan {

int runApplication(int argc, char** argv) {
    // Only an instance that finds no other running deletes leftover work folders; several may run at once.
    InstanceLock lock;
    StartInstance(lock);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veritan"));
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veritan"));
    installJapaneseFonts();
    SetPendingMessagesHook([] { QCoreApplication::processEvents(); });

    TQtSettingsStore settings;
    settings.install();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        TfrmSetUpMedia::setCommandLineFolder(QDir::fromNativeSeparators(args.at(1)));

    auto* splash = new TfrmEdlTitleSplash;
    splash->start();

    int result = 0;
    {
        TfrmMain main;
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

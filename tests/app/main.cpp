// app_tests runs GoogleTest inside a QApplication on the offscreen platform, so the real windows can be
// created, shown, clicked and grabbed without a display.

#include "forms/ServiceWiring.h"
#include "framework/Fonts.h"
#include "framework/PhotoViewerControl.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Each test process keeps its settings to itself: CTest runs the tests in parallel processes, which
    // otherwise read and write one settings file under each other's feet.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veritan"));
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
    veritan::installJapaneseFonts();
    veritan::WireAppServices();
    // No photo viewer unless a test provides one: selecting a photo folder would offer to start it.
    veritan::TPhotoViewer::setProgramFolderForTesting(QStringLiteral("/nonexistent"));
    return RUN_ALL_TESTS();
}

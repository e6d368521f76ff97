// photoview_tests runs GoogleTest inside a QApplication on the offscreen platform, so the viewer's window
// can be created, shown, driven by keys and grabbed without a display.

#include "framework/Fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veritan"));
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
    veritan::installJapaneseFonts();
    return RUN_ALL_TESTS();
}

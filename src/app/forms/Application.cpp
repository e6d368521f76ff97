#include "forms/Application.h"

#include "framework/Fonts.h"

#include <QApplication>

namespace veritan {

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    installJapaneseFonts();
    return 0;
}

} // namespace veritan

#pragma once
// The program's life from its entry point to the end of the message loop.

#include "framework/QtTranslations.h"

#include <QString>
#include <QStringList>

#include <optional>

class QApplication;
class QCoreApplication;

namespace veritan {

int runApplication(int argc, char** argv);

// Names the application and installs the fonts and Qt's Japanese texts. No display name is set: the
// platform would append it to every window title. Returns whether Qt's translations were found.
bool setUpApplication(QApplication& app);

// "--help" or "--version" among the arguments (the program's name first): the text to print on
// standard output and the exit code; nothing for a command line that starts the window.
std::optional<int> answerInformationArguments(const QStringList& arguments, QString& out);

// The folder named on the command line as an absolute path: a relative one is taken from the current
// folder, as the user typed it in a shell there.
QString argumentFolder(const QString& argument);

} // namespace veritan

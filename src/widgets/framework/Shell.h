#pragma once
// Services of the desktop: opening a file with its associated program, and the help set.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace veritan {

// Result of opening a file with its associated program.
enum class TOpenResult { Opened, NoAssociation, Failed };

// Hands a delivered file to the desktop's opener, which picks the program for its type; reports the two
// failures with their messages and returns the outcome. A file whose content is a program (executable,
// script, launcher entry) is never run nor handed over, whatever its name or executable bit: it gets the
// no-program message. Nothing is waited for.
TOpenResult openWithAssociatedProgram(QWidget* parent, const QString& path);

// Starts a program the user chose (the checking program), without arguments and without waiting; a
// failure shows the system's text with its code. False when it did not start.
bool startProgram(QWidget* parent, const QString& path);

// The help set: the contents page, the keyword index, and the topic of a help context number, shown in the
// program's own help window over the HTML pages in ProgramFolder/Hlp; a missing page shows the path +
// "が存在しません。".
bool showHelpContents(QWidget* parent);
bool showHelpIndex(QWidget* parent);
bool showHelpContext(QWidget* parent, int context);
// The page of a help context ("Hlp/topic<n>.html").
QString helpPageOf(int context);

// The help context of a widget: the int property "helpContext" of the widget or of its nearest parent
// that has one; 0 when none has.
int helpContextOf(const QWidget* widget);
// F1 anywhere in the program opens the topic of the context of the widget that has the keyboard focus
// (a page, pane or dialog names its context with the property above). Installed once on the application.
void installHelpKey();

// Replaces the desktop's opener of files (tests). Returns the previous opener; an empty function restores it.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace veritan

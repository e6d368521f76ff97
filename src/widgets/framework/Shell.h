#pragma once
// Services of the desktop: opening a file with its associated program, and the help set.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace veritan {

// Result of opening a file with its associated program.
enum class TOpenResult { Opened, NoAssociation, Failed };

// Opens the file with the program associated with it (an executable is started); reports the two
// failures with their messages and returns the outcome. Nothing is waited for.
TOpenResult openWithAssociatedProgram(QWidget* parent, const QString& path);

// The help set: the contents page, the keyword index, and the topic of a help context number, shown in the
// program's own help window over the HTML pages in ProgramFolder/Hlp; a missing page shows the path +
// "が存在しません。".
bool showHelpContents(QWidget* parent);
bool showHelpIndex(QWidget* parent);
bool showHelpContext(QWidget* parent, int context);
// The page of a help context ("Hlp/topic<n>.html").
QString helpPageOf(int context);

// Replaces the desktop's opener of files (tests). Returns the previous opener; an empty function restores it.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace veritan

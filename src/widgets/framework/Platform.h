#pragma once
// Operations of the operating system that only some platforms have: version resources of executables
// and finding other programs' top-level windows by title. Where a platform lacks one, the operation
// answers "nothing" (an empty text, false) and the callers fall back as they document.

#include <QString>
#include <QStringList>

namespace veritan {

// A string of the file's version resource ("FileVersion", "ProductVersion") in the last translation it
// lists, or in the Japanese (Shift_JIS) one when japanese is set; empty where there is none.
QString fileVersionString(const QString& path, const QString& name, bool japanese = false);

// Whether this platform can enumerate other programs' top-level windows.
bool canFindWindowsByTitle();
// The first top-level window whose title (up to 255 characters) begins with one of the prefixes; 0 for none.
quintptr findTopLevelWindow(const QStringList& titlePrefixes);
// Brings the window to the front when it is visible, else asks its owner to restore it.
void activateTopLevelWindow(quintptr window);
// Asks the window to close (a posted close message).
void postCloseToWindow(quintptr window);

} // namespace veritan

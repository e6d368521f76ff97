#pragma once
// The small icons of file types, shared by every list: one process-wide list in which a file type's icon
// has a fixed index, as the desktop's own icon list has. The entity tree remembers that index for each
// file it found (SetIconIndexHook), so a file keeps its icon while its disc is out of the drive.

#include <QIcon>
#include <QString>

namespace veritan {

// The index of the icon of the file's type, adding it to the list on first use; -1 when the path names
// no existing file. Any thread may ask (the icon itself is made when it is first drawn).
int fileIconIndex(const QString& path);
// The icon at index; an empty icon outside the list. On the window's thread, as the two below.
QIcon fileIconAt(int index);
// The index of the "no icon" picture (Img/nothing.ico of the program folder, or a blank page when that is
// missing).
int noIconIndex();
// The same icon with the mark of a file that is not on the inserted medium in its top-left corner.
QIcon notOnMediumIcon(int index);

// Installs fileIconIndex as the entity tree's icon lookup (done by the main window).
void installIconIndexHook();

} // namespace veritan

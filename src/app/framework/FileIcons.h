#pragma once
// The small icon of a delivered file in lists: the desktop's icon of the file when it is on the inserted
// medium; when it is not, the icon of its type with a marker saying so; the "nothing" icon of the program
// folder when nothing is known of it.

#include <QIcon>

namespace veritan {

class TEdlFile;

QIcon deliveredFileIcon(const TEdlFile& file);

} // namespace veritan

#pragma once
// The messages shown when a file to be opened cannot be: not on the inserted medium, delivered on paper,
// or no file at all.

#include <QString>

namespace veritan {

// The missing-file message for a file of medium `mediaNo` (below 1: the medium is not known).
QString MissingFileMessage(int mediaNo);

// Shown for a file delivered on paper.
inline QString PaperDeliveredMessage() {
    return QStringLiteral("紙による納品がされているため、ファイルを開くことはできません。");
}

// Shown when an item has no file to open.
inline QString NoFileMessage() {
    return QStringLiteral("表示できるファイルがありません。");
}

} // namespace veritan

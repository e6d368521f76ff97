#pragma once
// Rules of the folder dialogs that need no window: free space and its text, the special-folder test, the
// writability test, the proposal for a new folder's name and the check of a typed folder name.

#include <QString>

namespace veritan {

// Free bytes of the volume holding the path; -1 when they cannot be got.
qint64 freeSpaceOf(const QString& path);

// "1,023 ﾊﾞｲﾄ", "1.5 KB", "12.3 MB", "1.25 GB" (grouped digits; one decimal for KB and MB, two for GB).
QString formatFreeSpace(qint64 bytes);

// The status-line text for a folder: "空き容量：" + its free space, or "--" when it cannot be got.
QString freeSpaceStatus(const QString& path);

// A folder inside the user's cloud-synchronised folder, or one marked offline (Windows only; false
// elsewhere).
bool isSpecialFolder(const QString& path);

// True when a folder could be made inside the path, written into and removed again.
bool writabilityTest(const QString& path);

// "DATA" when nothing of that name exists in parent, else "DATA (n)" (n one more than the largest number
// used that way, at least 2).
QString proposeNewFolderName(const QString& parent);

// A typed folder name holds one of / : , ; * ? " < > | (a backslash is allowed and nests folders).
bool hasForbiddenFolderCharacter(const QString& name);

// Length of a path as the dialogs count it: CP932 bytes.
int pathByteLength(const QString& path);

} // namespace veritan

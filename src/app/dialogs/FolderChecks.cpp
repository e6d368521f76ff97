/*
 * Window-free checks for the folder dialogs. freeSpaceOf queries the volume and freeSpaceStatus
 * turns its result, or -1, into status text through formatFreeSpace. writabilityTest makes,
 * writes, deletes and waits on a scratch folder using filesystem polling. The remaining functions
 * are single-purpose checks on a path or a typed name.
 */
#include "dialogs/FolderChecks.h"

#include "base/FileUtil.h"
#include "base/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QOperatingSystemVersion>
#include <QSettings>
#include <QStorageInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace veritan {

qint64 freeSpaceOf(const QString& path) {
    QString p = path;
    // A bare drive letter such as "C" becomes "C:\" so QStorageInfo sees a volume root rather than
    // a relative name.
    if (p.size() == 1 && p[0].isLetter())
        p += QStringLiteral(":\\");
    const QStorageInfo info(p);
    // An invalid or unready volume gives -1, which freeSpaceStatus shows as "--".
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesFree();
}

QString formatFreeSpace(qint64 bytes) {
    const QLocale l(QLocale::Japanese, QLocale::Japan);
    // The thresholds are binary: 1023 gives "1,023 ﾊﾞｲﾄ", 1536 gives 1536/1024 = "1.5 KB", and
    // 1073741824 moves to "1.00 GB".
    if (bytes < 1024)
        return l.toString(bytes) + QStringLiteral(" ﾊﾞｲﾄ");
    if (bytes < 1048576)
        return l.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return l.toString(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return l.toString(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString freeSpaceStatus(const QString& path) {
    const qint64 free = freeSpaceOf(path);
    return QStringLiteral("空き容量：") + (free < 0 ? QStringLiteral("--") : formatFreeSpace(free));
}

bool isSpecialFolder(const QString& path) {
#ifdef Q_OS_WIN
    // The registry value is read only on Windows 8 and later. The match is a case-insensitive
    // substring of the native path, so any folder below that user folder counts.
    if (QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8) {
        const QSettings key(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\SkyDrive"),
            QSettings::NativeFormat);
        const QString cloud = key.value(QStringLiteral("UserFolder")).toString();
        if (!cloud.isEmpty() && QDir::toNativeSeparators(path).toUpper().contains(cloud.toUpper()))
            return true;
    }
    const DWORD attributes =
        GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
    // A path that cannot be queried returns INVALID_FILE_ATTRIBUTES and counts as not special.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_OFFLINE);
#else
    Q_UNUSED(path);
    return false;
#endif
}

namespace {

// Waits (up to 21 checks, 100 ms apart) until the path exists or is gone.
bool waitFor(const QString& path, bool shouldExist) {
    // Returns at the first check that matches. A miss also sleeps after the last check, so a
    // failure takes about 2.1 s.
    for (int i = 0; i < 21; ++i) {
        if (QFileInfo::exists(path) == shouldExist)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

bool writabilityTest(const QString& folder) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    int n = 0;
    // Picks the first unused name of the form Test(0), Test(1) and so on, so existing folders are
    // never touched.
    while (QFileInfo::exists(path + QStringLiteral("Test(%1)").arg(n)))
        ++n;
    const QString testFolder = path + QStringLiteral("Test(%1)").arg(n);
    // Captures testFolder by reference and is run on every failure path, so a partly made test
    // folder is not left behind.
    auto cleanUp = [&] { removeTree(testFolder.toStdString()); };

    if (!QDir().mkpath(testFolder) || !waitFor(testFolder, true)) {
        cleanUp();
        return false;
    }
    const QString file = testFolder + QStringLiteral("/Test.txt");
    {
        QFile f(file);
        // The file is created, closed, then reopened with truncation and given two bytes, so both
        // creating and rewriting an existing file are tested.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            cleanUp();
            return false;
        }
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("\r\n") != 2) {
            cleanUp();
            return false;
        }
    }
    if (QFileInfo::exists(file)) {
        // Owner write permission is added before removal, so a file that came out read-only can
        // still be deleted.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
        QFile::remove(file);
        if (!waitFor(file, false)) {
            cleanUp();
            return false;
        }
    }
    if (QFileInfo::exists(testFolder)) {
        removeTree(testFolder.toStdString());
        // The result is whether the folder really disappears. If it was already gone, the test
        // counts as passed.
        return waitFor(testFolder, false);
    }
    return true;
}

QString proposeNewFolderName(const QString& parent) {
    // uniqueName on parent/DATA decides between "DATA" and a numbered variant; only the final name
    // component is returned.
    const std::filesystem::path base = std::filesystem::path(parent.toStdString()) / "DATA";
    return QString::fromStdString(uniqueName(base).filename().string());
}

bool hasForbiddenFolderCharacter(const QString& name) {
    // The backslash is deliberately absent from this list.
    static const QString forbidden = QStringLiteral("/:,;*?\"<>|");
    for (QChar c : name)
        if (forbidden.contains(c))
            return true;
    return false;
}

int pathByteLength(const QString& path) {
    // Separators are made native before counting, so the byte length matches the path as the
    // platform writes it.
    return static_cast<int>(cp932ByteLength(QDir::toNativeSeparators(path).toStdString()));
}

} // namespace veritan

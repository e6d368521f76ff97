#include "base/ProgramFolders.h"

#include "base/FileUtil.h"
#include "base/Xml.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veritan {

namespace {

std::mutex g_mutex;
fs::path g_executableFolderOverride;
fs::path g_workRootOverride;
std::optional<fs::path> g_workFolder;

constexpr intptr_t kNoHandle = -1;
constexpr const char* kLockSuffix = ".lock";
intptr_t g_workFolderLock = kNoHandle; // the lock beside g_workFolder while this process owns it

fs::path lockFileOf(const fs::path& workFolder) {
    fs::path lock = workFolder;
    lock += kLockSuffix;
    return lock;
}

enum class LockResult { Taken, Held, Failed };

// An exclusive, non-waiting lock on file (created when `create`). Held: another process has it.
LockResult lockExclusive(const fs::path& file, bool create, intptr_t& handle);
// Releases the lock; with `remove` the lock file goes too (while it is still ours, so that nobody
// locks a file that is about to disappear).
void unlockFile(const fs::path& file, intptr_t handle, bool remove);

#ifdef _WIN32

LockResult lockExclusive(const fs::path& file, bool create, intptr_t& handle) {
    // No delete sharing: the file cannot vanish under its holder.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? LockResult::Held : LockResult::Failed;
    OVERLAPPED ov{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return error == ERROR_LOCK_VIOLATION ? LockResult::Held : LockResult::Failed;
    }
    handle = reinterpret_cast<intptr_t>(h);
    return LockResult::Taken;
}

void unlockFile(const fs::path& file, intptr_t handle, bool remove) {
    CloseHandle(reinterpret_cast<HANDLE>(handle)); // closing releases the lock
    if (remove)
        DeleteFileW(file.c_str()); // fails, harmlessly, when another process opened it meanwhile
}

#else

LockResult lockExclusive(const fs::path& file, bool create, intptr_t& handle) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0)
        return LockResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? LockResult::Held : LockResult::Failed;
    }
    // A clean-up may have removed the file between the open and the lock: a lock on a file that no
    // longer has the name guards nothing, so it counts as taken by someone else.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(file.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        ::close(fd);
        return LockResult::Held;
    }
    handle = fd;
    return LockResult::Taken;
}

void unlockFile(const fs::path& file, intptr_t handle, bool remove) {
    if (remove)
        ::unlink(file.c_str());
    ::close(static_cast<int>(handle));
}

#endif

// Gives up this process's ownership; caller holds g_mutex.
void dropWorkFolderLock(bool removeFiles) {
    if (g_workFolderLock != kNoHandle && g_workFolder)
        unlockFile(lockFileOf(*g_workFolder), g_workFolderLock, removeFiles);
    g_workFolderLock = kNoHandle;
}

// Chooses the work folder name and takes its lock; caller holds g_mutex.
fs::path claimWorkFolder(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::path candidate;
    // A name is free when neither the folder nor its lock file exists; two processes starting at once
    // may pick the same one, and the loser of the lock picks again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        candidate = uniqueName(root / "InspWork", kLockSuffix);
        intptr_t handle = kNoHandle;
        switch (lockExclusive(lockFileOf(candidate), true, handle)) {
        case LockResult::Taken:
            g_workFolderLock = handle;
            return candidate;
        case LockResult::Held:
            continue;
        case LockResult::Failed:
            return candidate; // no writable work root: nothing can be kept there anyway
        }
    }
    return candidate;
}

fs::path fromEnvironment(const char* name) {
#ifdef _WIN32
    std::wstring wname(name, name + std::char_traits<char>::length(name));
    if (const wchar_t* v = _wgetenv(wname.c_str()); v && *v)
        return fs::path(v);
#else
    if (const char* v = std::getenv(name); v && *v)
        return fs::path(v);
#endif
    return {};
}

fs::path executableFolder() {
#ifdef _WIN32
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            break;
        if (n < buf.size()) {
            buf.resize(n);
            return fs::path(buf).parent_path();
        }
        buf.resize(buf.size() * 2);
    }
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return exe.parent_path();
#endif
    std::error_code ec2;
    return fs::current_path(ec2);
}

fs::path platformWorkRoot() {
#ifdef _WIN32
    fs::path base = fromEnvironment("LOCALAPPDATA");
    if (base.empty())
        base = fromEnvironment("APPDATA"); // no local folder: the roaming one, silently
#else
    fs::path base = fromEnvironment("XDG_DATA_HOME");
    if (base.empty() || !base.is_absolute()) {
        fs::path home = fromEnvironment("HOME");
        if (home.empty())
            if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
                home = pw->pw_dir;
        base = home / ".local" / "share";
    }
#endif
    return base / "VARNEL" / "Veritan";
}

} // namespace

// Where an installation keeps the program data, relative to the folder of its executables
// (bin/ -> share/veritan); the build sets it from the install layout it was configured with.
#ifndef VERITAN_INSTALLED_DATA_FROM_BIN
#define VERITAN_INSTALLED_DATA_FROM_BIN "../share/veritan"
#endif

fs::path ProgramFolderBeside(const fs::path& binFolder) {
    const fs::path beside = binFolder / "Veritan";
    std::error_code ec;
    if (fs::is_directory(beside, ec))
        return beside;
    const fs::path installed = (binFolder / VERITAN_INSTALLED_DATA_FROM_BIN).lexically_normal();
    if (fs::is_directory(installed, ec))
        return installed;
    return beside;
}

fs::path ProgramFolder() {
    fs::path overridden;
    {
        std::lock_guard lock(g_mutex);
        overridden = g_executableFolderOverride;
    }
    if (!overridden.empty())
        return ProgramFolderBeside(overridden);
    if (fs::path p = fromEnvironment("VERITAN_PROGRAM_FOLDER"); !p.empty())
        return p;
    return ProgramFolderBeside(executableFolder());
}

fs::path OwnerDataFolder(uint8_t kind) {
    fs::path p = ProgramFolder() / "OwnerDat";
    switch (kind) {
    case 1:
        return p / "Zarad";
    case 2:
        return p / "Agri";
    case 3:
        return p / "Harbor";
    default:
        return p;
    }
}

fs::path BinFolder() {
    return ProgramFolder() / "BIN";
}

fs::path WorkRootFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_workRootOverride.empty())
            return g_workRootOverride;
    }
    if (fs::path p = fromEnvironment("VERITAN_WORK_ROOT"); !p.empty())
        return p;
    return platformWorkRoot();
}

fs::path WorkFolder() {
    fs::path root = WorkRootFolder();
    std::lock_guard lock(g_mutex);
    if (!g_workFolder)
        g_workFolder = claimWorkFolder(root);
    return *g_workFolder;
}

void ReleaseWorkFolder() {
    std::lock_guard lock(g_mutex);
    if (!g_workFolder)
        return;
    removeTree(*g_workFolder);
    dropWorkFolderLock(true);
    g_workFolder.reset();
}

bool WorkFolderOwned(const fs::path& folder) {
    {
        std::lock_guard lock(g_mutex);
        if (g_workFolder && g_workFolderLock != kNoHandle && *g_workFolder == folder)
            return true;
    }
    intptr_t handle = kNoHandle;
    switch (lockExclusive(lockFileOf(folder), false, handle)) {
    case LockResult::Taken:
        unlockFile(lockFileOf(folder), handle, false);
        return false;
    case LockResult::Held:
        return true;
    case LockResult::Failed:
        return false; // no lock file: nobody owns it
    }
    return false;
}

void DeleteStaleWorkFolders() {
    std::optional<fs::path> own;
    {
        std::lock_guard lock(g_mutex);
        own = g_workFolder;
    }
    std::vector<fs::path> folders;
    std::vector<fs::path> lockFiles;
    std::error_code ec;
    for (fs::directory_iterator it(WorkRootFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = pathToUtf8(it->path().filename());
        if (!wildcardMatch("InspWork*", name) ||
            (own && (it->path() == *own || it->path() == lockFileOf(*own))))
            continue;
        // Only real folders: a link named InspWork... is not ours to follow.
        std::error_code typeEc;
        if (it->is_symlink(typeEc))
            continue;
        if (it->is_directory(typeEc))
            folders.push_back(it->path());
        else if (wildcardMatch(std::string("InspWork*") + kLockSuffix, name))
            lockFiles.push_back(it->path());
    }
    for (const fs::path& folder : folders) {
        const fs::path lockFile = lockFileOf(folder);
        intptr_t handle = kNoHandle;
        switch (lockExclusive(lockFile, false, handle)) {
        case LockResult::Taken: // its owner has ended: the folder and the lock go, the lock held meanwhile
            removeTree(folder);
            unlockFile(lockFile, handle, true);
            break;
        case LockResult::Held: // a running process owns it
            break;
        case LockResult::Failed: { // no lock file: left by a crash before any owner, or unreadable
            std::error_code existsEc;
            if (!fs::exists(lockFile, existsEc) && !existsEc)
                removeTree(folder);
            break;
        }
        }
    }
    for (const fs::path& lockFile : lockFiles) {
        std::error_code existsEc;
        if (!fs::exists(lockFile, existsEc))
            continue; // went with its folder above
        intptr_t handle = kNoHandle;
        if (lockExclusive(lockFile, false, handle) == LockResult::Taken)
            unlockFile(lockFile, handle, true);
    }
}

void setExecutableFolderForTesting(const fs::path& folder) {
    std::lock_guard lock(g_mutex);
    g_executableFolderOverride = folder;
}

void setWorkRootForTesting(const fs::path& folder) {
    std::lock_guard lock(g_mutex);
    g_workRootOverride = folder;
    dropWorkFolderLock(false);
    g_workFolder.reset();
}

void resetWorkFolderForTesting() {
    std::lock_guard lock(g_mutex);
    dropWorkFolderLock(false);
    g_workFolder.reset();
}

// ---- instance lock ------------------------------------------------------------------------------

fs::path InstanceLock::lockFilePath() {
    return WorkRootFolder() / "Veritan.lock";
}

#ifdef _WIN32

InstanceLock::InstanceLock() {
    std::error_code ec;
    fs::create_directories(WorkRootFolder(), ec);
    HANDLE h = CreateFileW(lockFilePath().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED ov{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
        m_first = true;
        UnlockFileEx(h, 0, 1, 0, &ov);
    }
    ov = {};
    if (!LockFileEx(h, 0, 0, 1, 0, &ov)) { // shared, waits out a starter's brief exclusive hold
        CloseHandle(h);
        m_first = false;
        return;
    }
    m_handle = reinterpret_cast<intptr_t>(h);
}

InstanceLock::~InstanceLock() {
    if (held())
        CloseHandle(reinterpret_cast<HANDLE>(m_handle)); // closing releases the lock
}

bool InstanceLock::otherInstanceRunning() {
    HANDLE h = CreateFileW(lockFilePath().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED ov{};
    bool free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov);
    if (free)
        UnlockFileEx(h, 0, 1, 0, &ov);
    CloseHandle(h);
    return !free;
}

#else

InstanceLock::InstanceLock() {
    std::error_code ec;
    fs::create_directories(WorkRootFolder(), ec);
    int fd = ::open(lockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // An exclusive hold succeeds only when nobody else holds the lock; it then becomes shared so
    // that later instances can start.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        m_first = true;
    int rc;
    while ((rc = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        m_first = false;
        return;
    }
    m_handle = fd;
}

InstanceLock::~InstanceLock() {
    if (held())
        ::close(static_cast<int>(m_handle)); // closing releases the lock
}

bool InstanceLock::otherInstanceRunning() {
    int fd = ::open(lockFilePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

#endif

void StartInstance(InstanceLock& lock) {
    if (lock.wasFirst())
        DeleteStaleWorkFolders();
}

// ---- medium numbers -----------------------------------------------------------------------------

namespace {

int mediumValue(pugi::xml_node documentElement, const char* name) {
    if (!documentElement)
        return -1;
    pugi::xml_node first =
        documentElement.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    return ChildInt(first, name, -1);
}

} // namespace

int MediaCountOf(pugi::xml_node documentElement) {
    return mediumValue(documentElement, "メディア総枚数");
}

int MediaNumberOf(pugi::xml_node documentElement) {
    return mediumValue(documentElement, "メディア番号");
}

} // namespace veritan

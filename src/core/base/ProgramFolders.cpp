#include "base/ProgramFolders.h"

#include "base/FileUtil.h"
#include "base/Xml.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veritan {

namespace {

std::mutex g_mutex;
fs::path g_executableFolderOverride;
fs::path g_workRootOverride;
std::optional<fs::path> g_workFolder;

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

fs::path ProgramFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_executableFolderOverride.empty())
            return g_executableFolderOverride / "Veritan";
    }
    if (fs::path p = fromEnvironment("VERITAN_PROGRAM_FOLDER"); !p.empty())
        return p;
    return executableFolder() / "Veritan";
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
        g_workFolder = uniqueName(root / "InspWork");
    return *g_workFolder;
}

void DeleteStaleWorkFolders() {
    std::error_code ec;
    for (fs::directory_iterator it(WorkRootFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        // Only real folders: a link named InspWork... is not ours to follow.
        std::error_code typeEc;
        if (!it->is_directory(typeEc) || it->is_symlink(typeEc))
            continue;
        if (wildcardMatch("InspWork*", pathToUtf8(it->path().filename())))
            removeTree(it->path());
    }
}

void setExecutableFolderForTesting(const fs::path& folder) {
    std::lock_guard lock(g_mutex);
    g_executableFolderOverride = folder;
}

void setWorkRootForTesting(const fs::path& folder) {
    std::lock_guard lock(g_mutex);
    g_workRootOverride = folder;
    g_workFolder.reset();
}

void resetWorkFolderForTesting() {
    std::lock_guard lock(g_mutex);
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

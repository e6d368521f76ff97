/*
 * Answers questions about the machine through Win32: registry values read in a chosen 32- or
 * 64-bit view, files, folders and their version resources, the bitness of executables, named
 * mutexes and top-level windows, the Windows version, special folders, the OpenGL version a
 * throwaway window obtains and the state of an installed MSI product. It can also create and
 * remove folders, start processes and open links. Strings cross the interface as UTF-8 and are
 * turned into UTF-16 by widen before each API call and back by narrow afterwards. The constructor
 * changes the process-wide error mode and the destructor puts the saved mode back.
 */
#include "Win32Workstation.h"

#include "Text.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <GL/gl.h>

namespace hostprobe {

// Two passes: the first call, given no buffer, returns the count of UTF-16 units, and the second
// fills a string of exactly that size. Because the length is passed explicitly, no terminating
// null is counted or copied. The empty case returns early because a zero input length makes the
// call fail.
std::wstring widen(const std::string& s) {
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Mirror of widen: measure, then convert into a string of exactly the measured UTF-8 length.
std::string narrow(const std::wstring& w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

namespace {

// Any Hive other than Machine or User maps to the classes root.
HKEY rootOf(Hive h) {
    switch (h) {
    case Hive::Machine:
        return HKEY_LOCAL_MACHINE;
    case Hive::User:
        return HKEY_CURRENT_USER;
    default:
        return HKEY_CLASSES_ROOT;
    }
}

// A 64-bit build runs only on 64-bit Windows; a 32-bit build is on 64-bit Windows exactly when it
// runs under WOW64.
bool windows64() {
    if (sizeof(void*) == 8)
        return true;
    // Looked up: Windows XP before its second service pack does not have it.
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // Resolved on the first call and kept for the life of the process; a null pointer means the
    // function is absent, and the answer is then false.
    static const auto isWow64 = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

// Opens a registry key read-only for the span of one query and closes it on destruction. h stays
// null when the open fails, which callers test instead of an error code. Copying is deleted so
// that the handle is closed exactly once.
struct Key {
    HKEY h = nullptr;
    Key(Hive hive, RegView view, const std::string& path) {
        // A 32-bit Windows has one view; Windows 2000 refuses the view flags.
        REGSAM sam = KEY_READ;
        // Example: View64 on 64-bit Windows requests KEY_READ | KEY_WOW64_64KEY; on 32-bit Windows
        // the same request is plain KEY_READ.
        if (view != RegView::Default && windows64())
            sam |= view == RegView::View64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
        if (RegOpenKeyExW(rootOf(hive), widen(path).c_str(), 0, sam, &h) != ERROR_SUCCESS)
            h = nullptr;
    }
    ~Key() {
        if (h)
            RegCloseKey(h);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

// Tries csidl first and falls back when that call fails or yields an empty path; returns an empty
// string when neither yields a path.
std::wstring folderOf(int csidl, int fallback) {
    wchar_t path[MAX_PATH] = L"";
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
        return path;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, fallback, nullptr, SHGFP_TYPE_CURRENT, path)))
        return path;
    return {};
}

// Owns the process handle from CreateProcessW and closes it on destruction. waitEnded counts any
// wait result other than a timeout as ended.
class Win32Process : public StartedProcess {
public:
    explicit Win32Process(HANDLE process) : process_(process) {}
    ~Win32Process() override { CloseHandle(process_); }
    bool waitEnded(unsigned ms) override { return WaitForSingleObject(process_, ms) != WAIT_TIMEOUT; }

private:
    HANDLE process_;
};

// Passed through the LPARAM of EnumWindows. An empty className or title means that criterion is
// not checked, and found is the only output.
struct EnumWindowQuery {
    std::wstring className, title;
    bool visibleOnly;
    bool found = false;
};

// Returning FALSE stops the enumeration at the first window that passes every check; returning
// TRUE moves on. Class and title must match whole and case-sensitively, as read into buffers of
// 256 and 512 characters.
BOOL CALLBACK matchWindow(HWND hwnd, LPARAM param) {
    auto& q = *reinterpret_cast<EnumWindowQuery*>(param);
    if (q.visibleOnly && !IsWindowVisible(hwnd))
        return TRUE;
    if (!q.className.empty()) {
        wchar_t cls[256] = L"";
        GetClassNameW(hwnd, cls, 256);
        if (q.className != cls)
            return TRUE;
    }
    if (!q.title.empty()) {
        wchar_t text[512] = L"";
        GetWindowTextW(hwnd, text, 512);
        if (q.title != text)
            return TRUE;
    }
    q.found = true;
    return FALSE;
}

// Depth-first: empties the folder, setting each entry to normal attributes so that a read-only
// flag does not block deletion, then removes the folder itself. Failures on single entries are not
// reported; the result is only whether the final RemoveDirectoryW succeeded, and that call fails
// if anything is left inside.
bool removeTreeW(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            // The search lists the . and .. entries, which would otherwise recurse into the folder
            // itself or its parent.
            if (name == L"." || name == L"..")
                continue;
            const auto path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A linked folder is removed as a link: its target is not ours to empty.
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    RemoveDirectoryW(path.c_str());
                else
                    removeTreeW(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryW(folder.c_str()) != 0;
}

// The OpenGL probe window needs a procedure, but it handles no messages of its own.
LRESULT CALLBACK plainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

} // namespace

// Asks which module contains this function's own address. The unchanged-refcount flag means the
// returned handle needs no FreeLibrary.
HINSTANCE moduleInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&moduleInstance)), &self);
    return self;
}

// Unregistering a class that was never registered only fails, so all three names can be tried
// unconditionally.
void unregisterWindowClasses() {
    for (const wchar_t* name : {kDialogClass, kTableClass, kOpenGlProbeClass})
        UnregisterClassW(name, moduleInstance());
}

// Removable drives without a medium answer "not there" instead of asking the user.
Win32Workstation::Win32Workstation() : previousErrorMode_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
// The error mode belongs to the whole process, so the mode saved at construction is put back here.
Win32Workstation::~Win32Workstation() {
    SetErrorMode(previousErrorMode_);
}

// Two queries: the first learns only the type and the byte size, and a value of any type other
// than REG_SZ or REG_EXPAND_SZ is treated as absent. Expandable strings come back with their
// environment references unexpanded.
std::optional<std::string> Win32Workstation::regString(Hive hive, RegView view, const std::string& key,
                                                       const std::string& name) const {
    Key k(hive, view, key);
    if (!k.h)
        return std::nullopt;
    const auto wname = widen(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k.h, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // One wide character more than the stored bytes leaves room for a terminator the stored data
    // may lack; for example, a size of 10 bytes gives 6 characters.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(k.h, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Cuts at the first null, which drops the stored terminator and the spare slot: "abcd" stored
    // in 10 bytes ends as 4 characters.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return narrow(value);
}

// Only a REG_DWORD is accepted; a value of any other type is rejected by the type test or fails
// the four-byte query, and either way gives nullopt.
std::optional<std::uint32_t> Win32Workstation::regInt(Hive hive, RegView view, const std::string& key,
                                                      const std::string& name) const {
    Key k(hive, view, key);
    if (!k.h)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExW(k.h, widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

bool Win32Workstation::regKeyExists(Hive hive, RegView view, const std::string& key) const {
    return Key(hive, view, key).h != nullptr;
}

// GetFileAttributesW serves both tests; a path that exists as the other kind answers false.
bool Win32Workstation::fileExists(const std::string& path) const {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32Workstation::folderExists(const std::string& path) const {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads the fixed block at the root of the version resource and splits its two 32-bit fields into
// four 16-bit parts; for example, MS 0x00020003 and LS 0x00040005 give 2.3.4.5.
std::optional<FileVersion> Win32Workstation::fileVersion(const std::string& path) const {
    const auto w = widen(path);
    DWORD handle = 0;
    // A size of zero means the file has no version resource or could not be read.
    const DWORD size = GetFileVersionInfoSizeW(w.c_str(), &handle);
    if (size == 0)
        return std::nullopt;
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(w.c_str(), 0, size, data.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info)
        return std::nullopt;
    return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                       HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

ExeKind Win32Workstation::exeKind(const std::string& path) const {
    // Read from the file's headers: the machine field of its PE header.
    HANDLE f = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return ExeKind::Unknown;
    ExeKind kind = ExeKind::Unknown;
    IMAGE_DOS_HEADER dos{};
    DWORD read = 0;
    // The DOS header's e_lfanew gives the file offset of the PE signature, which is followed
    // directly by the file header holding Machine.
    if (ReadFile(f, &dos, sizeof dos, &read, nullptr) && read == sizeof dos &&
        dos.e_magic == IMAGE_DOS_SIGNATURE &&
        SetFilePointer(f, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        DWORD signature = 0;
        IMAGE_FILE_HEADER header{};
        if (ReadFile(f, &signature, sizeof signature, &read, nullptr) && signature == IMAGE_NT_SIGNATURE &&
            ReadFile(f, &header, sizeof header, &read, nullptr) && read == sizeof header) {
            // Any machine type other than x86 and x64 leaves the result Unknown.
            if (header.Machine == IMAGE_FILE_MACHINE_I386)
                kind = ExeKind::Bits32;
            else if (header.Machine == IMAGE_FILE_MACHINE_AMD64)
                kind = ExeKind::Bits64;
        }
    }
    CloseHandle(f);
    return kind;
}

// Returns bare subfolder names, not full paths, in the order the search yields them. A missing or
// unreadable folder gives an empty list, the same as a folder that has no subfolders.
std::vector<std::string> Win32Workstation::subFolders(const std::string& folder) const {
    std::vector<std::string> out;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((widen(pathJoin(folder, "*"))).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::wstring name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            out.push_back(narrow(name));
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return out;
}

// Reads in 4 KB chunks until ReadFile reports zero bytes at end of file or fails. Because other
// writers are not shared with, a file that is open for writing elsewhere cannot be opened and
// gives nullopt.
std::optional<std::string> Win32Workstation::readFile(const std::string& path) const {
    HANDLE f =
        CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string data;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0)
        data.append(buffer, read);
    CloseHandle(f);
    return data;
}

// Creates missing ancestors first by recursion, stopping before a parent that ends in ':', a bare
// drive. The ancestors' results are not checked; the final CreateDirectoryW decides the outcome.
bool Win32Workstation::createFolder(const std::string& path) {
    if (folderExists(path))
        return true;
    const auto parent = parentFolder(path);
    if (!parent.empty() && parent != path && !folderExists(parent) && parent.back() != ':')
        createFolder(parent);
    // A folder that appears between the first check and this call still counts as success, because
    // folderExists is asked again.
    return CreateDirectoryW(widen(path).c_str(), nullptr) != 0 || folderExists(path);
}

bool Win32Workstation::removeTree(const std::string& path) {
    return removeTreeW(widen(path));
}

bool Win32Workstation::mutexExists(const std::string& name) const {
    // Only opening is tried, never creating, so the check leaves no mutex behind; a handle that
    // does open is closed at once.
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, widen(name).c_str());
    if (m) {
        CloseHandle(m);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED; // held by a program this user may not open
}

bool Win32Workstation::windowExists(const std::string& className, const std::string& title,
                                    bool visibleOnly) const {
    // EnumWindows visits only top-level windows, so child windows never match.
    EnumWindowQuery q{widen(className), widen(title), visibleOnly};
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

OsVersion Win32Workstation::osVersion() const {
    OsVersion v;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // The kernel's own record: the compatibility layer does not round it down to what a manifest names.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    bool ok = false;
    // ntdll is loaded in every process, so GetModuleHandleW is enough and no reference is taken.
    // RtlGetVersion returns zero, which is STATUS_SUCCESS, when it succeeds.
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"))
        if (auto fn = reinterpret_cast<RtlGetVersionFn>(
                reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))))
            ok = fn(&info) == 0;
    if (!ok) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Used when RtlGetVersion is absent or fails; the EX structure carries its own size, so
        // the extended fields are filled as well.
        ok = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0;
#pragma GCC diagnostic pop
    }
    // On failure only errorCode is set, and ok stays false.
    if (!ok) {
        v.errorCode = GetLastError();
        return v;
    }
    v.ok = true;
    v.platformId = info.dwPlatformId;
    v.major = info.dwMajorVersion;
    v.minor = info.dwMinorVersion;
    v.build = info.dwBuildNumber;
    v.productType = info.wProductType;
    v.servicePackMajor = info.wServicePackMajor;
    v.servicePack = narrow(info.szCSDVersion);
    // SM_SERVERR2 is nonzero only on the R2 release of Windows Server 2003.
    v.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
    return v;
}

bool Win32Workstation::is64BitProcess() const {
    // Decided at compile time by the pointer size.
    return sizeof(void*) == 8;
}

bool Win32Workstation::is64BitWindows() const {
    return windows64();
}

std::string Win32Workstation::windowsFolder() const {
    wchar_t path[MAX_PATH] = L"";
    GetWindowsDirectoryW(path, MAX_PATH);
    return narrow(path);
}

std::string Win32Workstation::systemFolder() const {
    wchar_t path[MAX_PATH] = L"";
    GetSystemDirectoryW(path, MAX_PATH);
    return narrow(path);
}

std::string Win32Workstation::programFilesFolder() const {
    // The x86 Program Files folder is asked for first; when it is not reported, the plain Program
    // Files folder is used.
    return narrow(folderOf(CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES));
}

std::string Win32Workstation::commonFilesFolder() const {
    return narrow(folderOf(CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROGRAM_FILES_COMMON));
}

// The folder of the module that moduleInstance names, that is, the library when it is built as a
// DLL, otherwise the program.
std::string Win32Workstation::libraryFolder() const {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(moduleInstance(), path, MAX_PATH);
    return parentFolder(narrow(path));
}

// Creates a 16x16 window that is never shown, gives its DC a double-buffered RGBA pixel format,
// and makes a context current just long enough to read GL_VERSION. It then undoes every step in
// reverse order. Any failed step leaves the result as nullopt.
std::optional<std::string> Win32Workstation::openGlVersion() const {
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = plainWindowProc;
    wc.hInstance = moduleInstance();
    wc.lpszClassName = kOpenGlProbeClass;
    // The result is ignored: a failure because the class already exists leaves a usable class of
    // the same definition.
    RegisterClassW(&wc); // already there from an earlier probe of this module: the same class
    HWND wnd = CreateWindowExW(0, kOpenGlProbeClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                               wc.hInstance, nullptr);
    if (!wnd)
        return std::nullopt;
    std::optional<std::string> version;
    HDC dc = GetDC(wnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    const int format = dc ? ChoosePixelFormat(dc, &pfd) : 0;
    // A window's pixel format can be set only once, which is why each probe makes a fresh window.
    if (format && SetPixelFormat(dc, format, &pfd)) {
        if (HGLRC rc = wglCreateContext(dc)) {
            // glGetString needs a current context; a null result leaves version empty.
            if (wglMakeCurrent(dc, rc)) {
                if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
                    version = text;
                // The context is made not current before it is deleted, and the DC is released
                // before the window is destroyed.
                wglMakeCurrent(nullptr, nullptr);
            }
            wglDeleteContext(rc);
        }
    }
    if (dc)
        ReleaseDC(wnd, dc);
    DestroyWindow(wnd);
    return version;
}

// Loads msi.dll from the system folder by full path at call time, so there is no link-time
// dependency, and frees it afterwards. nullopt means the library or its function is missing; any
// other result is the raw INSTALLSTATE value, for example 5 (INSTALLSTATE_DEFAULT) for an
// installed product or -1 (INSTALLSTATE_UNKNOWN) for an unknown one.
std::optional<int> Win32Workstation::msiProductState(const std::string& productCode) const {
    HMODULE msi = LoadLibraryW(widen(pathJoin(systemFolder(), "msi.dll")).c_str());
    if (!msi)
        return std::nullopt;
    using QueryFn = INT(WINAPI*)(LPCWSTR);
    std::optional<int> state;
    if (auto query =
            reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(msi, "MsiQueryProductStateW"))))
        state = query(widen(productCode).c_str());
    FreeLibrary(msi);
    return state;
}

std::unique_ptr<StartedProcess> Win32Workstation::startProcess(const std::string& program,
                                                               const std::string& commandLine) {
    // CreateProcessW may write into its command-line buffer, so a mutable copy is passed instead
    // of a literal or a const buffer.
    auto line = widen(commandLine);
    line.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The process starts in the program's own folder; handles are not inherited.
    if (!CreateProcessW(widen(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        widen(parentFolder(program)).c_str(), &si, &pi))
        return nullptr;
    // Only the process handle is needed for waiting, so the thread handle is closed at once.
    CloseHandle(pi.hThread);
    return std::make_unique<Win32Process>(pi.hProcess);
}

void Win32Workstation::openUrl(const std::string& url) {
    // The shell picks the handler for the link. The return value is not checked, so a failure goes
    // unreported.
    ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace hostprobe

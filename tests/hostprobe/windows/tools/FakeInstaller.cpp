// A stand-in for a prerequisite's installer. It appends its command line to "<its path>.log" and does
// what "<its path>.txt" says, one action a line:
//   copy <path>                     copies itself there (it carries a version resource)
//   regsz <key>|<name>|<value>      writes a string value in the machine hive (its own registry view)
//   regsz32 <key>|<name>|<value>    the same in the 32-bit view, where 32-bit installers write
//   sleep <ms>                      takes its time
#include <windows.h>

#include <string>

namespace {
// Converts UTF-8 to UTF-16 in two calls: the first only measures the length in wide characters,
// the second fills a string of exactly that size. An empty input gives an empty string.
std::wstring widen(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Reads the action file in one ReadFile of at most 65536 bytes. A missing file gives an empty
// string, so the installer then does nothing beyond logging.
std::string readAll(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    std::string data(65536, '\0');
    DWORD read = 0;
    ReadFile(f, data.data(), DWORD(data.size()), &read, nullptr);
    CloseHandle(f);
    // Trims the buffer to the bytes actually read, so the zero padding never reaches the line
    // parser.
    data.resize(read);
    return data;
}

// Creates every parent folder of the file in turn. The search starts at index 3 to step over a
// drive prefix, so "C:\a\b\f.exe" creates "C:\a" and then "C:\a\b". The last part has no backslash
// after it and is never made a folder. Errors such as an existing folder are ignored.
void makeFolders(const std::wstring& file) {
    for (size_t pos = file.find(L'\\', 3); pos != std::wstring::npos; pos = file.find(L'\\', pos + 1))
        CreateDirectoryW(file.substr(0, pos).c_str(), nullptr);
}
} // namespace

int main() {
    wchar_t self[MAX_PATH] = L"";
    // The log and action file names are derived from this path, so a copy placed by "copy" logs to
    // and reads from its own files.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring me = self;

    // OPEN_ALWAYS with FILE_APPEND_DATA creates the log on the first run and adds one line on each
    // later run.
    HANDLE log = CreateFileW((me + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             0, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        const std::wstring line = std::wstring(GetCommandLineW()) + L"\r\n";
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(size_t(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), bytes.data(), n, nullptr, nullptr);
        DWORD written = 0;
        WriteFile(log, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(log);
    }

    std::string todo = readAll(me + L".txt");
    size_t start = 0;
    // Splits the actions on '\n'. Setting start past the newline ends the loop after a final
    // newline, and a trailing '\r' is dropped so CRLF files work.
    while (start < todo.size()) {
        size_t end = todo.find('\n', start);
        if (end == std::string::npos)
            end = todo.size();
        std::string line = todo.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The verb is the text before the first space. A line without a space is all verb with an
        // empty argument, and an empty line matches no verb and is skipped.
        const auto blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (verb == "copy") {
            makeFolders(widen(arg));
            CopyFileW(me.c_str(), widen(arg).c_str(), FALSE);
        } else if (verb == "regsz" || verb == "regsz32") {
            // a and b are the first two '|'. The name lies between them and the value is
            // everything after b, so "SOFTWARE\X|Ver|1.0" gives key "SOFTWARE\X", name "Ver" and
            // value "1.0".
            const auto a = arg.find('|'), b = arg.find('|', a + 1);
            // Zero asks for no particular view, which leaves the process's own registry view.
            const REGSAM view = verb == "regsz32" ? KEY_WOW64_32KEY : 0;
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, widen(arg.substr(0, a)).c_str(), 0, nullptr, 0,
                                KEY_WRITE | view, nullptr, &key, nullptr) == ERROR_SUCCESS) {
                const auto value = widen(arg.substr(b + 1));
                // The byte count includes the terminating null, as REG_SZ data needs: "1.0" gives
                // (3 + 1) * 2 = 8 bytes.
                RegSetValueExW(key, widen(arg.substr(a + 1, b - a - 1)).c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               DWORD((value.size() + 1) * sizeof(wchar_t)));
                RegCloseKey(key);
            }
        } else if (verb == "sleep") {
            Sleep(DWORD(std::stoul(arg)));
        }
    }
    // The exit code is 0 whatever the actions did, so a failed copy or registry write shows only
    // in its effects.
    return 0;
}

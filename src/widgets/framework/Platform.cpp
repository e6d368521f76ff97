/*
 * Reads version-resource strings and finds, activates and closes other programs' top-level windows
 * on Windows, using the Win32 version functions, EnumWindows and posted messages. On other
 * platforms each function gives an empty text, false or 0, or does nothing. Window handles cross
 * the interface as quintptr, so callers never need windows.h. The viewer control finds a window
 * here first and passes that value back to activate or close it.
 */
#include "framework/Platform.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace veritan {

#ifdef _WIN32

namespace {

std::wstring wide(const QString& s) {
    return s.toStdWString();
}

// Carries the prefix list into the callback through EnumWindows' LPARAM and brings back the match;
// found stays null when no title matches.
struct FindState {
    const QStringList* prefixes;
    HWND found;
};

// Returning FALSE stops the enumeration, so the first matching window in enumeration order wins.
// The 256-character buffer includes the terminator, so at most 255 title characters are compared.
BOOL CALLBACK findWindowProc(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<FindState*>(param);
    wchar_t title[256] = {};
    const int length = GetWindowTextW(window, title, 256);
    const QString text = QString::fromWCharArray(title, length);
    for (const QString& prefix : *state->prefixes) {
        if (text.startsWith(prefix)) {
            state->found = window;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

QString fileVersionString(const QString& path, const QString& name, bool japanese) {
    const std::wstring file = wide(path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return {};
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT bytes = 0;
    QString block;
    if (japanese) {
        block = QStringLiteral("041103A4"); // Japanese, Shift_JIS
    } else {
        if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                            &bytes) ||
            bytes < sizeof(Translation))
            return {};
        // The table holds bytes / 4 entries; with bytes 8 there are two, and index 1, the last, is
        // used.
        const Translation& last = translations[bytes / sizeof(Translation) - 1];
        // Each field becomes four upper-case hex digits: language 0x0411 and code page 0x04B0 give
        // "041104B0".
        block = QStringLiteral("%1%2")
                    .arg(last.language, 4, 16, QLatin1Char('0'))
                    .arg(last.codePage, 4, 16, QLatin1Char('0'))
                    .toUpper();
    }
    const std::wstring query = wide(QStringLiteral("\\StringFileInfo\\%1\\%2").arg(block, name));
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return {};
    // The reported length counts the terminating null, so one is dropped; a length of 0 gives an
    // empty text.
    return QString::fromWCharArray(value, length > 0 ? static_cast<int>(length) - 1 : 0);
}

bool canFindWindowsByTitle() {
    return true;
}

quintptr findTopLevelWindow(const QStringList& titlePrefixes) {
    FindState state{&titlePrefixes, nullptr};
    EnumWindows(findWindowProc, reinterpret_cast<LPARAM>(&state));
    return reinterpret_cast<quintptr>(state.found);
}

void activateTopLevelWindow(quintptr window) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    if (!hwnd)
        return;
    // A visible window is simply raised. A hidden one gets a restore command sent to its owner, or
    // to itself when it has none.
    if (IsWindowVisible(hwnd)) {
        SetForegroundWindow(hwnd);
        return;
    }
    HWND owner = GetWindow(hwnd, GW_OWNER);
    PostMessageW(owner ? owner : hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void postCloseToWindow(quintptr window) {
    // A zero handle posts nothing; being posted, the close does not wait for the window to react.
    if (HWND hwnd = reinterpret_cast<HWND>(window))
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

#else

// Executables carry no version resource here, and a program cannot see or close another program's
// windows: the viewer is known by the process this program started.

QString fileVersionString(const QString&, const QString&, bool) {
    return {};
}

bool canFindWindowsByTitle() {
    return false;
}

quintptr findTopLevelWindow(const QStringList&) {
    return 0;
}

void activateTopLevelWindow(quintptr) {}

void postCloseToWindow(quintptr) {}

#endif

} // namespace veritan

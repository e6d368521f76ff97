/*
 * Answers the library's dialogs from a thread of its own. For each DialogStep in turn, run() polls
 * this process's top-level windows for the step's caption, reads the texts of all its controls,
 * ticks the named check boxes, posts a click on the named button and waits for the window to go,
 * all within one deadline per step. seen_ and errors_ are shared with the test thread under
 * mutex_, and stop_ ends the closing loop that run() enters after an error. WindowHolder keeps a
 * plain top-level window alive on its own thread for the probes to find.
 */
#include "DialogDriver.h"

#include <chrono>

namespace hostprobe::test {

// Two passes: a null output asks for the number of UTF-8 bytes, then the string is sized to that
// and filled. An empty input returns at once, as a zero length makes the conversion fail.
std::string utf8(const std::wstring& w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring wide(const std::string& s) {
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Searches the joined texts, so a needle can include the "\n" that all() puts after each control:
// with texts {"OK", "Cancel"}, has("OK\n") is true.
bool SeenDialog::has(const std::string& text) const {
    return all().find(text) != std::string::npos;
}

std::string SeenDialog::all() const {
    std::string s;
    for (const auto& t : texts)
        s += t + "\n";
    return s;
}

namespace {

// SMTO_ABORTIFHUNG with 2 s keeps a hung window from blocking the driver; the buffer starts empty,
// so a failed read gives "", and longer texts are cut at 8191 characters.
std::string textOf(HWND h) {
    wchar_t buffer[8192] = L"";
    DWORD_PTR result = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                        &result);
    return utf8(buffer);
}

struct Found {
    std::wstring caption;
    HWND hwnd = nullptr;
};

// Stops at the first visible, enabled window of this process whose caption equals the wanted one
// exactly; a window disabled under its own modal dialog is passed over. InternalGetWindowText
// reads the caption without sending the window a message.
BOOL CALLBACK findTop(HWND h, LPARAM p) {
    auto& f = *reinterpret_cast<Found*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(h) || !IsWindowEnabled(h))
        return TRUE;
    wchar_t caption[512] = L"";
    InternalGetWindowText(h, caption, 512);
    if (f.caption == caption) {
        f.hwnd = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collect(HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}

// Cancel and close are posted, never sent, so the driver cannot block on a window that does not
// answer.
BOOL CALLBACK closeVisible(HWND h, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h) && IsWindowEnabled(h))
        PostMessageW(h, WM_COMMAND, IDCANCEL, 0), PostMessageW(h, WM_CLOSE, 0, 0);
    return TRUE;
}

void pumpFor(unsigned ms) {
    const auto end = GetTickCount64() + ms;
    MSG msg;
    while (GetTickCount64() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

} // namespace

DialogDriver::DialogDriver(std::vector<DialogStep> steps, unsigned stepTimeoutMs)
    : steps_(std::move(steps)), timeoutMs_(stepTimeoutMs), thread_([this] { run(); }) {}

DialogDriver::~DialogDriver() {
    // Setting stop_ first ends the closing loop run() enters after an error; the join would not
    // return otherwise.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::vector<SeenDialog> DialogDriver::finish() {
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<std::string> DialogDriver::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

void DialogDriver::run() {
    for (const auto& step : steps_) {
        Found f{wide(step.caption)};
        SeenDialog seen{step.caption, {}};
        std::vector<HWND> children;
        // One deadline covers both waiting for the window and waiting for it to go.
        const auto deadline = GetTickCount64() + timeoutMs_;
        bool ready = false;
        // The window is looked up and its texts reread every round, so waitForText can wait for a
        // changing text such as a progress count.
        while (!ready && GetTickCount64() < deadline) {
            f.hwnd = nullptr;
            EnumWindows(findTop, reinterpret_cast<LPARAM>(&f));
            if (f.hwnd) {
                children.clear();
                EnumChildWindows(f.hwnd, collect, reinterpret_cast<LPARAM>(&children));
                seen.texts.clear();
                for (HWND c : children)
                    seen.texts.push_back(textOf(c));
                ready = step.waitForText.empty() || seen.has(step.waitForText);
            }
            if (!ready)
                pumpFor(50);
        }
        if (!ready) {
            std::lock_guard lock(mutex_);
            errors_.push_back("no dialog \"" + step.caption + "\"" +
                              (step.waitForText.empty() ? "" : " showing \"" + step.waitForText + "\""));
            break;
        }
        if (step.before)
            step.before(seen);
        for (const auto& name : step.tick)
            for (HWND c : children)
                if (textOf(c) == name) {
                    // The BN_CLICKED posted to the dialog lets its own handler see the tick; every
                    // control with that exact text is ticked.
                    SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
                    PostMessageW(f.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), LPARAM(c));
                }
        // An empty press counts as done, which also keeps step.press[0] below from being read on
        // an empty string.
        bool pressed = step.press.empty();
        if (step.press == "[close]") {
            PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
            pressed = true;
        }
        for (HWND c : children) {
            if (pressed)
                break;
            // "#6" compares control ids with std::stoi("6"), that is 6; any other press must equal
            // a control's whole text, and the first match is clicked.
            const bool byId = step.press[0] == '#' && GetDlgCtrlID(c) == std::stoi(step.press.substr(1));
            if (byId || (step.press[0] != '#' && textOf(c) == step.press)) {
                pumpFor(100); // let ticks land first
                PostMessageW(f.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), LPARAM(c));
                pressed = true;
            }
        }
        {
            std::lock_guard lock(mutex_);
            // The dialog is recorded even when its button was not found, so finish() still shows
            // what it held.
            seen_.push_back(seen);
            if (!pressed)
                errors_.push_back("no button \"" + step.press + "\" in \"" + step.caption + "\"");
        }
        if (!pressed)
            break;
        // Waits, within the same deadline, until the window is destroyed or hidden; running out of
        // time here records no error.
        while (IsWindow(f.hwnd) && IsWindowVisible(f.hwnd) && GetTickCount64() < deadline)
            pumpFor(50);
    }
    // Something was not as expected: close what is open until the call under test has returned.
    if (!errors().empty())
        while (!stop_) {
            // After an error every visible window of this process is cancelled and closed every
            // 200 ms until the destructor sets stop_, so the blocked call under test can return.
            EnumWindows(closeVisible, 0);
            pumpFor(200);
        }
}

WindowHolder::WindowHolder(const std::wstring& className, const std::wstring& title) {
    std::atomic<bool> ready{false};
    // The constructor spins until the thread has stored the window in hwnd_; ready is touched only
    // before that, and the thread holds its own copies of both names.
    thread_ = std::thread([&, className, title] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className.c_str();
        RegisterClassW(&wc);
        HWND h = CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        hwnd_ = h;
        ready = true;
        MSG msg;
        // DefWindowProcW destroys the window on WM_CLOSE but posts no quit message, so the loop
        // ends by checking IsWindow after each message.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (!IsWindow(h))
                break;
        }
        // Unregistering lets a later holder register the same class name again.
        UnregisterClassW(className.c_str(), wc.hInstance);
    });
    while (!ready)
        Sleep(5);
}

WindowHolder::~WindowHolder() {
    close();
}

void WindowHolder::close() {
    // exchange empties hwnd_, so a second close, such as the destructor's after an explicit one,
    // posts nothing and only joins.
    if (HWND h = hwnd_.exchange(nullptr))
        PostMessageW(h, WM_CLOSE, 0, 0);
    if (thread_.joinable())
        thread_.join();
}

} // namespace hostprobe::test

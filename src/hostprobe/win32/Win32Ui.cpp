/*
 * Implements the Windows user interface: modal dialogs for messages, the findings table, install
 * confirmation and product choice, plus a modeless progress window. Each dialog is a Window whose
 * class procedure forwards messages to a per-instance handler closure. A dialog method lays out
 * its controls by pixel arithmetic, installs the handler, then runs a nested loop in runModal
 * until the handler calls finish. While shown, dialogs are registered with Win32Ui through push
 * and pop, and pumpMessages sends dialog keys to the last entry of stack_. The findings table is a
 * custom scrolling child that paints TableData, and the same painter is used for printing.
 */
#include "Win32Ui.h"

#include "Text.h"
#include "Win32Workstation.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <functional>
#include <map>

namespace hostprobe {

namespace {

// Both faces are requested with the Shift-JIS charset in makeFont, so the font mapper prefers a
// face that supports that charset when the named one is absent.
const wchar_t* const kUiFont = L"ＭＳ Ｐゴシック";
const wchar_t* const kFixedFont = L"ＭＳ ゴシック";

// Command ids of the custom buttons, kept clear of the system ids such as IDOK and IDNO that the
// handlers also test. In envMenu, checkbox i gets kIdCheckFirst + i.
enum : int {
    kIdSave = 100,
    kIdPrint = 101,
    kIdRetry = 102,
    kIdSkip = 103,
    kIdStart = 200,
    kIdAbort = 201,
    kIdCheckFirst = 1000
};

// A negative height asks for that character height instead of cell height, so 12 gives 12-pixel
// glyphs on a screen DC. The caller owns the returned font and must DeleteObject it.
HFONT makeFont(const wchar_t* face, int height, bool bold = false, bool fixed = false) {
    return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       (fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS), face);
}

// Lines are joined with CRLF because multi-line EDIT controls break lines only at that pair.
std::wstring wideLines(const std::vector<std::string>& lines) {
    return widen(join(lines, "\r\n"));
}

// Measures on the screen DC and restores its previous font before releasing it. Including external
// leading gives the distance between consecutive lines, which is used to size text blocks.
int lineHeight(HFONT font) {
    HDC dc = GetDC(nullptr);
    auto old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight + tm.tmExternalLeading;
}

// Pixel width of the line converted to UTF-16 and drawn in font on the screen; an empty line gives
// 0.
int textWidth(HFONT font, const std::string& line) {
    HDC dc = GetDC(nullptr);
    auto old = SelectObject(dc, font);
    const auto w = widen(line);
    SIZE size{};
    GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// The desktop area not covered by the taskbar; the 1024x768 default stays if the query fails.
RECT workArea() {
    RECT r{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// A top-level window whose messages go to a handler; the base of every dialog here.
class Window {
public:
    using Handler = std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)>;

    // Sizes the window so that its client area is clientWidth x clientHeight, clamps the height to
    // the work area and centres it there. Passing this as the creation parameter lets proc bind
    // the object before the first messages arrive. On failure the font is freed here, since a
    // throwing constructor runs no destructor.
    Window(Win32Ui& ui, const std::string& caption, int clientWidth, int clientHeight, DWORD style)
        : ui_(ui), font_(makeFont(kUiFont, 12)) {
        registerClasses();
        RECT r{0, 0, clientWidth, clientHeight};
        AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
        const RECT area = workArea();
        const int w = r.right - r.left, h = std::min<int>(r.bottom - r.top, area.bottom - area.top);
        // The max keeps the window from starting left of or above the work area: with an area 1024
        // wide and w 1200, (1024 - 1200) / 2 is -88, so x becomes area.left.
        const int x = std::max<int>(area.left, area.left + (area.right - area.left - w) / 2);
        const int y = std::max<int>(area.top, area.top + (area.bottom - area.top - h) / 2);
        hwnd_ =
            CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kDialogClass, widen(caption).c_str(),
                            style, x, y, w, h, ui.owner(), nullptr, moduleInstance(), this);
        if (!hwnd_) {
            const auto error = GetLastError();
            DeleteObject(font_);
            throw UiError(format("the window \"%s\" could not be made (error %lu)", caption.c_str(),
                                 static_cast<unsigned long>(error)));
        }
    }
    // hwnd_ is null when runModal found the window already destroyed, so it is not destroyed
    // twice.
    virtual ~Window() {
        if (hwnd_)
            DestroyWindow(hwnd_);
        DeleteObject(font_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const { return hwnd_; }
    HFONT font() const { return font_; }

    // Creates a visible child whose control id is id, in font or else the dialog's font.
    // WM_SETFONT does not take ownership, so the caller keeps the font alive and deletes it.
    HWND add(const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y, int w, int h,
             int id = 0, HFONT font = nullptr) {
        HWND c =
            CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), moduleInstance(), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : font_), TRUE);
        return c;
    }

    // Shows the window modally: its owner is disabled until `done` is set. Throws UiError when the window
    // is gone before that (nobody can answer it any more).
    void runModal() {
        // The owner is the ui.owner() given at creation; disabling it is what makes the dialog
        // modal.
        HWND owner = GetWindow(hwnd_, GW_OWNER);
        if (owner)
            EnableWindow(owner, FALSE);
        ui_.push(hwnd_);
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        MSG msg;
        bool gone = false;
        // The loop ends on finish(), on the window vanishing, or on WM_QUIT or an error from
        // GetMessage. proc posts WM_NULL at WM_NCDESTROY so that GetMessage returns and the
        // IsWindow check sees the loss.
        while (!done_) {
            if (!IsWindow(hwnd_)) {
                gone = true;
                hwnd_ = nullptr;
                break;
            }
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) {
                // A WM_QUIT taken here is posted again so the caller's outer loop still ends.
                if (got == 0)
                    PostQuitMessage(int(msg.wParam));
                break;
            }
            // IsDialogMessage gives Tab, Enter and Escape their dialog meaning: Enter sends the
            // default button's id or IDOK, and Escape sends IDCANCEL. The handlers rely on these.
            if (!IsDialogMessageW(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        ui_.pop();
        // The owner is re-enabled and activated before the dialog is hidden, and before the throw
        // below, so a lost dialog never leaves its owner disabled.
        if (owner) {
            EnableWindow(owner, TRUE);
            SetActiveWindow(owner);
        }
        if (gone)
            throw UiError("a dialog was closed before it was answered");
        // Only hidden here; the destructor destroys it.
        ShowWindow(hwnd_, SW_HIDE);
    }

    void finish() { done_ = true; }
    // Returns true when it handled the message, with the reply placed in the LRESULT; false falls
    // through to proc's defaults.
    Handler handler;

protected:
    Win32Ui& ui_;

private:
    // At WM_NCCREATE, lpCreateParams is the Window's this pointer and is stored in GWLP_USERDATA.
    // Messages before that find no object and go straight to DefWindowProc.
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NCCREATE)
            SetWindowLongPtrW(
                h, GWLP_USERDATA,
                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // Posted to the thread, not the window, because the window is being destroyed.
        if (m == WM_NCDESTROY && self) // wakes a modal loop that waits for its window's messages
            PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
        LRESULT result = 0;
        if (self && self->handler && self->handler(m, w, l, result))
            return result;
        if (m == WM_CTLCOLORSTATIC && self) {
            // plain dialog background behind read-only text
            SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return DefWindowProcW(h, m, w, l);
    }

    static void registerClasses();

    HWND hwnd_ = nullptr;
    HFONT font_;
    // Set by finish() from a handler; runModal's loop tests it before each wait.
    bool done_ = false;
};

// The findings table: framed cells, all lines of a cell one under the other, centred vertically. Rows
// are 44 pixels high; a row whose lines need more (a larger system font) grows instead of clipping.
struct TableData {
    std::vector<std::vector<std::vector<std::string>>> rows; // row -> cell -> lines
    // Pixel height of each row, parallel to rows; preconditionResult fills it before any painting.
    std::vector<int> heights;
    HFONT font = nullptr;
    // Pixels scrolled from the top, kept equal to the scroll bar position by tableProc.
    int scroll = 0;
    int total() const {
        int sum = 0;
        for (int h : heights)
            sum += h;
        return sum;
    }
};

// Column widths in pixels. Each cell rectangle extends one pixel past its width, so neighbouring
// frames share a line; the table is 15 + 245 + 467 + 1 = 728 pixels wide.
const int kColumns[3] = {15, 245, 467};
const int kRowHeight = 44;

// Draws every row from originY, which is negative when scrolled, so rows above the view fall
// outside the clip. It serves both the screen and a printer DC under isotropic mapping.
void paintTable(HDC dc, const TableData& t, int originX, int originY) {
    auto old = SelectObject(dc, t.font);
    SetBkMode(dc, TRANSPARENT);
    const int lh = [&] {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        return int(tm.tmHeight);
    }();
    int y = originY;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const int rowHeight = t.heights[r];
        int x = originX;
        for (int c = 0; c < 3; ++c) {
            RECT cell{x, y, x + kColumns[c] + 1, y + rowHeight + 1};
            FrameRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            const auto& lines = t.rows[r][size_t(c)];
            // Centres the cell's lines vertically: with rowHeight 44, lh 16 and two lines, ty = y
            // + (44 - 32) / 2 = y + 6.
            int ty = y + (rowHeight - int(lines.size()) * lh) / 2;
            for (const auto& line : lines) {
                auto w = widen(line);
                RECT tr{x + 3, ty, x + kColumns[c] - 2, ty + lh};
                // The header row and the number column are centred and other cells are
                // left-aligned. DT_NOCLIP lets a long line run past its cell rectangle.
                DrawTextW(dc, w.c_str(), int(w.size()), &tr,
                          DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP |
                              ((r == 0 || c == 0) ? DT_CENTER : DT_LEFT));
                ty += lh;
            }
            x += kColumns[c];
        }
        y += rowHeight;
    }
    SelectObject(dc, old);
}

LRESULT CALLBACK tableProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // preconditionResult stores the TableData pointer right after creating the window; messages
    // before that find null and get only the defaults.
    auto* t = reinterpret_cast<TableData*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (t)
            paintTable(dc, *t, 0, -t->scroll);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
        if (!t)
            break;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, SB_VERT, &si);
        int pos = si.nPos;
        if (m == WM_MOUSEWHEEL)
            pos -= GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * kRowHeight;
        else
            switch (LOWORD(w)) {
            case SB_LINEUP:
                pos -= kRowHeight;
                break;
            case SB_LINEDOWN:
                pos += kRowHeight;
                break;
            case SB_PAGEUP:
                pos -= int(si.nPage);
                break;
            case SB_PAGEDOWN:
                pos += int(si.nPage);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                pos = si.nTrackPos;
                break;
            default:
                break;
            }
        // The largest position is nMax - nPage + 1, which keeps the last page full. For example,
        // nMax 301 with page 200 allows 0 to 102.
        pos = std::clamp(pos, 0, std::max(0, si.nMax - int(si.nPage) + 1));
        si.fMask = SIF_POS;
        si.nPos = pos;
        SetScrollInfo(h, SB_VERT, &si, TRUE);
        // The whole client area is repainted at the new offset rather than scrolled with
        // ScrollWindow.
        t->scroll = pos;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(h, m, w, l);
}

// Registered under this module, not the program's: another copy of the library (one loaded again at
// another address) gets classes of its own. A class already there from an earlier dialog is kept.
void Window::registerClasses() {
    // Initialises the common controls here so the progress bar class exists before any dialog
    // creates one.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
    WNDCLASSW tc{};
    tc.lpfnWndProc = tableProc;
    tc.hInstance = moduleInstance();
    tc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    tc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    tc.lpszClassName = kTableClass;
    RegisterClassW(&tc);
}

// kind follows the MessageDialog numbering used by message(): 0 warning, 1 error, 2 information
// and 3 question. Any other value, 4 included, gets the application icon.
HICON iconOf(int kind) {
    switch (kind) {
    case 0:
        return LoadIconW(nullptr, IDI_WARNING);
    case 1:
        return LoadIconW(nullptr, IDI_ERROR);
    case 2:
        return LoadIconW(nullptr, IDI_INFORMATION);
    case 3:
        return LoadIconW(nullptr, IDI_QUESTION);
    default:
        return LoadIconW(nullptr, IDI_APPLICATION);
    }
}

// Returns the executable's file name up to its first dot, so a.b.exe gives a.
std::string applicationTitle() {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    auto name = fileNameOf(narrow(path));
    return name.substr(0, name.find('.'));
}

void addIcon(Window& w, int kind, int x, int y) {
    HWND icon = w.add(L"STATIC", L"", SS_ICON, x, y, 32, 32);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(iconOf(kind)), 0);
}

// Returns true on cancel as well, so false means only a failed write, which has already been
// reported in a message box. The text is converted with toSystem, and CREATE_ALWAYS replaces an
// existing file once the dialog's overwrite prompt has been accepted.
bool saveText(HWND owner, const std::string& text) {
    // On entry the buffer holds the proposed file name; on return it holds the chosen path, capped
    // at MAX_PATH.
    wchar_t file[MAX_PATH] = L"調査結果.txt";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = L"テキストファイル(*.txt)\0*.txt\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&ofn))
        return true; // cancelled
    const auto data = toSystem(text);
    HANDLE f = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = f != INVALID_HANDLE_VALUE &&
                    WriteFile(f, data.data(), DWORD(data.size()), &written, nullptr) &&
                    written == data.size();
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    if (!ok)
        MessageBoxW(owner, (std::wstring(file) + L"\r\nに保存できませんでした。").c_str(), L"エラー",
                    MB_OK | MB_ICONERROR);
    return ok;
}

// PD_RETURNDC makes PrintDlg return a printer DC. The DC is freed here, along with the DEVMODE and
// DEVNAMES handles the dialog allocates. A cancelled dialog prints nothing.
void printTable(HWND owner, const TableData& table) {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (!PrintDlgW(&pd) || !pd.hDC)
        return;
    HDC dc = pd.hDC;
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = L"環境調査結果";
    if (StartDocW(dc, &doc) > 0 && StartPage(dc) > 0) {
        // Scale the table plus a margin of one character on each side to the page, keeping proportions.
        const int charWidth = textWidth(table.font, "M");
        const int width = kColumns[0] + kColumns[1] + kColumns[2] + 2 * charWidth;
        const int height = table.total() + 2 * charWidth;
        // With window extents equal to the table plus its margins, isotropic mapping scales both
        // axes by the smaller of the page-to-table ratios. The whole table therefore fits the page
        // without distortion.
        SetMapMode(dc, MM_ISOTROPIC);
        SetWindowExtEx(dc, width, height, nullptr);
        SetViewportExtEx(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), nullptr);
        paintTable(dc, table, charWidth, charWidth);
        EndPage(dc);
        EndDoc(dc);
    }
    DeleteDC(dc);
    if (pd.hDevMode)
        GlobalFree(pd.hDevMode);
    if (pd.hDevNames)
        GlobalFree(pd.hDevNames);
}

// Maps MessageBox results and dialog command ids to Answer. Any other id, including IDCANCEL and
// the 0 of a failed MessageBox, is Cancel.
Answer answerOf(int id) {
    switch (id) {
    case IDOK:
        return Answer::Ok;
    case IDYES:
        return Answer::Yes;
    case IDNO:
        return Answer::No;
    case IDRETRY:
        return Answer::Retry;
    default:
        return Answer::Cancel;
    }
}

// A modeless progress window. The constructor shows it and disables its owner, and close() undoes
// this once, also when called from the destructor. It has no loop of its own: timer ticks and the
// abort button are dispatched while the caller runs pumpMessages, waitPumping or pause.
class Win32Progress : public ProgressView {
public:
    Win32Progress(Win32Ui& ui, int range)
        : ui_(ui), window_(ui, "環境設定プログラム - インストール状況 -", 604, 121, WS_POPUP | WS_CAPTION) {
        label_ = window_.add(L"STATIC", L"インストーラ名", SS_LEFT | SS_NOPREFIX, 20, 14, 564, 18);
        bar_ = window_.add(PROGRESS_CLASSW, L"", 0, 20, 36, 564, 20);
        status_ = window_.add(L"STATIC", L"インストール状況", SS_LEFT | SS_NOPREFIX, 20, 60, 564, 18);
        abort_ = window_.add(L"BUTTON", L"インストールを中止", BS_PUSHBUTTON | WS_TABSTOP, 222, 84, 160, 28,
                             kIdAbort);
        // PBM_SETRANGE32 takes a full int maximum, so range may exceed 65535; the minimum is 0.
        SendMessageW(bar_, PBM_SETRANGE32, 0, range);
        window_.handler = [this](UINT m, WPARAM w, LPARAM, LRESULT& result) {
            // Timer id 1 is the only one, set by startTimer. tick_ runs on the UI thread inside
            // message dispatch.
            if (m == WM_TIMER && w == 1 && tick_) {
                tick_();
                return true;
            }
            if (m == WM_COMMAND && LOWORD(w) == kIdAbort && abortHandler_) {
                abortHandler_();
                return true;
            }
            // Returning TRUE from WM_SETCURSOR stops the default handler from putting the arrow
            // back while busy.
            if (m == WM_SETCURSOR && busy_) {
                SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
                result = TRUE;
                return true;
            }
            return m == WM_CLOSE; // no closing from the title bar
        };
        // Gives modal behaviour without a loop: the owner is disabled and the window is pushed for
        // dialog keys, both undone in close().
        owner_ = GetWindow(window_.hwnd(), GW_OWNER);
        if (owner_)
            EnableWindow(owner_, FALSE);
        ui_.push(window_.hwnd());
        ShowWindow(window_.hwnd(), SW_SHOW);
        // Paints the window at once, since the caller may start working before any messages are
        // pumped.
        UpdateWindow(window_.hwnd());
    }
    ~Win32Progress() override { close(); }

    void setLabel(const std::string& text) override { SetWindowTextW(label_, widen(text).c_str()); }
    void setStatus(const std::string& text) override { SetWindowTextW(status_, widen(text).c_str()); }
    void setPosition(int p) override {
        position_ = p;
        SendMessageW(bar_, PBM_SETPOS, WPARAM(p), 0);
    }
    int position() const override { return position_; }
    void startTimer(unsigned intervalMs, std::function<void()> tick) override {
        tick_ = std::move(tick);
        SetTimer(window_.hwnd(), 1, intervalMs, nullptr);
    }
    void stopTimer() override {
        KillTimer(window_.hwnd(), 1);
        tick_ = nullptr;
    }
    void setAbortHandler(std::function<void()> handler) override { abortHandler_ = std::move(handler); }
    void setAbortEnabled(bool enabled) override { EnableWindow(abort_, enabled); }
    void setBusyCursor(bool busy) override {
        busy_ = busy;
        SetCursor(LoadCursorW(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
    }
    // closed_ turns a second call, including the one from the destructor, into a no-op. The window
    // stays alive but hidden until window_ is destroyed.
    void close() override {
        if (closed_)
            return;
        closed_ = true;
        stopTimer();
        ui_.pop();
        if (owner_) {
            EnableWindow(owner_, TRUE);
            SetActiveWindow(owner_);
        }
        ShowWindow(window_.hwnd(), SW_HIDE);
    }

private:
    Win32Ui& ui_;
    Window window_;
    // owner_ stays null when the window has no owner, and then nothing is disabled or re-enabled.
    HWND label_, bar_, status_, abort_, owner_ = nullptr;
    int position_ = 0;
    bool busy_ = false, closed_ = false;
    std::function<void()> tick_, abortHandler_;
};

} // namespace

Win32Ui::Win32Ui(HWND parent) : parent_(parent) {}
Win32Ui::~Win32Ui() = default;

// Dispatches whatever is queued without waiting. Once WM_QUIT has been seen, quit_ stays set and
// later calls dispatch nothing. Long work can then finish while the reposted quit waits for the
// caller's loop.
void Win32Ui::pumpMessages() {
    MSG msg;
    while (!quit_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit_ = true; // handed back to the caller's loop once the work is done
            PostQuitMessage(int(msg.wParam));
            return;
        }
        // With no dialog pushed, every message is translated and dispatched normally.
        if (stack_.empty() || !IsDialogMessageW(stack_.back(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Re-checks done after each drain. With no handles, MsgWaitForMultipleObjects just sleeps until
// input arrives or lookMs passes, so done is tested at least every lookMs. Once quit_ is set the
// queue is no longer drained, so a plain Sleep is used, because undrained messages would end the
// wait at once.
void Win32Ui::waitPumping(const std::function<bool()>& done, unsigned lookMs) {
    for (;;) {
        pumpMessages();
        if (done())
            return;
        if (quit_)
            Sleep(lookMs);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, lookMs, QS_ALLINPUT);
    }
}

void Win32Ui::pause(unsigned ms) {
    // The 32-bit tick count (Windows XP has no other) wraps after 49 days; differences stay right.
    const DWORD start = GetTickCount();
    // passed comes from unsigned subtraction: a start of 0xFFFFFF00 and a later count of
    // 0x00000100 give 0x200, which is 512 ms.
    for (DWORD passed = 0; passed < ms; passed = GetTickCount() - start) {
        pumpMessages();
        // Waits at most the time left, waking early for input.
        const DWORD left = ms - passed;
        if (quit_)
            Sleep(left);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
    }
    // A final drain handles messages from the last wait even when the time has run out; an ms of 0
    // just drains once.
    pumpMessages();
}

Answer Win32Ui::messageBox(BoxKind kind, BoxButtons buttons, const std::string& caption,
                           const std::string& text) {
    // MB_SETFOREGROUND brings the box to the front even when the process is not active.
    UINT flags = MB_SETFOREGROUND;
    switch (kind) {
    case BoxKind::Information:
        flags |= MB_ICONINFORMATION;
        break;
    case BoxKind::Warning:
        flags |= MB_ICONWARNING;
        break;
    case BoxKind::Error:
        flags |= MB_ICONERROR;
        break;
    case BoxKind::Confirmation:
        flags |= MB_ICONQUESTION;
        break;
    }
    flags |= buttons == BoxButtons::OkCancel ? MB_OKCANCEL : buttons == BoxButtons::YesNo ? MB_YESNO : MB_OK;
    // With no owner, MB_TASKMODAL disables the thread's top-level windows, so the box stays modal
    // without a parent.
    if (!owner())
        flags |= MB_TASKMODAL;
    return answerOf(MessageBoxW(owner(), widen(text).c_str(), widen(caption).c_str(), flags));
}

// Sizes the box to its text: the widest line, at least 120 pixels, plus 88 for the icon column and
// margins. Text under 36 pixels high gets a fixed client height of 100; otherwise the height is
// the text height plus 65. For example, three 15-pixel lines make 45, which gives 110.
Answer Win32Ui::message(const MessageDialog& d) {
    HFONT measureFont = makeFont(kUiFont, 12);
    int widest = 120;
    for (const auto& line : d.lines)
        widest = std::max(widest, textWidth(measureFont, line));
    const int textHeight = int(d.lines.size()) * lineHeight(measureFont);
    DeleteObject(measureFont);
    const int width = widest + 88;
    const int height = textHeight < 36 ? 100 : textHeight + 65;
    // Kind 4 is captioned with the executable's name; every other kind takes messageCaption.
    Window w(*this, d.kind == 4 ? applicationTitle() : messageCaption(d.kind), width, height,
             WS_POPUP | WS_CAPTION | WS_SYSMENU);
    addIcon(w, d.kind, 12, 12);
    // A read-only multi-line EDIT is used instead of a STATIC so the text can be selected and
    // copied. It sends WM_CTLCOLORSTATIC, which proc answers with the dialog background.
    w.add(L"EDIT", wideLines(d.lines), ES_MULTILINE | ES_READONLY, 56, 12, widest + 8,
          std::max(textHeight, 32) + 4);
    // Buttons sit 33 pixels above the client bottom, which leaves 8 pixels below a 25-pixel
    // button.
    const int buttonY = height - 33;
    // OK is centred either way. A second button goes at the right edge with a 20-pixel margin and
    // sends IDCANCEL, as Escape does, so it answers Cancel.
    if (d.secondCaption.empty()) {
        w.add(L"BUTTON", widen(d.okCaption), BS_DEFPUSHBUTTON | WS_TABSTOP, (width - d.okWidth) / 2, buttonY,
              d.okWidth, 25, IDOK);
    } else {
        w.add(L"BUTTON", widen(d.okCaption), BS_DEFPUSHBUTTON | WS_TABSTOP, (width - d.okWidth) / 2, buttonY,
              d.okWidth, 25, IDOK);
        w.add(L"BUTTON", widen(d.secondCaption), BS_PUSHBUTTON | WS_TABSTOP, width - 20 - d.secondWidth,
              buttonY, d.secondWidth, 25, IDCANCEL);
    }
    Answer answer = Answer::Cancel;
    w.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
            answer = LOWORD(wp) == IDOK ? Answer::Ok : Answer::Cancel;
            w.finish();
            return true;
        }
        if (m == WM_CLOSE) {
            w.finish();
            return true;
        }
        return false;
    };
    w.runModal();
    return answer;
}

// Shows header text, a scrollable findings table, footer text, Save and Print, and either OK or
// Retry with Skip. Row 0 of the table is the column header. The table view grows with its rows
// until the dialog would leave the work area, and from then on it scrolls.
Answer Win32Ui::preconditionResult(const PreconditionDialog& d) {
    HFONT font = makeFont(kUiFont, 12);
    const int lh = lineHeight(font);
    DeleteObject(font);
    const int tableWidth = kColumns[0] + kColumns[1] + kColumns[2] + 1;
    // The width covers the table, a 16-pixel margin on each side and the vertical scroll bar.
    const int width = tableWidth + 32 + GetSystemMetrics(SM_CXVSCROLL);
    const int headerHeight = int(d.header.size()) * lh;
    const int footerHeight = int(d.footer.size()) * lh;
    TableData table;
    table.rows.push_back({{""}, {"調査結果"}, {"対応方法"}});
    std::string tableText;
    for (const auto& row : d.rows) {
        table.rows.push_back({{row.number}, row.finding, row.remedy});
        // Each row also becomes a tab-separated line of the table window's text. Painting ignores
        // that text, and Save writes d.savedText instead.
        tableText += row.number + "\t" + join(row.finding, "") + "\t" + join(row.remedy, "") + "\r\n";
    }
    for (const auto& cells : table.rows) {
        size_t lines = 1;
        for (const auto& cell : cells)
            lines = std::max(lines, cell.size());
        // A row is as tall as its cell with the most lines, times the line height plus 6, and
        // never less than 44. For example, three lines at 16 pixels give 54, so the row grows to
        // 54.
        table.heights.push_back(std::max(kRowHeight, int(lines) * lh + 6));
    }
    const RECT area = workArea();
    // Caption and fixed frame plus 8 spare pixels, subtracted from the work area so the outer
    // window still fits.
    const int chrome = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME) + 8;
    // Everything outside the table: the top margin, the header (at least 32 pixels, for the icon),
    // gaps, the footer, the button row and the bottom margin.
    const int fixedPart = 12 + std::max(headerHeight, 32) + 8 + 8 + footerHeight + 12 + 25 + 12;
    // The window grows with the rows up to the work area; beyond that the table scrolls.
    const int tableHeight =
        std::max(kRowHeight, std::min(table.total() + 2, int(area.bottom - area.top) - chrome - fixedPart));
    // For example, ten 44-pixel rows give a total of 440 and a view of 442 with its border. If
    // only 300 pixels are free, the view is 300 and scrolls, but it is never below 44.
    const int height = fixedPart + tableHeight;

    Window w(*this, "環境確認", width, height, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    addIcon(w, 2, 16, 12);
    w.add(L"STATIC", wideLines(d.header), SS_LEFT | SS_NOPREFIX, 56, 12, width - 72,
          std::max(headerHeight, 32));

    // The table paints with the dialog's own font, which lives as long as w and so as long as the
    // table window.
    table.font = w.font();
    const int tableY = 12 + std::max(headerHeight, 32) + 8;
    HWND tableWnd = w.add(kTableClass, widen(tableText), WS_VSCROLL, 16, tableY,
                          tableWidth + GetSystemMetrics(SM_CXVSCROLL), tableHeight);
    // table is declared before w, so w and its child table window are destroyed first and never
    // paint a destroyed TableData.
    SetWindowLongPtrW(tableWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&table));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // With nMax total + 1 and page tableHeight, the scroll range ends at total + 2 - tableHeight.
    // When nothing overflows this is 0, and the thumb fills the bar.
    si.nMax = table.total() + 1;
    si.nPage = UINT(tableHeight);
    SetScrollInfo(tableWnd, SB_VERT, &si, TRUE);
    const int footerY = tableY + tableHeight + 8;
    w.add(L"STATIC", wideLines(d.footer), SS_LEFT | SS_NOPREFIX, 16, footerY, width - 32,
          std::max(footerHeight, 1));

    const int by = height - 37;
    w.add(L"BUTTON", L"保 存", BS_PUSHBUTTON | WS_TABSTOP, 16, by, 90, 25, kIdSave);
    w.add(L"BUTTON", L"印 刷", BS_PUSHBUTTON | WS_TABSTOP, 112, by, 90, 25, kIdPrint);
    // In retry mode, Retry is the default button and the IDOK that Enter sends is ignored;
    // otherwise OK is the default.
    if (d.retryMode) {
        w.add(L"BUTTON", L"再試行", BS_DEFPUSHBUTTON | WS_TABSTOP, width - 16 - 186, by, 90, 25, kIdRetry);
        w.add(L"BUTTON", L"スキップ", BS_PUSHBUTTON | WS_TABSTOP, width - 16 - 90, by, 90, 25, kIdSkip);
    } else {
        w.add(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, width - 16 - 90, by, 90, 25, IDOK);
    }

    Answer answer = Answer::Cancel;
    w.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m == WM_COMMAND) {
            switch (LOWORD(wp)) {
            case IDOK:
                if (d.retryMode)
                    return true; // Enter: no OK button in retry mode
                answer = Answer::Ok;
                w.finish();
                return true;
            case kIdRetry:
                answer = Answer::Retry;
                w.finish();
                return true;
            case kIdSkip:
                answer = Answer::Skip;
                w.finish();
                return true;
            // Escape and the close box answer Cancel in both modes.
            case IDCANCEL:
                w.finish();
                return true;
            // Save and Print leave the dialog open; saveText has already reported any failed save.
            case kIdSave:
                saveText(w.hwnd(), d.savedText);
                return true;
            case kIdPrint:
                printTable(w.hwnd(), table);
                return true;
            default:
                return false;
            }
        }
        if (m == WM_CLOSE) {
            w.finish();
            return true;
        }
        return false;
    };
    w.runModal();
    return answer;
}

// The program list is drawn in a fixed-pitch font inside a group box with a separate bold blue
// title. The height is at least fh * (n - 2) + header + 224, so a short list still gets room. Only
// Yes, or Alt+Y, returns true; No, Escape and closing return false.
bool Win32Ui::confirmInstall(const InstallConfirmDialog& d) {
    HFONT fixed = makeFont(kFixedFont, 12, false, true);
    HFONT bold = makeFont(kUiFont, 12, true);
    HFONT ui = makeFont(kUiFont, 12);
    const int fh = lineHeight(fixed);
    const int headerHeight = int(d.header.size()) * lineHeight(ui);
    // The list area is the widest line plus 24, at least 400 pixels. The window adds 32 to it and
    // is at least 440 wide.
    const int tableWidth = std::max(400, [&] {
        int widest = 0;
        for (const auto& l : d.table)
            widest = std::max(widest, textWidth(fixed, l));
        return widest + 24;
    }());
    const int width = std::max(440, tableWidth + 32);
    const int groupHeight = int(d.table.size()) * fh + 28;
    const int footerHeight = int(d.footer.size()) * lineHeight(ui);
    const int needed = 12 + headerHeight + 8 + groupHeight + 8 + footerHeight + 12 + 25 + 12;
    // For example, 4 lines with fh 15 and a 30-pixel header need at least 2 * 15 + 30 + 224 = 284.
    const int height = std::max(needed, fh * (int(d.table.size()) - 2) + headerHeight + 224);
    // This font was needed only for measuring; the controls use w's own font.
    DeleteObject(ui);

    Window w(*this, "環境確認", width, height, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    addIcon(w, 2, 12, 12);
    w.add(L"STATIC", wideLines(d.header), SS_LEFT | SS_NOPREFIX, 56, 12, width - 68,
          std::max(headerHeight, 1));
    const int gy = 12 + headerHeight + 8;
    w.add(L"BUTTON", L"", BS_GROUPBOX, 12, gy, width - 24, groupHeight);
    // Placed 2 pixels above gy so it sits across the group box's top edge. The handler's opaque
    // background then covers the frame line behind the text.
    HWND title = w.add(L"STATIC", L" インストールするプログラム ", SS_LEFT | SS_NOPREFIX, 22, gy - 2, 200, 16,
                       0, bold);
    w.add(L"STATIC", wideLines(d.table), SS_LEFT | SS_NOPREFIX, 20, gy + 20, width - 40,
          int(d.table.size()) * fh, 0, fixed);
    w.add(L"STATIC", wideLines(d.footer), SS_LEFT | SS_NOPREFIX, 12, gy + groupHeight + 8, width - 24,
          std::max(footerHeight, 1));
    const int by = height - 37;
    w.add(L"BUTTON", L"はい(&Y)", BS_DEFPUSHBUTTON | WS_TABSTOP, width / 2 - 96, by, 90, 25, IDYES);
    w.add(L"BUTTON", L"いいえ(&N)", BS_PUSHBUTTON | WS_TABSTOP, width / 2 + 6, by, 90, 25, IDNO);

    bool yes = false;
    w.handler = [&](UINT m, WPARAM wp, LPARAM lp, LRESULT& result) {
        if (m == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == title) {
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 0, 255));
            SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            return true;
        }
        // IDCANCEL, which Escape sends, is treated like No.
        if (m == WM_COMMAND && (LOWORD(wp) == IDYES || LOWORD(wp) == IDNO || LOWORD(wp) == IDCANCEL)) {
            yes = LOWORD(wp) == IDYES;
            w.finish();
            return true;
        }
        if (m == WM_CLOSE) {
            w.finish();
            return true;
        }
        return false;
    };
    w.runModal();
    DeleteObject(fixed);
    DeleteObject(bold);
    return yes;
}

// Returns the indices of the ticked products in ascending order, or an empty optional when the
// dialog is closed or dismissed with Escape. Start is enabled only while at least one box is
// ticked, and Enter with none ticked is ignored.
std::optional<std::vector<size_t>> Win32Ui::envMenu(const std::vector<std::string>& products) {
    const int width = 520;
    const int listTop = 150;
    // The client height is 150, plus 24 per product, plus 60; three products give 282.
    const int height = listTop + int(products.size()) * 24 + 60;
    Window w(*this, "環境設定プログラム", width, height, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    // Background of the text panel, returned for its STATIC controls and deleted once the dialog
    // has closed.
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 220));
    // panel and red are the STATIC controls drawn on the panel colour, with black and red text
    // respectively.
    std::vector<HWND> panel, red, checks;
    panel.push_back(w.add(L"STATIC",
                          L"このインストールプログラムは、ベルナスに必要な環境設定をチェックします。\r\n"
                          L"以下の中からお持ちのソフトを選択してチェックを開始してください。\r\n"
                          L"該当するソフトをお持ちでない場合は、画面右上の「×」を押して終了してください。",
                          SS_LEFT | SS_NOPREFIX, 8, 8, width - 16, 64));
    red.push_back(w.add(
        L"STATIC",
        L"※環境設定が整っていない場合はメッセージが表示されます。\r\n  画面に従って環境を整えてください。",
        SS_LEFT | SS_NOPREFIX, 8, 72, width - 16, 48));
    for (size_t i = 0; i < products.size(); ++i)
        checks.push_back(w.add(L"BUTTON", widen(products[i]), BS_AUTOCHECKBOX | WS_TABSTOP, 24,
                               listTop + int(i) * 24, width - 48, 22, kIdCheckFirst + int(i)));
    HWND start = w.add(L"BUTTON", L"チェックを開始する", BS_DEFPUSHBUTTON | WS_TABSTOP, (width - 180) / 2,
                       height - 40, 180, 28, kIdStart);
    EnableWindow(start, FALSE);

    std::optional<std::vector<size_t>> result;
    const auto ticked = [&] {
        std::vector<size_t> out;
        for (size_t i = 0; i < checks.size(); ++i)
            if (SendMessageW(checks[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
                out.push_back(i);
        return out;
    };
    w.handler = [&](UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (m == WM_CTLCOLORSTATIC) {
            const auto ctl = reinterpret_cast<HWND>(lp);
            const bool isRed = std::find(red.begin(), red.end(), ctl) != red.end();
            if (isRed || std::find(panel.begin(), panel.end(), ctl) != panel.end()) {
                SetTextColor(reinterpret_cast<HDC>(wp), isRed ? RGB(255, 0, 0) : RGB(0, 0, 0));
                SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 220));
                r = reinterpret_cast<LRESULT>(yellow);
                return true;
            }
        }
        if (m == WM_COMMAND) {
            const int id = LOWORD(wp);
            // BS_AUTOCHECKBOX toggles itself before notifying, so the states read by ticked() are
            // already updated.
            if (id >= kIdCheckFirst && id < kIdCheckFirst + int(checks.size())) {
                EnableWindow(start, !ticked().empty());
                return true;
            }
            if (id == kIdStart || id == IDOK) {
                if (ticked().empty())
                    return true;
                result = ticked();
                w.finish();
                return true;
            }
            if (id == IDCANCEL) {
                w.finish();
                return true;
            }
        }
        if (m == WM_CLOSE) {
            w.finish();
            return true;
        }
        return false;
    };
    w.runModal();
    DeleteObject(yellow);
    return result;
}

// The returned view is visible, and its owner disabled, until it is closed or destroyed.
std::unique_ptr<ProgressView> Win32Ui::openProgress(int range) {
    return std::make_unique<Win32Progress>(*this, range);
}

} // namespace hostprobe

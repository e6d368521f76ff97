/*
 * Saves and restores a window's position, size and maximised or minimised state in a per-window
 * settings section, and can snap a resizable window's size to fixed steps. TFormControl watches
 * its window through an event filter: when RegistWinPos is set, a Show the program itself causes
 * restores the stored bounds (or places the window by default when none are stored), and such a
 * Hide writes them back. Resize events are rounded to steps, with m_adjusting keeping the
 * control's own resizes from being rounded again. The free functions restoreWindowPos,
 * restoreOrCentreWindowPos and saveWindowPos read and write the same keys for any window under
 * "<section>\WinPos" without an object.
 */
#include "framework/FormControl.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace veritan {

namespace {

// Pixels of a window that clampToScreen keeps inside the available area, so that enough of the
// window can still be grabbed.
constexpr int kMargin = 40;

// Stored state codes: 2 maximised, 1 minimised, 0 otherwise; maximised wins when both flags are
// set.
int stateValue(Qt::WindowStates s) {
    if (s & Qt::WindowMaximized)
        return 2;
    if (s & Qt::WindowMinimized)
        return 1;
    return 0;
}

// Unknown codes give the normal state.
Qt::WindowStates stateOf(int v) {
    switch (v) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

// Falls back from the window's screen to the primary screen, then to a fixed 1024x768 area when
// there is no screen at all.
QRect availableArea(const QWidget* w) {
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Width and Height are written and read only for windows counted as resizable here: unequal
// minimum and maximum size and no fixed-size dialog hint.
bool isSizeable(const QWidget* w) {
    return w->minimumSize() != w->maximumSize() &&
           !w->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// Reads the five values; nothing when one of the position values is missing or not a number.
std::optional<TWinPos> readWinPos(const TExtRegistry& store, bool withSize, int& stateOut) {
    // INT32_MIN marks an absent key. stateOut is filled before any early return, so the caller
    // gets the stored state even when no bounds come back.
    constexpr int missing = INT32_MIN;
    stateOut = store.ReadInteger("WindowState", 0);
    TWinPos p;
    p.left = store.ReadInteger("Left", missing);
    p.top = store.ReadInteger("Top", missing);
    if (p.left == missing || p.top == missing)
        return std::nullopt;
    if (withSize) {
        p.width = store.ReadInteger("Width", missing);
        p.height = store.ReadInteger("Height", missing);
        // Zero or negative stored sizes count as missing, so the whole record is dropped and the
        // caller falls back.
        if (p.width == missing || p.height == missing || p.width <= 0 || p.height <= 0)
            return std::nullopt;
    }
    p.windowState = stateOut;
    return p;
}

void writeWinPos(TExtRegistry& store, const QWidget* w) {
    const int state = stateValue(w->windowState());
    store.WriteInteger("WindowState", state);
    // A minimised window writes only its state; the Left, Top, Width and Height saved earlier stay
    // as they were.
    if (state == 1)
        return;
    // A maximised window keeps its normal bounds: the toolkit still knows them, so they are written too,
    // and the window reopens maximised over the bounds it had before.
    QPoint pos = w->pos();
    QSize size = w->size();
    if (state == 2 && w->normalGeometry().isValid()) {
        // normalGeometry is the client area. Adding the frame's offset from the client area turns
        // it into a frame position like pos(). Example: frame at (100,70) and client at (108,100)
        // give an offset of (-8,-30).
        pos = w->normalGeometry().topLeft() + (w->frameGeometry().topLeft() - w->geometry().topLeft());
        size = w->normalGeometry().size();
    }
    store.WriteInteger("Top", pos.y());
    store.WriteInteger("Left", pos.x());
    // Sizes are written only for resizable windows, matching readWinPos, which reads them only
    // then.
    if (isSizeable(w)) {
        store.WriteInteger("Width", size.width());
        store.WriteInteger("Height", size.height());
    }
}

} // namespace

// Works in coordinates relative to the area's origin. Example: area 1920x1040, window left 1900
// and width 800: 1900 > 1880, so the window moves to 1120. Left -790 with width 800 leaves 10 < 40
// visible, so it moves to the area's left edge. A top above the area always moves down to the
// area's top.
QRect clampToScreen(const QRect& bounds, const QRect& screen) {
    QRect r = bounds;
    const int sx = screen.x();
    const int sy = screen.y();
    if (r.left() - sx > screen.width() - kMargin)
        r.moveLeft(sx + screen.width() - r.width());
    if (r.top() - sy > screen.height() - kMargin)
        r.moveTop(sy + screen.height() - r.height());
    if (r.left() - sx + r.width() < kMargin)
        r.moveLeft(sx);
    if (r.top() < sy)
        r.moveTop(sy);
    return r;
}

// -1, negative, or too far right or down means centring on that axis. Example: width 1920 and
// window 800 give (1920-800)/2 = 560; a window wider than the area gives 0. The result is offset
// by the area's origin.
QPoint defaultPlacement(const QSize& size, const QRect& screen, int defaultLeft, int defaultTop) {
    int left = defaultLeft;
    if (left == -1 || left < 0 || left >= screen.width() - size.width())
        left = std::max(0, (screen.width() - size.width()) / 2);
    int top = defaultTop;
    if (top == -1 || top < 0 || top >= screen.height() - size.height())
        top = std::max(0, (screen.height() - size.height()) / 2);
    return {screen.x() + left, screen.y() + top};
}

// Rounds the part of the extent above minimum plus scroll bar to the nearest whole step. Example:
// extent 250, minimum 100, step 20, bar 17: (250-100-17)/20 = 6.65, which rounds to 7, giving
// 100+140+17 = 257. A step of 1 or less returns the extent unchanged.
int roundToStep(int extent, int minimum, int step, int scrollBar) {
    if (step <= 1)
        return extent;
    const double steps = static_cast<double>(extent - minimum - scrollBar) / step;
    return minimum + static_cast<int>(std::lround(steps)) * step + scrollBar;
}

// The settings section is "WinPos\<windowName>". The window's size at construction becomes the
// minimum that step rounding starts from. Parenting to the window ties this object's lifetime to
// it.
TFormControl::TFormControl(QWidget* window, const QString& windowName)
    : QObject(window), m_window(window), m_store(CreateExtRegistry("WinPos\\" + windowName.toStdString())) {
    m_minWidth = window->width();
    m_minHeight = window->height();
    window->installEventFilter(this);
}

TFormControl::~TFormControl() = default;

// The unclamped values stay as the rounding base; only the widget's minimum is clamped at 0.
void TFormControl::SetMinClientSize(int width, int height) {
    m_minWidth = width;
    m_minHeight = height;
    if (m_window)
        m_window->setMinimumSize(std::max(0, width), std::max(0, height));
}

// Zero or negative means no limit on that axis.
void TFormControl::SetMaxClientSize(int width, int height) {
    m_maxWidth = width;
    m_maxHeight = height;
    if (m_window)
        m_window->setMaximumSize(width > 0 ? width : QWIDGETSIZE_MAX, height > 0 ? height : QWIDGETSIZE_MAX);
}

bool TFormControl::sizeable() const {
    return m_window && isSizeable(m_window);
}

QRect TFormControl::screenArea() const {
    return availableArea(m_window);
}

// Stored bounds win. When the window is not resizable its current size is kept; with nothing
// stored the default placement is used. OnWinPosReading may change bounds and state before
// clamping. Returns whether stored values were used.
bool TFormControl::restore() {
    if (!m_window)
        return false;
    const bool withSize = sizeable();
    int state = 0;
    const std::optional<TWinPos> stored = readWinPos(*m_store, withSize, state);
    QRect bounds;
    const bool fromStore = stored.has_value();
    if (fromStore) {
        bounds = QRect(stored->left, stored->top, withSize ? stored->width : m_window->width(),
                       withSize ? stored->height : m_window->height());
    } else {
        bounds = QRect(defaultPlacement(m_window->size(), screenArea(), m_defaultLeft, m_defaultTop),
                       m_window->size());
    }
    if (OnWinPosReading)
        OnWinPosReading(bounds, state, fromStore);
    bounds = clampToScreen(bounds, screenArea());
    // Keeps eventFilter from step-rounding the resize made here.
    m_adjusting = true;
    // Clearing the state first makes resize and move act on the normal bounds; only the maximised
    // state is put back afterwards, so a stored minimised window opens normal.
    m_window->setWindowState(Qt::WindowNoState);
    m_window->resize(bounds.size());
    m_window->move(bounds.topLeft());
    if (state == 2)
        m_window->setWindowState(stateOf(state));
    m_adjusting = false;
    return fromStore;
}

void TFormControl::save() {
    if (m_window)
        writeWinPos(*m_store, m_window);
}

// Always returns false, so the window still gets every event. Spontaneous Show and Hide come from
// the window system (for example minimising), so only the program's own show() and hide() restore
// or save.
bool TFormControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (RegistWinPos && !event->spontaneous())
            restore();
        break;
    case QEvent::Hide:
        if (RegistWinPos && !event->spontaneous())
            save();
        break;
    case QEvent::Resize:
        // Rounds only in the normal state, outside the control's own adjustments, and only when
        // some step is above 1.
        if (!m_adjusting && (m_stepV > 1 || m_stepH > 1) && m_window->windowState() == Qt::WindowNoState) {
            int vBar = 0;
            int hBar = 0;
            // Visible scroll bars of m_grid are kept out of rounding: the vertical bar's width is
            // taken off the width, and the horizontal bar's height off the height.
            if (m_grid) {
                if (m_grid->verticalScrollBar()->isVisible())
                    hBar = m_grid->verticalScrollBar()->width();
                if (m_grid->horizontalScrollBar()->isVisible())
                    vBar = m_grid->horizontalScrollBar()->height();
            }
            const QSize want(roundToStep(m_window->width(), m_minWidth, m_stepH, hBar),
                             roundToStep(m_window->height(), m_minHeight, m_stepV, vBar));
            // The nested Resize event that this resize causes skips rounding because m_adjusting
            // is set.
            if (want != m_window->size()) {
                m_adjusting = true;
                m_window->resize(want);
                m_adjusting = false;
            }
        }
        // Called for every Resize of the window, including those caused by restore and by
        // rounding.
        if (OnFormResize)
            OnFormResize();
        break;
    default:
        break;
    }
    return false;
}

// Unlike TFormControl::restore, this applies no clamping, no default placement and no hook. It
// returns false and leaves the window untouched when nothing valid is stored.
bool restoreWindowPos(const std::string& section, QWidget* window) {
    auto store = CreateExtRegistry(section + "\\WinPos");
    const bool withSize = isSizeable(window);
    int state = 0;
    const std::optional<TWinPos> p = readWinPos(*store, withSize, state);
    if (!p)
        return false;
    window->setWindowState(Qt::WindowNoState);
    if (withSize)
        window->resize(p->width, p->height);
    window->move(p->left, p->top);
    if (state == 2)
        window->setWindowState(Qt::WindowMaximized);
    return true;
}

bool restoreOrCentreWindowPos(const std::string& section, QWidget* window) {
    if (restoreWindowPos(section, window))
        return true;
    // Without stored values the window is centred on its screen at its current size.
    window->move(defaultPlacement(window->size(), availableArea(window), -1, -1));
    return false;
}

// Writes the same keys as TFormControl::save, but under "<section>\WinPos".
void saveWindowPos(const std::string& section, QWidget* window) {
    auto store = CreateExtRegistry(section + "\\WinPos");
    writeWinPos(*store, window);
}

} // namespace veritan

#include "framework/FormControl.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace veritan {

namespace {

constexpr int kMargin = 40;

int stateValue(Qt::WindowStates s) {
    if (s & Qt::WindowMaximized)
        return 2;
    if (s & Qt::WindowMinimized)
        return 1;
    return 0;
}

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

QRect availableArea(const QWidget* w) {
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool decorated(const QWidget* w) {
    return !w->windowFlags().testFlag(Qt::FramelessWindowHint) && w->windowType() != Qt::Popup &&
           w->windowType() != Qt::ToolTip && w->windowType() != Qt::SplashScreen;
}

QMargins frameOf(const QWidget* w) {
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The decoration the window manager put around a window last seen; a window about to be shown for the
// first time has none yet, and its title bar is expected to be as high as the others'.
QMargins& lastKnownFrame() {
    static QMargins frame;
    return frame;
}

QMargins expectedFrame(const QWidget* w) {
    if (!decorated(w))
        return {};
    const QMargins own = frameOf(w);
    if (!own.isNull())
        return own;
    if (!lastKnownFrame().isNull())
        return lastKnownFrame();
    const int title = w->style() ? w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) : 0;
    return {0, std::max(0, title), 0, 0};
}

void rememberFrame(const QWidget* w) {
    if (!decorated(w))
        return;
    const QMargins m = frameOf(w);
    if (!m.isNull())
        lastKnownFrame() = m;
}

// Keeps the title bar of a window whose client area is to lie at `client` below the top of the screen.
QRect titleOnScreen(const QRect& client, const QMargins& frame, const QRect& screen) {
    QRect r = client;
    if (r.top() - frame.top() < screen.top())
        r.moveTop(screen.top() + frame.top());
    return r;
}

bool isSizeable(const QWidget* w) {
    return w->minimumSize() != w->maximumSize() &&
           !w->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// Reads the five values; nothing when one of the position values is missing or not a number.
std::optional<TWinPos> readWinPos(const TExtRegistry& store, bool withSize, int& stateOut) {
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
        if (p.width == missing || p.height == missing || p.width <= 0 || p.height <= 0)
            return std::nullopt;
    }
    p.windowState = stateOut;
    return p;
}

// Position and size are those of the client area, the same kind as restoring applies: the frame is the
// window manager's, unknown before a window is first shown, and mixing the two moved a window by its title
// bar's height at every save and restore.
void writeWinPos(TExtRegistry& store, const QWidget* w) {
    const int state = stateValue(w->windowState());
    store.WriteInteger("WindowState", state);
    if (state == 1)
        return;
    // A maximised window keeps its normal bounds: the toolkit still knows them, so they are written too,
    // and the window reopens maximised over the bounds it had before.
    QRect bounds = w->geometry();
    if (state == 2 && w->normalGeometry().isValid())
        bounds = w->normalGeometry();
    store.WriteInteger("Top", bounds.top());
    store.WriteInteger("Left", bounds.left());
    if (isSizeable(w)) {
        store.WriteInteger("Width", bounds.width());
        store.WriteInteger("Height", bounds.height());
    }
}

// Applies client bounds and then the state read (normal, minimised or maximised).
void applyBounds(QWidget* w, const QRect& client, int state) {
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(client);
    if (state == 1 || state == 2)
        w->setWindowState(stateOf(state));
}

} // namespace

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

QPoint defaultPlacement(const QSize& size, const QRect& screen, int defaultLeft, int defaultTop) {
    int left = defaultLeft;
    if (left == -1 || left < 0 || left >= screen.width() - size.width())
        left = std::max(0, (screen.width() - size.width()) / 2);
    int top = defaultTop;
    if (top == -1 || top < 0 || top >= screen.height() - size.height())
        top = std::max(0, (screen.height() - size.height()) / 2);
    return {screen.x() + left, screen.y() + top};
}

int roundToStep(int extent, int minimum, int step, int scrollBar) {
    if (step <= 1)
        return extent;
    const double steps = static_cast<double>(extent - minimum - scrollBar) / step;
    return minimum + static_cast<int>(std::lround(steps)) * step + scrollBar;
}

TFormControl::TFormControl(QWidget* window, const QString& windowName)
    : QObject(window), m_window(window), m_store(CreateExtRegistry("WinPos\\" + windowName.toStdString())) {
    m_minWidth = window->width();
    m_minHeight = window->height();
    m_fontHeight = fontHeight();
    // The position is this component's to decide: a dialog must not centre itself over its parent first
    // (that would also make the platform take later positions as frame positions).
    window->setAttribute(Qt::WA_Moved);
    window->installEventFilter(this);
}

int TFormControl::fontHeight() const {
    return m_window ? std::max(1, QFontInfo(m_window->font()).pixelSize()) : kDesignFontHeight;
}

int TFormControl::scaled(int designValue) const {
    if (designValue <= 0 || m_fontHeight == kDesignFontHeight)
        return designValue;
    return static_cast<int>(std::lround(static_cast<double>(designValue) * m_fontHeight / kDesignFontHeight));
}

void TFormControl::applyLimits() {
    if (!m_window)
        return;
    m_window->setMinimumSize(std::max(0, scaled(m_minWidth)), std::max(0, scaled(m_minHeight)));
    m_window->setMaximumSize(m_maxWidth > 0 ? scaled(m_maxWidth) : QWIDGETSIZE_MAX,
                             m_maxHeight > 0 ? scaled(m_maxHeight) : QWIDGETSIZE_MAX);
}

TFormControl::~TFormControl() = default;

void TFormControl::SetMinClientSize(int width, int height) {
    m_minWidth = width;
    m_minHeight = height;
    applyLimits();
}

void TFormControl::SetMaxClientSize(int width, int height) {
    m_maxWidth = width;
    m_maxHeight = height;
    applyLimits();
}

bool TFormControl::sizeable() const {
    return m_window && isSizeable(m_window);
}

QRect TFormControl::screenArea() const {
    return availableArea(m_window);
}

bool TFormControl::restore() {
    if (!m_window)
        return false;
    const bool withSize = sizeable();
    int state = 0;
    const std::optional<TWinPos> stored = readWinPos(*m_store, withSize, state);
    const QMargins frame = expectedFrame(m_window);
    QRect bounds;
    const bool fromStore = stored.has_value();
    if (fromStore) {
        bounds = QRect(stored->left, stored->top, withSize ? stored->width : m_window->width(),
                       withSize ? stored->height : m_window->height());
    } else {
        // The default placement centres the whole window, frame included.
        const QSize outer = m_window->size().grownBy(frame);
        bounds = QRect(defaultPlacement(outer, screenArea(), m_defaultLeft, m_defaultTop), outer)
                     .marginsRemoved(frame);
    }
    if (OnWinPosReading)
        OnWinPosReading(bounds, state, fromStore);
    bounds = clampToScreen(bounds.marginsAdded(frame), screenArea()).marginsRemoved(frame);
    bounds = titleOnScreen(bounds, frame, screenArea());
    m_adjusting = true;
    applyBounds(m_window, bounds, state);
    m_adjusting = false;
    // Checked again once the window manager has framed the window (see the move events).
    m_intended = bounds;
    m_checksLeft = 3;
    return fromStore;
}

void TFormControl::checkPlacement() {
    // Called on the window manager's move reports after a restore: once the real frame is known, the client
    // area must be where it was restored to, and the title bar on the screen.
    if (!m_window || m_checksLeft <= 0 || m_window->windowState() != Qt::WindowNoState)
        return;
    const QMargins frame = frameOf(m_window);
    if (frame.isNull() && decorated(m_window))
        return; // not framed yet
    --m_checksLeft;
    const QRect want = titleOnScreen(m_intended, frame, screenArea());
    if (m_window->geometry().topLeft() == want.topLeft()) {
        m_checksLeft = 0;
        return;
    }
    m_adjusting = true;
    m_window->move(m_window->pos() + (want.topLeft() - m_window->geometry().topLeft()));
    m_adjusting = false;
}

void TFormControl::save() {
    if (m_window)
        writeWinPos(*m_store, m_window);
}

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
        m_checksLeft = 0;
        break;
    case QEvent::Move:
        if (event->spontaneous()) {
            rememberFrame(m_window);
            checkPlacement();
        }
        break;
    case QEvent::FontChange: {
        // A larger (smaller) font makes the window's contents larger (smaller): the limits follow.
        const int height = fontHeight();
        if (height != m_fontHeight) {
            m_fontHeight = height;
            applyLimits();
        }
        break;
    }
    case QEvent::Resize:
        if (!m_adjusting && (m_stepV > 1 || m_stepH > 1) && m_window->windowState() == Qt::WindowNoState) {
            int vBar = 0;
            int hBar = 0;
            if (m_grid) {
                if (m_grid->verticalScrollBar()->isVisible())
                    hBar = m_grid->verticalScrollBar()->width();
                if (m_grid->horizontalScrollBar()->isVisible())
                    vBar = m_grid->horizontalScrollBar()->height();
            }
            const QSize want(roundToStep(m_window->width(), scaled(m_minWidth), m_stepH, hBar),
                             roundToStep(m_window->height(), scaled(m_minHeight), m_stepV, vBar));
            if (want != m_window->size()) {
                m_adjusting = true;
                m_window->resize(want);
                m_adjusting = false;
            }
        }
        if (OnFormResize)
            OnFormResize();
        break;
    default:
        break;
    }
    return false;
}

bool restoreWindowPos(const std::string& section, QWidget* window) {
    auto store = CreateExtRegistry(section + "\\WinPos");
    const bool withSize = isSizeable(window);
    int state = 0;
    const std::optional<TWinPos> p = readWinPos(*store, withSize, state);
    if (!p)
        return false;
    window->setAttribute(Qt::WA_Moved);
    const QRect bounds(p->left, p->top, withSize ? p->width : window->width(),
                       withSize ? p->height : window->height());
    // No screen clamp for dialogs, but never a title bar above the screen.
    applyBounds(window, titleOnScreen(bounds, expectedFrame(window), availableArea(window)), state);
    return true;
}

bool restoreOrCentreWindowPos(const std::string& section, QWidget* window) {
    if (restoreWindowPos(section, window))
        return true;
    const QMargins frame = expectedFrame(window);
    const QSize outer = window->size().grownBy(frame);
    window->setAttribute(Qt::WA_Moved);
    window->setGeometry(
        QRect(defaultPlacement(outer, availableArea(window), -1, -1), outer).marginsRemoved(frame));
    return false;
}

void saveWindowPos(const std::string& section, QWidget* window) {
    auto store = CreateExtRegistry(section + "\\WinPos");
    writeWinPos(*store, window);
}

} // namespace veritan

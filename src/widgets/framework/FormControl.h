#pragma once
// Window geometry: the client-size limits of a window, and its position saved when it hides and restored
// when it shows (key "WinPos\" + window name below the application key).

#include "base/SettingsStore.h"

#include <QAbstractScrollArea>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace veritan {

// What is stored of a window: client position and size and state (0 normal, 1 minimised, 2 maximised).
struct TWinPos {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int windowState = 0;
};

// Keeps a window on the screen (margin 40 pixels): a left edge beyond the screen's width minus 40 puts the
// window's right edge on the screen's right edge, likewise for the top; a window whose right edge lies left
// of 40 moves to 0; a negative top becomes 0. `screen` is the available area of the screen.
QRect clampToScreen(const QRect& bounds, const QRect& screen);

// Placement when nothing is stored: the default position when it is not -1 and fits, else centred (never
// at a negative coordinate), independently for left and top.
QPoint defaultPlacement(const QSize& size, const QRect& screen, int defaultLeft, int defaultTop);

// The client extent rounded to the minimum plus a whole multiple of step (nearest), with an optional
// scroll-bar size excluded from the rounding.
int roundToStep(int extent, int minimum, int step, int scrollBar = 0);

class TFormControl : public QObject {
    Q_OBJECT
public:
    // Watches the window's show, hide and resize events. `windowName` names its key ("frmMain").
    TFormControl(QWidget* window, const QString& windowName);
    ~TFormControl() override;

    int DefaultLeft() const { return m_defaultLeft; }
    int DefaultTop() const { return m_defaultTop; }
    // Values below -1 are stored as -1 (-1: centred on the screen).
    void SetDefaultLeft(int v) { m_defaultLeft = v < -1 ? -1 : v; }
    void SetDefaultTop(int v) { m_defaultTop = v < -1 ? -1 : v; }

    int MinClientWidth() const { return m_minWidth; }
    int MinClientHeight() const { return m_minHeight; }
    int MaxClientWidth() const { return m_maxWidth; }
    int MaxClientHeight() const { return m_maxHeight; }
    // The limits apply to the window at once; a maximum of 0 or less means no limit. They are design values
    // for a 12-pixel font: a window whose font is higher (lower) gets them scaled by its font height / 12,
    // again whenever its font changes.
    void SetMinClientSize(int width, int height);
    void SetMaxClientSize(int width, int height);

    int StepV() const { return m_stepV; }
    int StepH() const { return m_stepH; }
    // Values of 0 or less are stored as 1.
    void SetStepV(int v) { m_stepV = v <= 0 ? 1 : v; }
    void SetStepH(int v) { m_stepH = v <= 0 ? 1 : v; }

    // A grid whose shown scroll bars are left out of the step rounding.
    void SetStringGrid(QAbstractScrollArea* grid) { m_grid = grid; }

    bool RegistWinPos = true;

    // Lets the window adjust the client bounds and state just read (fromStore true) or computed by default.
    std::function<void(QRect& bounds, int& windowState, bool fromStore)> OnWinPosReading;
    std::function<void()> OnFormResize;

    // The store section of the window's position (for tests and tools).
    TExtRegistry& store() const { return *m_store; }

    // Applies the stored client bounds and state (or the default placement), never with the title bar off
    // the screen; returns whether a stored position was applied.
    bool restore();
    // Writes the state and, for a normal or maximised window, its (normal) client bounds.
    void save();

    static constexpr int kDesignFontHeight = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sizeable() const;
    QRect screenArea() const;
    int fontHeight() const;
    int scaled(int designValue) const;
    void applyLimits();
    void checkPlacement();

    QPointer<QWidget> m_window;
    std::unique_ptr<TExtRegistry> m_store;
    int m_defaultLeft = -1;
    int m_defaultTop = -1;
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    int m_stepV = 1;
    int m_stepH = 1;
    QPointer<QAbstractScrollArea> m_grid;
    bool m_adjusting = false;
    int m_fontHeight = kDesignFontHeight;
    QRect m_intended;
    int m_checksLeft = 0;
};

// The dialog variant (a settings section's "WinPos" key, no screen clamp but the title bar kept on the
// screen, client bounds as above): restore returns whether a stored
// position was applied; restoreOrCentre centres (never at a negative coordinate) when nothing is stored.
bool restoreWindowPos(const std::string& section, QWidget* window);
bool restoreOrCentreWindowPos(const std::string& section, QWidget* window);
void saveWindowPos(const std::string& section, QWidget* window);

} // namespace veritan

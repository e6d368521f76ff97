#pragma once
// The small wait window shown while a search runs. One window at a time.

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace veritan {

// A turning ring, standing in for the animation while the window is up.
class TWaitSpinner : public QWidget {
    Q_OBJECT
public:
    explicit TWaitSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

class TfrmWaitAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWaitAnimation(QWidget* parent = nullptr);

    QLabel* lblMsg() const { return m_lblMsg; }
    TWaitSpinner* Anime() const { return m_anime; }

    // The window now showing, or null.
    static TfrmWaitAnimation* current();
    // How often a wait window was shown in this process, and its last text (for the tests).
    static int shownCount();
    static QString lastText();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QLabel* m_lblMsg = nullptr;
    TWaitSpinner* m_anime = nullptr;
    QPoint m_dragFrom;
};

// Shows the wait window with the text, centred on the screen, with the hourglass.
void ShowWait(const QString& text);
// Closes it and restores the cursor.
void HideWait();

} // namespace veritan

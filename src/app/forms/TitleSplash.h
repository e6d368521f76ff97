#pragma once
// The title splash: the title picture and version, closing by itself when its progress bar reaches the end.

#include <QWidget>

class QProgressBar;

namespace veritan {

class TfrmEdlTitleSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmEdlTitleSplash(QWidget* parent = nullptr);

    // Shows the splash without waiting for it.
    void start();
    // True while the splash is up (the version dialog waits for it to go).
    static bool showing();

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* m_bar = nullptr;
    int m_timer = 0;
};

} // namespace veritan

#pragma once
// "読み込み状況": the borderless window that shows which folder is being read, with one progress bar and
// a button that stops the read.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace veritan {

class TfrmReaderProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmReaderProgress(QWidget* parent = nullptr);

    void setMaximum(int maximum);
    // Sets the position (painted at the next turn of the event loop, which a read leaves free).
    void setPosition(int position);
    // Shows "'" + name + "' を読み込んでいます。".
    void showFolder(const QString& displayName);
    // Centres the window on its parent (or the screen) and shows it.
    void showCentred();

    QLabel* lblFolderName() const { return m_label; }
    QProgressBar* pbrFolder() const { return m_bar; }
    QPushButton* btnStop() const { return m_stop; }

Q_SIGNALS:
    // The stop button was pressed (once: the button is disabled then, and the label says so).
    void stopRequested();

private:
    QPushButton* m_stop = nullptr;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace veritan

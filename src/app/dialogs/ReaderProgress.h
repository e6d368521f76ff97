#pragma once
// "読み込み状況": the borderless window that shows which folder is being read, with one progress bar.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace veritan {

class TfrmReaderProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmReaderProgress(QWidget* parent = nullptr);

    void setMaximum(int maximum);
    // Sets the position and repaints the bar at once.
    void setPosition(int position);
    // Shows "'" + name + "' を読み込んでいます。" and repaints at once.
    void showFolder(const QString& displayName);
    // Centres the window on its parent (or the screen) and shows it.
    void showCentred();

    QLabel* lblFolderName() const { return m_label; }
    QProgressBar* pbrFolder() const { return m_bar; }

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace veritan

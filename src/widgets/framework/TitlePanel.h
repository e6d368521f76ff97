#pragma once
// The title bar of a pane: 25 pixels high, a horizontal gradient from sky blue to white, a bold 12-pixel
// caption; captions start with three ideographic spaces, which leaves room for a 16 x 16 icon at the left.

#include <QIcon>
#include <QWidget>

namespace veritan {

class TTitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TTitlePanel(const QString& caption = QString(), QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);

    static constexpr int kHeight = 25;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QIcon m_icon;
};

} // namespace veritan

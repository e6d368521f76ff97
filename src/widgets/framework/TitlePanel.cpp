/*
 * Paints the title bar of a pane: a fixed-height widget that stretches across, filled with a
 * left-to-right gradient, with an optional icon at the left and the caption on one line over it.
 */
#include "framework/TitlePanel.h"

#include "framework/Fonts.h"

#include <QLinearGradient>
#include <QPainter>

namespace veritan {

TTitlePanel::TTitlePanel(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {
    setFixedHeight(kHeight);
    setFont(uiFont(12, true));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TTitlePanel::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void TTitlePanel::setIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

void TTitlePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0.0, QColor(166, 202, 240));
    g.setColorAt(1.0, Qt::white);
    p.fillRect(rect(), g);
    if (!m_icon.isNull())
        m_icon.paint(&p, QRect(4, (height() - 16) / 2, 16, 16));
    p.setPen(Qt::black);
    p.setFont(font());
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(m_caption, Qt::ElideRight, width() - 8));
}

} // namespace veritan

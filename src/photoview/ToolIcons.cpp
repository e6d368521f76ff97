/*
 * Draws the viewer's tool-bar icons with QPainter at run time instead of loading image files.
 * Every picture is laid out on a square of 24 logical units, and draw picks the shapes for one
 * ToolIcon value, using triangle for the arrows and magnifier for both zoom icons. toolIcon paints
 * each picture twice, at device pixel ratios 1 and 2, and puts both pixmaps in one QIcon so a
 * high-density screen gets sharp pixels.
 */
#include "ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace veritan::photoview {

namespace {

const QColor kInk(0x30, 0x4a, 0x6e);

// A new QPixmap's contents are undefined, so it is filled transparent before painting; without
// that the icon would show garbage around the shapes.
QPixmap canvas(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// A triangle pointing right (or left when mirrored) inside the square 0..24.
QPainterPath triangle(double left, bool pointLeft) {
    QPainterPath path;
    if (pointLeft) {
        path.moveTo(left + 9, 5);
        path.lineTo(left, 12);
        path.lineTo(left + 9, 19);
    } else {
        path.moveTo(left, 5);
        path.lineTo(left + 9, 12);
        path.lineTo(left, 19);
    }
    path.closeSubpath();
    return path;
}

// Any sign of 0 or less leaves only the horizontal bar, which makes a minus; a positive sign adds
// the vertical bar to make a plus.
void magnifier(QPainter& p, int sign) {
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xe8, 0xf1, 0xfb));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (sign > 0)
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

void draw(QPainter& p, ToolIcon kind) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case ToolIcon::Previous:
        p.fillPath(triangle(7, true), kInk);
        break;
    case ToolIcon::Next:
        p.fillPath(triangle(8, false), kInk);
        break;
    case ToolIcon::First:
        // The bar covers x 4 to 6.5, and the two left-pointing triangles (x 8 to 17 and 14 to 23)
        // overlap into a double arrow.
        p.fillRect(QRectF(4, 5, 2.5, 14), kInk);
        p.fillPath(triangle(8, true), kInk);
        p.fillPath(triangle(14, true), kInk);
        break;
    case ToolIcon::Last:
        p.fillPath(triangle(2, false), kInk);
        p.fillPath(triangle(8, false), kInk);
        p.fillRect(QRectF(17.5, 5, 2.5, 14), kInk);
        break;
    case ToolIcon::Fit: {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(0xe8, 0xf1, 0xfb));
        p.drawRect(QRectF(5, 7, 14, 10));
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        // Each corner gets two short strokes pointing inward along its edges. For example, corner
        // (22, 3) gives dx -3.5 (leftward) and dy 3.5 (downward).
        for (QPointF c : {QPointF(2, 3), QPointF(22, 3), QPointF(2, 21), QPointF(22, 21)}) {
            const double dx = c.x() < 12 ? 3.5 : -3.5;
            const double dy = c.y() < 12 ? 3.5 : -3.5;
            p.drawLine(c, c + QPointF(dx, 0));
            p.drawLine(c, c + QPointF(0, dy));
        }
        break;
    }
    case ToolIcon::Actual: {
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(0xe8, 0xf1, 0xfb));
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
        p.drawText(QRectF(2, 5, 20, 14), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case ToolIcon::ZoomIn:
        magnifier(p, 1);
        break;
    case ToolIcon::ZoomOut:
        magnifier(p, -1);
        break;
    case ToolIcon::Back:
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // QPainter takes arc angles in sixteenths of a degree, so this draws the right half of the
        // ellipse, from -90 to +90 degrees.
        p.drawArc(QRectF(6, 6, 14, 12), -90 * 16, 180 * 16);
        p.drawLine(QPointF(13, 18), QPointF(7, 18));
        p.drawLine(QPointF(13, 6), QPointF(5, 6));
        p.drawLine(QPointF(5, 6), QPointF(9, 2.5));
        p.drawLine(QPointF(5, 6), QPointF(9, 9.5));
        break;
    }
}

} // namespace

QIcon toolIcon(ToolIcon kind) {
    QIcon icon;
    // The scale-2 pixmap is 48 pixels wide but has ratio 2, so the painter still works in 24
    // logical units and draw needs no scaling of its own.
    for (int scale : {1, 2}) {
        QPixmap pm = canvas(24 * scale);
        pm.setDevicePixelRatio(scale);
        QPainter p(&pm);
        draw(p, kind);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace veritan::photoview

/*
 * Paints a drawing whose coordinates are sheet millimetres onto white paper fitted into a target
 * rectangle. paintDrawing works out the paper rectangle and one pixels-per-millimetre scale, then
 * walks the shapes in order. It skips shapes on hidden layers and dispatches each kind to
 * polyline, ellipse or arc, text, marker and area drawing. A Mapper turns sheet points into
 * pixels, with y flipped so the sheet's y grows upward. Helpers that change the painter's
 * transform save and restore it, so one shape's rotation or shear does not leak into the next.
 */
#include "preview/DrawingPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace veritan::preview {

namespace {

QColor colourOf(const sxf::Rgb& c) {
    // White lines are drawn for a dark screen; on paper they are shown black.
    if (c.r == 255 && c.g == 255 && c.b == 255)
        return Qt::black;
    return QColor(c.r, c.g, c.b);
}

// The sheet origin is the paper's bottom-left corner; with scale 2 and a paper left of 10 and
// bottom of 440, the point (5, 3) maps to (20, 434).
struct Mapper {
    QRectF paper;
    double scale = 1; // pixels per millimetre

    QPointF map(const sxf::Point& p) const { return {paper.left() + p.x * scale, paper.bottom() - p.y * scale}; }
};

QPen penFor(const sxf::Shape& s, const sxf::Drawing& d, double scale) {
    // The pen is at least one pixel wide, so thin lines stay visible when zoomed out.
    const double widthPx = std::max(1.0, s.lineWidth * scale);
    QPen pen(colourOf(s.colour), widthPx);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (s.lineType >= 0 && s.lineType < int(d.lineTypes.size())) {
        const auto& pattern = d.lineTypes[size_t(s.lineType)].pattern;
        if (pattern.size() >= 2) {
            QList<qreal> dashes;
            // Qt dash lengths are in pen widths, so millimetres go to pixels and are then divided
            // by the width: a 3 mm dash at 4 px/mm with a 2 px pen gives 6. The floor of 0.5 keeps
            // every dash and gap visible.
            for (double mm : pattern)
                dashes << std::max(0.5, mm * scale / widthPx);
            // Qt expects dash and gap pairs, so an odd-length pattern repeats its last entry.
            if (dashes.size() % 2)
                dashes << dashes.back();
            pen.setDashPattern(dashes);
        }
    }
    return pen;
}

// Draws a Catmull-Rom style curve through the points as cubic Béziers. Each segment from point i
// to i+1 takes its control points a sixth of the neighbouring chord away. Closed curves wrap the
// indices around; open ones clamp them, so each end point acts as its own outer neighbour.
void smoothPath(QPainterPath& path, const std::vector<QPointF>& p, bool closed) {
    const int n = int(p.size());
    auto at = [&](int i) {
        // Adding n before the second modulo maps -1 to n-1.
        if (closed)
            return p[size_t((i % n + n) % n)];
        return p[size_t(std::clamp(i, 0, n - 1))];
    };
    path.moveTo(p[0]);
    // A closed curve has one more segment, which leads back to the first point.
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) / 6;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) / 6;
        path.cubicTo(c1, c2, at(i + 1));
    }
}

void paintText(QPainter& painter, const sxf::Shape& s, const sxf::Drawing& d, const Mapper& m) {
    const double heightPx = s.height * m.scale;
    // Text under 1.5 px tall is not drawn at all.
    if (heightPx < 1.5 || s.text.empty())
        return;
    const QString text = QString::fromStdString(s.text);
    QFont font;
    if (s.font >= 0 && s.font < int(d.fonts.size()))
        font.setFamily(QString::fromStdString(d.fonts[size_t(s.font)]));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, int(std::lround(std::min(heightPx, 4000.0)))));
    const QFontMetricsF fm(font);
    const double advance = fm.horizontalAdvance(text);
    const double wantedWidth = s.width * m.scale;
    // This horizontal stretch makes the drawn run match the shape's width, kept within 0.05 to 20.
    // When either the advance or the width is zero, the stretch stays 1.
    const double sx = advance > 0 && wantedWidth > 0 ? std::clamp(wantedWidth / advance, 0.05, 20.0) : 1.0;
    const double w = advance * sx, h = heightPx;
    // Base points: 1..3 bottom, 4..6 middle, 7..9 top; left, centre, right in each row.
    const int col = (s.basePoint - 1) % 3, row = (s.basePoint - 1) / 3;
    const double bx = col * w / 2, by = row * h / 2;

    painter.save();
    painter.translate(m.map(s.anchor));
    // Sheet angles turn counter-clockwise with y up, but screen y points down, so the angle is
    // negated.
    painter.rotate(-s.angleDeg);
    if (s.slantDeg != 0)
        painter.shear(-std::tan(std::clamp(s.slantDeg, -80.0, 80.0) * M_PI / 180), 0);
    painter.translate(-bx, by);
    painter.scale(sx, 1);
    painter.setFont(font);
    painter.setPen(colourOf(s.colour));
    // The baseline is raised by the descent, scaled to the text height, so the bottom of the text
    // box sits on the anchor row.
    painter.drawText(QPointF(0, -fm.descent() * h / fm.height()), text);
    painter.restore();
}

void paintMarker(QPainter& painter, const sxf::Shape& s, const Mapper& m) {
    // The radius in pixels comes from the shape's scale, capped at 100, and is at least 2 px.
    const double r = std::max(2.0, std::min(s.scale, 100.0) * m.scale);
    painter.save();
    painter.translate(m.map(s.anchor));
    painter.rotate(-s.angleDeg);
    painter.setPen(QPen(colourOf(s.colour), 1));
    // Code 1 draws a filled dot a third of the radius, code 2 a plus, code 3 a diagonal cross, and
    // any other code a circle.
    switch (s.markerCode) {
    case 1:
        painter.setBrush(colourOf(s.colour));
        painter.drawEllipse(QPointF(0, 0), r / 3, r / 3);
        break;
    case 2:
        painter.drawLine(QPointF(-r, 0), QPointF(r, 0));
        painter.drawLine(QPointF(0, -r), QPointF(0, r));
        break;
    case 3:
        painter.drawLine(QPointF(-r, -r), QPointF(r, r));
        painter.drawLine(QPointF(-r, r), QPointF(r, -r));
        break;
    default:
        painter.drawEllipse(QPointF(0, 0), r, r);
        break;
    }
    painter.restore();
}

} // namespace

QRectF paperRect(const sxf::Drawing& drawing, const QRectF& target) {
    const QSizeF sheet(drawing.sheet.width, drawing.sheet.height);
    // For example, a 420×297 sheet in an 840×800 target becomes 840×594 and is offset 103 px down.
    const QSizeF fitted = sheet.scaled(target.size(), Qt::KeepAspectRatio);
    return {target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted};
}

void paintDrawing(QPainter& painter, const sxf::Drawing& d, const QRectF& target,
                  const std::vector<bool>& layerShown) {
    Mapper m;
    m.paper = paperRect(d, target);
    // A zero-sized sheet or target leaves nothing to paint, and this return also guards the
    // division below.
    if (m.paper.isEmpty())
        return;
    // One scale serves both axes because the aspect ratio is kept.
    m.scale = m.paper.width() / d.sheet.width;
    painter.save();
    painter.fillRect(m.paper, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // When a clip is set, its bounds let ellipses outside it be skipped; without a clip, every
    // ellipse is drawn.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();

    for (const sxf::Shape& s : d.shapes) {
        // A shape is hidden only by an explicit false flag; negative or unlisted layers are drawn.
        if (s.layer >= 0 && size_t(s.layer) < layerShown.size() && !layerShown[size_t(s.layer)])
            continue;
        switch (s.kind) {
        case sxf::ShapeKind::Polyline: {
            if (s.points.size() < 2)
                break;
            std::vector<QPointF> pts;
            pts.reserve(s.points.size());
            for (const auto& p : s.points)
                pts.push_back(m.map(p));
            painter.setPen(penFor(s, d, m.scale));
            painter.setBrush(Qt::NoBrush);
            // Smoothing needs at least three points; shorter smooth lines are drawn straight.
            if (s.smooth && pts.size() >= 3) {
                QPainterPath path;
                smoothPath(path, pts, s.closed);
                painter.drawPath(path);
            } else if (s.closed) {
                painter.drawPolygon(pts.data(), int(pts.size()));
            } else {
                painter.drawPolyline(pts.data(), int(pts.size()));
            }
            break;
        }
        case sxf::ShapeKind::Ellipse: {
            const QPointF c = m.map(s.centre);
            const double rx = s.rx * m.scale, ry = s.ry * m.scale;
            // The test uses a square of the larger radius, which covers the ellipse at any
            // rotation.
            if (!clip.isEmpty() && !clip.intersects(QRectF(c.x() - std::max(rx, ry), c.y() - std::max(rx, ry),
                                                           2 * std::max(rx, ry), 2 * std::max(rx, ry))))
                break;
            painter.save();
            painter.setPen(penFor(s, d, m.scale));
            painter.setBrush(Qt::NoBrush);
            painter.translate(c);
            painter.rotate(-s.rotationDeg);
            const QRectF box(-rx, -ry, 2 * rx, 2 * ry);
            if (s.full) {
                painter.drawEllipse(box);
            } else {
                // The arc runs counter-clockwise from start to end: start 300 and end 30 give
                // -270, which becomes 90. Equal angles give a full 360.
                double sweep = s.endDeg - s.startDeg;
                while (sweep <= 0)
                    sweep += 360;
                QPainterPath path;
                // Starting the path on the arc keeps it from drawing a line from the origin.
                path.arcMoveTo(box, s.startDeg);
                path.arcTo(box, s.startDeg, sweep);
                painter.drawPath(path);
            }
            painter.restore();
            break;
        }
        case sxf::ShapeKind::Text:
            paintText(painter, s, d, m);
            break;
        case sxf::ShapeKind::Marker:
            paintMarker(painter, s, m);
            break;
        case sxf::ShapeKind::Area: {
            QPainterPath path;
            // Odd-even filling turns inner rings into holes.
            path.setFillRule(Qt::OddEvenFill);
            for (const auto& ring : s.rings) {
                if (ring.size() < 3)
                    continue;
                QPolygonF poly;
                for (const auto& p : ring)
                    poly << m.map(p);
                path.addPolygon(poly);
                path.closeSubpath();
            }
            const QColor colour = colourOf(s.colour);
            painter.setPen(Qt::NoPen);
            // Any fill other than solid is drawn as a diagonal hatch in the shape's colour.
            painter.setBrush(s.fill == sxf::AreaFill::Solid ? QBrush(colour) : QBrush(colour, Qt::BDiagPattern));
            painter.drawPath(path);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace veritan::preview

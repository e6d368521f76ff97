/*
 * Draws one picture in a widget, either fitted inside a 6-pixel margin or at a free scale up to
 * 16x, with the picture's centre shifted by an offset. setPicture, setStandIn and setMessage
 * replace what is shown. Each of those calls, and each zoom, pan and resize, ends in changed().
 * changed() bounds the offset, repaints, emits viewChanged, and for a reduced picture asks for a
 * sharper one once the view draws it larger than its pixels. Geometry is in source pixels:
 * m_source is the photograph's size, which can differ from the pixmap's, and the pixmap is
 * stretched into pictureRect.
 */
#include "PhotoCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veritan::photoview {

namespace {

constexpr int kMargin = 6;
constexpr double kMaxScale = 16.0;
constexpr double kStep = 1.25;
const QColor kBackground(0x2e, 0x31, 0x36);
const QColor kMessageText(0xe6, 0xe6, 0xe6);

} // namespace

PhotoCanvas::PhotoCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    setCursor(Qt::OpenHandCursor);
}

void PhotoCanvas::setPicture(const QPixmap& picture, QSize sourceSize, bool full, bool keepView) {
    const bool keep = keepView && !m_standIn && m_source == sourceSize && !m_picture.isNull();
    m_picture = picture;
    // An empty sourceSize means the pixmap is itself the full source.
    m_source = sourceSize.isEmpty() ? picture.size() : sourceSize;
    m_full = full;
    m_standIn = false;
    m_message.clear();
    m_detail.clear();
    if (!keep) {
        m_fit = true;
        m_offset = {};
    }
    changed();
}

void PhotoCanvas::setStandIn(const QPixmap& picture) {
    m_picture = picture;
    m_source = picture.size();
    m_full = true;
    m_standIn = true;
    m_message.clear();
    m_detail.clear();
    m_fit = true;
    m_offset = {};
    changed();
}

void PhotoCanvas::setMessage(const QString& message, const QString& detail) {
    m_picture = QPixmap();
    m_source = {};
    m_standIn = false;
    m_message = message;
    m_detail = detail;
    m_fit = true;
    m_offset = {};
    changed();
}

void PhotoCanvas::setBanner(const QString& banner) {
    m_banner = banner;
    update();
}

// Largest scale at which the whole source fits inside the margins; for example, a 4000x3000 source
// in an 812x612 view gives min(800/4000, 600/3000) = 0.2. The max(1, ...) keeps a tiny widget from
// giving a zero or negative scale.
double PhotoCanvas::fitScale() const {
    if (m_source.isEmpty())
        return 1.0;
    const double w = std::max(1, width() - 2 * kMargin);
    const double h = std::max(1, height() - 2 * kMargin);
    return std::min(w / m_source.width(), h / m_source.height());
}

double PhotoCanvas::scale() const {
    return m_fit ? fitScale() : m_scale;
}

// Centred on the view's centre, plus the offset when zoomed; for example, scale 0.5 on a 4000x3000
// source in an 812x612 view with no offset gives a 2000x1500 rect at (-594, -444).
QRectF PhotoCanvas::pictureRect() const {
    if (m_source.isEmpty())
        return {};
    const double s = scale();
    const QSizeF size(m_source.width() * s, m_source.height() * s);
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + (m_fit ? QPointF() : m_offset);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void PhotoCanvas::fitToWindow() {
    m_fit = true;
    m_offset = {};
    changed();
}

void PhotoCanvas::setActualSize() {
    setScale(1.0, QPointF(width() / 2.0, height() / 2.0));
}

void PhotoCanvas::zoomIn() {
    zoomBy(kStep, QPointF(width() / 2.0, height() / 2.0));
}

void PhotoCanvas::zoomOut() {
    zoomBy(1.0 / kStep, QPointF(width() / 2.0, height() / 2.0));
}

void PhotoCanvas::zoomBy(double factor, QPointF anchor) {
    setScale(scale() * factor, anchor);
}

void PhotoCanvas::setScale(double wanted, QPointF anchor) {
    if (m_source.isEmpty() || m_standIn)
        return;
    // Never smaller than the fitted size (or a tenth of the source), never beyond 1600 %.
    const double least = std::min(fitScale(), 0.1);
    const double s = std::clamp(wanted, least, kMaxScale);
    const QRectF before = pictureRect();
    const double s0 = scale();
    // The source point under the anchor is found with the old rect and scale, and the new top-left
    // is placed so that the same source point lands under the anchor. For example, 100 pixels
    // right of the left edge at scale 0.5 is source x 200; at scale 1 the left edge moves to
    // anchor x minus 200.
    const QPointF sourcePoint = (anchor - before.topLeft()) / s0;
    const QPointF topLeft = anchor - sourcePoint * s;
    const QPointF centre = topLeft + QPointF(m_source.width() * s / 2, m_source.height() * s / 2);
    // Leaving fit mode freezes the scale, so later resizes no longer change it.
    m_fit = false;
    m_scale = s;
    m_offset = centre - QPointF(width() / 2.0, height() / 2.0);
    changed();
}

// On each axis, a picture that fits inside the margins is centred. Otherwise its centre may move
// by at most half the overflow plus the margin, so an edge comes no further in than kMargin; for
// example, a width of 1000 in an 812 view gives (1000-812)/2+6 = 100.
void PhotoCanvas::clampOffset() {
    if (m_fit || m_source.isEmpty())
        return;
    const double w = m_source.width() * m_scale;
    const double h = m_source.height() * m_scale;
    const double slackX = std::max(0.0, (w - width()) / 2 + kMargin);
    const double slackY = std::max(0.0, (h - height()) / 2 + kMargin);
    m_offset.setX(w <= width() - 2 * kMargin ? 0.0 : std::clamp(m_offset.x(), -slackX, slackX));
    m_offset.setY(h <= height() - 2 * kMargin ? 0.0 : std::clamp(m_offset.y(), -slackY, slackY));
}

// Only a reduced picture is checked. It asks for the on-screen size in device pixels once drawing
// exceeds the pixmap by more than 5% on either axis; for example, a 1000-pixel-wide pixmap drawn
// 1100 device pixels wide asks for a width of 1100.
void PhotoCanvas::checkSharpness() {
    if (m_full || m_standIn || m_picture.isNull())
        return;
    const QRectF r = pictureRect();
    const double dpr = devicePixelRatioF();
    if (r.width() * dpr > m_picture.width() * 1.05 || r.height() * dpr > m_picture.height() * 1.05)
        Q_EMIT sharperPictureWanted(QSize(static_cast<int>(std::ceil(r.width() * dpr)),
                                          static_cast<int>(std::ceil(r.height() * dpr))));
}

void PhotoCanvas::changed() {
    // The offset is bounded first, so that listeners of viewChanged and the sharpness check both
    // see the bounded placement.
    clampOffset();
    update();
    Q_EMIT viewChanged();
    checkSharpness();
}

void PhotoCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, scale() * devicePixelRatioF() < 3.0 || m_standIn);
        p.drawPixmap(pictureRect(), m_picture, QRectF(m_picture.rect()));
    } else if (!m_message.isEmpty()) {
        QFont f = font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kMessageText);
        QRect box = rect().adjusted(20, 0, -20, 0);
        const int lineHeight = QFontMetrics(f).height();
        // The message line sits just above the vertical centre; the detail starts 8 pixels below
        // it and wraps within half the height.
        QRect top(box.left(), box.center().y() - lineHeight, box.width(), lineHeight);
        p.drawText(top, Qt::AlignCenter, m_message);
        if (!m_detail.isEmpty()) {
            QFont small = font();
            small.setPixelSize(13);
            p.setFont(small);
            p.setPen(kMessageText.darker(125));
            p.drawText(QRect(box.left(), top.bottom() + 8, box.width(), box.height() / 2),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_detail);
        }
    }
    if (!m_banner.isEmpty()) {
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        const int h = QFontMetrics(f).height() + 10;
        // Drawn after the picture, so the translucent strip lies over it.
        p.fillRect(QRect(0, 0, width(), h), QColor(0, 0, 0, 160));
        p.setPen(Qt::white);
        p.drawText(QRect(10, 0, width() - 20, h), Qt::AlignVCenter | Qt::AlignLeft, m_banner);
    }
}

void PhotoCanvas::resizeEvent(QResizeEvent*) {
    // A resize changes fitScale and the offset bounds, so the whole update runs.
    changed();
}

void PhotoCanvas::wheelEvent(QWheelEvent* event) {
    // angleDelta is in eighths of a degree, 120 per ordinary notch. A fraction of a notch zooms by
    // the matching fractional power of kStep; two notches give 1.25² = 1.5625.
    const double notches = event->angleDelta().y() / 120.0;
    // Horizontal-only scrolling, or having no picture, leaves the event ignored so that it passes
    // to the parent.
    if (notches == 0.0 || m_source.isEmpty()) {
        event->ignore();
        return;
    }
    zoomBy(std::pow(kStep, notches), event->position());
    event->accept();
}

void PhotoCanvas::mousePressEvent(QMouseEvent* event) {
    // A drag starts only when zoomed, since the fitted view has no offset to move.
    if (event->button() == Qt::LeftButton && !m_fit) {
        m_dragging = true;
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void PhotoCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        // Each move adds only the step since the last event; changed() then bounds the offset, so
        // the picture stops at the edge however far the mouse goes.
        m_offset += event->position() - m_dragFrom;
        m_dragFrom = event->position();
        changed();
    }
}

void PhotoCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
    }
}

void PhotoCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_source.isEmpty() || m_standIn)
        return;
    // Toggles between fitted and actual size, zooming about the clicked point.
    if (m_fit)
        setScale(1.0, event->position());
    else
        fitToWindow();
}

} // namespace veritan::photoview

/*
 * Keeps a zoom factor and an on-screen offset for content of a fixed natural size and leaves the
 * painting to subclasses through paintContent. Fitting, stepped zoom, Ctrl+wheel, dragging and
 * plain wheel scrolling all change the zoom or offset and then pass through clampOffset, so
 * content smaller than the view stays centred and larger content never shows a gap at its edges.
 * The fitted state is kept across resizes until the user zooms; zoomChanged is emitted for every
 * fit and zoom.
 */
#include "preview/ZoomView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veritan::preview {

namespace {
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 64;
constexpr int kMargin = 4;
} // namespace

TZoomView::TZoomView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(false);
    // The view never takes the focus from the lists: the keyboard stays where the user works.
    setFocusPolicy(Qt::NoFocus);
    // paintEvent fills the whole widget before painting the content, so nothing behind it needs
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TZoomView::setContentSize(QSizeF size) {
    m_content = size;
    fitToView();
}

double TZoomView::fitZoom() const {
    if (m_content.isEmpty())
        return 1;
    // A 4-pixel margin on every side; e.g. a 408×308 view and 800×600 content give min(400/800,
    // 300/600) = 0.5, clamped to 0.01–64.
    const double w = std::max(1, width() - 2 * kMargin), h = std::max(1, height() - 2 * kMargin);
    return std::clamp(std::min(w / m_content.width(), h / m_content.height()), kMinZoom, kMaxZoom);
}

void TZoomView::fitToView() {
    m_fit = true;
    m_zoom = fitZoom();
    // Centres the fitted content: with the numbers above the offset is ((408−400)/2, (308−300)/2)
    // = (4, 4).
    m_offset = {(width() - m_content.width() * m_zoom) / 2, (height() - m_content.height() * m_zoom) / 2};
    update();
    Q_EMIT zoomChanged(m_zoom);
}

void TZoomView::setZoom(double zoom) {
    // Turns the absolute zoom into a factor against the current one (never zero, as every zoom is
    // clamped to at least 0.01) and zooms about the view's centre.
    const double factor = std::clamp(zoom, kMinZoom, kMaxZoom) / m_zoom;
    zoomBy(factor, rect().center());
}

void TZoomView::zoomBy(double factor, QPointF anchor) {
    // With no content nothing changes and zoomChanged is not emitted.
    if (m_content.isEmpty())
        return;
    const double zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    // Keep the content point under the anchor where it is.
    const QPointF contentPoint = (anchor - m_offset) / m_zoom;
    m_zoom = zoom;
    m_fit = false;
    m_offset = anchor - contentPoint * m_zoom;
    clampOffset();
    update();
    Q_EMIT zoomChanged(m_zoom);
}

void TZoomView::clampOffset() {
    const double cw = m_content.width() * m_zoom, ch = m_content.height() * m_zoom;
    // A side smaller than the view stays centred; a larger one may not leave a gap at its edges.
    if (cw <= width())
        m_offset.setX((width() - cw) / 2);
    else
        m_offset.setX(std::clamp(m_offset.x(), width() - cw, 0.0));
    if (ch <= height())
        m_offset.setY((height() - ch) / 2);
    else
        m_offset.setY(std::clamp(m_offset.y(), height() - ch, 0.0));
}

QRectF TZoomView::contentRect() const {
    return {m_offset, m_content * m_zoom};
}

void TZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (!m_content.isEmpty())
        paintContent(painter, contentRect());
}

void TZoomView::resizeEvent(QResizeEvent*) {
    // A fitted view fits again at the new size; a zoomed one keeps its zoom and only keeps its
    // edges in bounds.
    if (m_fit)
        fitToView();
    else
        clampOffset();
}

void TZoomView::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units, so Ctrl plus one notch zooms by 1.25 and two notches by
    // 1.5625.
    const double steps = event->angleDelta().y() / 120.0;
    if (event->modifiers() & Qt::ControlModifier) {
        zoomBy(std::pow(1.25, steps), event->position());
    } else {
        // Without Ctrl the wheel pans by half its delta, 60 pixels a notch, horizontally too on
        // wheels that report x.
        m_offset += QPointF(event->angleDelta().x(), event->angleDelta().y()) / 2;
        clampOffset();
        update();
    }
    event->accept();
}

void TZoomView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragStart = event->position();
        m_offsetAtDrag = m_offset;
        setCursor(Qt::ClosedHandCursor);
    }
}

void TZoomView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    // Moves by the total distance since the press, measured from the offset saved then, so errors
    // do not build up over many moves.
    m_offset = m_offsetAtDrag + (event->position() - m_dragStart);
    clampOffset();
    update();
}

void TZoomView::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
    unsetCursor();
}

void TZoomView::mouseDoubleClickEvent(QMouseEvent*) {
    // Toggles between the fitted view and natural size (zoom 1, about the centre).
    if (m_fit)
        setZoom(1);
    else
        fitToView();
}

} // namespace veritan::preview

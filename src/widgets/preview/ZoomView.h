#pragma once
// A canvas that shows content of a given natural size fitted to the view, zoomed in steps or with
// Ctrl+wheel (about the cursor), and panned by dragging or with the scroll wheel. Subclasses paint
// the content into the rectangle it occupies on screen.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace veritan::preview {

class TZoomView : public QWidget {
    Q_OBJECT
public:
    explicit TZoomView(QWidget* parent = nullptr);

    // The natural size (pixels at zoom 1); the view fits it again.
    void setContentSize(QSizeF size);
    QSizeF contentSize() const { return m_content; }

    void fitToView();
    void zoomIn() { zoomBy(1.25, rect().center()); }
    void zoomOut() { zoomBy(1 / 1.25, rect().center()); }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    bool fitted() const { return m_fit; }

    // Where the content lies on screen.
    QRectF contentRect() const;

Q_SIGNALS:
    void zoomChanged(double zoom);

protected:
    virtual void paintContent(QPainter& painter, const QRectF& target) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void zoomBy(double factor, QPointF anchor);
    void clampOffset();
    double fitZoom() const;

    QSizeF m_content;
    double m_zoom = 1;
    bool m_fit = true;
    QPointF m_offset; // top-left of the content relative to the widget
    QPointF m_dragStart;
    QPointF m_offsetAtDrag;
    bool m_dragging = false;
};

} // namespace veritan::preview

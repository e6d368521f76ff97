#pragma once
// The two zoomable canvases of the preview: a picture and a CAD drawing.

#include "preview/ZoomView.h"
#include "sxf/SxfDrawing.h"

#include <QImage>

#include <memory>
#include <vector>

namespace veritan::preview {

// A decoded picture shown at its source size times the zoom; the decoded image may be smaller than the
// source (decoded for the view), and the pane asks for a sharper one when the zoom needs it.
class TPictureCanvas : public TZoomView {
    Q_OBJECT
public:
    using TZoomView::TZoomView;
    void setPicture(const QImage& image, QSize sourceSize);
    void clearPicture();
    const QImage& image() const { return m_image; }
    QSize sourceSize() const { return m_source; }
    // The picture size on screen.
    QSize shownSize() const { return contentRect().size().toSize(); }

protected:
    void paintContent(QPainter& painter, const QRectF& target) override;

private:
    QImage m_image;
    QSize m_source;
};

// A drawing on its sheet, at real size for zoom 1. Layers can be hidden.
class TDrawingCanvas : public TZoomView {
    Q_OBJECT
public:
    using TZoomView::TZoomView;
    void setDrawing(std::shared_ptr<const sxf::Drawing> drawing);
    const sxf::Drawing* drawing() const { return m_drawing.get(); }
    void setLayerShown(int layer, bool shown);
    const std::vector<bool>& layersShown() const { return m_shown; }

protected:
    void paintContent(QPainter& painter, const QRectF& target) override;

private:
    std::shared_ptr<const sxf::Drawing> m_drawing;
    std::vector<bool> m_shown;
};

} // namespace veritan::preview

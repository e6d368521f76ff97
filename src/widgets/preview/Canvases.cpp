/*
 * Supplies the content for the zoom view base class: each canvas sets the content size when new
 * content arrives, and draws into the target rectangle that the base passes to paintContent. The
 * picture canvas is sized by the source dimensions, not by the decoded image. The drawing canvas
 * converts the sheet's millimetres to screen pixels and keeps one visibility flag per layer for
 * the painter.
 */
#include "preview/Canvases.h"

#include "preview/DrawingPainter.h"

#include <QPainter>

namespace veritan::preview {

void TPictureCanvas::setPicture(const QImage& image, QSize sourceSize) {
    // Checked before the members change: the same source size with an image already present means
    // a re-decode, not a new picture.
    const bool sameSource = sourceSize == m_source && !m_image.isNull();
    m_image = image;
    m_source = sourceSize;
    // A sharper decode of the same picture keeps the user's zoom and position.
    if (sameSource)
        update();
    else
        setContentSize(QSizeF(sourceSize));
}

void TPictureCanvas::clearPicture() {
    m_image = {};
    m_source = {};
    setContentSize({});
}

void TPictureCanvas::paintContent(QPainter& painter, const QRectF& target) {
    if (m_image.isNull())
        return;
    // Smoothing is used only below twice the image's pixel width; for example, a 500 px image
    // drawn 1200 px wide is scaled plainly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < m_image.width() * 2);
    painter.drawImage(target, m_image);
}

void TDrawingCanvas::setDrawing(std::shared_ptr<const sxf::Drawing> drawing) {
    m_drawing = std::move(drawing);
    m_shown.clear();
    if (m_drawing) {
        for (const sxf::Layer& layer : m_drawing->layers)
            m_shown.push_back(layer.shown);
        // Zoom 1 is the paper's real size on this screen.
        const double pxPerMm = logicalDpiX() / 25.4;
        setContentSize(QSizeF(m_drawing->sheet.width * pxPerMm, m_drawing->sheet.height * pxPerMm));
    } else {
        setContentSize({});
    }
}

void TDrawingCanvas::setLayerShown(int layer, bool shown) {
    // Out-of-range indices are ignored, and a repaint happens only when the flag actually changes.
    if (layer >= 0 && size_t(layer) < m_shown.size() && m_shown[size_t(layer)] != shown) {
        m_shown[size_t(layer)] = shown;
        update();
    }
}

void TDrawingCanvas::paintContent(QPainter& painter, const QRectF& target) {
    if (m_drawing)
        paintDrawing(painter, *m_drawing, target, m_shown);
}

} // namespace veritan::preview

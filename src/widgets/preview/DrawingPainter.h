#pragma once
// Paints a CAD drawing read by the core: the sheet as white paper with its shapes in their colours,
// line types, widths and text sizes, scaled to a target rectangle. Shapes on hidden layers are left
// out; shapes on no known layer are always drawn.

#include "sxf/SxfDrawing.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace veritan::preview {

// `layerShown[i]` for layer i (missing entries count as shown). The sheet's aspect is kept: the paper
// is centred in `target`.
void paintDrawing(QPainter& painter, const sxf::Drawing& drawing, const QRectF& target,
                  const std::vector<bool>& layerShown);

// Where the paper lies when the drawing is painted into `target`.
QRectF paperRect(const sxf::Drawing& drawing, const QRectF& target);

} // namespace veritan::preview

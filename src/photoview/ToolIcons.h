#pragma once
// The viewer's tool-bar pictures, drawn at run time so that they follow the screen's pixel ratio.

#include <QIcon>

namespace veritan::photoview {

enum class ToolIcon { Previous, Next, First, Last, Fit, Actual, ZoomIn, ZoomOut, Back };

QIcon toolIcon(ToolIcon kind);

} // namespace veritan::photoview

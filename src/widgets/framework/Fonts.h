#pragma once
// The window fonts. The designs name "ＭＳ Ｐゴシック" (proportional) and "ＭＳ ゴシック" (fixed pitch); they
// are mapped onto installed Japanese Gothic faces so every window can keep asking for the design names.

#include <QFont>
#include <QString>

namespace veritan {

inline const QString kUiFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFixedFontFamily = QStringLiteral("ＭＳ ゴシック");

// Registers the substitutions and makes "ＭＳ Ｐゴシック" at 12 pixels the application font.
void installJapaneseFonts();

// The proportional Gothic font at the given pixel size.
QFont uiFont(int pixelSize = 12, bool bold = false);

// The fixed-pitch Gothic font at the given pixel size.
QFont fixedGothicFont(int pixelSize = 12, bool bold = false);

} // namespace veritan

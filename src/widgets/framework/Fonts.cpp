/*
 * Maps the two design family names onto Japanese Gothic faces that are actually installed, then
 * sets the proportional one as the application font. Each candidate list is reordered so installed
 * faces come first, and the result is registered as font substitutions for both the full-width
 * design names and their ASCII spellings. uiFont and fixedGothicFont then only need to ask for the
 * design names.
 */
#include "framework/Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace veritan {

namespace {

// Installed faces tried in order; the first one present wins, the rest stay as fallbacks.
const QStringList kProportionalFaces = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                                        QStringLiteral("IPAexGothic"),      QStringLiteral("VL PGothic"),
                                        QStringLiteral("TakaoPGothic"),     QStringLiteral("Meiryo"),
                                        QStringLiteral("MS PGothic")};
// This list ends with a proportional face, which serves as the last fallback when no fixed-pitch
// candidate is installed.
const QStringList kFixedFaces = {
    QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic"),
    QStringLiteral("TakaoGothic"),           QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans CJK JP")};

// A stable split that keeps each group's order and matches family names case-insensitively. For
// example, if only "VL PGothic" and "Meiryo" are installed, the result starts with those two,
// followed by the other five in their original order.
QStringList installedFirst(const QStringList& faces) {
    const QStringList families = QFontDatabase::families();
    QStringList present;
    QStringList absent;
    for (const QString& f : faces)
        (families.contains(f, Qt::CaseInsensitive) ? present : absent).append(f);
    return present + absent;
}

} // namespace

void installJapaneseFonts() {
    QFont::insertSubstitutions(kUiFontFamily, installedFirst(kProportionalFaces));
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), installedFirst(kProportionalFaces));
    QFont::insertSubstitutions(kFixedFontFamily, installedFirst(kFixedFaces));
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), installedFirst(kFixedFaces));
    // Must come after the substitutions so the 12-pixel default uiFont already resolves to an
    // installed face.
    QApplication::setFont(uiFont());
}

QFont uiFont(int pixelSize, bool bold) {
    QFont f(kUiFontFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont fixedGothicFont(int pixelSize, bool bold) {
    QFont f(kFixedFontFamily);
    // The Monospace hint and fixed pitch steer font matching toward fixed-width glyphs even when
    // the substitution falls back to a face chosen by the font system.
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

} // namespace veritan

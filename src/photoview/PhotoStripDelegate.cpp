/*
 * Paints each strip card at a fixed size from the model's roles: the record pointer from
 * RecordRole, the picture state, the decoration pixmap and the display text. The card is inset
 * from the item rectangle and shaded when selected or hovered. It shows the kPictureBox picture
 * centred near the top on white, a state text where there is no pixmap, a border coloured by
 * state, a line with the serial number and right-aligned marks, and an elided title line. The
 * painter is saved and restored around all of it.
 */
#include "PhotoStripDelegate.h"

#include "PhotoListModel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace veritan::photoview {

namespace {

// A small rounded label ("代表", "提出") drawn right-aligned ending at `right`; returns its left edge.
int drawMark(QPainter* p, int right, int top, const QString& text, const QColor& colour) {
    // This changes the painter's font; paint sets its own font again after drawing the marks.
    QFont f = p->font();
    f.setPixelSize(10);
    f.setBold(true);
    p->setFont(f);
    const QFontMetrics fm(f);
    // The box is the text width plus 8 px of padding, placed so that its right edge falls at
    // right, and is 2 px taller than the font.
    const QRect box(right - fm.horizontalAdvance(text) - 8, top, fm.horizontalAdvance(text) + 8,
                    fm.height() + 2);
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 3, 3);
    p->fillPath(path, colour);
    p->setPen(Qt::white);
    p->drawText(box, Qt::AlignCenter, text);
    return box.left();
}

} // namespace

QSize PhotoStripDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The size is fixed whatever the option or index, which matches the strip's uniform item
    // sizes.
    return {kCardWidth, kCardHeight};
}

void PhotoStripDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The integer from RecordRole is turned back into the record pointer. An invalid row gives an
    // empty variant, hence 0, and nothing is painted.
    const auto* record =
        reinterpret_cast<const PhotoRecord*>(index.data(PhotoListModel::RecordRole).value<quintptr>());
    if (!record)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // A 3 px margin on each side separates neighbouring cards.
    const QRect card = option.rect.adjusted(3, 3, -3, -3);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(card), 5, 5);
        QColor fill = pal.color(QPalette::Highlight);
        // The selection fill is stronger while the window is active (alpha 90) than when it is not
        // (55).
        fill.setAlpha(option.state & QStyle::State_Active ? 90 : 55);
        p->fillPath(path, fill);
        p->setPen(QPen(pal.color(QPalette::Highlight), 1.5));
        p->drawPath(path);
    } else if (option.state & QStyle::State_MouseOver) {
        QPainterPath path;
        path.addRoundedRect(QRectF(card), 5, 5);
        QColor fill = pal.color(QPalette::Highlight);
        fill.setAlpha(25);
        p->fillPath(path, fill);
    }

    const QSize box = PhotoListModel::kPictureBox;
    // The picture is centred across the card and set 4 px below its top: card width 148 − 6 = 142,
    // so the picture starts (142 − 128) / 2 = 7 px in.
    const QRect pictureRect(card.left() + (card.width() - box.width()) / 2, card.top() + 4, box.width(),
                            box.height());
    const auto state = index.data(PhotoListModel::PictureStateRole).value<PhotoListModel::PictureState>();
    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    p->fillRect(pictureRect, Qt::white);
    if (!picture.isNull()) {
        p->drawPixmap(pictureRect, picture);
    } else {
        QFont f = option.font;
        f.setPixelSize(11);
        p->setFont(f);
        p->setPen(QColor(0x80, 0x80, 0x80));
        // Missing rows normally arrive with the model's placeholder pixmap, so this text serves
        // Waiting and Failed rows. Failed shows "cannot display", anything else "loading".
        p->drawText(pictureRect, Qt::AlignCenter,
                    state == PhotoListModel::PictureState::Failed ? QStringLiteral("表示できません")
                                                                  : QStringLiteral("読み込み中…"));
    }
    // A red border marks a record whose file is missing; every other state gets grey.
    p->setPen(QPen(state == PhotoListModel::PictureState::Missing ? QColor(0xc0, 0x39, 0x2b)
                                                                  : QColor(0xb4, 0xb4, 0xb4),
                   1));
    // The half-pixel outset puts the 1 px antialiased line just outside the picture instead of
    // over its edge pixels.
    p->drawRect(QRectF(pictureRect).adjusted(-0.5, -0.5, 0.5, 0.5));

    // Line 1: number and marks. Line 2: title.
    QFont f = option.font;
    f.setPixelSize(11);
    const QFontMetrics fm(f);
    // The text lines start 5 px below the picture.
    const int line1 = pictureRect.bottom() + 5;
    int right = card.right() - 4;
    // Marks are laid out leftwards from the card's right edge, each leaving a 3 px gap. The
    // frequency mark sits rightmost, the representative mark to its left, and right ends up as the
    // limit for the number text.
    if (record->frequency == "1")
        right = drawMark(p, right, line1, QStringLiteral("提出"), QColor(0x2e, 0x86, 0x4b)) - 3;
    if (record->representative == "1")
        right = drawMark(p, right, line1, QStringLiteral("代表"), QColor(0xc0, 0x6c, 0x14)) - 3;
    p->setFont(f);
    const QColor textColour = pal.color(QPalette::Text);
    p->setPen(textColour);
    const QString number = QStringLiteral("No.") + QString::fromStdString(record->serial);
    // The serial number is elided to the width left of the marks, so long numbers never run under
    // them.
    p->drawText(QRect(card.left() + 5, line1, right - card.left() - 5, fm.height() + 2),
                Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(number, Qt::ElideRight, right - card.left() - 5));
    const QString title = index.data(Qt::DisplayRole).toString();
    // The title goes 3 px below the number line and is elided to the card's inner width.
    const QRect titleRect(card.left() + 5, line1 + fm.height() + 3, card.width() - 10, fm.height() + 2);
    p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(title, Qt::ElideRight, titleRect.width()));
    p->restore();
}

} // namespace veritan::photoview

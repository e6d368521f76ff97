#pragma once
// Paints one card of the strip: the picture in its white box, the serial number with the marks of a
// representative photograph and a photograph of the submission frequency, and the title.

#include <QStyledItemDelegate>

namespace veritan::photoview {

class PhotoStripDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kCardWidth = 148;
    static constexpr int kCardHeight = 142;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace veritan::photoview

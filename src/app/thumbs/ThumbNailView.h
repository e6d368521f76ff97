#pragma once
// The generic card grid: one card per item with its picture, a state strip and a caption, painted by a
// delegate over a model (never a widget per card), laid out in columns that follow the panel's width.

#include "framework/PartForm.h"

#include <QAbstractItemView>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTimer>

class QFrame;
class QMenu;

namespace veritan {

// What a card shows, as model roles.
enum TCardRole {
    CardPictureRole = Qt::UserRole + 1, // QImage drawn centred in the image area (none: left empty)
    CardStateRole,                      // int: the inspection state that colours frame and strip
    CardAttrIconRole,                   // QIcon drawn at the card's top-left (none: no icon)
    CardCutRole,                        // bool: the card is cut (drawn darker, never selected)
};

// The geometry of one card, in pixels.
struct TLVItemShape {
    static constexpr int G = 8;   // gap between cards
    static constexpr int D = 5;   // shadow
    static constexpr int P = 8;   // inner margin
    static constexpr int T = 4;   // state strip
    static constexpr int S = 120; // image side
    int E = 15;                   // one caption line

    int W() const { return S + 2 * P + D; }
    int H() const { return E + S + 3 * P + T + D; }

    // The rectangles relative to the card's top-left: 0 whole card, 1 card without shadow, 2 image
    // frame, 3 image area, 4 state strip, 5 caption area, 6 caption text.
    QRect rect(int index) const;
};

// Frame and light colour of a card in the given state: green for "検査済", red for "指摘あり", grey
// otherwise.
struct TCardColours {
    QColor frame;
    QColor light;
};
TCardColours cardColours(int state);

// Paints one card the way the view's cards look. The frame, strip, edges and shadow of a card depend only
// on its state and whether it is selected or cut: they are drawn once into a pixmap per look and copied
// onto each card, and the elided captions are kept laid out, so that a screenful of cards paints in well
// under a millisecond and never waits for Qt's painting threads (tall lines and fills are split among
// them, which stalls the window while the decoders keep every core busy).
class TCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TCardDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    // Setting the shape drops the drawn looks and captions.
    void setShape(const TLVItemShape& shape);
    const TLVItemShape& shape() const { return m_shape; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {m_shape.W(), m_shape.H()};
    }

    // One card's look drawn the long way (what the cached pixmaps hold): background, frame, strip,
    // edges and shadow, for a card's state and fill colour.
    static void paintChrome(QPainter& p, const TLVItemShape& shape, const QColor& base, const QColor& fill,
                            int state);

private:
    const QPixmap& chrome(int state, const QColor& fill, const QColor& base, qreal ratio) const;
    const QStaticText& caption(const QString& text, const QFont& font, int width) const;

    TLVItemShape m_shape;
    mutable QHash<QString, QPixmap> m_chrome;              // by state, fill, base colour and pixel ratio
    mutable QCache<QString, QStaticText> m_captions{4096}; // elided and laid out, by caption
};

// The grid itself: fixed card cells in rows, columns from the width of the panel.
class TThumbGridView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit TThumbGridView(QWidget* parent = nullptr);

    TLVItemShape shape;

    // Columns of the last layout (-1 before the first).
    int columns() const { return m_columns; }
    // The number of columns for the present size: as many cards as fit, leaving room for the scroll bar
    // only when the rows do not all fit; at least one.
    int computeColumns() const;
    // Recomputes the columns; when forced or when they changed, places the cards again, and when
    // forced also brings the current card (or the first) into view.
    void Relayout(bool force);
    // Where card `row` lies in the grid's contents (not scrolled).
    QRect cardRect(int row) const;
    // First and last row with a card inside the viewport (-1, -1 when none).
    std::pair<int, int> visibleRows() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

Q_SIGNALS:
    // The cards in view changed (scrolled, resized, refilled).
    void visibleRowsChanged();
    // A right button press made this card current and the only selected one (invalid: none).
    void rightPressed(const QModelIndex& index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    // Paints again only the lines of cards in view that the range touches (the base class would paint the
    // whole viewport for any range, and pictures arrive many times a second).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    int rowCount() const;
    int contentsHeight() const;
    int m_columns = -1;
};

// The hint shown over a card whose caption does not fit: the whole caption, beside the caption area.
class TCaptionHintWindow : public QLabel {
    Q_OBJECT
public:
    explicit TCaptionHintWindow(QWidget* parent = nullptr);
};

// The card grid as a part form: a bordered list panel holding the grid, a popup menu, caption hints.
class TfrmThumbNailView : public TForm {
    Q_OBJECT
public:
    explicit TfrmThumbNailView(QWidget* parent = nullptr);
    ~TfrmThumbNailView() override;

    // Only mode 1 (caption below the picture) is used; setting it rebuilds the shape and relays out.
    void SetMode(int mode);
    int mode() const { return m_mode; }
    void Relayout(bool force) { m_listView->Relayout(force); }

    QFrame* pnlListView() const { return m_pnlListView; }
    TThumbGridView* ListView() const { return m_listView; }
    QMenu* popupMenu() const { return m_popup; }
    TCaptionHintWindow* hintWindow() const { return m_hint; }

    // The current card (-1 when none). Asked while no card is current, the first card becomes current.
    int currentItem();

    // The caption hint for the card under a point of the grid's viewport (empty when it fits).
    QString hintAt(const QPoint& viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Before the popup opens over a card (already made the only selected one): enable the items.
    virtual void popupAboutToShow() {}

private:
    void showHintFor(const QPoint& viewportPos);

    QFrame* m_pnlListView = nullptr;
    TThumbGridView* m_listView = nullptr;
    TCardDelegate* m_delegate = nullptr;
    QMenu* m_popup = nullptr;
    TCaptionHintWindow* m_hint = nullptr;
    QTimer m_hintTimer;
    QPoint m_hintPos;
    int m_mode = 1;
};

} // namespace veritan

/*
 * Lays out, paints and hosts a scrolling grid of thumbnail cards. TLVItemShape splits one card
 * into numbered rectangles, and TCardDelegate paints every card from them: the frame is drawn once
 * per look and cached as a pixmap, and each caption is cached as laid-out static text.
 * TThumbGridView places the cards row by row in m_columns columns and does its own hit testing,
 * keyboard moves, scrolling and repaints. TfrmThumbNailView builds the view, delegate, popup menu
 * and caption hint, and must call SetMode before the grid is used, since that hands the same shape
 * to both the view and the delegate and forces a relayout.
 */
#include "thumbs/ThumbNailView.h"

#include "framework/Fonts.h"

#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace veritan {

namespace {

// Builds a QRect from edges with right and bottom exclusive, so ltrb(0, 0, w, h) is exactly w by
// h.
QRect ltrb(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Raised edge: white top and left, grey bottom and right.
void raisedEdge(QPainter& p, const QRect& r) {
    p.setPen(Qt::white);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// The mirror of raisedEdge: grey top and left, white bottom and right.
void sunkenEdge(QPainter& p, const QRect& r) {
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(Qt::white);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

// Rect 0 is the whole card and rect 1 is rect 0 less D on the right and bottom. Rect 2 is the top
// panel, S + 2P high, and rect 3 is rect 2 inset by P. Rect 4 is a strip T high under it, rect 5
// runs from there to the bottom of rect 1, and rect 6 is rect 5 inset by P sideways and P/2 up and
// down. Any other index gives an empty rect.
QRect TLVItemShape::rect(int index) const {
    const int w = W(), h = H();
    switch (index) {
    case 0:
        return ltrb(0, 0, w, h);
    case 1:
        return ltrb(0, 0, w - D, h - D);
    case 2:
        return ltrb(0, 0, w - D, S + 2 * P);
    case 3:
        return ltrb(P, P, w - D - P, S + P);
    case 4:
        return ltrb(0, S + 2 * P, w - D, S + 2 * P + T);
    case 5:
        return ltrb(0, S + 2 * P + T, w - D, h - D);
    case 6:
        return ltrb(P, S + 2 * P + T + P / 2, w - D - P, h - D - P / 2);
    default:
        return {};
    }
}

// State 1 gives green, state 2 red, and any other value grey. The frame colour sits at the ends of
// the strip's gradient and the light colour at its middle.
TCardColours cardColours(int state) {
    switch (state) {
    case 1:
        return {QColor(0, 128, 0), QColor(216, 255, 255)};
    case 2:
        return {QColor(255, 0, 0), QColor(255, 216, 216)};
    default:
        return {QColor(128, 128, 128), QColor(216, 216, 216)};
    }
}

// ---- painting ------------------------------------------------------------------------------------

void TCardDelegate::setShape(const TLVItemShape& shape) {
    // Both caches were built for the old shape's sizes, so they are dropped here and rebuilt on
    // the next paint.
    m_shape = shape;
    m_chrome.clear();
    m_captions.clear();
}

// Paints one card in card coordinates. The whole card gets base, panels 2 and 5 get fill, and
// strip 4 gets a left-to-right frame, light, frame gradient. Raised edges follow, then five shadow
// lines just outside rect 1, fading from darker to lighter grey.
void TCardDelegate::paintChrome(QPainter& p, const TLVItemShape& s, const QColor& base, const QColor& fill,
                                int state) {
    const TCardColours colours = cardColours(state);
    p.fillRect(s.rect(0), base);
    p.fillRect(s.rect(2), fill);
    p.fillRect(s.rect(5), fill);
    const QRect strip = s.rect(4);
    // The gradient ends one pixel past right() so its last colour reaches the strip's exclusive
    // edge.
    QLinearGradient gradient(strip.left(), 0, strip.right() + 1, 0);
    gradient.setColorAt(0, colours.frame);
    gradient.setColorAt(0.5, colours.light);
    gradient.setColorAt(1, colours.frame);
    p.fillRect(strip, gradient);

    raisedEdge(p, s.rect(2));
    raisedEdge(p, s.rect(5));
    raisedEdge(p, s.rect(1));

    static const QColor shadow[] = {
        {151, 151, 151}, {160, 160, 160}, {183, 183, 183}, {208, 208, 208}, {231, 231, 231}};
    const QRect body = s.rect(1);
    for (int i = 0; i < 5; ++i) {
        p.setPen(shadow[i]);
        // Line i sits i pixels below and to the right of rect 1 and starts i + 1 in, so the shadow
        // steps diagonally away from the card.
        const int x = body.right() + 1 + i, y = body.bottom() + 1 + i;
        p.drawLine(body.left() + i + 1, y, x, y); // below
        p.drawLine(x, body.top() + i + 1, x, y);  // right
    }
}

// Each distinct state, fill, base and pixel ratio is painted once per shape and reused by every
// card with the same look. The pixmap is size times ratio in device pixels and carries that ratio,
// so painting still uses W by H logical coordinates. For example, ratio 2 gives a 2W by 2H pixmap.
const QPixmap& TCardDelegate::chrome(int state, const QColor& fill, const QColor& base, qreal ratio) const {
    const QString key = QString::number(state) + QLatin1Char('/') + QString::number(fill.rgba()) +
                        QLatin1Char('/') + QString::number(base.rgba()) + QLatin1Char('/') +
                        QString::number(ratio);
    auto it = m_chrome.find(key);
    if (it == m_chrome.end()) {
        const QSize size(m_shape.W(), m_shape.H());
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(base);
        QPainter p(&pixmap);
        paintChrome(p, m_shape, base, fill, state);
        p.end();
        it = m_chrome.insert(key, pixmap);
    }
    return *it;
}

// The cache key is the text alone. Font and width are not part of it, and only setShape empties
// the cache.
const QStaticText& TCardDelegate::caption(const QString& text, const QFont& font, int width) const {
    if (const QStaticText* cached = m_captions.object(text))
        return *cached;
    const QFontMetrics fm(font);
    // Cut character by character with "…" appended; a rectangle narrower than "…" shows nothing.
    const QString shown = fm.horizontalAdvance(QStringLiteral("…")) <= width
                              ? fm.elidedText(text, Qt::ElideRight, width)
                              : QString();
    // prepare lays out the glyphs once for this font, so each later paint only blits the prepared
    // text.
    auto* laidOut = new QStaticText(shown);
    laidOut->setTextFormat(Qt::PlainText);
    laidOut->setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut->prepare(QTransform(), font);
    m_captions.insert(text, laidOut);
    return *laidOut;
}

// Draws, in order: the cached frame, the picture, the caption, the focus frame, then the attribute
// icon. Each later layer covers the earlier ones.
void TCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QPainter& p = *painter;
    const TLVItemShape& s = m_shape;
    const QPoint at = option.rect.topLeft();

    const bool selected = option.state & QStyle::State_Selected;
    const bool cut = index.data(CardCutRole).toBool();
    // Selected wins over cut, and cut wins over the default grey.
    const QColor fill = selected ? QColor(193, 200, 255)
                        : cut    ? QColor(128, 128, 255)
                                 : QColor(224, 224, 224);
    const QColor base = option.palette.base().color();
    // With no paint device, a ratio of 1 is assumed.
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // Copied in bands lower than the height from which Qt's raster engine splits a copy among its painting
    // threads and waits for them: with every core decoding, that wait is what holds up a repaint.
    const QPixmap& look = chrome(index.data(CardStateRole).toInt(), fill, base, ratio);
    // With H = 200, the loop copies bands of 80, 80 and 40. The source rect is scaled by ratio
    // because the pixmap is in device pixels.
    constexpr int kBand = 80;
    for (int y = 0; y < s.H(); y += kBand) {
        const int h = std::min(kBand, s.H() - y);
        p.drawPixmap(QRectF(at.x(), at.y() + y, s.W(), h), look,
                     QRectF(0, y * ratio, s.W() * ratio, h * ratio));
    }

    // Centres the picture in an S by S square offset by P. For example, with S = 96 a
    // 64-pixel-wide picture starts 16 + P in.
    const QImage picture = index.data(CardPictureRole).value<QImage>();
    if (!picture.isNull())
        p.drawImage(at + QPoint((s.S - picture.width()) / 2 + s.P, (s.S - picture.height()) / 2 + s.P),
                    picture);

    const QRect text = s.rect(6).translated(at);
    const QFont font = uiFont(12);
    // The caption is elided to the width of rect 6 at this card's position.
    const QStaticText& shown = caption(index.data(Qt::DisplayRole).toString(), font, text.width());
    if (!shown.text().isEmpty()) {
        p.setFont(font);
        p.setPen(Qt::black);
        const qreal lineHeight = QFontMetricsF(font).height();
        // Centres a single line vertically in rect 6.
        p.drawStaticText(QPointF(text.left(), text.top() + (text.height() - lineHeight) / 2), shown);
    }

    if (option.state & QStyle::State_HasFocus) {
        // A 3-pixel blue frame, as four plain fills.
        const QRect frame = s.rect(2).united(s.rect(5)).translated(at);
        const QColor blue(0, 0, 255);
        p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 3), blue);
        p.fillRect(QRect(frame.left(), frame.bottom() - 2, frame.width(), 3), blue);
        p.fillRect(QRect(frame.left(), frame.top(), 3, frame.height()), blue);
        p.fillRect(QRect(frame.right() - 2, frame.top(), 3, frame.height()), blue);
    }

    const QIcon icon = index.data(CardAttrIconRole).value<QIcon>();
    if (!icon.isNull()) {
        // Translating to the card makes the icon box coordinates card-relative. save and restore
        // keep that shift from reaching later cards.
        p.save();
        p.translate(at);
        const QSize size(16, 16);
        sunkenEdge(p, QRect(QPoint(4, 4), size + QSize(2, 2)).adjusted(0, 0, -1, -1));
        p.fillRect(QRect(QPoint(5, 5), size), Qt::white);
        icon.paint(&p, QRect(QPoint(5, 5), size));
        p.restore();
    }
}

// ---- the grid ------------------------------------------------------------------------------------

TThumbGridView::TThumbGridView(QWidget* parent) : QAbstractItemView(parent) {
    // Horizontal scrolling is off because the column count is fitted to the width. Mouse tracking
    // feeds the form's caption hint, and the custom menu policy hands right-click menus to the
    // form.
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
    setAutoScroll(false); // no drag scrolling; the current card is brought into view explicitly
    viewport()->setBackgroundRole(QPalette::Base);
}

int TThumbGridView::rowCount() const {
    // Without a model there are no rows, so all the layout arithmetic below works on an empty
    // view.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// Measures the width as if the scroll bar were hidden, then fits n = (G + width - 6) / (W + G)
// columns, at least one. If the lines needed exceed those that fit, (height - 3) / (G + H), the
// count is redone with room for the bar. For example, with G = 10, W = 120 and width 800: (10 +
// 794) / 130 = 6.
int TThumbGridView::computeColumns() const {
    const int G = TLVItemShape::G, W = shape.W(), H = shape.H();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int clientWidth =
        viewport()->width() + (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    int n = std::max(1, (G + clientWidth - 6) / (W + G));
    const int count = rowCount();
    const int rows = (count + n - 1) / n;
    if (rows > (viewport()->height() - 3) / (G + H) && n > 1)
        n = std::max(1, (G + clientWidth - scrollBar - 6) / (W + G));
    return n;
}

void TThumbGridView::Relayout(bool force) {
    const int n = computeColumns();
    // Without force, nothing is redone unless the column count changed.
    if (force || n != m_columns) {
        m_columns = n;
        updateGeometries();
        viewport()->update();
    }
    // A forced relayout also brings the current card, or the first one, into view.
    if (force && rowCount() > 0) {
        const QModelIndex current =
            currentIndex().isValid() ? currentIndex() : model()->index(0, 0, rootIndex());
        scrollTo(current);
    }
}

QRect TThumbGridView::cardRect(int row) const {
    const int n = std::max(1, m_columns);
    const int G = TLVItemShape::G;
    return QRect((shape.W() + G) * (row % n) + 13, (G + shape.H()) * (row / n), shape.W(), shape.H());
}

int TThumbGridView::contentsHeight() const {
    const int n = std::max(1, m_columns);
    const int rows = (rowCount() + n - 1) / n;
    // One gap G is added after the last line of cards.
    return rows * (TLVItemShape::G + shape.H()) + TLVItemShape::G;
}

int TThumbGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Returns the first card of the topmost partly shown line through the last card of the line past
// the bottom edge, or -1, -1 when nothing shows. For example, pitch 160, top 250, height 400, n 6:
// first = 6 and last = (650 / 160 + 1) * 6 - 1 = 29, clamped to count - 1.
std::pair<int, int> TThumbGridView::visibleRows() const {
    const int count = rowCount();
    if (count == 0 || viewport()->height() <= 0)
        return {-1, -1};
    const int n = std::max(1, m_columns);
    const int pitch = TLVItemShape::G + shape.H();
    const int top = verticalOffset();
    const int first = (top / pitch) * n;
    const int last = std::min(count - 1, ((top + viewport()->height()) / pitch + 1) * n - 1);
    return first < count ? std::pair{first, last} : std::pair{-1, -1};
}

QRect TThumbGridView::visualRect(const QModelIndex& index) const {
    // Only direct children of the root index have a place in the grid.
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    return cardRect(index.row()).translated(0, -verticalOffset());
}

void TThumbGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    const QRect r = cardRect(index.row());
    const int top = verticalOffset(), height = viewport()->height();
    int value = top;
    // A card taller than the viewport is always aligned to the top. By default, a card above the
    // view is aligned to the top, and one below is aligned to the bottom with a gap G left under
    // it. Otherwise the position does not change.
    if (hint == PositionAtTop || r.height() > height)
        value = r.top();
    else if (hint == PositionAtBottom)
        value = r.bottom() - height + TLVItemShape::G;
    else if (hint == PositionAtCenter)
        value = r.center().y() - height / 2;
    else if (r.top() < top)
        value = r.top();
    else if (r.bottom() + TLVItemShape::G > top + height)
        value = r.bottom() + TLVItemShape::G - height;
    verticalScrollBar()->setValue(value);
}

QModelIndex TThumbGridView::indexAt(const QPoint& point) const {
    if (!model())
        return {};
    const int n = std::max(1, m_columns);
    const int G = TLVItemShape::G;
    // Converts to content coordinates first. The left inset, anything past the last column, rows
    // past the end and the gaps between cards all give an invalid index.
    const QPoint at = point + QPoint(0, verticalOffset());
    if (at.x() < 13 || at.y() < 0)
        return {};
    const int col = (at.x() - 13) / (shape.W() + G);
    const int row = at.y() / (shape.H() + G);
    if (col >= n)
        return {};
    const int i = row * n + col;
    if (i >= rowCount() || !cardRect(i).contains(at))
        return {};
    return model()->index(i, 0, rootIndex());
}

// With no current card, the first one is returned. A move that lands outside the list is handled
// by action. Page up goes to the same column in the first line, page down goes to the last card,
// and any other move stays put. For example, with n = 6 and current 9, a page up of 3 lines gives
// 9 % 6 = 3.
QModelIndex TThumbGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rowCount();
    if (count == 0)
        return {};
    const int n = std::max(1, m_columns);
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    const int pageRows = std::max(1, viewport()->height() / (TLVItemShape::G + shape.H()));
    int row = current.row();
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        row -= 1;
        break;
    case MoveRight:
    case MoveNext:
        row += 1;
        break;
    case MoveUp:
        row -= n;
        break;
    case MoveDown:
        row += n;
        break;
    case MovePageUp:
        row -= n * pageRows;
        break;
    case MovePageDown:
        row += n * pageRows;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    }
    if (row < 0 || row >= count)
        row = (action == MovePageUp)     ? current.row() % n
              : (action == MovePageDown) ? count - 1
                                         : current.row();
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

// Only visible cards are tested, and the rectangle is normalized so a drag in any direction works.
void TThumbGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    QItemSelection selection;
    const auto [first, last] = visibleRows();
    for (int i = first; i >= 0 && i <= last; ++i)
        if (visualRect(model()->index(i, 0, rootIndex())).intersects(rect.normalized())) {
            const QModelIndex index = model()->index(i, 0, rootIndex());
            selection.select(index, index);
        }
    selectionModel()->select(selection, command);
}

QRegion TThumbGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection)
        for (int i = range.top(); i <= range.bottom(); ++i)
            region += visualRect(model()->index(i, 0, rootIndex()));
    return region;
}

void TThumbGridView::updateGeometries() {
    // A negative m_columns means the count has not been worked out yet.
    if (m_columns < 0)
        m_columns = computeColumns();
    QScrollBar* bar = verticalScrollBar();
    // One arrow step is a quarter of a line pitch, and one page is the viewport height. The range
    // stops where the last line reaches the bottom.
    bar->setSingleStep((TLVItemShape::G + shape.H()) / 4);
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, std::max(0, contentsHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
    Q_EMIT visibleRowsChanged();
}

// Builds each card's option itself. The current index always gets the focus frame, whether or not
// the view has keyboard focus. Cards outside the damaged rect are skipped.
void TThumbGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const auto [first, last] = visibleRows();
    if (first < 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (int i = first; i <= last; ++i) {
        const QModelIndex index = model()->index(i, 0, rootIndex());
        option.rect = visualRect(index);
        if (!option.rect.intersects(event->rect()))
            continue;
        option.state = QStyle::State_Enabled;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, option, index);
    }
}

void TThumbGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // The scroll range is updated even when the column count stays the same, because the viewport
    // height may have changed.
    Relayout(false);
    updateGeometries();
}

void TThumbGridView::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx, dy);
    // Listeners of visibleRowsChanged learn that other cards are now on screen.
    Q_EMIT visibleRowsChanged();
}

void TThumbGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    // The right button belongs to the view: the card under the pointer becomes the only selected one.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    Q_EMIT rightPressed(index);
    event->accept();
}

void TThumbGridView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // New rows change the content height, and so the scroll range.
    updateGeometries();
}

// The changed range is cut down to the visible cards. A full-width band from the top of the first
// card's line to the bottom of the last is repainted, whatever roles changed.
void TThumbGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>&) {
    const auto [first, last] = visibleRows();
    const int top = std::max(first, topLeft.row());
    const int bottom = std::min(last, bottomRight.row());
    if (first < 0 || top > bottom)
        return;
    const QRect from = cardRect(top), to = cardRect(bottom);
    viewport()->update(
        QRect(0, from.top() - verticalOffset(), viewport()->width(), to.bottom() - from.top() + 1));
}

void TThumbGridView::reset() {
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
}

// ---- hint ----------------------------------------------------------------------------------------

TCaptionHintWindow::TCaptionHintWindow(QWidget* parent) : QLabel(parent, Qt::ToolTip) {
    // A tooltip-flagged label with a pale yellow fill and a box frame, used to show captions too
    // long for their card.
    setObjectName(QStringLiteral("TCaptionHintWindow"));
    setFont(uiFont(12));
    setMargin(2);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

// ---- the form ------------------------------------------------------------------------------------

TfrmThumbNailView::TfrmThumbNailView(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmThumbNailView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pnlListView = new QFrame(this);
    m_pnlListView->setObjectName(QStringLiteral("pnlListView"));
    m_pnlListView->setFrameShape(QFrame::Box);
    m_pnlListView->setFrameShadow(QFrame::Plain);
    m_pnlListView->setBackgroundRole(QPalette::Base);
    m_pnlListView->setAutoFillBackground(true);
    layout->addWidget(m_pnlListView);
    // The one-pixel margin keeps the grid inside the panel's box frame.
    auto* inner = new QVBoxLayout(m_pnlListView);
    inner->setContentsMargins(1, 1, 1, 1);
    m_listView = new TThumbGridView(m_pnlListView);
    m_listView->setObjectName(QStringLiteral("ListView"));
    m_listView->setFont(uiFont(12));
    inner->addWidget(m_listView);
    m_delegate = new TCardDelegate(m_listView);
    m_listView->setItemDelegate(m_delegate);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmn"));
    m_hint = new TCaptionHintWindow(this);
    m_hint->hide();
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(100); // the hint comes quickly over a thumbnail list
    // The timer reads m_hintPos when it fires, so the hint follows the pointer's latest position
    // rather than where the wait began.
    connect(&m_hintTimer, &QTimer::timeout, this, [this] { showHintFor(m_hintPos); });
    m_listView->viewport()->installEventFilter(this);
    // A right click on an unselected card makes it the only selected one. A right click on an
    // already selected card keeps the selection. popupAboutToShow runs before the menu appears.
    connect(m_listView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_listView->indexAt(pos);
        if (index.isValid() && !m_listView->selectionModel()->isSelected(index))
            m_listView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        popupAboutToShow();
        m_popup->popup(m_listView->viewport()->mapToGlobal(pos));
    });
    connect(m_listView->verticalScrollBar(), &QScrollBar::valueChanged, m_hint, &QWidget::hide);
    // Must come after the view and delegate exist, because SetMode writes to both.
    SetMode(1);
}

TfrmThumbNailView::~TfrmThumbNailView() = default;

// The shape goes to both the view and the delegate, which empties the delegate's caches, then a
// forced relayout follows.
void TfrmThumbNailView::SetMode(int mode) {
    m_mode = mode;
    TLVItemShape shape;
    // One caption line: the height of a label in the list's font, less one.
    shape.E = QFontMetrics(uiFont(12)).height() + 1;
    m_listView->shape = shape;
    m_delegate->setShape(shape);
    m_listView->Relayout(true);
}

// Returns -1 when there is no model or no rows. With no current card, it makes the first row
// current without changing the selection.
int TfrmThumbNailView::currentItem() {
    QAbstractItemModel* model = m_listView->model();
    if (!model || model->rowCount() == 0)
        return -1;
    if (!m_listView->currentIndex().isValid())
        m_listView->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
    return m_listView->currentIndex().row();
}

QString TfrmThumbNailView::hintAt(const QPoint& viewportPos) const {
    const QModelIndex index = m_listView->indexAt(viewportPos);
    if (!index.isValid())
        return {};
    const QString caption = index.data(Qt::DisplayRole).toString();
    const int width = QFontMetrics(uiFont(12)).horizontalAdvance(caption);
    // Returns the caption only when its full width exceeds rect 6, which is when the card shows it
    // elided. Otherwise it returns an empty string.
    return width > m_listView->shape.rect(6).width() ? caption : QString();
}

void TfrmThumbNailView::showHintFor(const QPoint& viewportPos) {
    const QString text = hintAt(viewportPos);
    const QModelIndex index = m_listView->indexAt(viewportPos);
    if (text.isEmpty() || !index.isValid()) {
        m_hint->hide();
        return;
    }
    // Places the hint over the card's rect 5, offset by (5, 1), in global coordinates.
    const QRect caption = m_listView->shape.rect(5).translated(m_listView->visualRect(index).topLeft());
    m_hint->setText(text);
    m_hint->adjustSize();
    m_hint->move(m_listView->viewport()->mapToGlobal(caption.topLeft() + QPoint(5, 1)));
    m_hint->show();
    m_hint->raise();
}

bool TfrmThumbNailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex before = m_listView->indexAt(m_hintPos);
            m_hintPos = pos;
            // The hint is hidden and the wait restarted only when the pointer reaches another card
            // or the hint is not showing. A visible hint therefore stays while the pointer moves
            // within its card.
            if (m_listView->indexAt(pos) != before || !m_hint->isVisible()) {
                m_hint->hide();
                if (!hintAt(pos).isEmpty())
                    m_hintTimer.start();
            }
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            m_hintTimer.stop();
            m_hint->hide();
            break;
        case QEvent::ToolTip:
            return true; // our own hint window serves the captions
        default:
            break;
        }
    }
    return TForm::eventFilter(watched, event);
}

// A wider or narrower form may change the column count, which Relayout(false) picks up.
void TfrmThumbNailView::resizeEvent(QResizeEvent* event) {
    TForm::resizeEvent(event);
    m_listView->Relayout(false);
}

} // namespace veritan

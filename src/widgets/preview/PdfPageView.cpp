/*
 * Lays out all PDF pages in one scrollable column measured in document pixels and paints only the
 * visible ones. relayout collects page sizes and tops in points and sets the scroll ranges.
 * pixelsPerPoint turns points into pixels according to the zoom mode, and pageRect and pageAt map
 * between page numbers and vertical positions. Painting renders each visible page at its on-screen
 * size through a small most-recently-used cache, then overlays search results, the current hit and
 * the selection. Zoom changes clear the cache and relayout, then scroll back to the page that was
 * current before.
 */
#include "preview/PdfPageView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>
#include <QPdfSelection>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veritan::preview {

namespace {
constexpr int kMargin = 8;
constexpr int kSpacing = 8;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8;
// This many rendered images are kept; beyond it, the least recently used one is dropped.
constexpr int kCachedPages = 8;
// Caps each side of a rendered image; a larger page is drawn scaled up from the capped image.
constexpr int kMaxImageSide = 8000;
} // namespace

TPdfPageView::TPdfPageView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Clicking into the pages lets Ctrl+C copy; selecting another file never moves the focus here.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole viewport first, so Qt need not clear it beforehand.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPdfPageView::setDocument(QPdfDocument* document) {
    m_doc = document;
    // Cached images, hits and the selection all refer to the previous document's pages, so they
    // are dropped.
    m_cache.clear();
    m_hitPage = -1;
    m_hitRects.clear();
    m_selPage = -1;
    m_selBounds.clear();
    m_selectionText.clear();
    m_lastPage = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    emitPageIfChanged();
    viewport()->update();
}

void TPdfPageView::setSearchModel(QPdfSearchModel* model) {
    m_search = model;
    viewport()->update();
}

void TPdfPageView::relayout() {
    m_sizes.clear();
    m_tops.clear();
    m_maxWidthPts = 0;
    m_totalHeightPts = 0;
    const int count = m_doc ? m_doc->pageCount() : 0;
    m_uniform = count > kExactLayoutPages;
    if (count > 0) {
        if (m_uniform) {
            QSizeF first = m_doc->pagePointSize(0);
            // A page that reports no size gets a fixed fallback size, so the layout never holds a
            // zero height.
            if (first.isEmpty())
                first = {595, 842};
            m_sizes.push_back(first);
            m_maxWidthPts = first.width();
        } else {
            m_sizes.reserve(size_t(count));
            m_tops.reserve(size_t(count));
            double top = 0;
            for (int i = 0; i < count; ++i) {
                QSizeF s = m_doc->pagePointSize(i);
                if (s.isEmpty())
                    s = {595, 842};
                m_sizes.push_back(s);
                // Tops are stored in unscaled points without spacing; pageRect adds the scale and
                // the gaps.
                m_tops.push_back(top);
                top += s.height();
                m_maxWidthPts = std::max(m_maxWidthPts, s.width());
            }
            m_totalHeightPts = top;
        }
    }
    // Scroll ranges in pixels.
    const double ppp = pixelsPerPoint();
    double contentHeight = 0;
    if (count > 0) {
        // In the uniform layout, each page takes its height plus one gap: three pages of 842 pt at
        // 1 px/pt give 2550, then 2566 with the margins.
        contentHeight = m_uniform ? (m_sizes[0].height() * ppp + kSpacing) * count
                                  : m_totalHeightPts * ppp + kSpacing * (count - 1);
        contentHeight += 2 * kMargin;
    }
    const double contentWidth = m_maxWidthPts * ppp + 2 * kMargin;
    // Scroll bars hold ints: a huge document scrolls in coarser steps rather than overflowing.
    verticalScrollBar()->setRange(0, int(std::min(contentHeight - viewport()->height(), 2e9)) > 0
                                         ? int(std::min(contentHeight - viewport()->height(), 2e9))
                                         : 0);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setRange(0, std::max(0, int(contentWidth - viewport()->width())));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

double TPdfPageView::pixelsPerPoint() const {
    if (!m_doc || m_sizes.empty())
        return 1;
    const double screen = logicalDpiX() / 72.0;
    // The scroll bar's width is always subtracted, so the width fit does not change when the
    // vertical bar appears.
    const double fitWidth = (viewport()->width() - 2 * kMargin - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) /
                            std::max(1.0, m_maxWidthPts);
    switch (m_mode) {
    case ZoomMode::FitWidth:
        return std::max(0.05, fitWidth);
    case ZoomMode::FitPage: {
        // Fit-page uses the last reported page; the clamp turns -1 into page 0.
        const QSizeF page = m_sizes[m_uniform ? 0 : size_t(std::clamp(m_lastPage, 0, int(m_sizes.size()) - 1))];
        const double fitHeight = (viewport()->height() - 2 * kMargin) / std::max(1.0, page.height());
        return std::max(0.05, std::min(fitWidth, fitHeight));
    }
    case ZoomMode::Custom:
        // Custom zoom is relative to real size: zoom 1 at 96 dpi is about 1.33 px per point.
        return m_zoom * screen;
    }
    return 1;
}

double TPdfPageView::zoomFactor() const {
    // For example, fit-width giving 2 px/pt at 96 dpi reports a zoom of 1.5.
    return pixelsPerPoint() / (logicalDpiX() / 72.0);
}

void TPdfPageView::setZoomMode(ZoomMode mode) {
    // The page is read before the scale changes, because currentPage depends on the scale.
    const int page = currentPage();
    m_mode = mode;
    m_cache.clear();
    relayout();
    goToPage(page);
    Q_EMIT zoomChanged(zoomFactor());
}

void TPdfPageView::setZoomFactor(double factor) {
    const int page = currentPage();
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    m_mode = ZoomMode::Custom;
    m_cache.clear();
    relayout();
    goToPage(page);
    Q_EMIT zoomChanged(zoomFactor());
}

QSizeF TPdfPageView::pageSizePts(int page) const {
    if (m_sizes.empty())
        return {};
    return m_uniform ? m_sizes[0] : m_sizes[size_t(page)];
}

QRectF TPdfPageView::pageRect(int page) const {
    const double ppp = pixelsPerPoint();
    const QSizeF s = pageSizePts(page) * ppp;
    // Uniform pages sit at margin plus page times (height plus gap); exact pages sit at margin
    // plus their scaled point top plus one gap per earlier page. Pages are centred in the wider of
    // the content and the viewport.
    const double top = m_uniform ? kMargin + page * (s.height() + kSpacing)
                                 : kMargin + m_tops[size_t(page)] * ppp + page * kSpacing;
    const double contentWidth = std::max<double>(m_maxWidthPts * ppp + 2 * kMargin, viewport()->width());
    return {(contentWidth - s.width()) / 2, top, s.width(), s.height()};
}

int TPdfPageView::pageAt(double y) const {
    const int count = m_doc ? m_doc->pageCount() : 0;
    if (count <= 0)
        return -1;
    const double ppp = pixelsPerPoint();
    if (m_uniform) {
        const double step = m_sizes[0].height() * ppp + kSpacing;
        // For example, a step of 858 and y of 2000 give 1992 / 858 ≈ 2.3, which is page 2.
        return std::clamp(int((y - kMargin) / step), 0, count - 1);
    }
    // The last page whose top is above y.
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        // Rounding mid up makes lo advance, so the search always ends.
        const int mid = (lo + hi + 1) / 2;
        if (pageRect(mid).top() <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int TPdfPageView::currentPage() const {
    if (!m_doc || m_doc->pageCount() <= 0)
        return -1;
    // The page under a point one third down the viewport counts as current.
    return pageAt(verticalScrollBar()->value() + viewport()->height() / 3.0);
}

void TPdfPageView::goToPage(int page, QPointF location) {
    if (!m_doc || m_doc->pageCount() <= 0)
        return;
    page = std::clamp(page, 0, m_doc->pageCount() - 1);
    const QRectF r = pageRect(page);
    double y = r.top() - kMargin;
    // The location's y is counted from the page bottom, so it is flipped to a top-based offset and
    // then placed a quarter down the view. The default of -1 shows the page top with the margin
    // above it.
    if (location.y() >= 0)
        y = r.top() + (pageSizePts(page).height() - location.y()) * pixelsPerPoint() - viewport()->height() / 4.0;
    verticalScrollBar()->setValue(int(std::clamp(y, 0.0, 2e9)));
    emitPageIfChanged();
    viewport()->update();
}

void TPdfPageView::showHit(int page, const QList<QRectF>& rectangles) {
    m_hitPage = page;
    m_hitRects = rectangles;
    if (!rectangles.isEmpty()) {
        const QRectF r = pageRect(page);
        const double y = r.top() + rectangles.front().top() * pixelsPerPoint();
        // The view scrolls only if the hit's top is above the view or within 40 px of its bottom;
        // the hit then lands a third of the way down.
        if (y < verticalScrollBar()->value() || y > verticalScrollBar()->value() + viewport()->height() - 40)
            verticalScrollBar()->setValue(int(std::max(0.0, y - viewport()->height() / 3.0)));
    } else {
        goToPage(page);
    }
    emitPageIfChanged();
    viewport()->update();
}

QImage TPdfPageView::pageImage(int page, QSize size) {
    for (size_t i = 0; i < m_cache.size(); ++i) {
        // A hit needs both the page and the exact pixel size. It moves to the back, so the front
        // is always the least recently used entry.
        if (m_cache[i].page == page && m_cache[i].size == size) {
            Cached hit = std::move(m_cache[i]);
            m_cache.erase(m_cache.begin() + long(i));
            m_cache.push_back(std::move(hit));
            return m_cache.back().image;
        }
    }
    QImage image = m_doc->render(page, size);
    // A failed render becomes a white page of the requested size and is cached too, so it is not
    // retried on every paint.
    if (image.isNull()) {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    m_cache.push_back({page, size, image});
    if (m_cache.size() > kCachedPages)
        m_cache.erase(m_cache.begin());
    return image;
}

void TPdfPageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Mid));
    if (!m_doc || m_doc->pageCount() <= 0)
        return;
    const double ppp = pixelsPerPoint();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const double top = scroll.y(), bottom = top + viewport()->height();
    // The loop starts at the page at the top of the view and stops at the first page that starts
    // below the bottom.
    for (int page = pageAt(top); page >= 0 && page < m_doc->pageCount(); ++page) {
        const QRectF r = pageRect(page);
        if (r.top() > bottom)
            break;
        const QRectF onScreen = r.translated(-scroll);
        const QSize size(std::min(kMaxImageSide, int(std::lround(r.width()))),
                         std::min(kMaxImageSide, int(std::lround(r.height()))));
        // This is a soft shadow 2 px down and to the right of the page.
        painter.fillRect(onScreen.translated(2, 2), QColor(0, 0, 0, 60));
        // Pages are rendered with a transparent background: the paper is white.
        painter.fillRect(onScreen, Qt::white);
        painter.drawImage(onScreen, pageImage(page, size));

        // Converts page rectangles given in points, with a top-left origin, into viewport pixels.
        auto toScreen = [&](const QRectF& pts) {
            return QRectF(onScreen.left() + pts.left() * ppp, onScreen.top() + pts.top() * ppp, pts.width() * ppp,
                          pts.height() * ppp);
        };
        if (m_search && !m_search->searchString().isEmpty()) {
            for (const QPdfLink& hit : m_search->resultsOnPage(page))
                for (const QRectF& rect : hit.rectangles())
                    painter.fillRect(toScreen(rect), QColor(255, 220, 0, 110));
        }
        if (page == m_hitPage)
            for (const QRectF& rect : m_hitRects)
                painter.fillRect(toScreen(rect).adjusted(-1, -1, 1, 1), QColor(255, 120, 0, 130));
        if (page == m_selPage) {
            for (const QPolygonF& poly : m_selBounds) {
                QPolygonF screen;
                for (const QPointF& p : poly)
                    screen << QPointF(onScreen.left() + p.x() * ppp, onScreen.top() + p.y() * ppp);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(60, 120, 255, 90));
                painter.drawPolygon(screen);
            }
        }
    }
}

void TPdfPageView::resizeEvent(QResizeEvent* event) {
    // The page is read before the base class resizes, because resizing changes what currentPage
    // computes.
    const int page = currentPage();
    QAbstractScrollArea::resizeEvent(event);
    // Custom zoom keeps its pixels per point across a resize, so its cached images still fit; the
    // fit modes change scale.
    if (m_mode != ZoomMode::Custom)
        m_cache.clear();
    relayout();
    // Fit modes scroll back to the same page and report the new zoom.
    if (page >= 0 && m_mode != ZoomMode::Custom) {
        goToPage(page);
        Q_EMIT zoomChanged(zoomFactor());
    }
}

// The scroll bars have already moved, so the viewport is repainted from their values instead of
// shifting pixels.
void TPdfPageView::scrollContentsBy(int, int) {
    emitPageIfChanged();
    viewport()->update();
}

void TPdfPageView::emitPageIfChanged() {
    const int page = currentPage();
    if (page != m_lastPage) {
        m_lastPage = page;
        Q_EMIT currentPageChanged(page);
    }
}

void TPdfPageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and multiplies the zoom by 1.2: two notches from 1 give
        // 1.44, which setZoomFactor then clamps.
        const double steps = event->angleDelta().y() / 120.0;
        setZoomFactor(zoomFactor() * std::pow(1.2, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

QPointF TPdfPageView::toPagePoints(QPoint pos, int* page) const {
    // The viewport position plus the scroll offset gives document pixels, which are then made
    // page-relative and divided into points.
    const QPointF doc = QPointF(pos) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    *page = pageAt(doc.y());
    if (*page < 0)
        return {};
    const QRectF r = pageRect(*page);
    return (doc - r.topLeft()) / pixelsPerPoint();
}

void TPdfPageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_doc)
        return QAbstractScrollArea::mousePressEvent(event);
    m_selStart = toPagePoints(event->position().toPoint(), &m_selPage);
    m_selBounds.clear();
    m_selectionText.clear();
    // A press outside every page starts no selection.
    m_selecting = m_selPage >= 0;
    viewport()->update();
}

void TPdfPageView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting)
        return;
    int page = -1;
    QPointF end = toPagePoints(event->position().toPoint(), &page);
    // When the drag leaves the start page, the end snaps to that page's bottom-right corner when
    // moving down, or its top-left corner when moving up.
    if (page != m_selPage) // a selection stays on the page it began on
        end = page > m_selPage ? QPointF(pageSizePts(m_selPage).width(), pageSizePts(m_selPage).height())
                               : QPointF(0, 0);
    const QPdfSelection selection = m_doc->getSelection(m_selPage, m_selStart, end);
    m_selBounds = selection.bounds();
    m_selectionText = selection.text();
    viewport()->update();
}

void TPdfPageView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_selecting)
        mouseMoveEvent(event);
    m_selecting = false;
}

void TPdfPageView::copySelection() const {
    if (!m_selectionText.isEmpty())
        QApplication::clipboard()->setText(m_selectionText);
}

void TPdfPageView::keyPressEvent(QKeyEvent* event) {
    // Copy is handled here; every other key goes to the scroll area for scrolling.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace veritan::preview

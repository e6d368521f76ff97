/*
 * Implements the view splitter: before its first show it keeps B at a stored size and gives A the
 * rest; afterwards each resize recomputes both sides from the split just before it.
 */
#include "framework/ViewSplitter.h"

#include "framework/ViewBase.h"

#include <QResizeEvent>

namespace veritan {

TViewSplitter::TViewSplitter(Qt::Orientation orientation, int minimum, QWidget* parent)
    : QSplitter(orientation, parent), m_minimum(minimum), m_bFloor(minimum + kThickness) {
    setHandleWidth(kThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

int TViewSplitter::bSize() const {
    if (m_initialB >= 0 || count() < 2)
        return m_initialB;
    return sizes().value(1);
}

int TViewSplitter::containerSize() const {
    return orientation() == Qt::Horizontal ? width() : height();
}

void TViewSplitter::applyInitialB(int container) {
    // Example: with minimum 100 and a stored B of 80, B becomes 100, and it is set only when the
    // container is at least 100 + 100 + 3 = 203.
    const int b = std::max(m_initialB, m_minimum);
    // Layouts pass through sizes too small for the stored size; those are left to the splitter.
    if (container >= b + m_minimum + kThickness)
        setSizes({container - b - kThickness, b});
}

std::pair<int, int> TViewSplitter::ProportionalSplit(int minimum, int bFloor, int a, int b,
                                                     int containerSize) {
    const int old = a + b + kThickness;
    const double ratio = old > 0 ? static_cast<double>(containerSize) / old : 1.0;
    const int newA = TfrmViewBase::ProportionalSize(minimum, a, ratio);
    // Example: A 300 and B 200 make old 503; a container of 1006 gives ratio 2, A 600 and B 1006 -
    // 600 - 3 = 403.
    int newB = containerSize - newA - kThickness;
    if (newB < bFloor)
        newB = bFloor;
    // A is recomputed from the final B, so a B raised to its floor takes its pixels from A.
    return {containerSize - newB - kThickness, newB};
}

void TViewSplitter::resizeEvent(QResizeEvent* event) {
    // Taken before the base class redistributes the space, because the proportional rule needs the
    // old split.
    const QList<int> before = sizes();
    QSplitter::resizeEvent(event);
    if (count() < 2)
        return;
    const int container = orientation() == Qt::Horizontal ? event->size().width() : event->size().height();
    if (container <= 0)
        return;
    // Until the view is first shown B keeps its stored size and A takes the rest.
    if (!m_shown) {
        if (m_initialB >= 0)
            applyInitialB(container);
        return;
    }
    if (!m_proportional || before.size() < 2 || before[0] + before[1] <= 0)
        return;
    const auto [a, b] = ProportionalSplit(m_minimum, m_bFloor, before[0], before[1], container);
    setSizes({a, b});
}

void TViewSplitter::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_initialB >= 0 && count() >= 2)
        applyInitialB(containerSize());
    m_initialB = -1;
}

} // namespace veritan

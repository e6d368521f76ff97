/*
 * A QSplitter whose createHandle makes TRuleSplitterHandle, so mouse drags and tryMoveHandle both
 * pass through tryMove. tryMove works out the size the ruled widget would get and calls
 * moveSplitter only when canResize accepts it.
 */
#include "framework/RuleSplitter.h"

#include <QMouseEvent>

namespace veritan {

TRuleSplitter::TRuleSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setChildrenCollapsible(false);
}

QSplitterHandle* TRuleSplitter::createHandle() {
    return new TRuleSplitterHandle(orientation(), this);
}

bool TRuleSplitter::tryMoveHandle(int pos) {
    // handle(1) sits between the first and second widgets; with fewer than two widgets, or another
    // handle type, it is null and nothing moves.
    auto* h = qobject_cast<TRuleSplitterHandle*>(handle(1));
    return h && h->tryMove(pos);
}

TRuleSplitterHandle::TRuleSplitterHandle(Qt::Orientation orientation, TRuleSplitter* parent)
    : QSplitterHandle(orientation, parent), m_splitter(parent) {}

bool TRuleSplitterHandle::tryMove(int pos) {
    const int total = orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    // Example: total 800, handle width 5, pos 600 leaves 800 - 600 - 5 = 195 for the last widget;
    // otherwise the first widget gets pos.
    const int newSize = m_splitter->ruleOnLastWidget ? total - pos - m_splitter->handleWidth() : pos;
    // Without a rule every position is accepted.
    if (m_splitter->canResize && !m_splitter->canResize(newSize))
        return false;
    moveSplitter(pos);
    return true;
}

void TRuleSplitterHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Remembers where inside the handle the press landed, so the handle keeps that grip
        // instead of jumping.
        m_offset = pick(event->position().toPoint());
        m_pressed = true;
    }
}

void TRuleSplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    // The cursor in splitter coordinates minus the grip offset is the handle's new position; a
    // refused move leaves it unchanged.
    const int pos = pick(m_splitter->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
    tryMove(pos);
}

void TRuleSplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
}

} // namespace veritan

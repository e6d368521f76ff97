#include "views/PreviewHost.h"

#include "framework/ViewBase.h"
#include "preview/PreviewPane.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace veritan {

namespace {

// The bar between the lists and the pane; dragging it sets the pane's width. (A layout rather than a
// splitter keeps the view's own panels sized exactly as without the pane.)
class TPreviewHandle : public QWidget {
public:
    TPreviewHandle(TPreviewHost* host, QWidget* parent) : QWidget(parent), m_host(host) {
        setObjectName(QStringLiteral("splPreview"));
        setFixedWidth(3);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), palette().color(QPalette::Mid));
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_startX = event->globalPosition().x();
        m_startWidth = m_host->Width();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            m_host->SetWidth(int(m_startWidth - (event->globalPosition().x() - m_startX)));
    }

private:
    TPreviewHost* m_host;
    double m_startX = 0;
    int m_startWidth = 0;
};

} // namespace

TPreviewHost::TPreviewHost(TfrmViewBase* view, std::function<void()> open)
    : QObject(view), m_view(view), m_open(std::move(open)) {
    setObjectName(QStringLiteral("PreviewHost"));
}

TPreviewHost* TPreviewHost::Attach(TfrmViewBase* view, std::function<void()> open) {
    if (TPreviewHost* existing = Of(view))
        return existing;
    auto* host = new TPreviewHost(view, std::move(open));
    QWidget* base = view->pnlBase();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* outer = static_cast<QBoxLayout*>(view->layout());
    const int at = outer->indexOf(base);
    outer->removeWidget(base);
    outer->insertLayout(at, row, 1);
    row->addWidget(base, 1);
    host->m_handle = new TPreviewHandle(host, view);
    host->m_pane = new preview::TPreviewPane(view);
    row->addWidget(host->m_handle);
    row->addWidget(host->m_pane);
    host->m_width = std::max(kMinimumWidth, view->ExRg().ReadInteger("PREVIEW_WIDTH", 420));
    host->m_pane->setFixedWidth(host->m_width);
    host->m_shown = view->ExRg().ReadBool("PREVIEW_VISIBLE", false);
    host->m_pane->setVisible(host->m_shown);
    host->m_handle->setVisible(host->m_shown);
    host->m_pane->followSelection();
    view->installEventFilter(host);
    connect(host->m_pane, &preview::TPreviewPane::openRequested, host, [host] {
        if (host->m_open)
            host->m_open();
    });
    return host;
}

TPreviewHost* TPreviewHost::Of(const TfrmViewBase* view) {
    return view ? view->findChild<TPreviewHost*>(QStringLiteral("PreviewHost"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

int TPreviewHost::room() const {
    // The lists and the information beside them never get less than their layout's minimum: a pane wider
    // than what is left would push the view past its own edge, where both are cut off.
    const QWidget* base = m_view->pnlBase();
    const int lists = std::max({kListMinimum, base->minimumSizeHint().width(), base->minimumWidth()});
    return m_view->width() - m_handle->width() - lists;
}

void TPreviewHost::SetWidth(int width) {
    m_width = std::clamp(width, kMinimumWidth, std::max(kMinimumWidth, room()));
    fitWidth();
}

void TPreviewHost::fitWidth() {
    // Narrower than its usual minimum when the view has not the room: the window widened gives it back.
    const int free = room();
    m_pane->setFixedWidth(free >= kMinimumWidth ? std::min(m_width, free) : std::max(free, 0));
}

bool TPreviewHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize && m_shown)
        fitWidth();
    return QObject::eventFilter(watched, event);
}

void TPreviewHost::SetShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown && m_view->width() > 0)
        SetWidth(m_width);
    m_handle->setVisible(shown);
    m_pane->setVisible(shown);
    if (!shown)
        m_pane->setFile({}); // nothing held open while hidden
}

void TPreviewHost::Save() {
    m_view->ExRg().WriteBool("PREVIEW_VISIBLE", m_shown);
    m_view->ExRg().WriteInteger("PREVIEW_WIDTH", m_width);
}

} // namespace veritan

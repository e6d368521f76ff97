#include "views/PreviewHost.h"

#include "framework/ViewBase.h"
#include "preview/PreviewPane.h"

#include <QEvent>
#include <QLayout>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace veritan {

namespace {
constexpr int kMinimumWidth = 160;
}

TPreviewHost::TPreviewHost(TfrmViewBase* view, std::function<void()> open)
    : QObject(view), m_view(view), m_open(std::move(open)) {
    setObjectName(QStringLiteral("PreviewHost"));
}

TPreviewHost* TPreviewHost::Attach(TfrmViewBase* view, std::function<void()> open) {
    if (TPreviewHost* existing = Of(view))
        return existing;
    auto* host = new TPreviewHost(view, std::move(open));
    QWidget* base = view->pnlBase();
    host->m_splitter = new QSplitter(Qt::Horizontal, view);
    host->m_splitter->setObjectName(QStringLiteral("splPreview"));
    host->m_splitter->setChildrenCollapsible(false);
    host->m_splitter->setHandleWidth(3);
    delete view->layout()->replaceWidget(base, host->m_splitter);
    host->m_splitter->addWidget(base);
    host->m_pane = new preview::TPreviewPane(host->m_splitter);
    host->m_pane->setMinimumWidth(kMinimumWidth);
    host->m_splitter->addWidget(host->m_pane);
    host->m_splitter->setStretchFactor(0, 1);
    host->m_splitter->setStretchFactor(1, 0);
    host->m_width = std::max(kMinimumWidth, view->ExRg().ReadInteger("PREVIEW_WIDTH", 420));
    host->m_shown = view->ExRg().ReadBool("PREVIEW_VISIBLE", false);
    host->m_pane->setVisible(host->m_shown);
    host->m_pane->followSelection();
    connect(host->m_pane, &preview::TPreviewPane::openRequested, host, [host] {
        if (host->m_open)
            host->m_open();
    });
    // The stored width can only be applied once the splitter has its real width.
    host->m_splitter->installEventFilter(host);
    QTimer::singleShot(0, host, [host] { host->applyWidth(); });
    return host;
}

TPreviewHost* TPreviewHost::Of(const TfrmViewBase* view) {
    return view ? view->findChild<TPreviewHost*>(QStringLiteral("PreviewHost"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void TPreviewHost::applyWidth() {
    if (!m_shown || m_splitter->width() <= kMinimumWidth * 2)
        return;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    const int width = std::clamp(m_width, kMinimumWidth, std::max(kMinimumWidth, total - 200));
    m_splitter->setSizes({total - width, width});
    m_widthApplied = true;
}

bool TPreviewHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_splitter && event->type() == QEvent::Resize && !m_widthApplied)
        applyWidth();
    return QObject::eventFilter(watched, event);
}

void TPreviewHost::SetShown(bool shown) {
    if (shown == m_shown)
        return;
    if (!shown && m_pane->isVisible())
        m_width = m_pane->width();
    m_shown = shown;
    m_pane->setVisible(shown);
    if (shown) {
        m_widthApplied = false;
        applyWidth();
    }
    else
        m_pane->setFile({}); // nothing held open while hidden
}

void TPreviewHost::Save() {
    if (m_pane->isVisible())
        m_width = m_pane->width();
    m_view->ExRg().WriteBool("PREVIEW_VISIBLE", m_shown);
    m_view->ExRg().WriteInteger("PREVIEW_WIDTH", m_width);
}

} // namespace veritan

/*
 * Installs, once, a factory that embeds the thumbnail view for a kind (files, documents or
 * specimen photographs) into the given panel and wraps it in a part. The part forwards focus,
 * reset and list-panel visibility to that view, and the view is handed the host's selection
 * callback before the part is returned.
 */
#include "thumbs/ThumbParts.h"

#include "parts/ContentsViews.h"
#include "thumbs/ThumbViews.h"

namespace veritan {

namespace {

class TContentsThumbPart : public TThumbPart {
public:
    explicit TContentsThumbPart(TfrmContentsThumbView* view) : m_view(view) {}
    // The part owns the embedded form: destroying the part releases it.
    ~TContentsThumbPart() override { ReleasePartForm(m_view); }
    TForm* form() const override { return m_view; }
    QWidget* list() const override { return m_view->ListView(); }
    void FocusList() override { m_view->FocusList(); }
    // Re-attaches state tracking to the open deliverable's construction tree, then empties the
    // grid.
    void Reset() override { m_view->ReloadParts(); }
    void SetListPanelVisible(bool visible) override { m_view->pnlListView()->setVisible(visible); }

private:
    TfrmContentsThumbView* m_view;
};

} // namespace

void InstallThumbnailViews() {
    // A factory already set is kept, so a second call does nothing.
    if (ThumbPartFactory())
        return;
    SetThumbPartFactory([](TThumbKind kind, QWidget* pnlThumb,
                           std::function<void(TCustomEntity*)> hostSelect) -> std::unique_ptr<TThumbPart> {
        TfrmContentsThumbView* view = nullptr;
        switch (kind) {
        case TThumbKind::Files:
            view = EmbedPartForm<TfrmFilesThumbView>(pnlThumb);
            break;
        case TThumbKind::Documents:
            view = EmbedPartForm<TfrmDocThumbView>(pnlThumb);
            break;
        case TThumbKind::TestPictures:
            view = EmbedPartForm<TfrmTestPicThumbView>(pnlThumb);
            break;
        }
        view->setHostSelect(std::move(hostSelect));
        return std::make_unique<TContentsThumbPart>(view);
    });
}

} // namespace veritan

#pragma once
// The preview pane beside a list view: put to the right of the view's panel with a handle to drag its
// width, following the selected file, its visibility and width kept in the view's settings section.

#include <QObject>

#include <functional>

class QWidget;

namespace veritan {

class TfrmViewBase;
namespace preview {
class TPreviewPane;
}

class TPreviewHost : public QObject {
    Q_OBJECT
public:
    // Adds the pane to the view (after its parts were created). `open` opens the selected file as the
    // view's list does on a double click.
    static TPreviewHost* Attach(TfrmViewBase* view, std::function<void()> open);
    // The host of a view, or null for views without a preview.
    static TPreviewHost* Of(const TfrmViewBase* view);

    bool Shown() const { return m_shown; }
    void SetShown(bool shown);
    int Width() const { return m_width; }
    // Sets the pane's width, keeping the lists at least their minimum width.
    void SetWidth(int width);
    // Writes visibility and width into the view's settings (when the view releases its parts).
    void Save();
    preview::TPreviewPane* Pane() const { return m_pane; }

    static constexpr int kMinimumWidth = 160;
    static constexpr int kListMinimum = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPreviewHost(TfrmViewBase* view, std::function<void()> open);
    // The pane at the wanted width, or narrower when the view has not the room for it.
    void fitWidth();
    // The width the lists leave for the pane.
    int room() const;

    TfrmViewBase* m_view;
    QWidget* m_handle = nullptr;
    preview::TPreviewPane* m_pane = nullptr;
    std::function<void()> m_open;
    bool m_shown = false;
    int m_width = 420;
};

} // namespace veritan

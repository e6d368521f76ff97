#pragma once
// The base of the nine top-level views of the main window's right-hand panel, and the catalogue through
// which the main window finds them by ViewType.

#include "base/SettingsStore.h"
#include "framework/PartForm.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace veritan {

class TfrmViewBase : public TForm {
    Q_OBJECT
public:
    explicit TfrmViewBase(QWidget* parent = nullptr);
    ~TfrmViewBase() override;

    // Embed the part forms of the view.
    virtual void CreateParts() {}
    // Release them.
    virtual void ReleaseParts() {}
    // Make them visible (every show).
    virtual void ShowParts() {}
    // Reset them after a deliverable was read.
    virtual void ReloadParts() {}
    // List or thumbnail mode (true for thumbnails); only the list views react.
    virtual void SetThumbnailMode(bool thumbnails) { m_thumbnails = thumbnails; }
    bool thumbnailMode() const { return m_thumbnails; }

    // The larger of minimum and size x ratio rounded to the nearest integer.
    static int ProportionalSize(int minimum, int size, double ratio);

    // The area in which a view lays out its splitters and panels.
    QWidget* pnlBase() const { return m_pnlBase; }
    // The view's settings section ("frmEdlDocView" until the view sets its own).
    TExtRegistry& ExRg() const { return *m_exRg; }
    void setSettingsSection(const std::string& section) { m_exRg->SetSection(section); }
    // Set from creation until the end of the first show; resize handlers do nothing meanwhile.
    bool notYetShown() const { return m_notYetShown; }

    void formCreate() override;
    void formDestroy() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_pnlBase = nullptr;
    std::unique_ptr<TExtRegistry> m_exRg;
    bool m_notYetShown = true;
    bool m_thumbnails = false;
};

// The views the main window can show, by ViewType (1 to 9). A view that no entry provides leaves an empty
// right-hand area. Later views join by registering here, without touching the main window.
class TViewCatalog {
public:
    using Factory = std::function<TfrmViewBase*()>;

    static TViewCatalog& instance();

    void Register(std::uint8_t viewType, Factory factory);
    bool Has(std::uint8_t viewType) const { return m_factories.count(viewType) != 0; }
    // A new, not yet embedded view; null when none is registered.
    TfrmViewBase* Create(std::uint8_t viewType) const;

    // The inspection-state pane shown above the right-hand views (null factory: empty pane).
    void RegisterInspectStateView(std::function<TForm*()> factory) { m_stateView = std::move(factory); }
    TForm* CreateInspectStateView() const { return m_stateView ? m_stateView() : nullptr; }

private:
    std::map<std::uint8_t, Factory> m_factories;
    std::function<TForm*()> m_stateView;
};

} // namespace veritan

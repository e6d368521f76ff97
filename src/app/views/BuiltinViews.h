#pragma once
// The top-level views of the right-hand panel that this program holds so far.

#include "framework/ViewBase.h"

namespace veritan {

// Registers the views built into the program (called once by the main window before it creates them).
void RegisterBuiltinViews(TViewCatalog& catalog);

class TfrmEdlIndexInfoView;
class TfrmEdlSubFolerInfoView;

// ViewType 1: the construction information.
class TfrmIndexView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmIndexView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;
    TfrmEdlIndexInfoView* infoView() const { return m_info; }

private:
    TfrmEdlIndexInfoView* m_info = nullptr;
};

// ViewType 5: a folder without contents of its own.
class TfrmFolderInfoView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmFolderInfoView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;

private:
    TfrmEdlSubFolerInfoView* m_info = nullptr;
};

} // namespace veritan

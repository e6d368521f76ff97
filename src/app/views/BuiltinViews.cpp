/*
 * Defines two simple views, each embedding one part form in its base panel. They are registered
 * under view types 1 and 5, then the list views are added.
 */
#include "views/BuiltinViews.h"

#include "parts/EntityInfoViews.h"
#include "views/ListViews.h"

namespace veritan {

TfrmIndexView::TfrmIndexView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmIndexView"));
    setSettingsSection("frmIndexView");
}

void TfrmIndexView::CreateParts() {
    m_info = EmbedPartForm<TfrmEdlIndexInfoView>(pnlBase());
}

void TfrmIndexView::ReleaseParts() {
    ReleasePartForm(m_info);
    // Reset so that ShowParts and ReloadParts skip the released form.
    m_info = nullptr;
}

void TfrmIndexView::ShowParts() {
    if (m_info)
        m_info->show();
}

void TfrmIndexView::ReloadParts() {
    if (m_info)
        m_info->ReloadHeaderNames();
}

TfrmFolderInfoView::TfrmFolderInfoView(QWidget* parent) : TfrmViewBase(parent) {
    setObjectName(QStringLiteral("frmFolderInfoView"));
    setSettingsSection("frmFolderInfoView");
}

void TfrmFolderInfoView::CreateParts() {
    m_info = EmbedPartForm<TfrmEdlSubFolerInfoView>(pnlBase());
}

void TfrmFolderInfoView::ReleaseParts() {
    ReleasePartForm(m_info);
    m_info = nullptr;
}

void TfrmFolderInfoView::ShowParts() {
    if (m_info)
        m_info->show();
}

void RegisterBuiltinViews(TViewCatalog& catalog) {
    // An existing registration wins, so a factory registered earlier for the type is not replaced.
    if (!catalog.Has(1))
        catalog.Register(1, [] { return new TfrmIndexView; });
    if (!catalog.Has(5))
        catalog.Register(5, [] { return new TfrmFolderInfoView; });
    RegisterListViews(catalog);
}

} // namespace veritan

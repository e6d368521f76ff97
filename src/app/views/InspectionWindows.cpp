/*
 * Wires the inspection forms into the view catalog and the shared service hooks. Each hook is set
 * only while it is still empty, so one installed earlier stays. exportHistoryOnExit reports true
 * only when the output dialog is accepted.
 */
#include "views/InspectionWindows.h"

#include "dialogs/SetupOutputInfo.h"
#include "forms/InspectJournalKeeper.h"
#include "framework/Services.h"
#include "framework/ViewBase.h"
#include "parts/EdlInspectHistory.h"
#include "parts/EdlInspectState.h"

namespace veritan {

void RegisterInspectionWindows(TViewCatalog& catalog) {
    catalog.RegisterInspectStateView([] { return new TfrmEdlInspectStateView; });
}

void RegisterInspectionServices() {
    TAppServices& s = TAppServices::instance();
    if (!s.createHistoryPage)
        s.createHistoryPage = [] { return new TfrmEdlInspectHistoryView; };
    if (!s.exportHistoryOnExit)
        s.exportHistoryOnExit = [](QWidget* parent) {
            return ShowOutputInfo(parent, true, TOutputKind::Csv) == QDialog::Accepted;
        };
    if (!s.treeRead)
        s.treeRead = [] { JournalTreeRead(); };
    if (!s.deliverableRead)
        s.deliverableRead = [](QWidget* parent) { OfferJournalRestore(parent); };
    if (!s.deliverableClosed)
        s.deliverableClosed = [] { CloseInspectJournal(); };
}

} // namespace veritan

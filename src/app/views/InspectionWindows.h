#pragma once
// The inspection windows join the main window here: the state pane, the history page, the history output
// asked for before data is discarded, and the journal of unsaved marks.

namespace veritan {

class TViewCatalog;

// The state pane, in the view catalog.
void RegisterInspectionWindows(TViewCatalog& catalog);
// The history page, the history output on exit and the journal hooks, in the program's services.
void RegisterInspectionServices();

} // namespace veritan

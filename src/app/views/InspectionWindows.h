#pragma once
// The inspection windows join the main window here: the state pane, the history page, the history output
// asked for before data is discarded, and the journal of unsaved marks.

namespace veritan {

class TViewCatalog;

void RegisterInspectionWindows(TViewCatalog& catalog);

} // namespace veritan

#pragma once
// Which entity carries an item's inspection state, the rules that change states on their own, and the
// question about saving a modified history. The views call these; nothing here shows a window.

#include "inspection/InspectHistory.h"
#include "inspection/SystemSettings.h"
#include "model/EntityTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace veritan {

// The entity that holds the state and comment of what the user sees: a file itself; a document's first
// file child; a survey folder (boring, test and soil-test views) itself; a binder in such a folder itself.
// Null for anything that is never inspected (other folders and binders, documents without files).
TCustomEntity* inspectCarrier(TCustomEntity* subject);

// A file of subject was opened for viewing. When it was found and handed to its viewer and the option
// is on, a carrier in "－" becomes "検査済"; returns whether the state changed.
bool markOpenedForViewing(TCustomEntity* subject, bool fileFound, const TSystemSettings& settings);

// The inspector changed the comment: it is stored on the carrier first; with the option on, a non-empty
// comment then turns any other state into "指摘あり". Returns false when subject has no carrier.
bool enterComment(TCustomEntity* subject, const std::string& comment, const TSystemSettings& settings);

// Sets the carrier's state by hand, unconditionally. Returns false when subject has no carrier.
bool setStateByHand(TCustomEntity* subject, std::uint8_t state);

// The question asked before the main window closes or the construction is switched.
inline constexpr std::string_view SaveHistoryQuestion =
    "検査履歴が変更されています。\r\n変更を保存しますか？";

enum class TSaveAnswer { Yes, No, Cancel };

// Whether the question must be asked at all: only when the history was modified and has entries.
bool saveQuestionNeeded(const TSystemSettings& settings, const TCustomInspectHistory& history);

// Runs the save question. ask shows SaveHistoryQuestion with Yes/No/Cancel; exportAll exports every
// entry to CSV (whatever the display filter) and returns true only when the export finished. Returns
// true when the caller may go on: nothing to ask, "No", or "Yes" with a finished export (which clears
// HistoryModified). A cancelled or failed export and "Cancel" keep the caller where it is. A missing
// ask or exportAll counts as cancelled, so no inspection result is dropped unasked.
bool confirmSaveHistory(TSystemSettings& settings, const TCustomInspectHistory& history,
                        const std::function<TSaveAnswer()>& ask, const std::function<bool()>& exportAll);

} // namespace veritan

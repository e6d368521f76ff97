/*
 * Decides which entity holds an item's inspection state and comment, and applies the rules that
 * change them. Every rule first maps its subject through inspectCarrier. A subject without a
 * carrier makes the rule return false and changes nothing. confirmSaveHistory asks the save
 * question only when saveQuestionNeeded holds, and only a finished export clears HistoryModified.
 */
#include "inspection/InspectRules.h"

namespace veritan {

namespace {
// A null folder, as FolderOf may give for a binder, counts as not a survey folder.
bool isSurveyFolder(const TEdlFolder* folder) {
    if (!folder)
        return false;
    const auto v = folder->Property.ViewType;
    return v == vtBoring || v == vtTest || v == vtSTList || v == vtST;
}
} // namespace

TCustomEntity* inspectCarrier(TCustomEntity* subject) {
    if (!subject)
        return nullptr;
    if (asFile(subject))
        return subject;
    if (auto* document = asDocument(subject)) {
        // Only the first file child in Children order is used; a document whose children hold no
        // file has no carrier.
        for (const auto& child : document->Children)
            if (asFile(child.get()))
                return child.get();
        return nullptr;
    }
    if (auto* folder = asFolder(subject))
        return isSurveyFolder(folder) ? subject : nullptr;
    // A binder is judged by the view type of the folder that holds it, not by its own.
    if (asBinder(subject))
        return isSurveyFolder(FolderOf(subject)) ? subject : nullptr;
    return nullptr;
}

bool markOpenedForViewing(TCustomEntity* subject, bool fileFound, const TSystemSettings& settings) {
    if (!fileFound || !settings.ExcecInspectState)
        return false;
    TCustomEntity* carrier = inspectCarrier(subject);
    // Only a carrier still in isNotInspected moves, so opening a file never overwrites isInspected
    // or isFinding.
    if (!carrier || carrier->InspectState() != isNotInspected)
        return false;
    carrier->SetInspectState(isInspected);
    return true;
}

bool enterComment(TCustomEntity* subject, const std::string& comment, const TSystemSettings& settings) {
    TCustomEntity* carrier = inspectCarrier(subject);
    if (!carrier)
        return false;
    carrier->SetComment(comment);
    // The comment is stored even with the option off. An empty comment never changes the state, so
    // clearing a comment leaves an existing finding in place.
    if (settings.CommentSetting && !comment.empty() && carrier->InspectState() != isFinding)
        carrier->SetInspectState(isFinding);
    return true;
}

bool setStateByHand(TCustomEntity* subject, std::uint8_t state) {
    TCustomEntity* carrier = inspectCarrier(subject);
    if (!carrier)
        return false;
    carrier->SetInspectState(state);
    return true;
}

bool saveQuestionNeeded(const TSystemSettings& settings, const TCustomInspectHistory& history) {
    return settings.HistoryModified && history.Count() > 0;
}

bool confirmSaveHistory(TSystemSettings& settings, const TCustomInspectHistory& history,
                        const std::function<TSaveAnswer()>& ask, const std::function<bool()>& exportAll) {
    if (!saveQuestionNeeded(settings, history))
        return true;
    // With no ask given, the answer is Cancel, so the caller stays put.
    const TSaveAnswer answer = ask ? ask() : TSaveAnswer::Cancel;
    switch (answer) {
    case TSaveAnswer::Yes:
        // A failed or cancelled export returns false and leaves HistoryModified set, so the same
        // question comes again next time.
        if (exportAll && exportAll()) {
            settings.HistoryModified = false;
            return true;
        }
        return false;
    case TSaveAnswer::No:
        return true;
    case TSaveAnswer::Cancel:
        break;
    }
    return false;
}

} // namespace veritan

/*
 * Turns history entries into CSV rows and writes them. HistoryRowOf gives each entry's five cells,
 * OutputEntries and OutputHoldsWholeHistory pick the entries and tell whether they cover the whole
 * history, and TOutputCSV::BuildList lays out the blocks that Write saves, turning any
 * std::exception into ErrorDetail.
 */
#include "inspection/OutputCSV.h"

#include "inspection/InspectMsgs.h"

#include <exception>

namespace veritan {

THistoryRow HistoryRowOf(const TCustomEntity& entity) {
    THistoryRow row;
    row.StateText = std::string(InspectStateText(entity.InspectState()));
    if (asFolder(&entity)) {
        row.Name = entity.JPNName;
    } else {
        row.FileName = entity.Name;
        // Any non-folder entity gives its own Name as the file name; under a document the name
        // cell takes the document's Name, elsewhere it repeats the entity's Name.
        const TEdlDocument* document = asDocument(entity.Parent);
        row.Name = document ? document->Name : entity.Name;
    }
    row.FolderPath = RelativeFolderPath(&entity);
    row.Comment = entity.Comment();
    return row;
}

std::vector<TCustomEntity*> OutputEntries(TInspectHistory& history, bool allEntries) {
    // With allEntries the history itself is copied; otherwise only the entries that pass the
    // current DisplayFilter, in the order of that list.
    const TCustomInspectHistory& list = allEntries ? history : history.FilteredList(history.DisplayFilter());
    return std::vector<TCustomEntity*>(list.begin(), list.end());
}

bool OutputHoldsWholeHistory(TInspectHistory& history, bool allEntries) {
    const std::uint8_t shown = history.DisplayFilter();
    // A filter of 0 counts as whole without asking FilteredList; otherwise the counts must match,
    // so 12 of 12 entries passes and 11 of 12 fails.
    return allEntries || shown == 0 || history.FilteredList(shown).Count() == history.Count();
}

TCsvList TOutputCSV::BuildList(const TNameValueList& standards, const std::vector<TCustomEntity*>& entries,
                               const TNameValueList& headerPairs) {
    TCsvList list;
    for (const auto& [name, value] : standards)
        list.Add({name, value});
    // Empty rows separate the blocks; each entry's cells follow the caption order: state, file
    // name, name, folder path, comment.
    list.Add({});
    for (const auto& [label, value] : headerPairs)
        list.Add({label, value});
    list.Add({});
    list.Add(TCsvRow(InspectColumnCaptions.begin(), InspectColumnCaptions.end()));
    for (const TCustomEntity* entity : entries) {
        THistoryRow row = HistoryRowOf(*entity);
        list.Add({std::move(row.StateText), std::move(row.FileName), std::move(row.Name),
                  std::move(row.FolderPath), std::move(row.Comment)});
    }
    return list;
}

bool TOutputCSV::Write(const std::filesystem::path& fileName, const TNameValueList& standards,
                       const std::vector<TCustomEntity*>& entries, const TNameValueList& headerPairs) {
    // Cleared first so that a success leaves no message from an earlier failure; only
    // std::exception is caught, and its what() text is kept.
    m_errorDetail.clear();
    try {
        BuildList(standards, entries, headerPairs).SaveToFile(fileName);
        return true;
    } catch (const std::exception& e) {
        m_errorDetail = e.what();
        return false;
    }
}

} // namespace veritan

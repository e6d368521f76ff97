#pragma once
// Writing the inspection history as CSV: the standards block, the construction details, then the
// history table. The file is the only store of inspection results between two runs, so it is written to
// a temporary file and renamed over the target: a failure never leaves half a file.

#include "inspection/CsvList.h"
#include "inspection/InspectHistory.h"
#include "inspection/OutPutInfo.h"
#include "model/EntityTree.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

inline constexpr std::string_view CsvOutputFailedMessage = "CSV出力に失敗しました。";

// One history entry as the CSV and the printed report show it.
struct THistoryRow {
    std::string StateText;  // "検査済" or "指摘あり"
    std::string FileName;   // the entity's Name; empty for a folder inspected as a whole
    std::string Name;       // a folder's JPNName; else the parent document's Name, or the entity's own
    std::string FolderPath; // names of the folders between the construction folder and the entity, '\'
    std::string Comment;
};

THistoryRow HistoryRowOf(const TCustomEntity& entity);

// The entries an output covers: the whole history, or those of its current display filter.
std::vector<TCustomEntity*> OutputEntries(TInspectHistory& history, bool allEntries);
// Whether such an output holds every entry of the history: only then is the history saved (the modified
// flag and the crash journal may be cleared); an export of one state leaves the other state unsaved.
bool OutputHoldsWholeHistory(TInspectHistory& history, bool allEntries);

class TOutputCSV {
public:
    // The rows of the file: standards, blank line, header pairs, blank line, column captions, entries.
    static TCsvList BuildList(const TNameValueList& standards, const std::vector<TCustomEntity*>& entries,
                              const TNameValueList& headerPairs);

    // Writes the file. False when anything failed: the old file (if any) is left as it was, the caller
    // shows CsvOutputFailedMessage and ErrorDetail() says what went wrong. A finished export is what
    // clears the history-modified flag; the caller does that on true.
    bool Write(const std::filesystem::path& fileName, const TNameValueList& standards,
               const std::vector<TCustomEntity*>& entries, const TNameValueList& headerPairs);

    const std::string& ErrorDetail() const { return m_errorDetail; }

private:
    std::string m_errorDetail;
};

} // namespace veritan

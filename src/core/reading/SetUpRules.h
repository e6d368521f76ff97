#pragma once
// The rules of the deliverable set-up wizard that need no window: which file is a folder's top
// management file, whether a deliverable can be read at all, the candidate standards and their check,
// the merged folder's name and the summary shown before reading starts.

#include "standards/Books.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace veritan {

class TMediaMergeUI;
class TDriveQuery;

// The names a top management file may have, in the order they are tried.
inline constexpr const char* kTopManagementFileNames[] = {"index_c.xml", "index_ec.xml", "index_mc.xml",
                                                          "index_d.xml", "index_ed.xml", "index_md.xml"};

// The top management file of a folder: of the six names, tried in order, the last one that exists
// there (matched without regard to case on disc). Empty when there is none.
std::string TopManagementFileName(const std::filesystem::path& folder);
// The same file's native path as it is spelt on disc; nullopt when there is none.
std::optional<std::filesystem::path> TopManagementFilePath(const std::filesystem::path& folder);

// The folder's top management file parses and its root has a child element "基礎情報".
bool IsReadableDeliverable(const std::filesystem::path& folder);

// Page 1: the candidate standards of the deliverable in dataPath for the organisation whose folder is
// ownerFolder. Every candidate with a code gets Name and History from the root attributes of its
// standard's FolderProperty.XML and XMLName from the value XMLName of that root's first child. A list
// whose only candidate has code 0 means that the deliverable does not follow the organisation's
// formats. Throws when OwnerData.xml or a FolderProperty.XML cannot be read.
void FindCandidateStandards(const std::filesystem::path& dataPath, const std::filesystem::path& ownerFolder,
                            TBooks& candidates);

// Page 2: the candidate's XMLName names, ignoring case, the top management file of dataPath.
bool XMLNameMatches(const TBook& candidate, const std::filesystem::path& dataPath);

// The text shown when the XMLName check fails.
std::string XMLNameMismatchMessage(const TBook& candidate);
// The text shown when no candidate fits (organisation name given).
std::string NoStandardMessage(const std::string& ownerName);

// The merged folder for a run on `date`: mergedPath + "yyyy_mm_dd" + "検査データ", followed by " (n)"
// when that exists, n being one more than the highest number already used that way (at least 2).
std::filesystem::path MergedFolderName(const std::filesystem::path& mergedPath,
                                       std::chrono::year_month_day date);

// What the wizard shows on its last page.
struct TSetUpSummary {
    std::string DataPath;
    std::string OwnerName;
    std::string BookName;
    std::string BookHistory;
    bool Merge = false;
    std::string MergedPath;
};
// The summary text: one line each, trimmed as a whole at the end.
std::string SetUpSummaryText(const TSetUpSummary& summary);

// The start step with merging chosen: creates the dated merged folder below mergedPath (with any
// missing parents) and merges every medium of the deliverable in dataPath into it. Returns the merged
// folder on success; on failure the folder is deleted with everything in it and nullopt is returned.
std::optional<std::filesystem::path> MergeIntoDatedFolder(const std::filesystem::path& dataPath,
                                                          const std::filesystem::path& mergedPath,
                                                          std::chrono::year_month_day date, TMediaMergeUI& ui,
                                                          const TDriveQuery& drives);

} // namespace veritan

#pragma once
// What the search view runs: which part of the deliverable a search covers, and the rows it lists.
// The top-level "PHOTO" folder is never searched from the view: its thousands of photograph records
// have their own thumbnail views.

#include "model/EntityTree.h"

#include <string>
#include <string_view>
#include <vector>

namespace veritan {

inline constexpr std::string_view SearchPromptText =
    "検索するデータを入力し、[検索実行]ボタンをクリックしてください。";
inline constexpr std::string_view SearchNothingFoundText = "検索した結果、何も見つかりませんでした。";
inline constexpr std::string_view SearchWaitText = "検索中...";

// The texts as the view takes them (untrimmed) and the case setting.
struct TSearchRequest {
    std::string Keyword;  // looked for in management information
    std::string FileName; // looked for in file names
    bool MatchCase = false;
};

// The search button is enabled while either text, trimmed of blanks and control characters, is not empty.
bool CanStartSearch(std::string_view keyword, std::string_view fileName);

// Runs one search. scope is the selected folder or binder (null when none):
// - the construction folder, or allFiles: every top-level folder except "PHOTO", in order;
// - a folder: that folder, unless it is named "PHOTO";
// - a binder: that binder;
// - null (without allFiles): nothing.
// Every search runs with no element name, at all levels. Returns the hits in search order.
std::vector<TEdlFile*> RunSearch(const TConstructionFolder& constructionFolder,
                                 const TCustomEntityNode* scope, bool allFiles,
                                 const TSearchRequest& request);

// One row of the result list.
struct TSearchHit {
    TEdlFile* File = nullptr;
    std::string DocumentName; // the file's Name when its parent is a folder, the document's when a document
    std::string FileName;     // the last path component of the file's name
    std::string FolderPath;   // names of the folders between the construction folder and the file, '\'
};

TSearchHit SearchHitOf(TEdlFile& file);

// The caption of the "selected" scope button for the selected folder or binder.
std::string SelectedScopeCaption(const TCustomEntityNode* selected);
// The scope group is hidden while the construction folder is selected (a search then covers all files).
bool ScopeGroupVisible(const TCustomEntityNode* selected);

} // namespace veritan

/*
 * Runs the search view's searches on a TSearchEntities built fresh for each request, picking the
 * nodes searched from the selected scope, and turns each hit into a result row. The case setting
 * is applied before the texts because TSearchEntities stores them converted. Also decides the
 * scope caption and whether the scope group is shown.
 */
#include "relations/SearchScope.h"

#include "relations/SearchEntities.h"

namespace veritan {

namespace {

constexpr const char* PhotoFolderName = "PHOTO";

// Every byte of a UTF-8 multibyte character is above ' ', so such a character counts as non-blank.
bool hasNonBlank(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return true;
    return false;
}

} // namespace

bool CanStartSearch(std::string_view keyword, std::string_view fileName) {
    return hasNonBlank(keyword) || hasNonBlank(fileName);
}

std::vector<TEdlFile*> RunSearch(const TConstructionFolder& constructionFolder,
                                 const TCustomEntityNode* scope, bool allFiles,
                                 const TSearchRequest& request) {
    TSearchEntities search;
    search.SetMatchCase(request.MatchCase); // before the texts: they are stored converted
    search.SetFileNameText(request.FileName);
    search.SetKeyword(request.Keyword);

    // Only folder children of the construction folder are searched; files or binders sitting
    // directly in it are not visited.
    if (scope == &constructionFolder || allFiles) {
        for (const auto& child : constructionFolder.Children)
            if (const TEdlFolder* folder = asFolder(child.get()); folder && folder->Name != PhotoFolderName)
                search.Search(*folder, {}, true);
    } else if (const TEdlFolder* folder = asFolder(scope)) {
        if (folder->Name != PhotoFolderName)
            search.Search(*folder, {}, true);
    } else if (const TEdlBinder* binder = asBinder(scope)) {
        search.Search(*binder, {}, true);
    }
    // The results are moved out of the local engine, which is discarded on return.
    return std::move(search.Results());
}

TSearchHit SearchHitOf(TEdlFile& file) {
    TSearchHit hit;
    hit.File = &file;
    // For a file directly in a folder the row shows the file's whole Name, not just the last path
    // component.
    if (asFolder(file.Parent))
        hit.DocumentName = file.Name;
    else if (const TEdlDocument* document = asDocument(file.Parent))
        hit.DocumentName = document->Name;
    hit.FileName = FileNameOf(file);
    hit.FolderPath = RelativeFolderPath(&file);
    return hit;
}

// A null selection, or any node that is not a binder, gets the folder wording.
std::string SelectedScopeCaption(const TCustomEntityNode* selected) {
    return std::string("選択された") + (asBinder(selected) ? "バインダ" : "フォルダ") + "内";
}

// A null selection is not a construction folder, so the group stays visible.
bool ScopeGroupVisible(const TCustomEntityNode* selected) {
    return !dynamic_cast<const TConstructionFolder*>(selected);
}

} // namespace veritan

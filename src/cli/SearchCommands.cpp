/*
 * Implements the search and relations commands: each checks its options before reading the
 * deliverable, so a usage error costs no read, then finds entities by path in the construction
 * folder and prints a JSON array with two-blank indentation. search runs RunSearch from the
 * construction folder or a given folder or binder and lists one row per file found. relations
 * builds the relation list for a document and, for meeting records, marks each row's place
 * relative to the document itself.
 */
#include "SearchCommands.h"

#include "EntityJson.h"
#include "Progress.h"
#include "Session.h"

#include "inspection/InspectData.h"
#include "relations/Relations.h"
#include "relations/SearchScope.h"

#include <iostream>
#include <string>

namespace veritan::cli {

namespace {

// The caption the relation view gives a pointer that leads nowhere.
constexpr const char* kInvalidRelationCaption = "(無効な関連付け)";

// Positions of a meeting-record row, as the relation view draws them.
enum MeetPosition : int { mpSelf = 1, mpUpper = 2, mpLower = 3 };

// Accepts either the name or its numeric code; anything else is a usage error naming the bad text.
int relationType(const std::string& text) {
    if (text == "meet" || text == "1")
        return rtMeet;
    if (text == "drawing" || text == "2")
        return rtDrawing;
    if (text == "photo" || text == "3")
        return rtPhoto;
    throw UsageError("--type needs meet, drawing or photo, got '" + text + "'");
}

} // namespace

int cmdSearch(const CliOptions& options) {
    options.checkFlags({"match-case", "all"});
    TSearchRequest request;
    request.Keyword = options.value("keyword").value_or("");
    request.FileName = options.value("file-name").value_or("");
    request.MatchCase = options.hasFlag("match-case");
    const bool allFiles = options.hasFlag("all");
    const auto scopePath = options.value("scope");
    // --scope and --all exclude each other; neither given means the default scope below.
    if (allFiles && scopePath)
        throw UsageError("search takes --scope PATH or --all, not both");
    // Checked before readDeliverable, so blank search terms fail without reading anything.
    if (!CanStartSearch(request.Keyword, request.FileName))
        throw UsageError("search needs a non-blank --keyword or --file-name");

    readDeliverable(options);
    TConstructionFolder& root = InspectData().ConstructionFolder();
    // Without a scope the search starts from the construction folder, as the view does when the tree's
    // top node is selected: every top-level folder but the photographs.
    const TCustomEntityNode* scope = &root;
    // The scope must be a folder or binder; a path to a document or file is refused.
    if (scopePath) {
        const TCustomEntity* entity = findEntityByPath(root, *scopePath);
        if (!entity)
            throw CommandError("--scope: no entity at '" + *scopePath + "'");
        if (!asFolder(entity) && !asBinder(entity))
            throw CommandError("--scope: '" + *scopePath + "' is neither a folder nor a binder");
        scope = asNode(entity);
    }

    Json list = Json::array();
    // A total of 0 marks the step count as unknown, so only the title is drawn.
    progress().start("検索中", 0);
    const auto found = RunSearch(root, scope, allFiles, request);
    progress().finish();
    TEntityPathNamer paths;
    // One row per found file, in RunSearch's order.
    for (TEdlFile* file : found) {
        const TSearchHit hit = SearchHitOf(*file);
        list.push_back({{"document_name", hit.DocumentName},
                        {"file_name", hit.FileName},
                        {"folder_path", hit.FolderPath},
                        {"entity_path", paths.PathOf(*file)}});
    }
    std::cout << list.dump(2) << "\n";
    return 0;
}

int cmdRelations(const CliOptions& options) {
    options.checkFlags({"has-relations"});
    const auto path = options.value("entity");
    if (!path)
        throw UsageError("relations needs --entity PATH");
    const bool quickTest = options.hasFlag("has-relations");
    const auto typeText = options.value("type");
    // --has-relations alone is enough; otherwise --type is required.
    if (!quickTest && !typeText)
        throw UsageError("relations needs --type meet|drawing|photo (or --has-relations)");
    // 0 when only --has-relations is given; that path returns before type is used.
    const int type = typeText ? relationType(*typeText) : 0;

    readDeliverable(options);
    TConstructionFolder& root = InspectData().ConstructionFolder();
    TCustomEntity* entity = findEntityByPath(root, *path);
    if (!entity)
        throw CommandError("no entity at '" + *path + "'");
    // Answered before the document check, so any entity, folders included, gets a plain true or
    // false.
    if (quickTest) {
        std::cout << Json(HasRelations(*entity)).dump() << "\n";
        return 0;
    }
    // The relation view is opened for a document; a file stands for the document that holds it.
    TEdlDocument* document = asDocument(entity);
    // A file is looked up through its parent; anything else that is not a document is refused.
    if (!document && asFile(entity))
        document = asDocument(entity->Parent);
    if (!document)
        throw CommandError("'" + *path + "' is not a document");

    TRelationList relations;
    MakeRelations(&root, *document, type, relations);
    // Index of the document itself in the list; if it is absent, self equals the size and every
    // row counts as upper.
    std::size_t self = 0;
    while (self < relations.size() && relations[self] != document)
        ++self;
    Json list = Json::array();
    for (std::size_t i = 0; i < relations.size(); ++i) {
        const TEdlDocument* related = relations[i];
        // A pointer that leads nowhere gets a null path and the fixed caption instead of its name.
        const bool invalid = related->IsInvalid();
        Json row;
        row["entity_path"] = invalid ? Json(nullptr) : Json(entityPath(*related));
        row["name"] = invalid ? std::string(kInvalidRelationCaption) : related->Name;
        row["invalid"] = invalid;
        // E.g. relations [A, doc, B] give A position 2 (upper), doc 1 (self), B 3 (lower); other
        // types get null.
        if (type == rtMeet)
            row["position"] = i < self ? mpUpper : i == self ? mpSelf : mpLower;
        else
            row["position"] = nullptr;
        list.push_back(row);
    }
    std::cout << list.dump(2) << "\n";
    return 0;
}

} // namespace veritan::cli

/*
 * Builds the list of documents related to a document for the meeting, drawing and photo relation
 * types. For drawings and photos, the text of each pointer element under the document's relation
 * element is searched for in the target folders, and the documents owning the matched files are
 * listed. For meeting records, serial links are followed in each direction through the MEET
 * folder. A lookup that finds nothing adds the invalid document as a placeholder, with its Parent
 * set to the folder searched. MakeRelations picks the maker by type and climbs to the tree root
 * when no root is given.
 */
#include "relations/Relations.h"

#include "base/Xml.h"
#include "relations/SearchEntities.h"

#include <algorithm>

namespace veritan {

namespace {

TEdlDocument& placeholder(TEdlFolder* lookedIn) {
    TInvalidDocument& invalid = InvalidDocument();
    // The folder searched is recorded so the placeholder can say where the lookup failed; it is
    // null when there is no such folder.
    invalid.Parent = lookedIn;
    return invalid;
}

TEdlFolder* findTarget(const TEdlFolder* root, const std::string& name) {
    return root ? root->FindFolder(name) : nullptr;
}

} // namespace

void TCustomRelationMaker::MakeRelations(TEdlDocument&, TRelationList& list) {
    // The base maker always yields an empty list.
    list.clear();
}

TRelationMaker::TRelationMaker(const TEdlFolder* root, std::string keyElementName,
                               const std::vector<std::string>& targetNames)
    : m_root(root), m_keyElementName(std::move(keyElementName)) {
    // Only names whose folders exist at construction are kept, in the given order.
    for (const std::string& name : targetNames)
        if (findTarget(root, name))
            m_targetFolderNames.push_back(name);
}

void TRelationMaker::MakeRelations(TEdlDocument& document, TRelationList& list) {
    list.clear();
    const pugi::xml_node relations = document.Node.child(RelationElementName);
    if (!relations)
        return;
    // Each non-empty pointer adds either the owning documents of every matched file or exactly one
    // placeholder.
    for (pugi::xml_node pointer : relations.children(m_keyElementName.c_str())) {
        const std::string keyword = NodeText(pointer);
        if (keyword.empty()) // not a text element: no pointer
            continue;
        TSearchEntities search; // a new search: letter case significant, whole text of the key element
        search.SetKeyword(keyword);
        for (const std::string& name : m_targetFolderNames)
            if (const TEdlFolder* folder = findTarget(m_root, name))
                search.Search(*folder, m_keyElementName, true);
        bool added = false;
        // Matched files whose parent is not a document are skipped.
        for (TEdlFile* file : search.Results())
            if (TEdlDocument* owner = asDocument(file->Parent)) {
                list.push_back(owner);
                added = true;
            }
        if (!added)
            list.push_back(&placeholder(
                m_targetFolderNames.empty() ? nullptr : findTarget(m_root, m_targetFolderNames[0])));
    }
}

TDrawingRelationMaker::TDrawingRelationMaker(const TEdlFolder* root)
    : TRelationMaker(root, "図面ファイル名", {"DRAWINGS", "DRAWINGF"}) {}

TPhotoRelationMaker::TPhotoRelationMaker(const TEdlFolder* root)
    : TRelationMaker(root, "シリアル番号", {"PHOTO"}) {}

void TMeetRelationMaker::MakeRelations(TEdlDocument& document, TRelationList& list) {
    list.clear();
    const pugi::xml_node serial = document.Node.child(SerialElementName);
    // A document without the serial element has no meeting relations.
    if (!serial)
        return;
    // The document seeds the list; links in direction 0 are inserted in front of it and the others
    // after it, so the chain stays in order.
    list.push_back(&document);
    for (std::size_t direction = 0; direction < LinkNames.size(); ++direction) {
        std::string link = AttrText(serial, LinkNames[direction]);
        if (!link.empty())
            follow(std::move(link), direction, list);
    }
    if (list.size() == 1) // a meeting record without neighbours has no relations
        list.clear();
}

void TMeetRelationMaker::follow(std::string serial, std::size_t direction, TRelationList& list) const {
    // With no MEET folder every search is skipped, so each non-empty link adds only a placeholder.
    TEdlFolder* meet = findTarget(m_root, MeetFolderName);
    auto add = [&](TEdlDocument* document) {
        if (direction == 0)
            list.insert(list.begin(), document);
        else
            list.push_back(document);
    };
    // Every step adds a record not yet in the list or ends the chain, so the walk always ends.
    while (true) {
        std::vector<TEdlFile*> found;
        if (meet) {
            TSearchEntities search;
            search.SetKeyword(serial);
            search.Search(*meet, SerialElementName, true);
            found = std::move(search.Results());
        }
        if (found.empty()) {
            add(&placeholder(meet));
            return;
        }
        TEdlDocument* next = nullptr;
        std::vector<const TEdlDocument*> repeated;
        for (TEdlFile* file : found) {
            TEdlDocument* owner = asDocument(file->Parent);
            // Only owners whose own serial element text equals the searched serial count as the
            // next record.
            if (!owner || ChildText(owner->Node, SerialElementName) != serial)
                continue;
            if (std::find(list.begin(), list.end(), owner) != list.end()) {
                // A circular chain: the record that comes round again is shown as the placeholder, once
                // however many of its files were found.
                if (std::find(repeated.begin(), repeated.end(), owner) == repeated.end()) {
                    repeated.push_back(owner);
                    add(&placeholder(meet));
                }
                continue;
            }
            add(owner);
            next = owner;
            break;
        }
        // Every owner found was already listed or did not match, so the chain ends here.
        if (!next)
            return;
        // The next record's link in the same direction continues the walk.
        serial = AttrText(next->Node.child(SerialElementName), LinkNames[direction]);
        if (serial.empty())
            return;
    }
}

void MakeRelations(const TEdlFolder* root, TEdlDocument& document, int relationType, TRelationList& list) {
    switch (relationType) {
    case rtMeet:
        TMeetRelationMaker(root).MakeRelations(document, list);
        return;
    case rtDrawing:
        TDrawingRelationMaker(root).MakeRelations(document, list);
        return;
    case rtPhoto:
        TPhotoRelationMaker(root).MakeRelations(document, list);
        return;
    default:
        throw ERelationTypeError(relationType);
    }
}

void MakeRelations(TEdlDocument& document, int relationType, TRelationList& list) {
    const TCustomEntity* top = &document;
    // Climbs the Parent links to the top entity, which then serves as the root.
    while (top->Parent)
        top = top->Parent;
    MakeRelations(asFolder(top), document, relationType, list);
}

bool HasRelations(const TCustomEntity& entity) {
    if (!entity.Node)
        return false;
    // Any non-empty link on the serial element is enough, even if it leads nowhere.
    if (const pugi::xml_node serial = entity.Node.child(TMeetRelationMaker::SerialElementName)) {
        for (const char* link : TMeetRelationMaker::LinkNames)
            if (!AttrText(serial, link).empty())
                return true;
    }
    if (const pugi::xml_node relations = entity.Node.child(TRelationMaker::RelationElementName))
        return !ChildText(relations, "図面ファイル名").empty() ||
               !ChildText(relations, "シリアル番号").empty();
    return false;
}

} // namespace veritan

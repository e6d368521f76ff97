#include "reading/BinderReader.h"

#include "base/Text.h"
#include "relations/SearchEntities.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace veritan {

namespace {

constexpr const char* kBinderName = "バインダ名";
constexpr const char* kStoreFolder = "格納フォルダ名";
constexpr const char* kFileName = "ファイル名";
constexpr const char* kSerialNumber = "シリアル番号";
constexpr const char* kNested = "バインダ情報";
// Binders nest as entities, and entity trees are freed recursively: deeper nesting in a file is
// ignored rather than allowed to exhaust the stack when the tree is discarded.
constexpr size_t kMaxBinderDepth = 64;

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Folder names come from the disc, where a copy may be named in another case than the binder file
// says; like every other name on the medium they compare without regard to case.
TEdlFolder* childFolderNamed(TEdlFolder& folder, const std::string& name) {
    for (const auto& child : folder.Children)
        if (TEdlFolder* sub = asFolder(child.get()); sub && equalsIgnoreCaseAscii(sub->Name, name))
            return sub;
    return nullptr;
}

// The first folder named `name` below folder, depth first in tree order, whatever its case.
TEdlFolder* findFolderNamed(TEdlFolder& folder, const std::string& name) {
    std::vector<std::pair<TEdlFolder*, size_t>> stack{{&folder, 0}};
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next >= current->Children.Count()) {
            stack.pop_back();
            continue;
        }
        TEdlFolder* sub = asFolder(current->Children[next++]);
        if (!sub)
            continue;
        if (equalsIgnoreCaseAscii(sub->Name, name))
            return sub;
        stack.emplace_back(sub, 0);
    }
    return nullptr;
}

// "DRAWINGS/SPEC" is a folder SPEC anywhere; "A/B" a folder B below the top folder A; "B" anywhere.
TEdlFolder* storageFolder(TConstructionFolder& construction, const std::string& text) {
    TEdlFolder* start = &construction;
    std::string name = text;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        if (!equalsIgnoreCaseAscii(text, "DRAWINGS/SPEC")) {
            start = childFolderNamed(construction, text.substr(0, slash));
            if (!start)
                return nullptr;
        }
        name = text.substr(slash + 1);
    }
    return findFolderNamed(*start, name);
}

bool isFolderNaming(const std::string& store) {
    const std::string upper = toUpperAscii(store);
    return (upper.find("OTHRS") != std::string::npos || upper.find("REGISTER") != std::string::npos) &&
           splitAt(store, '/').size() >= 3;
}

// Folder naming of an entry and of all its nested entries, without recursion.
void nameFolders(TConstructionFolder& construction, pugi::xml_node entry) {
    std::vector<pugi::xml_node> pending{entry};
    while (!pending.empty()) {
        const pugi::xml_node current = pending.back();
        pending.pop_back();
        TEdlFolder* folder = &construction;
        for (const std::string& part : splitAt(ChildText(current, kStoreFolder), '/')) {
            folder = childFolderNamed(*folder, part);
            if (!folder)
                break;
        }
        if (folder)
            folder->JPNName = ChildText(current, kBinderName);
        std::vector<pugi::xml_node> nested;
        for (pugi::xml_node child = current.child(kNested); child; child = child.next_sibling(kNested))
            nested.push_back(child);
        pending.insert(pending.end(), nested.rbegin(), nested.rend());
    }
}

std::unique_ptr<TEdlBinder> binderFrom(pugi::xml_node entry) {
    auto binder = std::make_unique<TEdlBinder>();
    binder->Name = ChildText(entry, kBinderName);
    binder->StoreFolderName = ChildText(entry, kStoreFolder);
    for (pugi::xml_node name = entry.child(kFileName); name; name = name.next_sibling(kFileName))
        binder->FileNames.push_back(NodeText(name));
    for (pugi::xml_node serial = entry.child(kSerialNumber); serial;
         serial = serial.next_sibling(kSerialNumber))
        binder->SerialNumbers.push_back(NodeText(serial));
    return binder;
}

// Moves the first entity found by the search (or the document holding it) from the folder into the binder.
void fileFirstHit(TSearchEntities& search, TEdlFolder& folder, TEdlBinder& binder,
                  const std::string& element) {
    search.Results().clear();
    search.Search(folder, element, false);
    if (search.Results().empty())
        return;
    TCustomEntity* entity = search.Results().front();
    while (entity->Parent && !asFolder(entity->Parent))
        entity = entity->Parent;
    auto* owner = asNode(entity->Parent);
    if (!owner)
        return;
    if (std::unique_ptr<TCustomEntity> moved = owner->Children.Remove(entity))
        binder.AddChild(std::move(moved));
}

void collectMembers(TConstructionFolder& construction, TEdlBinder& binder) {
    TEdlFolder* folder = storageFolder(construction, binder.StoreFolderName);
    if (!folder)
        return;
    for (const std::string& name : binder.FileNames) {
        if (name.empty())
            continue;
        TSearchEntities search;
        search.SetMatchCase(false); // file names, as on the disc
        search.SetExactFileName(true);
        search.SetFileNameText(name);
        fileFirstHit(search, *folder, binder, std::string());
    }
    for (const std::string& serial : binder.SerialNumbers) {
        if (serial.empty())
            continue;
        TSearchEntities search;
        search.SetMatchCase(true);
        search.SetKeyword(serial);
        fileFirstHit(search, *folder, binder, kSerialNumber);
    }
}

// The nested binders of an entry, below its binder, without recursion.
void createNestedBinders(TConstructionFolder& construction, pugi::xml_node entry, TEdlBinder& binder) {
    std::vector<std::pair<pugi::xml_node, TEdlBinder*>> pending{{entry.child(kNested), &binder}};
    while (!pending.empty()) {
        auto& [element, parent] = pending.back();
        if (!element) {
            pending.pop_back();
            continue;
        }
        const pugi::xml_node current = element;
        TEdlBinder* owner = parent;
        element = current.next_sibling(kNested);
        auto nested = binderFrom(current);
        TEdlBinder& made = *nested;
        owner->AddChild(std::move(nested));
        collectMembers(construction, made);
        if (const pugi::xml_node sub = current.child(kNested); sub && pending.size() < kMaxBinderDepth)
            pending.emplace_back(sub, &made);
    }
}

} // namespace

void RemoveBinders(TConstructionFolder& construction) {
    std::vector<TEdlFolder*> folders{&construction};
    while (!folders.empty()) {
        TEdlFolder* folder = folders.back();
        folders.pop_back();
        std::vector<TEdlBinder*> binders;
        for (const auto& child : folder->Children) {
            if (TEdlBinder* binder = asBinder(child.get()))
                binders.push_back(binder);
            else if (TEdlFolder* sub = asFolder(child.get()))
                folders.push_back(sub);
        }
        for (TEdlBinder* binder : binders) {
            // Everything filed in the binder and in binders nested in it goes back, in order.
            std::vector<TEdlBinder*> pending{binder};
            while (!pending.empty()) {
                TEdlBinder* current = pending.back();
                pending.pop_back();
                std::vector<TEdlBinder*> nested;
                std::vector<TCustomEntity*> members;
                for (const auto& child : current->Children) {
                    if (TEdlBinder* sub = asBinder(child.get()))
                        nested.push_back(sub);
                    else
                        members.push_back(child.get());
                }
                for (TCustomEntity* member : members)
                    folder->AddChild(current->Children.Remove(member));
                pending.insert(pending.end(), nested.rbegin(), nested.rend());
            }
            // Nested binders are emptied of everything but binders; free the chain from the bottom so
            // that a deep chain cannot exhaust the stack while it is freed.
            std::vector<TEdlBinder*> chain{binder};
            for (size_t i = 0; i < chain.size(); ++i)
                for (const auto& child : chain[i]->Children)
                    if (TEdlBinder* sub = asBinder(child.get()))
                        chain.push_back(sub);
            for (size_t i = chain.size(); i-- > 1;)
                if (auto* owner = asNode(chain[i]->Parent))
                    owner->Children.Remove(chain[i]).reset();
            folder->Children.Remove(binder).reset();
        }
    }
}

void TXMLBinderReader::LoadFromFile(const std::string& path) {
    m_file = loadXmlFile(path);
}

void TXMLBinderReader::Apply(TConstructionFolder& construction) const {
    RemoveBinders(construction);
    if (!m_file)
        return;
    for (pugi::xml_node entry = m_file->documentElement().first_child(); entry;
         entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element)
            continue;
        const std::string store = ChildText(entry, kStoreFolder);
        if (isFolderNaming(store)) {
            nameFolders(construction, entry);
            continue;
        }
        std::unique_ptr<TEdlBinder> binder = binderFrom(entry);
        TEdlFolder* folder = storageFolder(construction, store);
        if (!folder)
            continue;
        collectMembers(construction, *binder);
        TEdlBinder& placed = *binder;
        folder->Visible = true;
        folder->AddChild(std::move(binder));
        createNestedBinders(construction, entry, placed);
    }
}

} // namespace veritan

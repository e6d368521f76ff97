#include "EntityJson.h"

#include "model/EntityTree.h"

#include <sstream>
#include <vector>

namespace veritan::cli {

namespace {

const char* kindOf(const TCustomEntity& e) {
    if (dynamic_cast<const TConstructionFolder*>(&e))
        return "construction";
    if (dynamic_cast<const TBoringFolder*>(&e))
        return "boring_folder";
    if (dynamic_cast<const TEdlJPNFolder*>(&e))
        return "jpn_folder";
    if (dynamic_cast<const TEdlFolder*>(&e))
        return "folder";
    if (dynamic_cast<const TLayerList*>(&e))
        return "layer_list";
    if (dynamic_cast<const TEdlDocument*>(&e))
        return "document";
    if (dynamic_cast<const TEdlBinder*>(&e))
        return "binder";
    return "file";
}

Json propertyToJson(const TFolderProperty& p) {
    Json j;
    j["name"] = p.Name;
    j["view_type"] = p.ViewType;
    j["reader_type"] = p.ReaderType;
    j["structure_type"] = p.StructureType;
    j["xml_name"] = p.XMLName;
    j["attr"] = p.Attr;
    j["columns"] = p.Columns;
    j["use_relation"] = p.UseRelation;
    return j;
}

using Roots = std::vector<std::filesystem::path>;

Json relativePath(const std::string& native, const Roots& dataRoots) {
    if (native.empty())
        return nullptr;
    for (const auto& root : dataRoots) {
        auto rel =
            std::filesystem::path(native).lexically_normal().lexically_relative(root.lexically_normal());
        if (!rel.empty() && *rel.begin() != "..")
            return rel.generic_string();
    }
    return native; // on no known medium: show it as it is
}

Json shallow(const TCustomEntity& e, const Roots& dataRoots) {
    Json j;
    j["kind"] = kindOf(e);
    j["name"] = e.Name;
    j["jpn_name"] = e.JPNName;
    j["visible"] = e.Visible;
    j["paper_delivered"] = e.PaperDelivered;
    j["state"] = e.InspectState();
    j["comment"] = e.Comment();
    if (auto folder = asFolder(&e)) {
        j["display_name"] = folder->GetDisplayName();
        j["is_read"] = folder->IsRead;
        j["property"] = propertyToJson(folder->Property);
    }
    if (auto file = asFile(&e)) {
        const TDeliveredFile* df = file->DeliveredFile.get();
        j["path"] = df ? relativePath(df->Path, dataRoots) : Json(nullptr);
        j["media_no"] = df ? df->MediaNo : -1;
        j["found"] = df ? df->Found : false;
    }
    j["children"] = Json::array();
    return j;
}

} // namespace

Json entityToJson(const TCustomEntity& root, const Roots& dataRoots) {
    // Iterative, so a deep tree cannot exhaust the stack.
    Json result = shallow(root, dataRoots);
    struct Frame {
        const TCustomEntityNode* node;
        Json* json;
    };
    std::vector<Frame> stack;
    if (auto node = asNode(&root))
        stack.push_back({node, &result});
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        Json& children = (*f.json)["children"];
        for (const auto& child : f.node->Children)
            children.push_back(shallow(*child, dataRoots));
        // Pointers into 'children' stay valid: it is complete before we descend.
        std::size_t i = 0;
        for (const auto& child : f.node->Children) {
            if (auto node = asNode(child.get()))
                stack.push_back({node, &children[i]});
            ++i;
        }
    }
    return result;
}

std::string folderTreeText(const TEdlFolder& root) {
    std::ostringstream out;
    struct Item {
        const TCustomEntity* entity;
        int depth;
    };
    std::vector<Item> stack{{&root, 0}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const auto* node = asNode(item.entity);
        std::string name;
        if (auto folder = asFolder(item.entity)) {
            if (!folder->Visible)
                continue;
            name = folder->GetDisplayName();
        } else if (auto binder = asBinder(item.entity)) {
            name = binder->JPNName.empty() ? binder->Name : binder->JPNName;
        } else {
            continue;
        }
        out << std::string(static_cast<std::size_t>(item.depth) * 2, ' ') << name;
        if (node) {
            out << "  [文書 " << DocumentChildCount(*node) << " / ファイル " << FileChildCount(*node) << "]";
            int remarks = RemarkCount(*node);
            if (remarks > 0)
                out << "  指摘 " << remarks;
        }
        out << '\n';
        if (node) {
            for (auto it = node->Children.end(); it != node->Children.begin();) {
                --it;
                stack.push_back({it->get(), item.depth + 1});
            }
        }
    }
    return out.str();
}

std::string entityPath(const TCustomEntity& entity) {
    std::vector<const TCustomEntity*> chain;
    for (const TCustomEntity* e = &entity; e && e->Parent; e = e->Parent)
        chain.push_back(e);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += (*it)->Name;
    }
    return path;
}

const TCustomEntity* findEntityByPath(const TCustomEntity& root, const std::string& path) {
    if (path.empty())
        return &root;
    // Depth first, in tree order; compare each name against the next component.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    struct Item {
        const TCustomEntity* entity;
        std::size_t depth; // number of components matched
    };
    std::vector<Item> stack{{&root, 0}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        if (item.depth == parts.size())
            return item.entity;
        const auto* node = asNode(item.entity);
        if (!node)
            continue;
        for (auto it = node->Children.end(); it != node->Children.begin();) {
            --it;
            if ((*it)->Name == parts[item.depth])
                stack.push_back({it->get(), item.depth + 1});
        }
    }
    return nullptr;
}

TCustomEntity* findEntityByPath(TCustomEntity& root, const std::string& path) {
    // The tree is ours to change; only the walk is shared with the read-only lookup.
    return const_cast<TCustomEntity*>(findEntityByPath(static_cast<const TCustomEntity&>(root), path));
}

} // namespace veritan::cli

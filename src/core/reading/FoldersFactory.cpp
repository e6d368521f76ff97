/*
 * Maps a standard code to a structure name and builds a folder skeleton from the loaded
 * folder-structure file. Build finds the entry for that name, fills the target folder from its
 * Root element and adds a folder entity for each nested Folder element. LoadFromFile must run
 * first; until it has, Build leaves the folder untouched.
 */
#include "reading/FoldersFactory.h"

#include <cstring>
#include <utility>
#include <vector>

namespace veritan {

// Codes not listed, including 0, return an empty name, which makes Build do nothing.
std::string StructureNameOf(std::uint8_t kind) {
    switch (kind) {
    case 1:
        return "Const03";
    case 2:
        return "Design03";
    case 4:
        return "EConst03";
    case 5:
        return "EDesign03";
    case 7:
        return "MConst02";
    case 8:
        return "MDesign02";
    case 10:
        return "Survey02";
    case 11:
        return "Boring0150_H20";
    case 14:
        return "Const02";
    case 15:
        return "Design02";
    case 17:
        return "EConst01";
    case 18:
        return "EDesign02";
    case 20:
        return "MConst01";
    case 21:
        return "MDesign01";
    case 23:
        return "Survey01";
    case 24:
        return "Boring0140";
    case 25:
        return "Boring0130";
    case 26:
        return "Boring0120";
    case 27:
        return "Survey1509N";
    case 30:
        return "Const04";
    case 33:
        return "Design04";
    case 34:
        return "ConstEZ01";
    case 35:
        return "DesignEZ01";
    case 37:
        return "Survey03";
    case 38:
        return "Boring0150";
    case 39:
        return "Const05";
    case 40:
        return "EConst05";
    case 41:
        return "EDesign04";
    case 44:
        return "Const05_H23";
    case 45:
        return "EConst05_H24";
    case 46:
        return "ConstEZ02";
    case 47:
        return "DesignEZ02";
    case 48:
        return "MConst03";
    case 49:
        return "MDesign03";
    case 51:
        return "Survey03N_H2603";
    case 52:
        return "Const05_H28";
    case 55:
        return "EConst05_H28";
    case 57:
        return "Design04_H28";
    case 58:
        return "Boring0200";
    case 60:
        return "MConst03_H28";
    case 61:
        return "EDesign04_H28";
    case 62:
        return "MDesign03_H28";
    case 63:
        return "Survey03_H28";
    case 67:
        return "ConstEZ04";
    case 68:
        return "DesignEZ04";
    case 69:
        return "Survey03_H30";
    case 70:
        return "ConstEZ04_R01";
    case 71:
        return "MConst03_H31";
    case 73:
        return "ConstEZ04_R03";
    case 74:
        return "ConstEZ04_R04";
    default:
        return {};
    }
}

void TFoldersFactory::LoadFromFile(const std::string& path) {
    // Replaces any file loaded before, so only the last load counts.
    m_file = loadXmlFile(path);
}

namespace {

// Missing Visible and IncProgress children default to true, IncProgress being stored as 1. Missing
// texts become empty strings.
void fillFolder(TEdlFolder& folder, pugi::xml_node element) {
    folder.JPNName = ChildText(element, "JPNName");
    folder.Name = ChildText(element, "Name");
    folder.Visible = ChildBool(element, "Visible", true);
    folder.ParentPath = ChildText(element, "ParentPath");
    folder.IncProgress = ChildBool(element, "IncProgress", true) ? 1 : 0;
}

// FolderType 1 and 2 pick the two specialised folder classes. Any other value, including the 0
// used when the child is missing, gives a plain folder.
TEntityClass folderClassOf(int folderType) {
    switch (folderType) {
    case 1:
        return &createEntity<TBoringFolder>;
    case 2:
        return &createEntity<TEdlJPNFolder>;
    default:
        return &createEntity<TEdlFolder>;
    }
}

} // namespace

void TFoldersFactory::Build(TEdlFolder& folder, std::uint8_t kind) {
    const std::string structure = StructureNameOf(kind);
    if (structure.empty() || !m_file)
        return;
    pugi::xml_node entry;
    // No break: a later element with the same Attr replaces an earlier match, so the last entry
    // wins.
    for (pugi::xml_node child : m_file->documentElement().children())
        if (child.type() == pugi::node_element && structure == child.attribute("Attr").value())
            entry = child;
    const pugi::xml_node root = entry.child("Root");
    // Also taken when no entry matched, since a child of a null pugixml node is null.
    if (!root)
        return;
    fillFolder(folder, root);

    // Folder elements below Root, depth first in document order, without recursion: each pending item
    // is the next "Folder" element to look at and the folder it belongs in.
    std::vector<std::pair<pugi::xml_node, TEdlFolder*>> pending{{root.child("Folder"), &folder}};
    while (!pending.empty()) {
        // element and parent are references into the vector's last item. They are copied out, and
        // the item advanced to the next sibling, before emplace_back can reallocate the vector.
        auto& [element, parent] = pending.back();
        if (!element) {
            pending.pop_back();
            continue;
        }
        const pugi::xml_node current = element;
        TEdlFolder* owner = parent;
        element = current.next_sibling("Folder");
        // An existing name skips the whole Folder element, sub-folders included, because nothing
        // is pushed for it.
        if (owner->FindFolder(ChildText(current, "Name")))
            continue;
        std::unique_ptr<TCustomEntity> entity = folderClassOf(ChildInt(current, "FolderType", 0))();
        // Every class that folderClassOf returns must be TEdlFolder or a subclass, which this cast
        // relies on.
        auto& made = static_cast<TEdlFolder&>(*entity);
        owner->AddChild(std::move(entity));
        fillFolder(made, current);
        // Trace: Root holds Folder A (with A1), then B. A is made and B becomes the pending
        // sibling. A1 is pushed and made next, and its exhausted item is popped. B follows, so
        // folders are added depth first in document order.
        if (const pugi::xml_node sub = current.child("Folder"))
            pending.emplace_back(sub, &made);
    }
}

} // namespace veritan

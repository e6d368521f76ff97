/*
 * Builds the relation window's list columns and cells. It picks the folder whose column property
 * applies to a relation type and adds an unnamed column when that folder has no definition. Each
 * cell is filled with the text of the first matching text element in a document's node, with
 * direct children searched before deeper subtrees.
 */
#include "relations/RelationRows.h"

#include "relations/Relations.h"

namespace veritan {

namespace {

// A text element has exactly one child, of PCDATA or CDATA type; empty elements and elements with
// mixed or element content do not count.
bool isTextElement(pugi::xml_node node) {
    const pugi::xml_node child = node.first_child();
    return node.type() == pugi::node_element && child && !child.next_sibling() &&
           (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata);
}

// Depth first below node, each element before its children.
pugi::xml_node firstInSubtree(pugi::xml_node node, const std::string& name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // An element with the right name that is not a text element is still searched inside.
        if (name == child.name() && isTextElement(child))
            return child;
        if (pugi::xml_node found = firstInSubtree(child, name))
            return found;
    }
    return {};
}

// Two passes, so a direct child wins over an earlier deeper match: in
// <A><B><X>1</X></B><X>2</X></A>, name X gives "2".
std::string textOf(pugi::xml_node element, const std::string& name) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && name == child.name() && isTextElement(child))
            return child.first_child().value();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            if (pugi::xml_node found = firstInSubtree(child, name))
                return found.first_child().value();
    return {};
}

} // namespace

const TEdlFolder* RelationColumnsFolder(const TEdlFolder& root, int relationType) {
    // Any other relation type throws.
    switch (relationType) {
    case rtMeet:
        return root.FindFolder("MEET");
    case rtPhoto:
        return root.FindFolder("PHOTO");
    case rtDrawing:
        // DRAWINGS is used only when it exists with a non-empty property name; otherwise DRAWINGF
        // is returned, which may be null.
        if (const TEdlFolder* drawings = root.FindFolder("DRAWINGS"); drawings && !drawings->Property.Name.empty())
            return drawings;
        return root.FindFolder("DRAWINGF");
    default:
        throw ERelationTypeError(relationType);
    }
}

std::vector<std::string> RelationColumns(const TEdlFolder* folder) {
    std::vector<std::string> columns;
    if (folder)
        columns = folder->Property.Columns;
    // A null folder gives exactly one unnamed column; a named folder gives its columns alone.
    if (!folder || folder->Property.Name.empty())
        columns.emplace_back();
    return columns;
}

std::vector<std::string> DocumentCells(const TEdlDocument& document, const std::vector<std::string>& columns) {
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    for (const std::string& name : columns)
        cells.push_back(document.Node && !name.empty() ? textOf(document.Node, name) : std::string());
    return cells;
}

} // namespace veritan

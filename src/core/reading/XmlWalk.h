#pragma once
// Walking management-file elements without recursion: a management file may nest elements
// arbitrarily deep, and the walk must not turn input depth into stack depth.

#include <pugixml.hpp>
#include <vector>

namespace veritan {

// True when the node has at least one child element.
inline bool hasChildElements(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// Visits the child elements of `element` in document order; visit(child) returns true when it has
// handled the child, otherwise the walk goes on inside the child (when it has child elements) before
// the child's next sibling - the order a recursive walk would take.
template <class Visit> void walkUnhandledElements(pugi::xml_node element, Visit visit) {
    std::vector<pugi::xml_node> next{element.first_child()};
    while (!next.empty()) {
        const pugi::xml_node node = next.back();
        if (!node) {
            next.pop_back();
            continue;
        }
        next.back() = node.next_sibling();
        if (node.type() != pugi::node_element)
            continue;
        if (!visit(node) && hasChildElements(node))
            next.push_back(node.first_child());
    }
}

} // namespace veritan

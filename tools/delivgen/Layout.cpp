/*
 * Parses a tab-separated table, joined from the chunks of kLayoutChunks, into layouts keyed by
 * standard code and XML templates keyed by reference. Lines are read in order: an L record opens a
 * layout that later F (folder) and G records fill until an E record; an M record opens a template
 * whose N records build a node tree by depth. instance() builds the table once, and layout() and
 * findTemplate() then only read it. A malformed record throws runtime_error naming its line.
 */
#include "Layout.h"

#include "LayoutData.h"

#include <sstream>
#include <stdexcept>

namespace veritan::gen {

namespace {

// A line with n tabs gives n+1 fields, so "a\t-\t" yields "a", "", "": a lone "-" stands for an
// empty field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        fields.push_back(field == "-" ? std::string() : field);
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// An empty field reads as 0; non-numeric text makes std::stoi throw, which the constructor reports
// with the line number.
int toInt(const std::string& text) {
    return text.empty() ? 0 : std::stoi(text);
}

std::vector<std::string> splitRoles(const std::string& text) {
    // Roles are separated by blanks; a role's arguments hold none.
    std::vector<std::string> roles;
    std::istringstream in(text);
    std::string role;
    while (in >> role)
        roles.push_back(role);
    return roles;
}

} // namespace

// Matches a bare role ("key") or one with arguments ("key(...)"); the "(" in the prefix keeps
// "keyx" from matching "key".
bool TemplateNode::hasRole(const std::string& role) const {
    for (const auto& r : roles)
        if (r == role || r.rfind(role + "(", 0) == 0)
            return true;
    return false;
}

// For role "size" and entry "size(3,4)" this returns "3,4"; a bare role returns empty with *found
// true, so found tells an empty argument list from an absent role.
std::string TemplateNode::roleArgs(const std::string& role, bool* found) const {
    for (const auto& r : roles) {
        if (r.rfind(role + "(", 0) == 0 && r.back() == ')') {
            if (found)
                *found = true;
            return r.substr(role.size() + 1, r.size() - role.size() - 2);
        }
        if (r == role) {
            if (found)
                *found = true;
            return {};
        }
    }
    if (found)
        *found = false;
    return {};
}

LayoutTable::LayoutTable(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    Layout* layout = nullptr;
    Template* tmpl = nullptr;
    std::vector<TemplateNode*> stack; // open nodes of the current template, by depth
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty())
            continue;
        auto f = splitTabs(line);
        const std::string& kind = f[0];
        try {
            if (kind == "L") {
                // operator[] creates the layout on its first L record; a repeated code reuses that
                // entry and appends further folders to it.
                layout = &m_layouts[toInt(f.at(1))];
                layout->code = toInt(f.at(1));
                layout->mainCode = toInt(f.at(2));
            } else if (kind == "F") {
                LayoutFolder entry;
                entry.depth = toInt(f.at(1));
                entry.name = f.at(2);
                entry.disc = f.at(3);
                entry.jpn = f.at(4);
                entry.folderType = toInt(f.at(5));
                entry.reader = toInt(f.at(6));
                entry.setter = toInt(f.at(7));
                entry.xml = f.at(8);
                entry.ref = f.at(9);
                entry.root = f.at(10);
                entry.dtd = f.at(11);
                entry.label = f.at(12);
                entry.code = toInt(f.at(13));
                // The parent is the nearest earlier folder one level up.
                for (int i = static_cast<int>(layout->folders.size()) - 1; i >= 0; --i)
                    if (layout->folders[i].depth == entry.depth - 1) {
                        entry.parent = i;
                        break;
                    }
                // A depth-0 folder keeps its default path; a child adds its disc name and "/" to
                // its parent's path, so a folder with an empty disc name shares its parent's path.
                if (entry.depth > 0) {
                    const auto& parent = layout->folders.at(entry.parent);
                    entry.path = parent.path + (entry.disc.empty() ? "" : entry.disc + "/");
                }
                layout->folders.push_back(std::move(entry));
            } else if (kind == "G") {
                layout->genFiles.push_back({f.at(1), f.at(2), f.at(3), f.at(4), f.at(5)});
            } else if (kind == "E") {
                layout = nullptr;
            } else if (kind == "M") {
                // The attribute field holds "name=value" pairs split on ';'; a pair without '=' is
                // dropped.
                tmpl = &m_templates[f.at(1)];
                tmpl->ref = f.at(1);
                tmpl->root = f.at(2);
                std::istringstream attrs(f.at(3));
                std::string pair;
                while (std::getline(attrs, pair, ';')) {
                    auto eq = pair.find('=');
                    if (eq != std::string::npos)
                        tmpl->attrs.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
                }
                // Clearing the stack keeps nodes of this template from attaching to the previous
                // one's.
                stack.clear();
            } else if (kind == "N") {
                TemplateNode node;
                int depth = toInt(f.at(1));
                node.group = f.at(2) == "G";
                node.name = f.at(3);
                // need, type and repeat keep only the first character; an empty field gives 0.
                node.need = f.at(4).empty() ? 0 : f.at(4)[0];
                node.type = f.at(5).empty() ? 0 : f.at(5)[0];
                node.length = toInt(f.at(6));
                node.repeat = f.at(7).empty() ? 0 : f.at(7)[0];
                node.roles = splitRoles(f.at(8));
                node.hasValue = !f.at(9).empty();
                node.value = f.at(9);
                // Truncating to depth leaves the node at depth-1 last, so depths 0,1,1,0 give one
                // root with two children, then a second root. Only the vector at this depth grows,
                // so pointers kept for lower depths stay valid.
                stack.resize(depth);
                auto& siblings = depth == 0 ? tmpl->nodes : stack.back()->children;
                siblings.push_back(std::move(node));
                stack.push_back(&siblings.back());
            } else {
                throw std::runtime_error("unknown record " + kind);
            }
        } catch (const std::exception& e) {
            throw std::runtime_error("layout table line " + std::to_string(lineNo) + ": " + e.what());
        }
    }
}

const LayoutTable& LayoutTable::instance() {
    // The chunk array ends with a null pointer; the static local is built once, on the first call.
    static const LayoutTable table([] {
        std::string text;
        for (const char* const* chunk = kLayoutChunks; *chunk; ++chunk)
            text += *chunk;
        return text;
    }());
    return table;
}

// Returns null for a code without layout; map elements do not move, so the pointer stays valid.
const Layout* LayoutTable::layout(int code) const {
    auto it = m_layouts.find(code);
    return it == m_layouts.end() ? nullptr : &it->second;
}

const Template* LayoutTable::findTemplate(const std::string& ref) const {
    auto it = m_templates.find(ref);
    return it == m_templates.end() ? nullptr : &it->second;
}

} // namespace veritan::gen

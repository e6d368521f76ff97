/*
 * Builds and reads entity paths. entityPath and TEntityPathNamer::PathOf walk the Parent chain up
 * to just below the root and write each component escaped, with "#n" for the n-th same-named
 * sibling. findEntityByPath reverses this with splitPath and parseComponent, picking the n-th
 * child of each name at every level. findPathEnd applies the same escape rule to find the '=' that
 * ends a path.
 */
#include "model/EntityPath.h"

#include "model/EntityTree.h"

#include <charconv>
#include <vector>

namespace veritan {

namespace {

// Escaping and all three scanners use this one set, so a change here changes what every one of
// them treats as an escape.
bool isEscaped(char c) {
    return c == '\\' || c == '/' || c == '#' || c == '=';
}

// 1 for the first child of its Name in the parent, 2 for the second, ...
std::size_t ordinalAmongSiblings(const TCustomEntity& entity) {
    // Earlier children of the same Name are counted up to the entity, which is found by identity:
    // for children A, B, A, A the last A gets 3. A parent that is not a node gives 1.
    const TCustomEntityNode* parent = asNode(entity.Parent);
    if (!parent)
        return 1;
    std::size_t ordinal = 1;
    for (const auto& child : parent->Children) {
        if (child.get() == &entity)
            break;
        if (child->Name == entity.Name)
            ++ordinal;
    }
    return ordinal;
}

struct Component {
    std::string name;
    std::size_t ordinal = 1;
};

// One component of a path: its name unescaped and its ordinal; ordinal 0 when it can name nothing.
Component parseComponent(std::string_view text) {
    Component component;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // "\x" for any other x is not an escape, so the '\' stays in the name and x is read on the
        // next step.
        if (c == '\\' && i + 1 < text.size() && isEscaped(text[i + 1])) {
            component.name += text[i + 1];
            i += 2;
            continue;
        }
        if (c == '#' && i + 1 < text.size()) {
            const std::string_view digits = text.substr(i + 1);
            std::size_t value = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The ordinal counts only when all the rest is digits and fits; otherwise the '#' is
            // literal, so "A#B#2" gives name "A#B" with ordinal 2, and "#0" gives ordinal 0, which
            // no child matches.
            if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '+') {
                component.ordinal = value;
                return component;
            }
        }
        component.name += c;
        ++i;
    }
    return component;
}

// The components of path, split at every '/' not escaped by '\'.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // An escape pair is stepped over whole, so "\/" never splits and stays in the part for
        // parseComponent to unescape.
        if (path[i] == '\\' && i + 1 < path.size() && isEscaped(path[i + 1])) {
            ++i;
        } else if (path[i] == '/') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    // A trailing '/' thus yields an empty last component.
    parts.push_back(path.substr(start));
    return parts;
}

} // namespace

std::string escapeEntityName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        if (isEscaped(c))
            out += '\\';
        out += c;
    }
    return out;
}

std::string entityPath(const TCustomEntity& entity) {
    std::vector<const TCustomEntity*> chain;
    for (const TCustomEntity* e = &entity; e && e->Parent; e = e->Parent)
        chain.push_back(e);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            path += '/';
        path += escapeEntityName((*it)->Name);
        if (const std::size_t ordinal = ordinalAmongSiblings(**it); ordinal > 1)
            path += '#' + std::to_string(ordinal);
    }
    return path;
}

std::string TEntityPathNamer::PathOf(const TCustomEntity& entity) {
    std::vector<const TCustomEntity*> chain;
    for (const TCustomEntity* e = &entity; e && e->Parent; e = e->Parent)
        chain.push_back(e);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TCustomEntity& e = **it;
        // Each parent's children are numbered once, on first need, and the numbers are reused by
        // every later call.
        if (!m_counted[e.Parent]) {
            m_counted[e.Parent] = true;
            if (const TCustomEntityNode* parent = asNode(e.Parent)) {
                std::unordered_map<std::string_view, std::size_t> seen;
                for (const auto& child : parent->Children)
                    m_ordinals[child.get()] = ++seen[child->Name];
            }
        }
        if (it != chain.rbegin())
            path += '/';
        path += escapeEntityName(e.Name);
        const auto ordinal = m_ordinals.find(&e);
        // An entity whose parent is not a node has no entry and gets no suffix, as ordinal 1 gets
        // none in entityPath.
        if (ordinal != m_ordinals.end() && ordinal->second > 1)
            path += '#' + std::to_string(ordinal->second);
    }
    return path;
}

const TCustomEntity* findEntityByPath(const TCustomEntity& root, std::string_view path) {
    // Without this, splitPath would give one empty component and look for a child with an empty
    // Name.
    if (path.empty())
        return &root;
    const TCustomEntity* current = &root;
    for (const std::string_view text : splitPath(path)) {
        const TCustomEntityNode* node = asNode(current);
        if (!node)
            return nullptr;
        const Component component = parseComponent(text);
        const TCustomEntity* next = nullptr;
        std::size_t seen = 0;
        for (const auto& child : node->Children) {
            // seen rises only on matching names, so ordinal n picks the n-th child of that Name.
            if (child->Name == component.name && ++seen == component.ordinal) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

TCustomEntity* findEntityByPath(TCustomEntity& root, std::string_view path) {
    // The tree is the caller's to change; only the walk is shared with the read-only lookup.
    return const_cast<TCustomEntity*>(findEntityByPath(static_cast<const TCustomEntity&>(root), path));
}

std::size_t findPathEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Escape pairs are skipped as in splitPath: "A\=B=1" gives 4.
        if (text[i] == '\\' && i + 1 < text.size() && isEscaped(text[i + 1]))
            ++i;
        else if (text[i] == '=')
            return i;
    }
    return std::string_view::npos;
}

} // namespace veritan

#pragma once
// Entity paths: one text per entity of the tree, unique and readable, as the command line, the test drive
// and findings name entities. A path is the '/'-joined components from below the construction folder down
// to the entity; the construction folder itself is the empty path.
//
// A component is the entity's Name with '\', '/', '#' and '=' written as "\\", "\/", "\#" and "\=", so
// that any name is reachable and a path can stand before an '=' (PATH=STATE). Where a parent holds several
// children of the same Name, the first is written plainly and the n-th (n >= 2, in the parent's order)
// gets "#n": three photographs titled 着手前 are "PHOTO/着手前", "PHOTO/着手前#2", "PHOTO/着手前#3".

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veritan {

class TCustomEntity;

// The name with '\', '/', '#' and '=' preceded by '\'.
std::string escapeEntityName(std::string_view name);

// The path of the entity below the root of its tree (the entity without a Parent); empty for that root.
std::string entityPath(const TCustomEntity& entity);

// The paths of many entities of a tree that does not change meanwhile (a search result, a history), as
// entityPath gives them: each parent's children are counted once, where entityPath counts a parent's
// earlier children for every entity, so that listing all photographs of a large folder stays linear.
class TEntityPathNamer {
public:
    std::string PathOf(const TCustomEntity& entity);

private:
    std::unordered_map<const TCustomEntity*, std::size_t> m_ordinals; // of the children of counted parents
    std::unordered_map<const TCustomEntity*, bool> m_counted;         // parents whose children are counted
};

// The entity at path below root; root itself for the empty path; nullptr when no entity is there.
// Reads what entityPath writes. Also taken: "#1" for the first of a name; a '\' before any other character
// and a '#' not followed by digits up to the end of the component stand for themselves, so a name such as
// "A#B" may also be typed plainly; an unescaped '=' is part of the name.
const TCustomEntity* findEntityByPath(const TCustomEntity& root, std::string_view path);
TCustomEntity* findEntityByPath(TCustomEntity& root, std::string_view path);

// Position of the first '=' in text that is not escaped by '\' (the end of a path in "PATH=VALUE"), or
// std::string_view::npos.
std::size_t findPathEnd(std::string_view text);

} // namespace veritan

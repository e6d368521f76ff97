#pragma once
// JSON and text pictures of the entity tree, as veritan-cli prints them.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace veritan {
class TCustomEntity;
class TEdlFolder;
} // namespace veritan

namespace veritan::cli {

using Json = nlohmann::ordered_json;

// The entity and its children in tree order. File paths are given relative to dataRoot with '/'.
Json entityToJson(const TCustomEntity& entity, const std::filesystem::path& dataRoot);

// The folder tree as the tree view shows it: one line per folder or binder, indented two blanks per level,
// with the display name, the document and file counts and the remark count.
std::string folderTreeText(const TEdlFolder& root);

// The "/"-joined Names from below the root down to the entity.
std::string entityPath(const TCustomEntity& entity);

// First entity, depth first, whose entityPath equals path; the root for the empty path; nullptr when none.
const TCustomEntity* findEntityByPath(const TCustomEntity& root, const std::string& path);

} // namespace veritan::cli

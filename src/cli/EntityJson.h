#pragma once
// JSON and text pictures of the entity tree, as veritan-cli prints them.

#include "JsonWriter.h"

#include "model/EntityPath.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace veritan {
class TCustomEntity;
class TEdlFolder;
} // namespace veritan

namespace veritan::cli {

using Json = nlohmann::ordered_json;

// The entity and its children in tree order, written as they are walked. A file's path is given
// relative to the data root of the medium it lies on (the first of dataRoots that holds it), with '/'.
void writeEntityJson(JsonWriter& out, const TCustomEntity& entity,
                     const std::vector<std::filesystem::path>& dataRoots);

// The folder tree as the tree view shows it: one line per folder or binder, indented two blanks per level,
// with the display name, the document and file counts and the remark count.
std::string folderTreeText(const TEdlFolder& root);

} // namespace veritan::cli

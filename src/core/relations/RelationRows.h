#pragma once
// The rows of the relation window's lists: which folder's columns a relation type shows, and the cells of
// one document under those columns (the text of the first element of each column's name in the
// document's management information).

#include "model/EntityTree.h"

#include <string>
#include <vector>

namespace veritan {

// The folder whose columns a list of that relation type shows: "MEET" for meeting records, "PHOTO" for
// photographs, and for drawings "DRAWINGS" when it exists with a definition of its own, else "DRAWINGF".
// Null when the tree has no such folder.
const TEdlFolder* RelationColumnsFolder(const TEdlFolder& root, int relationType);

// The column captions of that folder's property, with one unnamed column appended when the folder has no
// definition (also for no folder at all).
std::vector<std::string> RelationColumns(const TEdlFolder* folder);

// One cell per column name: the text of the first text element of that name below the document's
// element (its direct children first, then each child's subtree depth first, in order); empty when the
// document has no element or no such text exists.
std::vector<std::string> DocumentCells(const TEdlDocument& document, const std::vector<std::string>& columns);

} // namespace veritan

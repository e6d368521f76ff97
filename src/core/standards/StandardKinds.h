#pragma once
// The standard codes the system knows (1 to 74): each code's entry in FolderStructure.xml, the folder
// whose sub-tree applying it builds, and the set-up routine it runs. Which public standard and
// revision a code stands for is carried by the data files only.

#include <cstdint>

namespace veritan {

struct TStandardKind {
    const char* StructureEntry; // value of Attr of the code's tree in FolderStructure.xml; nullptr: none
    const char* SubTreeFolder;  // "SURVEY" or "BORING" for survey and boring standards; nullptr: none
    char Routine;               // set-up routine 'A' to 'Y'
};

inline constexpr std::uint8_t kLastStandardCode = 74;

// The code's row; nullptr for codes outside 1 to 74.
const TStandardKind* StandardKindOf(std::uint8_t code);

// The code's FolderStructure.xml entry name; nullptr when the code builds no folder tree.
const char* StructureEntryName(std::uint8_t code);

} // namespace veritan

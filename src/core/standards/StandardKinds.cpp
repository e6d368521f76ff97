/*
 * Maps each standard code to its row in a fixed array, where the row for code n sits at index n
 * minus one. StandardKindOf checks the range and returns the row or null, and StructureEntryName
 * builds on it. Rows name the FolderStructure.xml entry, the sub-tree folder and the routine
 * letter. The SURVEY and BORING rows are the only ones for which ApplyStandard builds a sub-tree.
 */
#include "standards/StandardKinds.h"

#include <array>

namespace veritan {

namespace {

// Both constants point to the same literal for every survey or boring row, and the folder names
// must match the folder names in the tree.
constexpr const char* SURVEY = "SURVEY";
constexpr const char* BORING = "BORING";

// The rows must stay in code order, and all 74 must be present. A missing row would be
// zero-filled: no entry, no sub-tree, and Routine 0, a letter that has no routine. Rows with a
// null entry build no folder tree but still run their routine, for example code 3 runs D.
constexpr std::array<TStandardKind, kLastStandardCode> kKinds = {{
    {"Const03", nullptr, 'A'},        // 1
    {"Design03", nullptr, 'C'},       // 2
    {nullptr, nullptr, 'D'},          // 3
    {"EConst03", nullptr, 'B'},       // 4
    {"EDesign03", nullptr, 'C'},      // 5
    {nullptr, nullptr, 'D'},          // 6
    {"MConst02", nullptr, 'H'},       // 7
    {"MDesign02", nullptr, 'C'},      // 8
    {nullptr, nullptr, 'D'},          // 9
    {"Survey02", SURVEY, 'M'},        // 10
    {"Boring0150_H20", BORING, 'P'},  // 11
    {nullptr, nullptr, 'L'},          // 12
    {nullptr, nullptr, 'L'},          // 13
    {"Const02", nullptr, 'A'},        // 14
    {"Design02", nullptr, 'C'},       // 15
    {nullptr, nullptr, 'D'},          // 16
    {"EConst01", nullptr, 'B'},       // 17
    {"EDesign02", nullptr, 'C'},      // 18
    {nullptr, nullptr, 'D'},          // 19
    {"MConst01", nullptr, 'I'},       // 20
    {"MDesign01", nullptr, 'C'},      // 21
    {nullptr, nullptr, 'E'},          // 22
    {"Survey01", SURVEY, 'M'},        // 23
    {"Boring0140", BORING, 'P'},      // 24
    {"Boring0130", BORING, 'P'},      // 25
    {"Boring0120", BORING, 'R'},      // 26
    {"Survey1509N", SURVEY, 'O'},     // 27
    {nullptr, nullptr, 'L'},          // 28
    {nullptr, nullptr, 'L'},          // 29
    {"Const04", nullptr, 'A'},        // 30
    {nullptr, nullptr, 'D'},          // 31
    {nullptr, nullptr, 'L'},          // 32
    {"Design04", nullptr, 'C'},       // 33
    {"ConstEZ01", nullptr, 'S'},      // 34
    {"DesignEZ01", nullptr, 'T'},     // 35
    {nullptr, nullptr, 'U'},          // 36
    {"Survey03", SURVEY, 'N'},        // 37
    {"Boring0150", BORING, 'P'},      // 38
    {"Const05", nullptr, 'F'},        // 39
    {"EConst05", nullptr, 'G'},       // 40
    {"EDesign04", nullptr, 'C'},      // 41
    {nullptr, nullptr, 'D'},          // 42
    {nullptr, nullptr, 'L'},          // 43
    {"Const05_H23", nullptr, 'F'},    // 44
    {"EConst05_H24", nullptr, 'G'},   // 45
    {"ConstEZ02", nullptr, 'V'},      // 46
    {"DesignEZ02", nullptr, 'X'},     // 47
    {"MConst03", nullptr, 'J'},       // 48
    {"MDesign03", nullptr, 'C'},      // 49
    {nullptr, nullptr, 'D'},          // 50
    {"Survey03N_H2603", SURVEY, 'N'}, // 51
    {"Const05_H28", nullptr, 'F'},    // 52
    {nullptr, nullptr, 'L'},          // 53
    {nullptr, nullptr, 'D'},          // 54
    {"EConst05_H28", nullptr, 'G'},   // 55
    {nullptr, nullptr, 'D'},          // 56
    {"Design04_H28", nullptr, 'C'},   // 57
    {"Boring0200", BORING, 'Q'},      // 58
    {nullptr, nullptr, 'D'},          // 59
    {"MConst03_H28", nullptr, 'J'},   // 60
    {"EDesign04_H28", nullptr, 'C'},  // 61
    {"MDesign03_H28", nullptr, 'C'},  // 62
    {"Survey03_H28", SURVEY, 'N'},    // 63
    {nullptr, nullptr, 'D'},          // 64
    {nullptr, nullptr, 'D'},          // 65
    {nullptr, nullptr, 'D'},          // 66
    {"ConstEZ04", nullptr, 'W'},      // 67
    {"DesignEZ04", nullptr, 'Y'},     // 68
    {"Survey03_H30", SURVEY, 'N'},    // 69
    {"ConstEZ04_R01", nullptr, 'W'},  // 70
    {"MConst03_H31", nullptr, 'K'},   // 71
    {nullptr, nullptr, 'L'},          // 72
    {"ConstEZ04_R03", nullptr, 'W'},  // 73
    {"ConstEZ04_R04", nullptr, 'W'},  // 74
}};

} // namespace

// Code 0 is rejected here rather than read at index minus one, and codes 75 to 255 are rejected
// too. For example, code 10 returns kKinds[9]: Survey02, SURVEY, routine M.
const TStandardKind* StandardKindOf(std::uint8_t code) {
    if (code < 1 || code > kLastStandardCode)
        return nullptr;
    return &kKinds[code - 1];
}

// This returns null both for a code out of range and for a row without an entry, such as code 12.
const char* StructureEntryName(std::uint8_t code) {
    const TStandardKind* kind = StandardKindOf(code);
    return kind ? kind->StructureEntry : nullptr;
}

} // namespace veritan

#pragma once
// What the deliverable check applies for one standard as its ordering organisation ships it: the level
// of every rule, the names rule of the revision, the DTD names and label of its management files and the
// element names some rules look at. Read from "CheckRules.XML" in the standard folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

enum class TCheckLevel : std::uint8_t { Error = 0, Warning = 1, Info = 2, Off = 3 };

// "error", "warning", "info", "off".
const char* checkLevelName(TCheckLevel level);
std::optional<TCheckLevel> checkLevelFromName(std::string_view name);
// The Japanese word the lists show: "エラー", "警告", "情報".
const char* checkLevelCaption(TCheckLevel level);

// The rule ids, in the order the check reports them.
const std::vector<std::string>& checkRuleIds();
// A short Japanese caption of a rule id ("ファイルの欠落", ...); the id itself when unknown.
const char* checkRuleCaption(std::string_view rule);

struct TCheckStructure {
    std::vector<std::string> Dtds; // DTD file names the management file may declare (upper case)
    std::string LabelElement;      // element holding 適用要領基準; empty when the file has none
    std::string MediaNumberElement;
    std::string MediaTotalElement;
    // The groups of the structure's record by their path of names from the record's element ("写真情報/
    // 付加情報"): true for a group the record must hold, false for one it may leave out. A group not listed
    // is not looked for.
    std::map<std::string, bool> Groups;
};

struct TCheckFileName {
    std::string Folder;  // path on the medium, '/' between names, upper case
    std::string Pattern; // ECMAScript regular expression for the whole name (upper case)
};

struct TCheckRules {
    std::uint8_t Code = 0;
    std::string Label;      // 適用要領基準 of the standard's deliverables
    bool LabelNewer = false; // later editions ("土木202303-01" after "土木201603-01") are this standard too
    bool LongNames = false; // 4-character extensions and '-' allowed
    std::map<std::string, TCheckLevel> Levels;
    std::map<std::string, TCheckStructure> Structures; // by structure name (FolderProperty Attr)
    std::string PeriodStart, PeriodEnd;                // index-file elements of the works period
    std::vector<std::string> Within;                   // dates that must lie in the period
    std::uint64_t PixelsMin = 0, PixelsMax = 0;        // 0: no guide
    std::vector<TCheckFileName> FileNames;
    std::vector<std::string> CadFolders; // top-level folder names, upper case
    std::string West, East, South, North;
    std::string SerialElement;   // numbers the records of a folder
    std::string ExifDateElement; // the date an Exif date is compared with

    // Whether a 適用要領基準 value is this standard's: its label, or with LabelNewer a later edition's
    // (the same text before the date, a later CCYYMM).
    bool LabelFits(const std::string& value) const;
    // The level of a rule; Error for a rule the file does not name.
    TCheckLevel LevelOf(std::string_view rule) const;
};

// Reads "CheckRules.XML" of a standard folder. Nullopt when the folder has none (older program data):
// the check then applies every rule as an error with no standard-specific facts.
std::optional<TCheckRules> LoadCheckRules(const std::filesystem::path& standardFolder);

} // namespace veritan

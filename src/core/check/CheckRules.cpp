/*
 * Holds the fixed table of rule ids with their Japanese captions, the conversions between check
 * levels and their names and captions, and the reading of a standard folder's CheckRules.XML into
 * a TCheckRules. LoadCheckRules fills the rule levels, the structures (DTD lists, label and media
 * elements, then required groups by path), the works period, the photograph pixel guide, the
 * file-name patterns, the CAD folders, the coordinate elements and the serial and Exif elements.
 * Folder names and DTD lists are stored in upper case. LabelFits and LevelOf then answer from the
 * loaded values.
 */
#include "check/CheckRules.h"

#include "base/Text.h"
#include "base/Xml.h"

#include <algorithm>
#include <array>

namespace veritan {

namespace {

struct RuleInfo {
    const char* id;
    const char* caption;
};

// The table's order is the order checkRuleIds returns, so it is also the order findings are sorted
// by rule; the array size must equal the number of entries.
constexpr std::array<RuleInfo, 14> kRules{{
    {"file-missing", "ファイルの欠落"},
    {"file-unreferenced", "管理されていないファイル"},
    {"name-rule", "ファイル名・フォルダ名"},
    {"element-required", "必須項目"},
    {"element-type", "データ型"},
    {"element-length", "文字数"},
    {"character-set", "使用文字"},
    {"dtd-version", "DTD"},
    {"standard-label", "適用要領基準・メディア"},
    {"date-range", "日付の範囲"},
    {"photo-picture", "写真"},
    {"coordinate", "境界座標"},
    {"pdf", "PDF"},
    {"cad-file", "CADファイル"},
}};

// Splits comma-separated text into upper-cased items, dropping empty ones without trimming blanks:
// "a,,b," gives {"A","B"}, while "a, b" gives {"A"," B"}.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The bound is "<=" so that the item after the last comma is still taken; start then moves
    // past the end and the loop stops.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > start)
            out.push_back(toUpperAscii(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return out;
}

} // namespace

// These spellings are the Level attribute values CheckRules.XML uses; a value outside the enum
// falls back to "error".
const char* checkLevelName(TCheckLevel level) {
    switch (level) {
    case TCheckLevel::Error: return "error";
    case TCheckLevel::Warning: return "warning";
    case TCheckLevel::Info: return "info";
    case TCheckLevel::Off: return "off";
    }
    return "error";
}

// Tries each level's name in turn; an unknown name gives nullopt, and LoadCheckRules then skips
// that Rule element.
std::optional<TCheckLevel> checkLevelFromName(std::string_view name) {
    for (TCheckLevel level : {TCheckLevel::Error, TCheckLevel::Warning, TCheckLevel::Info, TCheckLevel::Off})
        if (name == checkLevelName(level))
            return level;
    return std::nullopt;
}

const char* checkLevelCaption(TCheckLevel level) {
    switch (level) {
    case TCheckLevel::Error: return "エラー";
    case TCheckLevel::Warning: return "警告";
    case TCheckLevel::Info: return "情報";
    case TCheckLevel::Off: return "";
    }
    return "";
}

const std::vector<std::string>& checkRuleIds() {
    // Built once, on the first call, from kRules.
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> list;
        for (const auto& rule : kRules)
            list.emplace_back(rule.id);
        return list;
    }();
    return ids;
}

const char* checkRuleCaption(std::string_view rule) {
    for (const auto& info : kRules)
        if (rule == info.id)
            return info.caption;
    return "";
}

// An exact match always fits; otherwise only with LabelNewer, comparing the text before the first
// digit and the six digits after it. Example: Label "土木201603-01" and value "土木202303-01" give
// kinds "土木" and "土木", dates "202303" >= "201603", so true. The part after the date is not
// compared.
bool TCheckRules::LabelFits(const std::string& value) const {
    if (value == Label)
        return true;
    if (!LabelNewer)
        return false;
    // "<kind>CCYYMM-NN": the kind must match, the edition may be later.
    auto split = [](const std::string& text, std::string& kind, std::string& date) {
        // The kind is everything before the first ASCII digit, and at least six characters must
        // follow from there.
        const std::size_t digits = text.find_first_of("0123456789");
        if (digits == std::string::npos || text.size() < digits + 6)
            return false;
        kind = text.substr(0, digits);
        date = text.substr(digits, 6);
        return std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string kind, date, ownKind, ownDate;
    return split(value, kind, date) && split(Label, ownKind, ownDate) && kind == ownKind && date >= ownDate;
}

TCheckLevel TCheckRules::LevelOf(std::string_view rule) const {
    auto found = Levels.find(std::string(rule));
    // A rule the file does not list counts as Error.
    return found == Levels.end() ? TCheckLevel::Error : found->second;
}

std::optional<TCheckRules> LoadCheckRules(const std::filesystem::path& standardFolder) {
    std::error_code ec;
    const std::filesystem::path path = standardFolder / "CheckRules.XML";
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::unique_ptr<XmlFile> file = loadXmlFile(path);
    pugi::xml_node root = file->documentElement();
    TCheckRules rules;
    rules.Code = static_cast<std::uint8_t>(AttrInt(root, "Code"));
    rules.Label = AttrText(root, "Label");
    rules.LabelNewer = AttrText(root, "LabelNewer") == "1";
    rules.LongNames = AttrText(root, "Names") == "long";
    for (pugi::xml_node n : root.children("Rule"))
        if (auto level = checkLevelFromName(AttrText(n, "Level")))
            rules.Levels[AttrText(n, "Id")] = *level;
    for (pugi::xml_node n : root.children("Structure")) {
        TCheckStructure s;
        s.Dtds = splitList(AttrText(n, "Dtd"));
        s.LabelElement = AttrText(n, "Label");
        s.MediaNumberElement = AttrText(n, "MediaNumber");
        s.MediaTotalElement = AttrText(n, "MediaTotal");
        rules.Structures[AttrText(n, "Name")] = std::move(s);
    }
    // Read after the Structure elements, because moving a later Structure in would replace the
    // Groups already set; operator[] makes an empty structure when a Group names one that is not
    // declared.
    for (pugi::xml_node n : root.children("Group"))
        rules.Structures[AttrText(n, "Structure")].Groups[AttrText(n, "Path")] = AttrText(n, "Required") == "1";
    if (pugi::xml_node period = root.child("Period")) {
        rules.PeriodStart = AttrText(period, "Start");
        rules.PeriodEnd = AttrText(period, "End");
    }
    for (pugi::xml_node n : root.children("Within"))
        rules.Within.push_back(AttrText(n, "Element"));
    if (pugi::xml_node pixels = root.child("PhotoPixels")) {
        // A negative value is clamped to 0, which means no guide on that side.
        rules.PixelsMin = static_cast<std::uint64_t>(std::max(0, AttrInt(pixels, "Min")));
        rules.PixelsMax = static_cast<std::uint64_t>(std::max(0, AttrInt(pixels, "Max")));
    }
    for (pugi::xml_node n : root.children("FileName"))
        rules.FileNames.push_back({toUpperAscii(AttrText(n, "Folder")), AttrText(n, "Pattern")});
    for (pugi::xml_node n : root.children("CadFolder"))
        rules.CadFolders.push_back(toUpperAscii(AttrText(n, "Name")));
    if (pugi::xml_node c = root.child("Coordinates")) {
        rules.West = AttrText(c, "West");
        rules.East = AttrText(c, "East");
        rules.South = AttrText(c, "South");
        rules.North = AttrText(c, "North");
    }
    rules.SerialElement = AttrText(root.child("Serial"), "Element");
    rules.ExifDateElement = AttrText(root.child("ExifDate"), "Element");
    return rules;
}

} // namespace veritan

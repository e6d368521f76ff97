/*
 * Builds the header rows of an inspection output from construction data. An output-info XML file,
 * found from the owner's data folder, gives for each standard the tag names under which the
 * construction number, name, line name, start date and end date are stored. OutputHeaderPairs runs
 * the chain. OutputElementNames takes the standard from the first book's Kind.
 * TConstructionDetails::Read finds each value by searching the construction element for those
 * tags. BuildHeaderPairs orders the rows and adds those that TOutputInfoOptions turns on. The file
 * also formats dates, cuts text to a CP932 byte budget and merges book revision histories.
 */
#include "inspection/OutPutInfo.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace veritan {

namespace {

struct CodeEntry {
    std::uint8_t standard;
    std::string_view code;
};

// "Ez" as this file spells it, not the "EZ" of the folder-structure names; "Attr" compares exactly.
constexpr std::array<CodeEntry, 37> Codes{{
    {1, "Const03"},        {2, "Design03"},       {4, "EConst03"},       {5, "EDesign03"},
    {7, "MConst02"},       {8, "MDesign02"},      {14, "Const02"},       {15, "Design02"},
    {17, "EConst01"},      {18, "EDesign02"},     {20, "MConst01"},      {21, "MDesign01"},
    {30, "Const04"},       {33, "Design04"},      {34, "ConstEz01"},     {35, "DesignEz01"},
    {39, "Const05"},       {40, "EConst05"},      {41, "EDesign04"},     {44, "Const05_H23"},
    {45, "EConst05_H24"},  {46, "ConstEz02"},     {47, "DesignEz02"},    {48, "MConst03"},
    {49, "MDesign03"},     {52, "Const05_H28"},   {55, "EConst05_H28"},  {57, "Design04_H28"},
    {60, "MConst03_H28"},  {61, "EDesign04_H28"}, {62, "MDesign03_H28"}, {67, "ConstEz04"},
    {68, "DesignEz04"},    {70, "ConstEz04_R01"}, {71, "MConst03_H31"},  {73, "ConstEz04_R03"},
    {74, "ConstEz04_R04"},
}};

// Indexed by TOutputElement, so the order must match oeNumber through oeEndDate.
constexpr std::array<const char*, kOutputElementCount> ElementTags{"Number", "Name", "LineName", "StartDate",
                                                                   "EndDate"};

// Turns hyphen-separated dates into slash-separated ones for the term text.
std::string slashed(std::string date) {
    std::replace(date.begin(), date.end(), '-', '/');
    return date;
}

// Bytes of the UTF-8 character that starts with lead.
std::size_t utf8Length(unsigned char lead) {
    // Standard UTF-8 lead bytes: below 0x80 is one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A stray continuation byte or an invalid lead counts as one byte, so the walk always
    // advances.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

} // namespace

// A linear search of Codes. A standard not in the table gives an empty view, which ElementName
// treats as no names.
std::string_view OutputStandardCode(std::uint8_t standard) {
    for (const CodeEntry& entry : Codes)
        if (entry.standard == standard)
            return entry.code;
    return {};
}

void TOutPutInfo::LoadFromFile(const std::filesystem::path& path) {
    m_file = loadXmlFile(path);
}

std::string TOutPutInfo::ElementName(std::uint8_t standard, int index) const {
    const std::string_view code = OutputStandardCode(standard);
    // Returns empty when nothing was loaded, when the standard has no code, or when the index lies
    // outside ElementTags.
    if (!m_file || code.empty() || index < 0 || index >= static_cast<int>(kOutputElementCount))
        return {};
    pugi::xml_node found;
    for (pugi::xml_node child : m_file->documentElement().children())
        if (child.type() == pugi::node_element && AttrText(child, "Attr") == code)
            found = child; // the last child of a code counts
    return ChildText(found, ElementTags[static_cast<std::size_t>(index)]);
}

bool LoadOutputElementNames(const std::filesystem::path& ownerFolder, std::uint8_t standard,
                            std::vector<std::string>& names) {
    // Returns false, leaving names untouched, only when the file cannot be resolved. On success
    // names always holds kOutputElementCount entries, some of which may be empty.
    const std::optional<std::filesystem::path> path = PathResolver(ownerFolder).resolve(kOutPutInfoFileName);
    if (!path)
        return false;
    TOutPutInfo info;
    info.LoadFromFile(*path);
    std::vector<std::string> loaded;
    for (int i = 0; i < static_cast<int>(kOutputElementCount); ++i)
        loaded.push_back(info.ElementName(standard, i));
    names = std::move(loaded);
    return true;
}

std::vector<std::string> OutputElementNames(const TDataInfo& info) {
    std::vector<std::string> names;
    // With no books, or no resolvable file, the result is empty. Read then finds nothing and keeps
    // the default labels.
    if (!info.Books.empty())
        LoadOutputElementNames(OwnerDataFolder(info.OwnerType), info.Books.Items(0).Kind, names);
    return names;
}

std::string ConstructionDetail(pugi::xml_node element, std::string_view name) {
    if (name.empty())
        return {};
    const std::string tag(name);
    // Each child is tried before its own children and they before its next sibling, as a recursive walk
    // would; kept iterative so that a deep file cannot exhaust the stack.
    std::vector<pugi::xml_node> next{element.first_child()};
    while (!next.empty()) {
        // The stack holds one cursor per depth. The top is advanced to its next sibling before its
        // children are pushed, so siblings resume once a subtree is exhausted. A null cursor means
        // that depth is finished.
        const pugi::xml_node node = next.back();
        if (!node) {
            next.pop_back();
            continue;
        }
        next.back() = node.next_sibling();
        if (node.type() != pugi::node_element)
            continue;
        // Each element visited is asked for a child named tag. The first non-empty text in
        // document order wins.
        std::string text = ChildText(node, tag);
        if (!text.empty())
            return text;
        if (node.first_child())
            next.push_back(node.first_child());
    }
    return {};
}

std::string cutToCp932Bytes(std::string_view utf8, std::size_t maxBytes) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The min keeps a sequence cut off at the end of the input within bounds. Such a sequence
        // is measured by its remaining bytes.
        const std::size_t len =
            std::min(utf8Length(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
        const std::size_t bytes = cp932ByteLength(utf8.substr(pos, len));
        // Cuts at whole characters only. For example, if characters count 1, 1, 2 and 2 CP932
        // bytes and maxBytes is 5, three fit (4 bytes) and the fourth would make 6, so the result
        // is the first three characters.
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}

std::string ShortDateText(std::chrono::year_month_day date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d/%02u/%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

std::string TodayShortDateText() {
    const std::time_t now = std::time(nullptr);
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 below.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return ShortDateText(std::chrono::year_month_day{
        std::chrono::year{local.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
        std::chrono::day{static_cast<unsigned>(local.tm_mday)}});
}

TNameValueList BuildStandardsList(const TBooks& books) {
    // The first entry is a caption row; book rows follow in order of first appearance.
    TNameValueList list{{"名称", "改定履歴"}};
    for (const auto& book : books) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const TNameValue& e) { return e.first == book->Name; });
        // A book with an empty history removes an earlier row of the same name. A non-empty
        // history replaces that row's value, so the last book of a name decides.
        if (book->History.empty()) {
            if (it != list.end())
                list.erase(it);
        } else if (it != list.end()) {
            it->second = book->History;
        } else {
            list.emplace_back(book->Name, book->History);
        }
    }
    return list;
}

void TOutputInfoOptions::Load(const TExtRegistry& store) {
    // Every option defaults to true when the store has no value yet. The keys must stay identical
    // to those in Save.
    LineName = store.ReadBool("chkLineName.Checked", true);
    ConstTerm = store.ReadBool("chkConstTarm.Checked", true);
    InspectDate = store.ReadBool("chkInspectDate.Checked", true);
    Inspector = store.ReadBool("chkInspector.Checked", true);
}

void TOutputInfoOptions::Save(TExtRegistry& store) const {
    store.WriteBool("chkLineName.Checked", LineName);
    store.WriteBool("chkConstTarm.Checked", ConstTerm);
    store.WriteBool("chkInspectDate.Checked", InspectDate);
    store.WriteBool("chkInspector.Checked", Inspector);
}

TConstructionDetails TConstructionDetails::Read(const std::vector<std::string>& elementNames,
                                                pugi::xml_node constructionElement) {
    auto nameAt = [&](TOutputElement index) {
        const auto i = static_cast<std::size_t>(index);
        return i < elementNames.size() ? elementNames[i] : std::string();
    };
    TConstructionDetails details;
    // A label is replaced only when the file names its element; otherwise it keeps its initial
    // value.
    if (!nameAt(oeNumber).empty())
        details.NumberLabel = nameAt(oeNumber);
    if (!nameAt(oeName).empty())
        details.NameLabel = nameAt(oeName);
    if (!nameAt(oeLineName).empty())
        details.LineNameLabel = nameAt(oeLineName);
    details.Number = ConstructionDetail(constructionElement, nameAt(oeNumber));
    details.Name = ConstructionDetail(constructionElement, nameAt(oeName));
    details.LineName = ConstructionDetail(constructionElement, nameAt(oeLineName));
    const std::string start = ConstructionDetail(constructionElement, nameAt(oeStartDate));
    const std::string end = ConstructionDetail(constructionElement, nameAt(oeEndDate));
    // A term is made when either date was found. A missing end leaves the text after the separator
    // empty.
    if (!start.empty() || !end.empty())
        details.Term = slashed(start) + " ～ " + slashed(end);
    return details;
}

TNameValueList BuildHeaderPairs(const TConstructionDetails& details, const TOutputInfoOptions& options,
                                const std::string& inspectDate, const std::string& inspector) {
    // The number and name rows are always present. The other rows follow in this fixed order when
    // their option is on.
    TNameValueList pairs{{details.NumberLabel, details.Number}, {details.NameLabel, details.Name}};
    if (options.LineName)
        pairs.emplace_back(details.LineNameLabel, details.LineName);
    if (options.ConstTerm)
        pairs.emplace_back("工期", details.Term);
    if (options.InspectDate)
        pairs.emplace_back("検査日付", inspectDate);
    // The inspector is cut to kInspectorMaxBytes CP932 bytes, at a character boundary.
    if (options.Inspector)
        pairs.emplace_back("検査担当者", cutToCp932Bytes(inspector, kInspectorMaxBytes));
    return pairs;
}

TNameValueList OutputHeaderPairs(const TDataInfo& info, pugi::xml_node constructionElement,
                                 const TOutputInfoOptions& options, const std::string& inspectDate,
                                 const std::string& inspector) {
    return BuildHeaderPairs(TConstructionDetails::Read(OutputElementNames(info), constructionElement),
                            options, inspectDate, inspector);
}

} // namespace veritan

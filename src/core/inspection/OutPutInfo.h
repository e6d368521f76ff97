#pragma once
// What both history outputs (the CSV and the printed report) carry besides the history itself: the
// applicable standards with their revisions, and the construction details chosen in the output
// dialog. "OutPutInfo.xml" (one per ordering organisation) tells, for each standard, which elements of
// the deliverable's management file hold the construction number, name, route or river-system name and
// the start and end dates.

#include "base/SettingsStore.h"
#include "base/Xml.h"
#include "standards/Books.h"
#include "standards/DataInfo.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veritan {

inline constexpr const char* kOutPutInfoFileName = "OutPutInfo.xml";

// The five element names, in the order of their index.
enum TOutputElement : int { oeNumber = 0, oeName = 1, oeLineName = 2, oeStartDate = 3, oeEndDate = 4 };
inline constexpr std::size_t kOutputElementCount = 5;

// The code that "OutPutInfo.xml" uses for a standard ("Attr"); empty for a standard without one.
std::string_view OutputStandardCode(std::uint8_t standard);

class TOutPutInfo {
public:
    // Loads the file. Throws EFileNotFound when it does not exist and XmlLoadError when it cannot be parsed.
    void LoadFromFile(const std::filesystem::path& path);

    // The text of "Number", "Name", "LineName", "StartDate" or "EndDate" (index 0 to 4) of the last child
    // whose "Attr" equals the standard's code exactly; empty when nothing fits or nothing is loaded.
    std::string ElementName(std::uint8_t standard, int index) const;

private:
    std::unique_ptr<XmlFile> m_file;
};

// Loads "OutPutInfo.xml" of an ordering-organisation folder (the name matched without regard to case) and
// replaces names by the standard's five element names. When the file does not exist, names stay as they
// were and the result is false. Throws XmlLoadError for a file that cannot be parsed.
bool LoadOutputElementNames(const std::filesystem::path& ownerFolder, std::uint8_t standard,
                            std::vector<std::string>& names);

// The five element names for a deliverable: "OutPutInfo.xml" of its ordering organisation's data folder,
// for its first applicable standard. Empty without an applicable standard or without the file; throws
// XmlLoadError for a file that cannot be parsed.
std::vector<std::string> OutputElementNames(const TDataInfo& info);

// A construction detail from the construction folder's management information: for each child of element
// in order, the text of its child element name; when that is empty, the same below the child; the first
// non-empty text wins. The element's own children are never compared. Empty when nothing is found or
// name is empty.
std::string ConstructionDetail(pugi::xml_node element, std::string_view name);

// The first bytes of a text that fit into maxBytes in Shift_JIS; a double-byte character is never split.
std::string cutToCp932Bytes(std::string_view utf8, std::size_t maxBytes);

// A date as the short date of a Japanese workstation: "yyyy/MM/dd".
std::string ShortDateText(std::chrono::year_month_day date);
// Today's date (local time) in that form.
std::string TodayShortDateText();

// A list of (name, value) pairs.
using TNameValue = std::pair<std::string, std::string>;
using TNameValueList = std::vector<TNameValue>;

// The standards list of both outputs: "名称" = "改定履歴", then each standard's name and revision text in
// order. As in a name=value list, a name given again replaces its value, and an empty value removes the
// entry, so standards without a revision text are not listed.
TNameValueList BuildStandardsList(const TBooks& books);

// The check boxes of the output dialog, kept in the settings section "frmSetCSVInfo".
struct TOutputInfoOptions {
    static constexpr const char* SectionName = "frmSetCSVInfo";

    bool LineName = true;    // "chkLineName.Checked"
    bool ConstTerm = true;   // "chkConstTarm.Checked"
    bool InspectDate = true; // "chkInspectDate.Checked"
    bool Inspector = true;   // "chkInspector.Checked"

    // Each value defaults to true when it is missing.
    void Load(const TExtRegistry& store);
    void Save(TExtRegistry& store) const;
};

// The longest inspector's name the dialog takes, in Shift_JIS bytes.
inline constexpr std::size_t kInspectorMaxBytes = 254;

// The construction rows of the output dialog: labels from "OutPutInfo.xml" (the design texts when a name
// is missing) and values from the construction folder's management information.
struct TConstructionDetails {
    std::string NumberLabel = "工事番号";
    std::string NameLabel = "工事名称";
    std::string LineNameLabel = "対象路線水系名";
    std::string Number;
    std::string Name;
    std::string LineName;
    std::string Term; // start + " ～ " + end, '-' written as '/'; empty when both dates are empty

    // elementNames as LoadOutputElementNames fills them (fewer than five: the rest count as missing).
    static TConstructionDetails Read(const std::vector<std::string>& elementNames,
                                     pugi::xml_node constructionElement);
};

// The header pairs the dialog hands to both outputs: number and name always, then route, term, inspection
// date and inspector for each ticked box. The inspector's name is cut to kInspectorMaxBytes.
TNameValueList BuildHeaderPairs(const TConstructionDetails& details, const TOutputInfoOptions& options,
                                const std::string& inspectDate, const std::string& inspector);

// The header pairs the output dialog hands over for a deliverable: the element names of its first
// standard, the details under the construction element, the ticked boxes, the date and the inspector.
TNameValueList OutputHeaderPairs(const TDataInfo& info, pugi::xml_node constructionElement,
                                 const TOutputInfoOptions& options, const std::string& inspectDate,
                                 const std::string& inspector);

} // namespace veritan

#pragma once
// The findings of a check as the inspection history goes out: a CSV file (Shift_JIS, CR LF, written to
// a temporary file and renamed, so a failure never leaves half a file) and the printed report as a
// layout of the same kind as the history's, which the front end paints on its printer.

#include "check/DeliverableCheck.h"
#include "inspection/CsvList.h"
#include "inspection/OutPutInfo.h"
#include "inspection/OutputPrint.h"
#include "model/EntityPath.h"

#include <filesystem>
#include <string>
#include <vector>

namespace veritan {

// Entity paths for many findings, as entityPath gives them, with each parent's children numbered once
// (TEntityPathNamer), so that naming every photograph of a folder of 20,000 does not walk the folder
// 20,000 times. The tree must not change while the object is used.
class TCheckPathNames {
public:
    // The entity path; "/" for the construction folder itself (whose path is empty); empty for none.
    std::string Text(const TCustomEntity* entity);

private:
    TEntityPathNamer m_paths;
};

// One entity's text as TCheckPathNames gives it (walks its siblings; for a single finding).
std::string CheckEntityText(const TCustomEntity* entity);

// One finding as the list, the CSV and the report show it.
struct TCheckRow {
    std::string Level;   // "エラー", "警告", "情報"
    std::string Rule;    // the rule's id
    std::string Entity;  // CheckEntityText
    std::string File;    // path on the medium
    std::string Element; // element name
    std::string Message;
};
TCheckRow CheckRowOf(const TCheckFinding& finding, TCheckPathNames& names);

// The rows of the CSV: the standards block, a blank row, the column captions, the findings.
TCsvList BuildCheckCsv(const TNameValueList& standards, const std::vector<const TCheckFinding*>& findings);

// Writes the CSV. False (errorDetail says why) when it could not be written; an old file is left as it was.
bool WriteCheckCsv(const std::filesystem::path& file, const TNameValueList& standards,
                   const std::vector<const TCheckFinding*>& findings, std::string& errorDetail);

// The printed report: the title and the standards on page 1, then the findings in a table, as many a
// page as fit, every page numbered. A4 landscape in the history report's units.
TPrintLayout CheckReportLayout(const TNameValueList& standards, const std::vector<const TCheckFinding*>& findings);

} // namespace veritan

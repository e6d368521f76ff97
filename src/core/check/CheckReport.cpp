/*
 * Turns check findings into two outputs: a CSV list and a paged print layout. Both take each
 * finding through CheckRowOf, with one TCheckPathNames object shared across all rows of a build.
 * The CSV keeps all six columns. The printed table drops the element column, and its rows are
 * split across pages up to a fixed row limit. WriteCheckCsv turns any exception from saving into a
 * false return with its message.
 */
#include "check/CheckReport.h"

#include "base/Errors.h"
#include "inspection/CsvList.h"
#include "model/EntityPath.h"
#include "model/EntityTree.h"

#include <array>

namespace veritan {

namespace {

// Captions in TCheckRow field order; the CSV uses all six, the printed table only the first five.
constexpr std::array<const char*, 6> kCaptions{"区分", "ルール", "対象", "ファイル", "項目", "内容"};

// Columns of the printed table, in tenths of an inch: level, rule, entity, file, message.
constexpr std::array<double, 6> kColumnX{0, 6, 21, 51, 75, 111};
// A finding row is placed only while row + 1 < 44, so the last printed row is 43.
constexpr double kRowLimit = 44; // the bottom of the lowest row, as in the history report
constexpr double kTitleRow = 0;
constexpr double kBlockTop = 2;

void addText(TPrintPage& page, std::string text, double x, double width, double row,
             TPrintText::TAlign align = TPrintText::TAlign::Left) {
    TPrintText t;
    t.Text = std::move(text);
    t.X = x;
    t.Width = width;
    t.Row = row;
    t.Align = align;
    t.Condense = true;
    page.Texts.push_back(std::move(t));
}

void addLine(TPrintPage& page, double x1, double y1, double x2, double y2, int pen = 1) {
    page.Lines.push_back({x1, y1, x2, y2, pen});
}

} // namespace

// A null entity gives empty text and a parentless root gives "/". Any other entity is named
// through m_paths, which is why one names object is passed along for a whole report.
std::string TCheckPathNames::Text(const TCustomEntity* entity) {
    if (!entity)
        return {};
    if (!entity->Parent)
        return "/";
    return m_paths.PathOf(*entity);
}

// Gives the same texts as TCheckPathNames::Text, but through entityPath with no shared object.
std::string CheckEntityText(const TCustomEntity* entity) {
    if (!entity)
        return {};
    return entity->Parent ? entityPath(*entity) : std::string("/");
}

TCheckRow CheckRowOf(const TCheckFinding& finding, TCheckPathNames& names) {
    return {checkLevelCaption(finding.Level), finding.Rule, names.Text(finding.Entity), finding.File,
            finding.Element, finding.Message};
}

// The standards rows come first, then an empty row, the caption row, and one row per finding. With
// two standards and three findings, that makes 2 + 1 + 1 + 3 = 7 rows.
TCsvList BuildCheckCsv(const TNameValueList& standards, const std::vector<const TCheckFinding*>& findings) {
    TCsvList list;
    for (const auto& [name, value] : standards)
        list.Add({name, value});
    list.Add({});
    list.Add(TCsvRow(kCaptions.begin(), kCaptions.end()));
    TCheckPathNames names;
    for (const TCheckFinding* finding : findings) {
        const TCheckRow row = CheckRowOf(*finding, names);
        list.Add({row.Level, row.Rule, row.Entity, row.File, row.Element, row.Message});
    }
    return list;
}

// Failures come back as false with e.what() in errorDetail; the exception is not passed on.
bool WriteCheckCsv(const std::filesystem::path& file, const TNameValueList& standards,
                   const std::vector<const TCheckFinding*>& findings, std::string& errorDetail) {
    try {
        BuildCheckCsv(standards, findings).SaveToFile(file);
        return true;
    } catch (const std::exception& e) {
        errorDetail = e.what();
        return false;
    }
}

TPrintLayout CheckReportLayout(const TNameValueList& standards, const std::vector<const TCheckFinding*>& findings) {
    TPrintLayout layout;
    TCheckPathNames names;
    std::size_t next = 0;
    // A do-while, so an empty findings list still gives one page with the title, the captions and
    // an empty box.
    do {
        TPrintPage page;
        page.Number = static_cast<int>(layout.Pages.size()) + 1;
        double top = kBlockTop;
        if (page.Number == 1) {
            addText(page, "成果品チェック結果", 0, kColumnX.back(), kTitleRow, TPrintText::TAlign::Center);
            for (std::size_t i = 0; i < standards.size(); ++i) {
                const double row = kBlockTop + static_cast<double>(i);
                addText(page, standards[i].first, 2.5, 35, row);
                addText(page, standards[i].second, 38.5, 15, row);
            }
            // With three standards, the standards sit on rows 2–4 and the captions on row 2 + 3 +
            // 1 = 6.
            top = kBlockTop + static_cast<double>(standards.size()) + 1;
        }
        for (std::size_t c = 0; c < kCaptions.size() - 1; ++c) {
            // Every message names its element; the printed table leaves the element column out.
            const char* caption = c == 4 ? "内容" : kCaptions[c];
            addText(page, caption, kColumnX[c] + 0.5, kColumnX[c + 1] - kColumnX[c] - 1, top,
                    TPrintText::TAlign::Center);
        }
        page.FirstEntry = next;
        double row = top;
        // Findings go on the rows after the captions. That gives rows 7–43 (37 entries) on that
        // first page and rows 3–43 (41 entries) on later pages, where the captions are on row 2.
        while (next < findings.size() && row + 1 < kRowLimit) {
            ++row;
            const TCheckRow r = CheckRowOf(*findings[next], names);
            addText(page, r.Level, kColumnX[0] + 0.5, kColumnX[1] - kColumnX[0] - 1, row, TPrintText::TAlign::Center);
            addText(page, r.Rule, kColumnX[1] + 0.5, kColumnX[2] - kColumnX[1] - 1, row);
            addText(page, r.Entity, kColumnX[2] + 0.5, kColumnX[3] - kColumnX[2] - 1, row);
            addText(page, r.File, kColumnX[3] + 0.5, kColumnX[4] - kColumnX[3] - 1, row);
            addText(page, r.Message, kColumnX[4] + 0.5, kColumnX[5] - kColumnX[4] - 1, row);
            ++next;
        }
        page.EntryCount = next - page.FirstEntry;
        // The table: a box round the captions and the rows, a line under the captions, the columns.
        const double bottom = row + 1;
        // Pen 2 draws the outer top and bottom, pen 1 the line under the captions; among the
        // columns, only the outer two get pen 2.
        for (double y : {top, top + 1, bottom})
            addLine(page, kColumnX.front(), y, kColumnX.back(), y, y == top + 1 ? 1 : 2);
        for (std::size_t c = 0; c < kColumnX.size(); ++c)
            addLine(page, kColumnX[c], top, kColumnX[c], bottom, c == 0 || c + 1 == kColumnX.size() ? 2 : 1);
        TPrintText number;
        number.Text = "-" + std::to_string(page.Number) + "-";
        number.X = kColumnX.back() / 2;
        // The page number sits below the table, centred across the full table width.
        number.Row = kRowLimit + 1.5;
        page.Texts.push_back(std::move(number));
        layout.Pages.push_back(std::move(page));
    } while (next < findings.size());
    return layout;
}

} // namespace veritan

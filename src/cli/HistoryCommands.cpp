#include "HistoryCommands.h"

#include "EntityJson.h"
#include "Session.h"

#include "base/FileUtil.h"
#include "inspection/InputCSV.h"
#include "inspection/InspectData.h"
#include "inspection/InspectMsgs.h"
#include "inspection/InspectRules.h"
#include "inspection/OutPutInfo.h"
#include "inspection/OutputCSV.h"
#include "inspection/OutputPrint.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace veritan::cli {

namespace {

const std::vector<std::string> kHistoryFlags{"no-line-name", "no-term", "no-date", "no-inspector"};

// "0", "1", "2" or the state's own text.
std::uint8_t parseState(const std::string& text) {
    for (std::uint8_t state = 0; state < InspectStateTexts.size(); ++state)
        if (text == std::to_string(state) || text == InspectStateTexts[state])
            return state;
    throw UsageError("--set: the state must be 0, 1 or 2 (or －, 検査済, 指摘あり), got '" + text + "'");
}

// PATH=STATE[:COMMENT]. The path ends at the first '=' not escaped by '\' (a name holding '=' is written
// "\=" in its path) and the state at the first ':' after it, so a comment may hold both characters. Without ":COMMENT" the comment stays as it is.
struct Setting {
    std::string path;
    std::uint8_t state = 0;
    std::optional<std::string> comment;
};

Setting parseSetting(const std::string& text) {
    const auto eq = findPathEnd(text);
    if (eq == std::string::npos)
        throw UsageError("--set needs PATH=STATE[:COMMENT], got '" + text + "'");
    Setting setting;
    setting.path = text.substr(0, eq);
    const std::string rest = text.substr(eq + 1);
    const auto colon = rest.find(':');
    setting.state = parseState(rest.substr(0, colon));
    if (colon != std::string::npos)
        setting.comment = rest.substr(colon + 1);
    return setting;
}

// As the state pane's menu does: the state by hand on the item's carrier, then the comment as typed
// there, but without the rule that a comment makes a finding (the state was given explicitly).
void applySetting(TConstructionFolder& root, const Setting& setting) {
    TCustomEntity* entity = findEntityByPath(root, setting.path);
    if (!entity)
        throw CommandError("--set: no entity at '" + setting.path + "'");
    TCustomEntity* carrier = inspectCarrier(entity);
    if (!carrier)
        throw CommandError("--set: '" + setting.path + "' is never inspected (no file and no survey folder)");
    setStateByHand(carrier, setting.state);
    if (setting.comment)
        carrier->SetComment(*setting.comment);
}

const char* statusName(TInputCSV::TStatus status) {
    switch (status) {
    case TInputCSV::TStatus::Imported:
        return "imported";
    case TInputCSV::TStatus::FileMissing:
        return "file_missing";
    case TInputCSV::TStatus::OtherConstruction:
        return "other_construction";
    case TInputCSV::TStatus::NotHistory:
        return "not_history";
    case TInputCSV::TStatus::Failed:
        break;
    }
    return "failed";
}

// Imports one file. Anything short of a clean import is told on stderr as one JSON object; the result
// says whether the file was taken at all (rows not found do not count against it, as in the history
// view, which imports the other rows and lists the missing ones).
bool importHistory(TInputCSV& input, const std::string& file, TConstructionFolder& root) {
    input.Import(file, root);
    const TInputCSV::TStatus status = input.Status();
    if (status == TInputCSV::TStatus::Imported && input.Failures().empty())
        return true;

    Json report;
    report["import"] = file;
    report["status"] = statusName(status);
    std::string message = input.Message();
    if (status == TInputCSV::TStatus::FileMissing)
        message = file + "が存在しません。";
    else if (status == TInputCSV::TStatus::OtherConstruction && message.empty())
        message = "the file belongs to another construction";
    else if (status == TInputCSV::TStatus::Imported)
        message = std::string(CsvInputFailuresText);
    report["message"] = message;
    if (!input.ErrorDetail().empty())
        report["detail"] = input.ErrorDetail();
    Json failures = Json::array();
    for (const TImportFailure& failure : input.Failures())
        failures.push_back(
            {{"state", failure.StateText}, {"folder_path", failure.FolderPath}, {"name", failure.Name}});
    report["failures"] = failures;
    std::cerr << report.dump(2) << "\n";
    return status == TInputCSV::TStatus::Imported;
}

std::string inspectDate(const CliOptions& options) {
    const auto text = options.value("date");
    if (!text)
        return TodayShortDateText();
    // yyyy/MM/dd, a real date: the text goes into the file as the inspection date.
    const std::string& t = *text;
    auto digits = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            value = value * 10 + (t[i] - '0');
        }
        return value;
    };
    if (t.size() == 10 && t[4] == '/' && t[7] == '/') {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        const std::chrono::year_month_day date{std::chrono::year{y},
                                               std::chrono::month{static_cast<unsigned>(m)},
                                               std::chrono::day{static_cast<unsigned>(d)}};
        if (y >= 0 && m >= 0 && d >= 0 && date.ok())
            return ShortDateText(date);
    }
    throw UsageError("--date needs YYYY/MM/DD, got '" + t + "'");
}

TOutputInfoOptions outputOptions(const CliOptions& options) {
    TOutputInfoOptions o;
    o.LineName = !options.hasFlag("no-line-name");
    o.ConstTerm = !options.hasFlag("no-term");
    o.InspectDate = !options.hasFlag("no-date");
    o.Inspector = !options.hasFlag("no-inspector");
    return o;
}

// What both outputs are made of, after the imports and settings were applied in the order given.
struct PreparedHistory {
    std::vector<TCustomEntity*> entries; // of the display filter
    TNameValueList standards;
    TNameValueList headerPairs;
    bool importRefused = false;
};

PreparedHistory prepareHistory(const CliOptions& options) {
    // Everything the command line can get wrong is checked before the deliverable is read.
    const int filter = options.intValue("filter", 0);
    if (filter < 0 || filter > 2)
        throw UsageError("--filter needs 0 (all), 1 (検査済) or 2 (指摘あり), got " + std::to_string(filter));
    // Imports and settings replay in the order given: a setting after an import overrides it.
    struct Step {
        std::optional<std::string> importFile;
        Setting setting;
    };
    std::vector<Step> steps;
    bool anyImport = false;
    for (const auto& [name, value] : options.options) {
        if (name == "set") {
            steps.push_back({std::nullopt, parseSetting(value)});
        } else if (name == "import") {
            steps.push_back({value, {}});
            anyImport = true;
        }
    }
    const std::string date = inspectDate(options);
    const TOutputInfoOptions infoOptions = outputOptions(options);
    const std::string inspector = options.value("inspector").value_or("");

    readDeliverable(options);
    TInspectData& data = InspectData();
    TConstructionFolder& root = data.ConstructionFolder();

    PreparedHistory prepared;
    TInputCSV input;
    if (anyImport)
        input.SetConstruction(OutputElementNames(data.DataInfo()), root.Node);
    for (const Step& step : steps) {
        if (step.importFile) {
            if (!importHistory(input, *step.importFile, root))
                prepared.importRefused = true;
        } else {
            applySetting(root, step.setting);
        }
    }

    TInspectHistory& history = data.History();
    history.SetDisplayFilter(static_cast<std::uint8_t>(filter));
    prepared.entries = OutputEntries(history, false);
    prepared.standards = BuildStandardsList(data.DataInfo().Books);
    prepared.headerPairs = OutputHeaderPairs(data.DataInfo(), root.Node, infoOptions, date, inspector);
    return prepared;
}

// A CSV is the only store of inspection results: after a refused import the history lacks what that
// file held, and writing it (perhaps over the very file) would lose those results.
void exportIfAsked(const CliOptions& options, const PreparedHistory& prepared) {
    const auto file = options.value("export");
    if (!file)
        return;
    if (prepared.importRefused) {
        std::cerr << "--export: not written, because an import was not taken (" << *file << ")\n";
        return;
    }
    TOutputCSV csv;
    if (!csv.Write(*file, prepared.standards, prepared.entries, prepared.headerPairs))
        throw CommandError(std::string(CsvOutputFailedMessage) + " (" + csv.ErrorDetail() + ")");
}

Json historyToJson(const std::vector<TCustomEntity*>& entries) {
    Json list = Json::array();
    TEntityPathNamer paths;
    for (const TCustomEntity* entity : entries) {
        const THistoryRow row = HistoryRowOf(*entity);
        list.push_back({{"state", row.StateText},
                        {"file_name", row.FileName},
                        {"name", row.Name},
                        {"folder_path", row.FolderPath},
                        {"comment", row.Comment},
                        {"entity_path", paths.PathOf(*entity)}});
    }
    return list;
}

const char* alignName(TPrintText::TAlign align) {
    switch (align) {
    case TPrintText::TAlign::Left:
        return "left";
    case TPrintText::TAlign::Center:
        return "center";
    case TPrintText::TAlign::Right:
        break;
    }
    return "right";
}

Json layoutToJson(const TPrintLayout& layout) {
    Json j;
    j["font_name"] = layout.FontName;
    j["font_points"] = layout.FontPoints;
    j["landscape"] = layout.Landscape;
    j["units_per_inch_x"] = layout.UnitsPerInchX;
    j["units_per_inch_y"] = layout.UnitsPerInchY;
    Json pages = Json::array();
    for (const TPrintPage& page : layout.Pages) {
        Json p;
        p["number"] = page.Number;
        p["first_entry"] = page.FirstEntry;
        p["entry_count"] = page.EntryCount;
        Json texts = Json::array();
        for (const TPrintText& t : page.Texts)
            texts.push_back({{"text", t.Text},
                             {"x", t.X},
                             {"width", t.Width},
                             {"row", t.Row},
                             {"align", alignName(t.Align)},
                             {"condense", t.Condense}});
        p["texts"] = texts;
        Json lines = Json::array();
        for (const TPrintLine& l : page.Lines)
            lines.push_back(
                {{"x1", l.X1}, {"y1", l.Y1}, {"x2", l.X2}, {"y2", l.Y2}, {"pen_width", l.PenWidth}});
        p["lines"] = lines;
        pages.push_back(p);
    }
    j["pages"] = pages;
    return j;
}

} // namespace

int cmdHistory(const CliOptions& options) {
    options.checkFlags(kHistoryFlags);
    const PreparedHistory prepared = prepareHistory(options);
    exportIfAsked(options, prepared);
    std::cout << historyToJson(prepared.entries).dump(2) << "\n";
    return prepared.importRefused ? 1 : 0;
}

int cmdReport(const CliOptions& options) {
    std::vector<std::string> flags = kHistoryFlags;
    flags.push_back("layout"); // the layout is all a report gives without a printer
    options.checkFlags(flags);
    const PreparedHistory prepared = prepareHistory(options);
    exportIfAsked(options, prepared);
    const TPrintLayout layout =
        TOutputPrint::Layout(prepared.standards, prepared.headerPairs, prepared.entries);
    std::cout << layoutToJson(layout).dump(2) << "\n";
    return prepared.importRefused ? 1 : 0;
}

} // namespace veritan::cli

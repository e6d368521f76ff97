/*
 * Checks the deliverable's folder roots against a standard and prints the findings: tab-separated
 * lines plus a count summary with --text, otherwise indented JSON. The progress display starts on
 * the check's first report, and an interrupt it raises only sets the check's cancel flag;
 * Interrupted is rethrown once the check has returned. The exit code is 3 when any error was
 * found, else 0.
 */
#include "CheckCommand.h"

#include "EntityJson.h"
#include "Progress.h"
#include "Session.h"

#include "check/CheckReport.h"
#include "check/DeliverableCheck.h"
#include "inspection/InspectData.h"

#include <atomic>
#include <iostream>

namespace veritan::cli {

namespace {

// Empty text becomes JSON null, so a finding without a file or element shows null rather than "".
Json nullable(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

} // namespace

int cmdCheck(const CliOptions& options) {
    options.checkFlags({"text", "no-pictures"});
    const int threads = options.intValue("threads", 0);
    if (threads < 0)
        throw UsageError("--threads needs a number of threads (0: one per core)");
    std::vector<std::filesystem::path> roots = readDeliverable(options);
    TCheckOptions checkOptions;
    checkOptions.Pictures = !options.hasFlag("no-pictures");
    checkOptions.Threads = static_cast<unsigned>(threads);
    // The files' contents are the long part. An interrupt is taken at a report and ends the run through
    // the check's own stop, so no worker is left running when the command unwinds.
    std::atomic<bool> interrupted{false};
    bool started = false;
    checkOptions.Cancel = &interrupted;
    // The total is only known once the check reports, so the progress display is started lazily on
    // the first call.
    checkOptions.OnProgress = [&](int done, int total) {
        if (!started) {
            progress().start("チェック中", total);
            started = true;
        }
        try {
            progress().update(done);
        } catch (const Interrupted&) {
            interrupted = true;
        }
    };
    const TCheckResult result = CheckDeliverable(InspectData(), roots, checkOptions);
    progress().finish();
    if (interrupted)
        throw Interrupted();
    TCheckPathNames names;

    if (options.hasFlag("text")) {
        for (const auto& f : result.Findings) {
            std::string where = names.Text(f.Entity);
            if (!f.File.empty())
                where += (where.empty() ? "" : " ") + std::string("[") + f.File + "]";
            std::cout << checkLevelCaption(f.Level) << "\t" << f.Rule << "\t" << where << "\t" << f.Message << "\n";
        }
        std::cout << "エラー " << result.Errors << " 件、警告 " << result.Warnings << " 件、情報 " << result.Infos
                  << " 件\n";
    } else {
        Json out;
        out["standard"] = result.Code;
        Json findings = Json::array();
        for (const auto& f : result.Findings)
            findings.push_back({{"rule", f.Rule},
                                {"level", checkLevelName(f.Level)},
                                {"path", f.Entity ? Json(f.Entity->Parent ? names.Text(f.Entity) : std::string()) : Json(nullptr)},
                                {"file", nullable(f.File)},
                                {"element", nullable(f.Element)},
                                {"message", f.Message}});
        out["findings"] = std::move(findings);
        out["counts"] = {{"error", result.Errors}, {"warning", result.Warnings}, {"info", result.Infos}};
        std::cout << out.dump(2) << "\n";
    }
    std::cout.flush();
    // Catches a failed write, such as a closed output pipe, after the flush.
    if (!std::cout)
        throw CommandError("the findings could not be written out");
    // Warnings and infos alone still give 0.
    return result.Errors > 0 ? 3 : 0;
}

} // namespace veritan::cli

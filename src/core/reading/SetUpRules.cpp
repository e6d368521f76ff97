/*
 * Implements the set-up wizard's checks and texts that need no window. It finds a folder's top
 * management file among a fixed list of names and checks that the file parses with a "基礎情報" child.
 * It builds candidate standards from the owner data and fills their names and XML names from each
 * standard's FolderProperty.XML, then compares a candidate's XML name with the top file. It also
 * creates a dated merged folder and merges the media into it through TMediaReadController,
 * deleting the folder again when the merge does not succeed.
 */
#include "reading/SetUpRules.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "reading/MediaMerge.h"
#include "standards/DataFiles.h"
#include "standards/FolderProperty.h"
#include "standards/OwnerData.h"

#include <cstdio>
#include <system_error>

namespace veritan {

namespace fs = std::filesystem;

std::optional<fs::path> TopManagementFilePath(const fs::path& folder) {
    const PathResolver resolver(folder);
    // Every name is tried and a later match replaces an earlier one, so with "index_c.xml" and
    // "index_d.xml" both present the result is "index_d.xml".
    std::optional<fs::path> found;
    for (const char* name : kTopManagementFileNames)
        if (auto path = resolver.resolve(name))
            found = std::move(path);
    return found;
}

std::string TopManagementFileName(const fs::path& folder) {
    const PathResolver resolver(folder);
    // Same last-match-wins loop as TopManagementFilePath, but it returns the list's spelling
    // rather than the spelling on disc.
    std::string found;
    for (const char* name : kTopManagementFileNames)
        if (resolver.fileExists(name))
            found = name;
    return found;
}

bool IsReadableDeliverable(const fs::path& folder) {
    const auto path = TopManagementFilePath(folder);
    // A folder without any top management file is not readable.
    if (!path)
        return false;
    try {
        const auto file = loadXmlFile(*path);
        return static_cast<bool>(file->documentElement().child("基礎情報"));
    } catch (const VeritanError&) {
        return false;
    }
}

void FindCandidateStandards(const fs::path& dataPath, const fs::path& ownerFolder, TBooks& candidates) {
    // The owner folder gets a trailing delimiter before its data files are located.
    const std::string owner = withTrailingDelimiter(ownerFolder.string());
    TDTDNavigator dtd;
    dtd.LoadOwnerData(locateDataFile(owner, kOwnerDataFileName));
    dtd.FindStandards(dataPath.string(), 0);
    TSTDNavigator standards;
    standards.LoadOwnerData(owner);
    // The candidates are taken from the DTD navigator's matches; the standard navigator only
    // supplies each kind's standard folder.
    candidates.Assign(dtd.Books());
    for (size_t i = 0; i < candidates.Count(); ++i) {
        TBook& book = candidates.Items(i);
        // Code 0 has no standard folder, so that candidate keeps the fields the navigator gave it.
        if (book.Kind == 0)
            continue;
        const TStandardTitle title =
            ReadStandardTitle(locateDataFile(standards.StandardFolder(book.Kind), "FolderProperty.XML"));
        book.Name = title.Name;
        book.History = title.History;
        book.XMLName = title.FirstXMLName;
    }
}

bool XMLNameMatches(const TBook& candidate, const fs::path& dataPath) {
    // The top management file's name comes from the fixed list, so only ASCII case differences are
    // ignored.
    return equalsIgnoreCaseAscii(candidate.XMLName, TopManagementFileName(dataPath));
}

std::string XMLNameMismatchMessage(const TBook& candidate) {
    return "指定した成果品は「" + candidate.Name +
           "」で\r\n定義された形式とは異なるため、読み込むことができません。";
}

std::string NoStandardMessage(const std::string& ownerName) {
    return "指定した成果品は「" + ownerName +
           "」で定義された形式とは異なります。\r\n\r\n※ "
           "新しい基準の場合、現在のバージョンでは読み込むことはできません。";
}

fs::path MergedFolderName(const fs::path& mergedPath, std::chrono::year_month_day date) {
    // Year, month and day are zero-padded to four, two and two digits, giving a 10-character stamp
    // that fits the 16-byte buffer.
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%04d_%02u_%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    // uniqueName chooses the suffix when the dated name is already taken.
    return uniqueName(mergedPath / (std::string(stamp) + "検査データ"));
}

// Each heading and value is its own CRLF-ended line; the merged-path section appears only when
// Merge is set.
std::string SetUpSummaryText(const TSetUpSummary& summary) {
    std::string text;
    text += "<成果品保存場所>\r\n";
    text += "　 " + summary.DataPath + "\r\n";
    text += "<選択した発注機関>\r\n";
    text += "　「" + summary.OwnerName + "」\r\n";
    text += "<適用要領基準>\r\n";
    text += "　" + summary.BookName + " " + summary.BookHistory + "\r\n";
    text += "<成果品結合の有無>\r\n";
    text += std::string("　") + (summary.Merge ? "結合する" : "結合しない") + "\r\n";
    if (summary.Merge) {
        text += "<結合した成果品データの保存場所>\r\n";
        text += "　 " + summary.MergedPath + "\r\n";
    }
    // Trimmed as a whole: only the blanks and line breaks at either end go (not the ideographic
    // blanks that indent the values).
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    // last - first + 1 is the inclusive length between the first and last non-blank characters.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::optional<fs::path> MergeIntoDatedFolder(const fs::path& dataPath, const fs::path& mergedPath,
                                             std::chrono::year_month_day date, TMediaMergeUI& ui,
                                             const TDriveQuery& drives) {
    const fs::path folder = MergedFolderName(mergedPath, date);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Both the error code and the folder's existence are checked, since create_directories reports
    // no error when the folder already exists.
    if (ec || !folderExists(folder)) {
        ui.ShowMessage(TMessageKind::Warning, folder.string() + " を作成できませんでした。");
        return std::nullopt;
    }
    TMediaReadController controller(ui, drives);
    bool ok = false;
    // A thrown error is shown as a warning and then handled like a merge that returned false.
    try {
        ok = controller.Merge(dataPath, folder);
    } catch (const std::exception& error) {
        ui.ShowMessage(TMessageKind::Warning, error.what());
    }
    if (!ok) {
        // A failed merge leaves no partial folder behind.
        removeTree(folder);
        return std::nullopt;
    }
    return folder;
}

} // namespace veritan

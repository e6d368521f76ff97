#pragma once
// Importing a history CSV: an inspection that spans several days is carried over by exporting the
// history and importing it again after the deliverable has been read anew. The file must belong to the
// loaded construction; each listed item is looked up in the tree and gets its state and comment through
// the entity, so the history, the views and the modified flag follow as for any change.

#include "inspection/CsvList.h"
#include "model/EntityTree.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

inline constexpr std::string_view CsvInputFailedMessage = "CSV取り込みに失敗しました。";
// A file without the history's column captions: another encoding, another kind of file, an empty one.
inline constexpr std::string_view CsvNotHistoryMessage =
    "指定されたファイルは検査履歴のCSVファイルとして読み込めません。\r\n\r\n"
    "検査履歴をCSV出力したファイル（Shift_JIS）を指定してください。";
inline constexpr std::string_view CsvOtherConstructionSuffix =
    "が異なるため、検査履歴を取り込むことができませんでした。";
// Text and column captions of the failure list.
inline constexpr std::string_view CsvInputFailuresText = "以下の検査履歴を読み込むことができませんでした。";

// A row whose item was not found.
struct TImportFailure {
    std::string StateText;
    std::string FolderPath;
    std::string Name;
};

// The state a state text stands for: "検査済" 1, "指摘あり" 2, anything else 0 (also the icon index the
// failure list shows).
std::uint8_t StateOfText(std::string_view text);

// The values of the loaded construction that a file must carry: number, name and route or river-system
// name, looked up under the construction's management information with the first three element names.
// Empty when fewer than three names are given.
std::vector<std::string> ImportReferenceValues(const std::vector<std::string>& elementNames,
                                               pugi::xml_node constructionElement);

struct TImportLookups;

class TInputCSV {
public:
    enum class TStatus {
        Imported,          // the file was read and placed (failures may be listed)
        FileMissing,       // nothing happens
        OtherConstruction, // nothing imported; Message() names the compared items (empty with < 3 names)
        NotHistory,        // not a readable history CSV; Message() says so (a warning), nothing imported
        Failed, // Message() is CsvInputFailedMessage; rows placed before the error keep their values
    };

    // Construction number, name and route or river-system name of the loaded construction.
    std::vector<std::string> ReferenceValues;
    // The five names of "OutPutInfo.xml" for the first applicable standard.
    std::vector<std::string> ElementNames;

    // Fills ElementNames and ReferenceValues for the loaded construction, as the history view does before
    // an import: the reference values only when there are at least three names.
    void SetConstruction(const std::vector<std::string>& elementNames, pugi::xml_node constructionElement) {
        ElementNames = elementNames;
        ReferenceValues = ImportReferenceValues(elementNames, constructionElement);
    }

    // Reads the file and places its rows below the construction folder. True when the file was read and
    // belonged to the construction.
    bool Import(const std::filesystem::path& fileName, TConstructionFolder& constructionFolder);

    TStatus Status() const { return m_status; }
    // The message to show (information for OtherConstruction, warning for Failed); empty when none.
    const std::string& Message() const { return m_message; }
    // What went wrong for Failed, for a detail line.
    const std::string& ErrorDetail() const { return m_errorDetail; }
    // Rows whose item was not found, in file order; shown in the failure list when not empty.
    const std::vector<TImportFailure>& Failures() const { return m_failures; }


private:
    void placeRow(TConstructionFolder& constructionFolder, const TCsvRow& row, TImportLookups& lookups);

    TStatus m_status = TStatus::FileMissing;
    std::string m_message;
    std::string m_errorDetail;
    std::vector<TImportFailure> m_failures;
};

// The folder a history row names: the first folder, depth first in child order from the construction
// folder, whose path (without the trailing '\') contains folderPath and, when fileName is empty, whose
// JPNName equals name. Null for an empty folder path.
TEdlFolder* FindImportFolder(TConstructionFolder& constructionFolder, const std::string& folderPath,
                             const std::string& fileName, const std::string& name);

// The carrier below that folder: the folder itself when it is inspected as a whole, fileName is empty
// and name is its JPNName; otherwise the file named fileName (case significant), the last one among the
// direct children of a node, a sub-node searched only while nothing was found. Null when none.
TCustomEntity* FindImportCarrier(TEdlFolder& folder, const std::string& fileName, const std::string& name);

} // namespace veritan

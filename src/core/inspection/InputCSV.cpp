#include "inspection/InputCSV.h"

#include "base/FileUtil.h"
#include "base/Text.h"
#include "inspection/InspectMsgs.h"
#include "inspection/OutPutInfo.h"

#include <exception>
#include <optional>
#include <unordered_map>

namespace veritan {

namespace {

// Boring, test, soil-test list and soil-test folders are inspected as a whole.
bool inspectedAsWhole(const TEdlFolder& folder) {
    const auto view = folder.Property.ViewType;
    return view == vtBoring || view == vtTest || view == vtSTList || view == vtST;
}

TCustomEntity* findFile(TCustomEntityNode& node, const std::string& fileName) {
    TCustomEntity* found = nullptr;
    for (const auto& child : node.Children)
        if (asFile(child.get()) && child->Name == fileName)
            found = child.get(); // the last one among the direct children counts
    for (const auto& child : node.Children) {
        if (found)
            break;
        if (TCustomEntityNode* sub = asNode(child.get()))
            found = findFile(*sub, fileName);
    }
    return found;
}

// The files findFile would find below each node, by name, made once per import: a file listed directly
// under a node wins (the last of that name), else the first sub-node in child order that has one. An
// import of tens of thousands of rows looks each one up instead of walking the tree for each row.
class TFileIndex {
public:
    TCustomEntity* find(TCustomEntityNode& node, const std::string& fileName) {
        const auto& names = of(node);
        const auto it = names.find(fileName);
        return it == names.end() ? nullptr : it->second;
    }

private:
    using Names = std::unordered_map<std::string, TCustomEntity*>;
    const Names& of(TCustomEntityNode& node) {
        if (const auto it = m_byNode.find(&node); it != m_byNode.end())
            return it->second;
        Names names;
        for (const auto& child : node.Children)
            if (asFile(child.get()))
                names[child->Name] = child.get(); // the last one among the direct children counts
        for (const auto& child : node.Children)
            if (TCustomEntityNode* sub = asNode(child.get()))
                for (const auto& [name, file] : of(*sub))
                    names.emplace(name, file); // the first sub-node that has it, unless listed directly
        return m_byNode.emplace(&node, std::move(names)).first->second;
    }
    std::unordered_map<const TCustomEntityNode*, Names> m_byNode;
};

} // namespace

// The lookups of one import, kept for all its rows.
struct TImportLookups {
    std::unordered_map<std::string, TEdlFolder*> folders; // by folder path (and name)
    TFileIndex files;
};

namespace {

// A history file's rows: at most five fields, and a line that begins with a state text or the column
// caption and a comma begins a row of its own, whatever quote the line before it left open.
TCsvShape historyShape() {
    TCsvShape shape;
    shape.MaxFields = InspectColumnCaptions.size();
    shape.StartsRow = [](std::string_view line) {
        for (std::string_view text : InspectStateTexts)
            if (line.size() > text.size() && line.starts_with(text) && line[text.size()] == ',')
                return true;
        const std::string_view caption = InspectColumnCaptions[0];
        return line.size() > caption.size() && line.starts_with(caption) && line[caption.size()] == ',';
    };
    return shape;
}

} // namespace

std::uint8_t StateOfText(std::string_view text) {
    if (text == InspectStateText(isInspected))
        return isInspected;
    if (text == InspectStateText(isFinding))
        return isFinding;
    return isNotInspected;
}

std::vector<std::string> ImportReferenceValues(const std::vector<std::string>& elementNames,
                                               pugi::xml_node constructionElement) {
    std::vector<std::string> values;
    if (elementNames.size() < 3)
        return values;
    for (std::size_t i = 0; i < 3; ++i)
        values.push_back(ConstructionDetail(constructionElement, elementNames[i]));
    return values;
}

TEdlFolder* FindImportFolder(TConstructionFolder& constructionFolder, const std::string& folderPath,
                             const std::string& fileName, const std::string& name) {
    if (folderPath.empty())
        return nullptr;
    std::vector<TEdlFolder*> pending{&constructionFolder};
    while (!pending.empty()) {
        TEdlFolder* folder = pending.back();
        pending.pop_back();
        std::string path = folder->GetPath();
        if (!path.empty() && path.back() == '\\')
            path.pop_back();
        if (path.find(folderPath) != std::string::npos && (!fileName.empty() || name == folder->JPNName))
            return folder;
        for (auto it = folder->Children.end(); it != folder->Children.begin();) {
            --it;
            if (TEdlFolder* sub = asFolder(it->get()))
                pending.push_back(sub);
        }
    }
    return nullptr;
}

TCustomEntity* FindImportCarrier(TEdlFolder& folder, const std::string& fileName, const std::string& name) {
    if (inspectedAsWhole(folder) && fileName.empty() && name == folder.JPNName)
        return &folder;
    return findFile(folder, fileName);
}

void TInputCSV::placeRow(TConstructionFolder& constructionFolder, const TCsvRow& row, TImportLookups& lookups) {
    if (row.size() <= 3)
        return;
    const std::string stateText = TCsvList::RestoreField(row[0]);
    const std::string fileName = TCsvList::RestoreField(row[1]);
    const std::string name = TCsvList::RestoreField(row[2]);
    const std::string folderPath = TCsvList::RestoreField(row[3]);
    const std::string comment = row.size() > 4 ? TCsvList::RestoreField(row[4]) : std::string();

    TCustomEntity* carrier = nullptr;
    // Rows naming the same folder path (and, for a folder inspected as a whole, the same name) find the
    // same folder: setting states changes no folder or file.
    const std::string key = fileName.empty() ? folderPath + '\x1f' + name : folderPath;
    auto known = lookups.folders.find(key);
    if (known == lookups.folders.end())
        known = lookups.folders.emplace(key, FindImportFolder(constructionFolder, folderPath, fileName, name)).first;
    if (TEdlFolder* folder = known->second) {
        if (inspectedAsWhole(*folder) && fileName.empty() && name == folder->JPNName)
            carrier = folder;
        else
            carrier = lookups.files.find(*folder, fileName);
    }
    if (!carrier) {
        m_failures.push_back({stateText, folderPath, name});
        return;
    }
    carrier->SetInspectState(StateOfText(stateText));
    carrier->SetComment(comment);
}

bool TInputCSV::Import(const std::filesystem::path& fileName, TConstructionFolder& constructionFolder) {
    m_failures.clear();
    m_message.clear();
    m_errorDetail.clear();
    if (!fileExists(fileName)) {
        m_status = TStatus::FileMissing;
        return false;
    }
    auto fail = [&](const std::string& detail) {
        m_status = TStatus::Failed;
        m_message = std::string(CsvInputFailedMessage);
        m_errorDetail = detail;
        return false;
    };
    // The text is read once and its rows are walked twice without being kept: first for the identity
    // rows and the history header, then for the rows after the header.
    std::string text;
    const TCsvShape shape = historyShape();
    std::vector<std::optional<std::string>> identity(ReferenceValues.size());
    std::optional<std::size_t> header;
    try {
        text = TCsvList::ReadFileText(fileName);
        std::size_t index = 0;
        TCsvList::ParseRows(text, shape, [&](TCsvRow& row) {
            if (!row.empty()) {
                const std::string first = TCsvList::RestoreField(row[0]);
                if (first == InspectColumnCaptions[0])
                    header = index;
                for (std::size_t i = 0; i < identity.size(); ++i)
                    if (i < ElementNames.size() && !ElementNames[i].empty() && first == ElementNames[i])
                        identity[i] = row.size() > 1 ? TCsvList::RestoreField(row[1]) : std::string();
            }
            ++index;
        });
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    // Without the history's column captions this is no history file (another encoding, another kind of
    // file, an empty one): said so, rather than taken for another construction's.
    if (!header) {
        m_status = TStatus::NotHistory;
        m_message = std::string(CsvNotHistoryMessage);
        m_errorDetail = pathToUtf8(fileName);
        return false;
    }

    for (std::size_t i = 0; i < ReferenceValues.size(); ++i) {
        // An item without an element name was written under the dialog's design text and cannot be
        // compared; refusing every file for it would make the import useless. The route or river-system
        // name is compared only when the file has it.
        if (i >= ElementNames.size() || ElementNames[i].empty() || (!identity[i] && i == 2))
            continue;
        if (!identity[i] || *identity[i] != ReferenceValues[i]) {
            m_status = TStatus::OtherConstruction;
            if (ElementNames.size() >= 3)
                m_message = ElementNames[0] + "、" + ElementNames[1] + "、" + ElementNames[2] +
                            std::string(CsvOtherConstructionSuffix);
            return false;
        }
    }

    try {
        std::size_t index = 0;
        TImportLookups lookups;
        TCsvList::ParseRows(text, shape, [&](TCsvRow& row) {
            if (index++ > *header)
                placeRow(constructionFolder, row, lookups);
        });
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    m_status = TStatus::Imported;
    return true;
}

} // namespace veritan

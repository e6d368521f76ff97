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

std::optional<std::size_t> lastRowStartingWith(const TCsvList& rows, std::string_view first) {
    for (std::size_t i = rows.Count(); i-- > 0;)
        if (!rows[i].empty() && rows[i][0] == first)
            return i;
    return std::nullopt;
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

bool TInputCSV::identityMatches() const {
    for (std::size_t i = 0; i < ReferenceValues.size(); ++i) {
        // An item without an element name was written under the dialog's design text and cannot be
        // compared; refusing every file for it would make the import useless.
        if (i >= ElementNames.size() || ElementNames[i].empty())
            continue;
        const std::optional<std::size_t> row = lastRowStartingWith(m_rows, ElementNames[i]);
        if (!row) {
            if (i == 2) // the route or river-system name is compared only when the file has it
                continue;
            return false;
        }
        const TCsvRow& fields = m_rows[*row];
        const std::string value = fields.size() > 1 ? fields[1] : std::string();
        if (value != ReferenceValues[i])
            return false;
    }
    return true;
}

void TInputCSV::placeRows(TConstructionFolder& constructionFolder, std::size_t headerIndex) {
    // Setting states changes no folder or file, so the lookups of one import can be kept: rows naming the
    // same folder path (and, for a folder inspected as a whole, the same name) find the same folder.
    std::unordered_map<std::string, TEdlFolder*> folders;
    TFileIndex files;
    for (std::size_t i = headerIndex + 1; i < m_rows.Count(); ++i) {
        const TCsvRow& row = m_rows[i];
        if (row.size() <= 3)
            continue;
        const std::string& stateText = row[0];
        const std::string& fileName = row[1];
        const std::string& name = row[2];
        const std::string& folderPath = row[3];
        const std::string comment = row.size() > 4 ? row[4] : std::string();

        TCustomEntity* carrier = nullptr;
        const std::string key = fileName.empty() ? folderPath + '\x1f' + name : folderPath;
        auto known = folders.find(key);
        if (known == folders.end())
            known = folders.emplace(key, FindImportFolder(constructionFolder, folderPath, fileName, name)).first;
        if (TEdlFolder* folder = known->second) {
            if (inspectedAsWhole(*folder) && fileName.empty() && name == folder->JPNName)
                carrier = folder;
            else
                carrier = files.find(*folder, fileName);
        }
        if (!carrier) {
            m_failures.push_back({stateText, folderPath, name});
            continue;
        }
        carrier->SetInspectState(StateOfText(stateText));
        carrier->SetComment(comment);
    }
}

bool TInputCSV::Import(const std::filesystem::path& fileName, TConstructionFolder& constructionFolder) {
    m_failures.clear();
    m_message.clear();
    m_errorDetail.clear();
    m_rows.Clear();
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
    try {
        m_rows.LoadFromFile(fileName, historyShape());
        // Characters that Shift_JIS cannot hold were written as references; only those come back.
        for (TCsvRow& row : m_rows.Rows)
            for (std::string& field : row)
                if (field.find("&#") != std::string::npos)
                    field = readUnencodableReferences(field);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    if (!identityMatches()) {
        m_status = TStatus::OtherConstruction;
        if (ElementNames.size() >= 3)
            m_message = ElementNames[0] + "、" + ElementNames[1] + "、" + ElementNames[2] +
                        std::string(CsvOtherConstructionSuffix);
        return false;
    }

    const std::optional<std::size_t> header = lastRowStartingWith(m_rows, InspectColumnCaptions[0]);
    if (!header) // not a history file: placing rows from its top could set states from anything
        return fail(pathToUtf8(fileName) + ": 検査履歴の見出し行がありません。");
    try {
        placeRows(constructionFolder, *header);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    m_status = TStatus::Imported;
    return true;
}

} // namespace veritan

/*
 * Turns the children of a folder, binder or document into contents rows and answers the questions
 * the lists ask about them. Make and MakeWithFlag clear the rows, work out the column names from
 * the first child's folder property, and hand over to the virtual MakeDocumentRows or
 * MakeFlaggedRows, which the structure-specific makers override. Document rows are created first
 * and their cells filled afterwards from each document's XML record, split into runs across
 * threads. The free functions pick the entity whose state or file a row shows, choose the row to
 * select, and build the sections of a soil-test list.
 */
#include "views/ContentsMakers.h"

#include "inspection/InspectMsgs.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace veritan {

namespace {

// The comparison is exact and case-sensitive.
bool nameIs(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

// Depth first below node (node itself excluded).
pugi::xml_node findBelow(pugi::xml_node node, const char* name) {
    // Preorder: a matching child is returned before anything in its subtree is looked at. The
    // recursion goes as deep as the XML does, and a null node means no match.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (nameIs(c, name))
            return c;
        if (pugi::xml_node found = findBelow(c, name))
            return found;
    }
    return {};
}

// Only the first child decides the columns. A folder child uses its own property; any other child
// uses the property of the folder it belongs to.
const TFolderProperty* propertyForColumns(const TEntityList& children) {
    if (children.empty())
        return nullptr;
    const TCustomEntity* first = children[0];
    const TEdlFolder* folder = asFolder(first);
    if (!folder)
        folder = FolderOf(first);
    return folder ? &folder->Property : nullptr;
}

// Splits at the last '/' or '\'. A path without a separator is returned whole, and one ending in a
// separator gives an empty name.
std::string fileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// A null node, a null name or an empty name gives an empty text without searching.
std::string FirstElementText(pugi::xml_node node, const char* name) {
    if (!node || !name || !*name)
        return {};
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && nameIs(c, name))
            return c.child_value();
    // The second pass runs only when no direct child matched, so a direct child beats a deeper
    // match that comes earlier. For <r><a><b>x</b></a><b>y</b></r> and "b", the result is "y".
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (pugi::xml_node found = findBelow(c, name))
            return found.child_value();
    }
    return {};
}

// ---- makers --------------------------------------------------------------------------------------

void TEdlContentsMaker::Make(const TEntityList&, TStringLists& rows) {
    // The base class only empties the rows.
    rows.clear();
}

void TEdlContentsMaker::MakeWithFlag(bool, const TEntityList&, TStringLists& rows) {
    rows.clear();
}

// Children that are not files, or whose Visible is false, get no row.
void TEdlFileContentsMaker::Make(const TEntityList& children, TStringLists& rows) {
    rows.clear();
    rows.reserve(children.Count());
    for (const auto& owned : children) {
        TEdlFile* file = asFile(owned.get());
        if (!file || !file->Visible)
            continue;
        std::string text = file->JPNName.empty() ? file->Name : file->JPNName;
        const TEdlFolder* folder = FolderOf(file);
        TContentsRow row;
        row.Entity = file;
        // A file with no folder, or one in a folder of another view type, gets a single cell.
        if (folder && folder->Property.ViewType == vtFiles)
            row.Cells = {std::string(), std::move(text)};
        else
            row.Cells = {std::move(text)};
        rows.push_back(std::move(row));
    }
}

// The names are copied, so callers can append to them without touching the folder property.
std::vector<std::string> TEdlDocContentsMaker::ColumnNames(const TEntityList& children, bool extra) {
    std::vector<std::string> names;
    const TFolderProperty* property = propertyForColumns(children);
    if (!property)
        return names;
    names = property->Columns;
    // The unnamed column gets no text: TRecordCells marks it as already found.
    if (extra && property->Name.empty())
        names.emplace_back();
    return names;
}

void TEdlDocContentsMaker::Make(const TEntityList& children, TStringLists& rows) {
    rows.clear();
    if (children.empty())
        return;
    // Make asks for the extra column, while MakeWithFlag does not.
    MakeDocumentRows(children, ColumnNames(children, true), rows);
}

void TEdlDocContentsMaker::MakeWithFlag(bool flag, const TEntityList& children, TStringLists& rows) {
    rows.clear();
    if (children.empty())
        return;
    // The base MakeFlaggedRows adds nothing, so for a plain document maker this leaves the rows
    // empty.
    MakeFlaggedRows(flag, children, rows, ColumnNames(children, false));
}

namespace {

// Fills the cells of one record in a single walk: the direct children first, then each child's subtree
// depth first; the first element of a column's name gives its text. Stops when every column has one.
class TRecordCells {
public:
    // Only a reference to the names is kept, so they must outlive the object. There is one found
    // flag per column.
    explicit TRecordCells(const std::vector<std::string>& names) : m_names(names), m_found(names.size()) {}

    // The cells must already have one slot per name. A column with no matching element keeps
    // whatever its cell held before.
    void fill(pugi::xml_node record, std::vector<std::string>& cells) {
        std::fill(m_found.begin(), m_found.end(), 0);
        m_missing = 0;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i].empty())
                m_found[i] = 1; // an unnamed column stays empty
            else
                ++m_missing;
        }
        for (pugi::xml_node c = record.first_child(); c && m_missing; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                match(c, cells);
        for (pugi::xml_node c = record.first_child(); c && m_missing; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                walkBelow(c, cells);
    }

private:
    // The loop does not stop at the first match, so every unfound column with this name takes the
    // same element's text, including duplicated column names.
    void match(pugi::xml_node node, std::vector<std::string>& cells) {
        const char* name = node.name();
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (!m_found[i] && std::strcmp(name, m_names[i].c_str()) == 0) {
                cells[i] = node.child_value();
                m_found[i] = 1;
                --m_missing;
            }
        }
    }
    // Each level checks m_missing, so the walk unwinds as soon as the last column is filled.
    void walkBelow(pugi::xml_node node, std::vector<std::string>& cells) {
        for (pugi::xml_node c = node.first_child(); c && m_missing; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            match(c, cells);
            walkBelow(c, cells);
        }
    }

    const std::vector<std::string>& m_names;
    std::vector<char> m_found;
    std::size_t m_missing = 0;
};

} // namespace

void TEdlDocContentsMaker::MakeDocumentRows(const TEntityList& children,
                                            const std::vector<std::string>& columnNames, TStringLists& rows) {
    // New rows are appended after any rows already present. Only document children get a row, with
    // one empty cell per column.
    const std::size_t first = rows.size();
    rows.reserve(first + children.Count());
    for (const auto& owned : children) {
        TEdlDocument* document = asDocument(owned.get());
        if (!document)
            continue;
        TContentsRow& row = rows.emplace_back();
        row.Entity = document;
        row.Cells.resize(columnNames.size());
    }
    // The records only are read, each into its own row: a folder of many thousand photographs has its
    // rows filled by contiguous runs on every core, the same rows whatever the number of threads.
    const std::size_t count = rows.size() - first;
    // Each run builds its own TRecordCells, because its found flags are mutable. The runs write
    // disjoint rows, so no lock is needed. The cast holds because every row at or after first was
    // made for a document above.
    auto fillRun = [&](std::size_t begin, std::size_t end) {
        TRecordCells cells(columnNames);
        for (std::size_t i = first + begin; i < first + end; ++i)
            if (const auto* document = static_cast<const TEdlDocument*>(rows[i].Entity); document->Node)
                cells.fill(document->Node, rows[i].Cells);
    };
    constexpr std::size_t kRowsPerThread = 4000;
    // Roughly one thread per 4000 rows, at least one and at most the hardware count. A hardware
    // count of 0 is treated as 1. For example, 10000 rows make 2 threads, and 3999 rows make 1.
    const auto threads = static_cast<unsigned>(
        std::clamp<std::size_t>(count / kRowsPerThread, 1, std::max(1u, std::thread::hardware_concurrency())));
    if (threads == 1) {
        fillRun(0, count);
        return;
    }
    std::vector<std::thread> pool;
    try {
        // Run t covers rows [count*t/threads, count*(t+1)/threads). Runs 1 onwards go to new
        // threads and run 0 stays on the calling thread. With 10000 rows and 2 threads, the new
        // thread fills 5000 to 10000.
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(fillRun, count * t / threads, count * (t + 1) / threads);
    } catch (const std::system_error&) {
        // No thread to be had: the runs not started are filled here.
        for (unsigned t = static_cast<unsigned>(pool.size()) + 1; t < threads; ++t)
            fillRun(count * t / threads, count * (t + 1) / threads);
    }
    // The runs of threads already started stay with those threads. The join below waits for them
    // before the rows are used.
    fillRun(0, count / threads);
    for (auto& thread : pool)
        thread.join();
}

// The base class adds no flagged rows.
void TEdlDocContentsMaker::MakeFlaggedRows(bool, const TEntityList&, TStringLists&,
                                           const std::vector<std::string>&) {}

void TEdlEzDrawContentsMaker::MakeDocumentRows(const TEntityList& children,
                                               const std::vector<std::string>& columnNames,
                                               TStringLists& rows) {
    TEdlDocContentsMaker::MakeDocumentRows(children, columnNames, rows);
    // A row is changed only when its entity is a layer list, and only in the cells it actually
    // has.
    for (TContentsRow& row : rows) {
        auto* layers = dynamic_cast<TLayerList*>(row.Entity);
        if (!layers)
            continue;
        if (row.Cells.size() > 1)
            row.Cells[1] = "レイヤリスト";
        if (row.Cells.size() > 4) {
            const TEdlFile* first = layers->Children.empty() ? nullptr : asFile(layers->Children[0]);
            row.Cells[4] = first ? fileNamePart(first->DeliveredFile->Path) : std::string();
        }
    }
}

// The column names are ignored. Each file gets exactly two cells, and the second is empty when the
// file has no record node.
void TEdlBoringContentsMaker::MakeDocumentRows(const TEntityList& children, const std::vector<std::string>&,
                                               TStringLists& rows) {
    for (const auto& owned : children) {
        TEdlFile* file = asFile(owned.get());
        if (!file)
            continue;
        rows.push_back({file, {file->Name, file->Node ? std::string(file->Node.name()) : std::string()}});
    }
}

// A file without a record node counts as not a specimen photograph, so it appears only in the list
// without the flag.
void TEdlTestContentsMaker::MakeFlaggedRows(bool flag, const TEntityList& children, TStringLists& rows,
                                            const std::vector<std::string>&) {
    for (const auto& owned : children) {
        TEdlFile* file = asFile(owned.get());
        if (!file)
            continue;
        const bool specimen = file->Node && kSpecimenPhotoElement == file->Node.name();
        if (specimen != flag)
            continue;
        std::string second = flag ? std::string(file->Node.child("写真内容").child_value())
                                  : std::string(file->Node ? file->Node.name() : "");
        rows.push_back({file, {file->Name, std::move(second)}});
    }
}

// ---- what the lists show and open ----------------------------------------------------------------

const TCustomEntity* StateEntityOf(const TCustomEntity* entity) {
    // An entity that is not a node, or a node without children, shows its own state.
    if (const TCustomEntityNode* node = asNode(entity); node && !node->Children.empty())
        return node->Children[0];
    return entity;
}

std::string StateTextOf(const TCustomEntity* entity) {
    const TCustomEntity* shown = StateEntityOf(entity);
    // A null entity is shown with state 0.
    return std::string(InspectStateText(shown ? shown->InspectState() : 0));
}

TEdlFile* FileToOpenOf(TCustomEntity* entity, bool documents) {
    if (TEdlFile* file = asFile(entity))
        return file;
    // A document opens only when its first child is a file; otherwise the result is null.
    if (documents) {
        if (TEdlDocument* document = asDocument(entity); document && !document->Children.empty())
            return asFile(document->Children[0]);
    }
    return nullptr;
}

std::string MissingFileMessage(const TEdlFile* file) {
    if (!file)
        return "表示できるファイルがありません。";
    // A file with no delivered file is given -1, which selects the generic message.
    const int media = file->DeliveredFile ? file->DeliveredFile->MediaNo : -1;
    // A medium number of 1 or more names the medium to insert.
    if (media >= 1)
        return "現在挿入されているメディアにファイルが見つかりません。\n\r" + std::to_string(media) +
               "番目のメディアを挿入してください。\n\r\n\rOKボタンを選択後、「メイン画面」にて [更新(F5)] "
               "を行ってください。";
    return "読み込まれたメディアの中にファイルが見つかりません。\n\r読み込まれていないメディアを挿入してくだ"
           "さい。\n\r\n\rOKボタンを選択後、「メイン画面」にて [更新(F5)] を行ってください。";
}

// Linear search; the first matching row wins.
int IndexOfEntity(const TStringLists& rows, const TCustomEntity* entity) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Entity == entity)
            return static_cast<int>(i);
    return -1;
}

int RowToSelect(const TStringLists& rows, const TCustomEntity* entity) {
    if (rows.empty() || !entity)
        return -1;
    const int index = IndexOfEntity(rows, entity);
    // An entity that has no row falls back to the first row.
    return index >= 0 ? index : 0;
}

// Looks up the folder the same way as propertyForColumns, but for a single entity, and returns
// Attr.
std::string StructureNameOf(const TCustomEntity* entity) {
    if (!entity)
        return {};
    const TEdlFolder* folder = asFolder(entity);
    if (!folder)
        folder = FolderOf(entity);
    return folder ? folder->Property.Attr : std::string();
}

// ---- the electronic soil-test list ---------------------------------------------------------------

TSTList MakeSTList(pugi::xml_node node, bool withBasic, bool kind25) {
    TSTList list;
    const char* pointElement = kind25 ? "地点情報_地点名" : "地点名";
    // Sections keep the order they have in the record. Non-element children and sections with
    // other names are skipped.
    for (pugi::xml_node section = node.first_child(); section; section = section.next_sibling()) {
        if (section.type() != pugi::node_element)
            continue;
        const std::string name = section.name();
        if (name != "標題情報" && name != "試験情報" && !(withBasic && name == "基礎情報"))
            continue;
        std::string caption = name;
        // When a section has no element child, first stays null. child() on a null node then finds
        // nothing, so the caption is just the section name.
        pugi::xml_node first = section.first_child();
        while (first && first.type() != pugi::node_element)
            first = first.next_sibling();
        if (pugi::xml_node point = first.child(pointElement))
            caption = name + "(" + point.child_value() + ")";
        // The TSTInfo holds a pugixml handle, which is valid only as long as the XML document it
        // points into.
        list.push_back(std::make_unique<TSTInfo>(section, std::move(caption)));
    }
    return list;
}

} // namespace veritan

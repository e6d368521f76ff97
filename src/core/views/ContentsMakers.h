#pragma once
// Contents makers: they turn the children of a folder, binder or document into the rows of a contents
// list. A row is the texts of its cells with the entity it stands for (attached to cell 0). The makers
// know nothing of windows; the list models of the front end wrap their rows.

#include "model/EntityTree.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

// One row of a contents list: cell 0 is the first column's text and carries the entity.
struct TContentsRow {
    TCustomEntity* Entity = nullptr;
    std::vector<std::string> Cells;
};

// The rows of one list, in list order.
using TStringLists = std::vector<TContentsRow>;

// Base: makes nothing.
class TEdlContentsMaker {
public:
    virtual ~TEdlContentsMaker() = default;
    // Empties rows, then fills them from children.
    virtual void Make(const TEntityList& children, TStringLists& rows);
    // The variant of Make that a flag steers (the test folder's two lists).
    virtual void MakeWithFlag(bool flag, const TEntityList& children, TStringLists& rows);
};

// The factory of a maker class (a class reference).
using TContentsMakerClass = std::unique_ptr<TEdlContentsMaker> (*)();
template <class T> std::unique_ptr<TEdlContentsMaker> createContentsMaker() {
    return std::make_unique<T>();
}

// One row per visible file child: its JPNName (Name when empty). In a files folder (ViewType 3) the
// row is (empty cell carrying the file, the text), so that the first column can show the state.
class TEdlFileContentsMaker : public TEdlContentsMaker {
public:
    void Make(const TEntityList& children, TStringLists& rows) override;
};

// One row per document child; cell i is the text of the first element named after column i under the
// document's management information.
class TEdlDocContentsMaker : public TEdlContentsMaker {
public:
    void Make(const TEntityList& children, TStringLists& rows) override;
    void MakeWithFlag(bool flag, const TEntityList& children, TStringLists& rows) override;
    virtual void MakeDocumentRows(const TEntityList& children, const std::vector<std::string>& columnNames,
                                  TStringLists& rows);
    virtual void MakeFlaggedRows(bool flag, const TEntityList& children, TStringLists& rows,
                                 const std::vector<std::string>& columnNames);

    // The column names of a list of these children: the Columns of the folder property of the first
    // child when it is a folder, else of its FolderOf; with extra, one unnamed column is appended when
    // that property has no Name (no definition was found for the folder). Empty without children.
    static std::vector<std::string> ColumnNames(const TEntityList& children, bool extra);
};

// Drawings of a structure "EZDRAWING": layer lists are marked "レイヤリスト" and show the file name of
// their first file in the fifth column.
class TEdlEzDrawContentsMaker : public TEdlDocContentsMaker {
public:
    void MakeDocumentRows(const TEntityList& children, const std::vector<std::string>& columnNames,
                          TStringLists& rows) override;
};

// Files of a boring folder: (Name, element name of the file's record).
class TEdlBoringContentsMaker : public TEdlDocContentsMaker {
public:
    void MakeDocumentRows(const TEntityList& children, const std::vector<std::string>& columnNames,
                          TStringLists& rows) override;
};

// Files of a test folder: with the flag, the specimen photographs with their "写真内容"; without it,
// every other file with its record's element name.
class TEdlTestContentsMaker : public TEdlDocContentsMaker {
public:
    void MakeFlaggedRows(bool flag, const TEntityList& children, TStringLists& rows,
                         const std::vector<std::string>& columnNames) override;
};

// The element name of a specimen photograph's record.
inline constexpr std::string_view kSpecimenPhotoElement = "試料供試体写真情報";

// The text of the first element named name under node: its direct children first, then each child's
// subtree depth first. Empty when there is none.
std::string FirstElementText(pugi::xml_node node, const char* name);

// ---- what the lists show and open ----------------------------------------------------------------

// The entity whose state a row shows: the first child of an entity with children, else the entity.
const TCustomEntity* StateEntityOf(const TCustomEntity* entity);
// The state text a row shows in its first column ("－", "検査済", "指摘あり").
std::string StateTextOf(const TCustomEntity* entity);

// The file that opening a row's entity opens: a file itself; for a document (when documents is true),
// its first child when that is a file. Null otherwise.
TEdlFile* FileToOpenOf(TCustomEntity* entity, bool documents);

// The message shown when a file to open is not where it was found (null file: nothing to show).
std::string MissingFileMessage(const TEdlFile* file);

// The index of the first row whose entity is entity, or -1.
int IndexOfEntity(const TStringLists& rows, const TCustomEntity* entity);
// The row a list selects for a selected entity: the entity's row, else the first row; -1 for an empty
// list or no entity.
int RowToSelect(const TStringLists& rows, const TCustomEntity* entity);

// The structure name under which a list keeps its column widths: the Attr of the folder property of
// the entity when it is a folder, else of its FolderOf; empty for none.
std::string StructureNameOf(const TCustomEntity* entity);

// ---- the electronic soil-test list ---------------------------------------------------------------

// One section of a soil-test record, listed in the soil-test list.
class TSTInfo : public TModelObject {
public:
    explicit TSTInfo(pugi::xml_node node, std::string caption) : Node(node), Caption(std::move(caption)) {}
    pugi::xml_node Node;
    std::string Caption;
};
using TSTList = std::vector<std::unique_ptr<TSTInfo>>;

// The sections of the record under node, in order: "標題情報", "試験情報", and "基礎情報" when
// withBasic. A section whose first child holds the point name ("地点情報_地点名" when kind25, else
// "地点名") is captioned "section(point name)".
TSTList MakeSTList(pugi::xml_node node, bool withBasic, bool kind25);

} // namespace veritan

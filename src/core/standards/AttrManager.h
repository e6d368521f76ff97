#pragma once
// The element-attribute table ElmtProp of a standard folder: each field's data type, length and
// requirement class. It is stored as the SQLite database "ElmtProp.db" in the standard folder,
// table ElmtProp with the columns Name, FolderName, DataType, Length, Need, read in rowid order.

#include "base/Errors.h"
#include "standards/Elements.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

// The standard folder has no ElmtProp table. The message is the fixed text:
// '" ' + folder (with trailing delimiter) + ' "' + "にElmtPropが存在しません。".
class EElmtPropMissing : public VeritanError {
public:
    explicit EElmtPropMissing(const std::string& folder);
};

// The table exists but cannot be read (not a database, damaged, wrong columns). Names the file.
class EElmtPropUnreadable : public VeritanError {
public:
    EElmtPropUnreadable(const std::string& file, const std::string& reason);
};

// The file name of the table inside a standard folder.
inline constexpr const char* kElmtPropFileName = "ElmtProp.db";

// Writes an ElmtProp table file (the data build makes each standard folder's table with it): the rows
// in the given order, replacing the file only when everything was written. Throws VeritanError naming
// the file on failure.
void WriteElmtPropFile(const std::string& file, const std::vector<TElementAttr>& rows);

class TAttrManager {
public:
    // Reads every row of the folder's ElmtProp table and appends it to the group of its FolderName
    // (a new group is appended for a new name). Rows are appended on every call; nothing is added
    // when the table cannot be read.
    void LoadElementAttrs(const std::string& standardFolder);

    // True when a group with that FolderName exists.
    bool HasElementAttrs(const std::string& name) const { return FindGroup(name) != nullptr; }
    // The group with that FolderName; nullptr when none.
    const TElementAttrs* FindGroup(const std::string& name) const;

    std::size_t Count() const { return m_groups.size(); }
    const TElementAttrs& Items(std::size_t i) const { return *m_groups.at(i); }
    void Clear() { m_groups.clear(); }

private:
    std::vector<std::unique_ptr<TElementAttrs>> m_groups;
};

} // namespace veritan

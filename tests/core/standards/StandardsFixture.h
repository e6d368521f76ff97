#pragma once
// Data folders written at run time for the standards tests: organisation folders with OwnerData.xml,
// standard folders with FolderProperty.XML, structure files and ElmtProp.db. XML is written in
// Shift_JIS like the shipped files.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace veritan::test {

// A fresh temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // path() / relative as a string, with the folder created.
    std::string folder(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

// Writes UTF-8 text as a Shift_JIS file (creating the folder).
void writeSjis(const std::filesystem::path& file, const std::string& utf8);
// Writes raw bytes.
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// "<?xml ... encoding="Shift_JIS"?>" + body, written in Shift_JIS.
void writeXml(const std::filesystem::path& file, const std::string& body);

struct ElmtPropRow {
    std::string name;
    std::string folderName;
    int dataType = 0;
    int length = 0;
    int need = 0;
};

// Creates <folder>/ElmtProp.db with the table ElmtProp holding the rows in order.
void writeElmtProp(const std::filesystem::path& folder, const std::vector<ElmtPropRow>& rows);

// A folder-property entry: NAME and Attr, plus a ViewType that tells entries apart.
struct PropertyEntry {
    std::string name;
    std::string attr;
    int viewType = 3;
};

// FolderProperty.XML with root attributes Name and History.
void writeFolderProperty(const std::filesystem::path& folder, const std::string& name,
                         const std::string& history, const std::vector<PropertyEntry>& entries);

// <NAME>.XML (upper case on disc) with all five variants, each holding the fields 項目1 and 項目2
// inside a group named after the structure.
void writeStructure(const std::filesystem::path& folder, const std::string& name);

// OwnerData.xml: Info (Name, OwnerType, SortIndex), the DTD list (raw XML of its entries) and the STD
// entries (code, folder relative to the organisation folder).
void writeOwnerData(const std::filesystem::path& ownerFolder, const std::string& name, int ownerType,
                    int sortIndex, const std::string& dtdEntries,
                    const std::vector<std::pair<int, std::string>>& standards);

} // namespace veritan::test

#pragma once
// Fixtures of the reading tests, written at run time in Shift_JIS like real discs: scratch folders,
// management files, folder properties, and a small ordering-organisation data set with two standards
// (a construction standard, code 52, and a photograph standard, code 53, applied through a DTD).

#include "standards/FolderProperty.h"

#include <filesystem>
#include <string>
#include <vector>

namespace veritan::readtest {

// A fresh temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // path() / relative ('/' between names), created.
    std::filesystem::path folder(const std::string& relative) const;
    // Writes a file at path() / relative, creating its folders; returns its path.
    std::filesystem::path file(const std::string& relative, const std::string& bytes = "x") const;
    // Writes "<?xml ... Shift_JIS ?>" + body in Shift_JIS at path() / relative.
    std::filesystem::path xml(const std::string& relative, const std::string& body) const;

private:
    std::filesystem::path m_path;
};

void writeBytes(const std::filesystem::path& file, const std::string& bytes);
// The Shift_JIS declaration followed by body, written in Shift_JIS.
void writeSjisXml(const std::filesystem::path& file, const std::string& body);

// One record key of a folder property.
struct KeySpec {
    std::string key;
    std::string nameKey;
    std::string jpnNameKey;
    bool visible = true;
};

// A folder property as written in FolderProperty.XML.
struct PropertySpec {
    std::string name;
    int readerType = 0;
    int structureType = 0;
    int viewType = 3;
    std::string xmlName;
    std::string attr;
    KeySpec doc;
    std::vector<KeySpec> folders;
    std::vector<KeySpec> files;
};

// The same property in memory.
TFolderProperty makeProperty(const PropertySpec& spec);

// FolderProperty.XML in folder, with the root attributes Name and History.
void writeFolderProperty(const std::filesystem::path& folder, const std::string& name,
                         const std::string& history, const std::vector<PropertySpec>& entries);
// A structure file <NAME>.XML with all five variants, and ElmtProp.db rows for each name.
void writeStructures(const std::filesystem::path& folder, const std::vector<std::string>& names);

// The organisation data set of the end-to-end tests, written below a folder:
//   OwnerData.xml   codes 52 (folder CONST) and 53 (folder PHOTO, for "PHOTO05.DTD" below 52)
//   FolderStructure.xml  "Const05_H28": MEET, PHOTO, OTHRS (invisible), PLAN (invisible)
//   CONST: the index file "INDEX_C.XML" (reader 1), MEET (reader 3, originals in ORG), OTHRS (reader
//          5, sub-folders from "サブフォルダ情報"), PLAN (reader 3)
//   PHOTO: PHOTO (reader 3, photographs in PIC)
std::filesystem::path writeOwnerFixture(const TempFolder& temp);

// Elements of a top management file for medium `number` of `count`.
std::string indexXml(int number, int count, const std::string& title = "テスト工事");

// A photograph record with its file, for PHOTO.XML.
std::string photoRecord(const std::string& serial, const std::string& file, int medium = 1);

} // namespace veritan::readtest

/*
 * Builds the on-disk inputs of the reading tests at run time: scratch folders owned by a
 * TempFolder, raw files, Shift_JIS XML, folder-property files, structure files with their
 * ElmtProp.db, and a whole organisation folder. Every XML writer assembles its body as a UTF-8
 * string and passes it to writeSjisXml. writeSjisXml prepends the Shift_JIS declaration, converts
 * the whole text with utf8ToCp932, and stores it through writeBytes, which creates parent folders
 * on the way. makeProperty fills an in-memory TFolderProperty from the same PropertySpec that
 * writeFolderProperty serialises, so a test can compare a parsed file with its expected value.
 * writeOwnerFixture chains these writers below one TempFolder.
 */
#include "support/ReadingFixture.h"

#include "base/Text.h"

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace veritan::readtest {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // The static atomic counter gives each TempFolder made in one process a different suffix, and
    // the process id keeps separate test processes apart, e.g. "veritan-read-1234-0" and then
    // "veritan-read-1234-1".
    static std::atomic<int> counter{0};
    m_path = fs::temp_directory_path() /
             ("veritan-read-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Removing first clears anything left under the same name by an earlier process that had the
    // same id, so each fixture starts empty.
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // Every filesystem call here takes an error_code, so cleanup cannot throw out of the
    // destructor; failures are ignored and the walk stops at the first error.
    std::error_code ec;
    // Copies from a "disc" may be read-only; make them deletable first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

// The relative part may span several levels, e.g. "DISC1/PHOTO/PIC"; create_directories builds
// each missing level and leaves existing ones alone.
fs::path TempFolder::folder(const std::string& relative) const {
    const fs::path p = m_path / relative;
    fs::create_directories(p);
    return p;
}

// The bytes are stored exactly as given, without encoding conversion, unlike xml(), which converts
// to CP932.
fs::path TempFolder::file(const std::string& relative, const std::string& bytes) const {
    const fs::path p = m_path / relative;
    writeBytes(p, bytes);
    return p;
}

fs::path TempFolder::xml(const std::string& relative, const std::string& body) const {
    const fs::path p = m_path / relative;
    writeSjisXml(p, body);
    return p;
}

// Parent folders are created first, so callers can name a file inside folders that do not exist
// yet; trunc replaces any earlier content. The stream state is checked after writing, so both a
// failed open and a failed write raise runtime_error.
void writeBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void writeSjisXml(const fs::path& file, const std::string& body) {
    // The declaration is prepended before conversion and ends in CRLF, so the declaration and the
    // body both reach the file in CP932.
    writeBytes(file, utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" + body));
}

namespace {

// Produces the four child elements of one key in a fixed order, with the flag written as "TRUE" or
// "FALSE".
std::string keyXml(const KeySpec& key) {
    return "<Key>" + key.key + "</Key><NameKey>" + key.nameKey + "</NameKey><JPNNameKey>" + key.jpnNameKey +
           "</JPNNameKey><Visible>" + (key.visible ? "TRUE" : "FALSE") + "</Visible>";
}

// An empty key list yields an empty string, so the list element is left out entirely instead of
// being written empty.
std::string keyListXml(const char* element, const std::vector<KeySpec>& keys) {
    if (keys.empty())
        return {};
    std::string xml = std::string("<") + element + ">";
    for (const auto& key : keys)
        xml += "<KeyInfo>" + keyXml(key) + "</KeyInfo>";
    return xml + "</" + element + ">";
}

// Keys are appended in spec order: Add() returns a reference to the new element, which is then
// filled in place.
void addKeys(TEntryKeyInfoList& list, const std::vector<KeySpec>& keys) {
    for (const auto& spec : keys) {
        TEntryKeyInfo& key = list.Add();
        key.Key = spec.key;
        key.NameKey = spec.nameKey;
        key.JPNNameKey = spec.jpnNameKey;
        key.Visible = spec.visible;
    }
}

} // namespace

// The three type codes are narrowed to uint8_t. Of doc, only Key and NameKey are copied, which
// matches the two fields writeFolderProperty writes for DocKeyInfo.
TFolderProperty makeProperty(const PropertySpec& spec) {
    TFolderProperty property;
    property.Name = spec.name;
    property.ReaderType = static_cast<std::uint8_t>(spec.readerType);
    property.StructureType = static_cast<std::uint8_t>(spec.structureType);
    property.ViewType = static_cast<std::uint8_t>(spec.viewType);
    property.XMLName = spec.xmlName;
    property.Attr = spec.attr;
    property.DocKeyInfo.Key = spec.doc.key;
    property.DocKeyInfo.NameKey = spec.doc.nameKey;
    addKeys(property.FolderKeyInfos, spec.folders);
    addKeys(property.FileKeyInfos, spec.files);
    return property;
}

void writeFolderProperty(const fs::path& folder, const std::string& name, const std::string& history,
                         const std::vector<PropertySpec>& entries) {
    std::string body = "<FolderProperty Name=\"" + name + "\" History=\"" + history + "\">\r\n";
    for (const auto& e : entries) {
        body += "<Folder NAME=\"" + e.name + "\">";
        body += keyListXml("FolderKeyInfoList", e.folders);
        // An entry whose doc key is empty gets no DocKeyInfo element at all. makeProperty still
        // copies the empty key, so both forms describe an entry without a document key.
        if (!e.doc.key.empty())
            body += "<DocKeyInfo><Key>" + e.doc.key + "</Key><NameKey>" + e.doc.nameKey +
                    "</NameKey></DocKeyInfo>";
        body += keyListXml("FileKeyInfoList", e.files);
        // Every Folder entry carries the same two-item Column list, whatever its spec holds.
        body += "<Column><Item>検査状態</Item><Item>ファイル名</Item></Column>";
        // The numeric fields are written in decimal after the key lists, e.g. MEET's spec {3, 2,
        // 4} gives ViewType 4, ReaderType 3 and StructureType 2.
        body += "<ViewType>" + std::to_string(e.viewType) + "</ViewType><XMLName>" + e.xmlName +
                "</XMLName><Attr>" + e.attr + "</Attr><ReaderType>" + std::to_string(e.readerType) +
                "</ReaderType><StructureType>" + std::to_string(e.structureType) + "</StructureType>";
        body += "</Folder>\r\n";
    }
    body += "</FolderProperty>\r\n";
    writeSjisXml(folder / "FolderProperty.XML", body);
}

void writeStructures(const fs::path& folder, const std::vector<std::string>& names) {
    fs::create_directories(folder);
    for (const std::string& name : names) {
        std::string body = "<Structures>\r\n";
        // Each structure file holds all five Attr variants with identical content: an element
        // named after the structure containing 項目1 and 項目2. A reader that looks up any of these
        // variants therefore finds one.
        for (const char* variant : {"Base", "Org", "STListTitle", "STListExam", "STListBasic"})
            body += std::string("<Structure Attr=\"") + variant + "\"><" + name + "><項目1/><項目2/></" +
                    name + "></Structure>\r\n";
        body += "</Structures>\r\n";
        // Only the file name is upper-cased, e.g. "index_c" would give "INDEX_C.XML", while the
        // element inside keeps the name as given.
        writeSjisXml(folder / (toUpperAscii(name) + ".XML"), body);
    }
    const std::string file = (folder / "ElmtProp.db").string();
    // Deleting the database first makes sqlite3_open create a new file, so CREATE TABLE meets no
    // existing table and rows from an earlier call are not kept.
    fs::remove(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + file);
    sqlite3_exec(
        db,
        "CREATE TABLE ElmtProp (Name TEXT, FolderName TEXT, DataType INTEGER, Length INTEGER, Need INTEGER)",
        nullptr, nullptr, nullptr);
    for (const std::string& name : names) {
        // One row is written per structure name, each for element 項目1 with DataType 1, Length 10
        // and Need 1.
        const std::string sql = "INSERT INTO ElmtProp VALUES ('項目1', '" + name + "', 1, 10, 1)";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

fs::path writeOwnerFixture(const TempFolder& temp) {
    const fs::path owner = temp.folder("Owner");
    // OwnerData ties code 52 to INDE_C05.DTD and code 53 to PHOTO05.DTD with parent 52, and STD
    // maps 52 to CONST and 53 to PHOTO, the two folders written below.
    writeSjisXml(
        owner / "OwnerData.xml",
        "<OwnerData><Info><Name>テスト発注機関</Name><OwnerType>1</OwnerType><SortIndex>1</SortIndex></Info>"
        "<DTDList><DTD Attr=\"52\">INDE_C05.DTD</DTD><DTD Attr=\"53\" ParentAttrs=\"52\">PHOTO05.DTD</DTD>"
        "</DTDList><STD><Item Attr=\"52\">CONST</Item><Item Attr=\"53\">PHOTO</Item></STD></OwnerData>\r\n");
    // Two Structure elements share the Attr "Const05_H28": the first has a bare root, and the
    // second holds four folders, two of them marked Visible FALSE.
    writeSjisXml(
        owner / "FolderStructure.xml",
        "<FolderStructure><Structure Attr=\"Const05_H28\"><Root><Name></Name><JPNName>工事</JPNName></Root>"
        "</Structure>"
        "<Structure Attr=\"Const05_H28\"><Root><Name></Name><JPNName>工事完成図書</JPNName>"
        "<Folder><Name>MEET</Name><JPNName>打合せ簿</JPNName></Folder>"
        "<Folder><Name>PHOTO</Name><JPNName>写真</JPNName></Folder>"
        "<Folder><Name>OTHRS</Name><JPNName>その他</JPNName><Visible>FALSE</Visible></Folder>"
        "<Folder><Name>PLAN</Name><JPNName>施工計画書</JPNName><Visible>FALSE</Visible></Folder>"
        "</Root></Structure></FolderStructure>\r\n");

    const KeySpec original{"オリジナルファイル情報", "オリジナルファイル名", "オリジナルファイル日本語名"};
    // Each brace list fills PropertySpec in field order: name, readerType, structureType,
    // viewType, xmlName, attr, doc, folders, files. For example, OTHRS is reader 5, structure 2,
    // view 5, with one folder key and the shared original key.
    writeFolderProperty(
        owner / "CONST", "工事完成図書の電子納品要領", "平成28年3月",
        {
            {"INDEX_C", 1, 0, 1, "INDEX_C.XML", "INDEX_C", {}, {}, {}},
            {"MEET", 3, 2, 4, "MEET.XML", "MEET", {"打合せ簿情報", "シリアル番号", ""}, {}, {original}},
            {"OTHRS",
             5,
             2,
             5,
             "OTHRS.XML",
             "OTHRS",
             {"その他書類情報", "シリアル番号", ""},
             {{"サブフォルダ情報", "サブフォルダ名", "サブフォルダ日本語名"}},
             {original}},
            {"PLAN", 3, 2, 4, "PLAN.XML", "PLAN", {"計画書情報", "シリアル番号", ""}, {}, {original}},
        });
    // REGISTER gets a structure file and an ElmtProp row even though no property entry above names
    // it.
    writeStructures(owner / "CONST", {"INDEX_C", "MEET", "PLAN", "REGISTER", "OTHRS"});
    writeFolderProperty(owner / "PHOTO", "デジタル写真管理情報基準", "平成28年3月",
                        {{"PHOTO",
                          3,
                          8,
                          3,
                          "PHOTO.XML",
                          "PHOTO",
                          {"写真情報", "シリアル番号", ""},
                          {},
                          {{"写真ファイル情報", "写真ファイル名", "写真タイトル"}}}});
    writeStructures(owner / "PHOTO", {"PHOTO"});
    return owner;
}

// Builds the body only, without the XML declaration. For example, indexXml(1, 2) describes medium
// 1 of a two-medium set, and the applied standard is fixed.
std::string indexXml(int number, int count, const std::string& title) {
    return "<constdata DTD_version=\"05\"><基礎情報><メディア番号>" + std::to_string(number) +
           "</メディア番号><メディア総枚数>" + std::to_string(count) +
           "</メディア総枚数><適用要領基準>土木202303-01</適用要領基準></基礎情報><工事件名等><工事件名>" +
           title + "</工事件名></工事件名等></constdata>\r\n";
}

// The medium number is written inside the photo-file element of the record, so tests can split
// photographs across media with the default of 1.
std::string photoRecord(const std::string& serial, const std::string& file, int medium) {
    return "<写真情報><シリアル番号>" + serial + "</シリアル番号><写真ファイル情報><写真ファイル名>" + file +
           "</写真ファイル名><写真ファイル日本語名>写真</写真ファイル日本語名><メディア番号>" +
           std::to_string(medium) + "</メディア番号></写真ファイル情報></写真情報>";
}

} // namespace veritan::readtest

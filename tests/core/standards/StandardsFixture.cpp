/*
 * Writes the files the standards tests read, under a temporary folder made per fixture. TempFolder
 * names a new directory after the process id and a counter, and removes it on destruction. Every
 * XML file goes through writeXml, then writeSjis (UTF-8 to CP932), then writeBytes, which also
 * creates the parent folders. writeElmtProp builds the ElmtProp table with SQLite.
 */
#include "StandardsFixture.h"

#include "base/Text.h"

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace veritan::test {

TempFolder::TempFolder() {
    // The counter keeps folders distinct within one process, and the pid separates processes
    // running at the same time.
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("veritan-std-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A folder left by an earlier process that had the same pid and counter is cleared, so each
    // test starts empty.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempFolder::folder(const std::string& relative) const {
    const auto p = m_path / relative;
    std::filesystem::create_directories(p);
    return p.string();
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Checked after writing, so a failure either to open or to write throws.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void writeSjis(const std::filesystem::path& file, const std::string& utf8) {
    writeBytes(file, utf8ToCp932(utf8));
}

void writeXml(const std::filesystem::path& file, const std::string& body) {
    writeSjis(file, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" + body);
}

void writeElmtProp(const std::filesystem::path& folder, const std::vector<ElmtPropRow>& rows) {
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "ElmtProp.db").string();
    // Removing the old file first means the table is always created fresh, even over a file that
    // is not a database.
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + file);
    sqlite3_exec(
        db,
        "CREATE TABLE ElmtProp (Name TEXT, FolderName TEXT, DataType INTEGER, Length INTEGER, Need INTEGER)",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ElmtProp VALUES (?1, ?2, ?3, ?4, ?5)", -1, &stmt, nullptr);
    for (const auto& row : rows) {
        // SQLITE_TRANSIENT makes SQLite copy each string before the bind returns, and
        // sqlite3_reset lets the same statement insert the next row in order.
        sqlite3_bind_text(stmt, 1, row.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, row.folderName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, row.dataType);
        sqlite3_bind_int(stmt, 4, row.length);
        sqlite3_bind_int(stmt, 5, row.need);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void writeFolderProperty(const std::filesystem::path& folder, const std::string& name,
                         const std::string& history, const std::vector<PropertyEntry>& entries) {
    std::string body = "<FolderProperty Name=\"" + name + "\" History=\"" + history + "\">\r\n";
    for (const auto& e : entries)
        body += "  <Folder NAME=\"" + e.name + "\"><ViewType>" + std::to_string(e.viewType) +
                "</ViewType><Attr>" + e.attr + "</Attr><ReaderType>3</ReaderType></Folder>\r\n";
    body += "</FolderProperty>\r\n";
    writeXml(folder / "FolderProperty.XML", body);
}

void writeStructure(const std::filesystem::path& folder, const std::string& name) {
    std::string body = "<Structures>\r\n";
    // All five variants hold the same two fields inside an element named after the structure.
    for (const char* variant : {"Base", "Org", "STListTitle", "STListExam", "STListBasic"})
        body += std::string("  <Structure Attr=\"") + variant + "\"><" + name + "><項目1/><項目2/></" + name +
                "></Structure>\r\n";
    body += "</Structures>\r\n";
    // Only ASCII letters are upper-cased in the file name, so "b_spc" is written as B_SPC.XML.
    writeXml(folder / (toUpperAscii(name) + ".XML"), body);
}

void writeOwnerData(const std::filesystem::path& ownerFolder, const std::string& name, int ownerType,
                    int sortIndex, const std::string& dtdEntries,
                    const std::vector<std::pair<int, std::string>>& standards) {
    std::string body = "<OwnerData>\r\n  <Info><Name>" + name + "</Name><OwnerType>" +
                       std::to_string(ownerType) + "</OwnerType><SortIndex>" + std::to_string(sortIndex) +
                       "</SortIndex></Info>\r\n";
    body += "  <DTDList>" + dtdEntries + "</DTDList>\r\n  <STD>\r\n";
    for (const auto& [code, folder] : standards)
        body += "    <Folder Attr=\"" + std::to_string(code) + "\">" + folder + "</Folder>\r\n";
    body += "  </STD>\r\n</OwnerData>\r\n";
    writeXml(ownerFolder / "OwnerData.xml", body);
}

} // namespace veritan::test

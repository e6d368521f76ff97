/*
 * Reads and writes the ElmtProp table, which is kept in SQLite. LoadElementAttrs checks that the
 * file exists, opens it read-only, checks that the table exists, reads every row into a local list
 * and only then appends the rows to groups keyed by FolderName, so a failed read adds nothing.
 * WriteElmtPropFile builds a fresh table in a temporary file inside one transaction and renames
 * that file over the target only after COMMIT. Connections and statements are held in unique_ptrs
 * with the closer and finaliser below, so every throw releases them.
 */
#include "standards/AttrManager.h"

#include "standards/DataFiles.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace veritan {

// The folder is shown between quotes padded with one space on each side.
EElmtPropMissing::EElmtPropMissing(const std::string& folder)
    : VeritanError("\" " + folder + " \"にElmtPropが存在しません。") {}

EElmtPropUnreadable::EElmtPropUnreadable(const std::string& file, const std::string& reason)
    : VeritanError(file + "を読み込めません。(" + reason + ")") {}

namespace {

// Closes the connection / finalises the statement on every path out.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// A NULL column yields an empty string rather than a null pointer.
std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

void TAttrManager::LoadElementAttrs(const std::string& standardFolder) {
    // An empty standard folder makes folder empty, which the check below reports as a missing
    // table.
    const std::string folder = withTrailingDelimiter(standardFolder);
    const std::string file = locateDataFile(folder, kElmtPropFileName);

    std::error_code ec;
    // A filesystem error while checking also counts as a missing file, because the error code is
    // only captured.
    if (folder.empty() || !std::filesystem::is_regular_file(file, ec))
        throw EElmtPropMissing(folder);

    sqlite3* raw = nullptr;
    // sqlite3_open_v2 can hand back a connection even when it fails, so it is owned before the
    // check and its message is preferred.
    const int openRc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (openRc != SQLITE_OK)
        throw EElmtPropUnreadable(file, db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(openRc));

    // Whether the table exists; the name is a constant, the query takes it as a parameter all the same.
    {
        sqlite3_stmt* rawStmt = nullptr;
        const char* sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
        if (sqlite3_prepare_v2(db.get(), sql, -1, &rawStmt, nullptr) != SQLITE_OK)
            throw EElmtPropUnreadable(file, sqlite3_errmsg(db.get()));
        std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt(rawStmt);
        sqlite3_bind_text(stmt.get(), 1, "ElmtProp", -1, SQLITE_STATIC);
        // No row means no such table, reported as missing; any other code, such as a file that is
        // not a database, is reported as unreadable.
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            throw EElmtPropMissing(folder);
        if (rc != SQLITE_ROW)
            throw EElmtPropUnreadable(file, sqlite3_errmsg(db.get()));
    }

    sqlite3_stmt* rawStmt = nullptr;
    const char* sql = "SELECT Name, FolderName, DataType, Length, Need FROM ElmtProp ORDER BY rowid";
    if (sqlite3_prepare_v2(db.get(), sql, -1, &rawStmt, nullptr) != SQLITE_OK)
        throw EElmtPropUnreadable(file, sqlite3_errmsg(db.get()));
    std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt(rawStmt);

    // Read everything first so that a failure half-way adds nothing.
    std::vector<std::unique_ptr<TElementAttr>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        auto attr = std::make_unique<TElementAttr>();
        attr->Name = columnText(stmt.get(), 0);
        attr->FolderName = columnText(stmt.get(), 1);
        // The integers are narrowed to the widths of the fields.
        attr->DataType = static_cast<std::uint8_t>(sqlite3_column_int64(stmt.get(), 2));
        attr->Length = static_cast<std::int32_t>(sqlite3_column_int64(stmt.get(), 3));
        attr->Need = static_cast<std::uint8_t>(sqlite3_column_int64(stmt.get(), 4));
        rows.push_back(std::move(attr));
    }
    if (rc != SQLITE_DONE)
        throw EElmtPropUnreadable(file, sqlite3_errmsg(db.get()));

    // Groups keep the order in which their FolderName first appears, and groups from earlier calls
    // are reused.
    for (auto& row : rows) {
        TElementAttrs* group = nullptr;
        for (auto& g : m_groups)
            if (g->FolderName == row->FolderName) {
                group = g.get();
                break;
            }
        if (!group) {
            m_groups.push_back(std::make_unique<TElementAttrs>(row->FolderName));
            group = m_groups.back().get();
        }
        group->Add(std::move(row));
    }
}

void WriteElmtPropFile(const std::string& file, const std::vector<TElementAttr>& rows) {
    // Any leftover temporary file is removed first, so CREATE TABLE never meets an old table.
    const std::string temporary = file + ".tmp";
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    // fail removes the temporary file and returns the error, and each caller throws it.
    auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return VeritanError(file + "を書き込めません。(" + reason + ")");
    };

    {
        sqlite3* raw = nullptr;
        const int openRc =
            sqlite3_open_v2(temporary.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, DbCloser> db(raw);
        if (openRc != SQLITE_OK)
            throw fail(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(openRc));
        auto exec = [&](const char* sql) {
            if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                throw fail(sqlite3_errmsg(db.get()));
        };
        // All inserts share one transaction, so either every row is committed or none is.
        exec("BEGIN");
        exec(
            "CREATE TABLE ElmtProp (Name TEXT NOT NULL, FolderName TEXT NOT NULL, DataType INTEGER NOT NULL, "
            "Length INTEGER NOT NULL, Need INTEGER NOT NULL)");
        sqlite3_stmt* rawStmt = nullptr;
        if (sqlite3_prepare_v2(db.get(),
                               "INSERT INTO ElmtProp (Name, FolderName, DataType, Length, Need) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)",
                               -1, &rawStmt, nullptr) != SQLITE_OK)
            throw fail(sqlite3_errmsg(db.get()));
        std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt(rawStmt);
        for (const TElementAttr& row : rows) {
            // SQLITE_TRANSIENT makes SQLite copy the text, and the explicit length avoids any scan
            // for a terminator.
            sqlite3_bind_text(stmt.get(), 1, row.Name.c_str(), static_cast<int>(row.Name.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt.get(), 2, row.FolderName.c_str(), static_cast<int>(row.FolderName.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt.get(), 3, row.DataType);
            sqlite3_bind_int(stmt.get(), 4, row.Length);
            sqlite3_bind_int(stmt.get(), 5, row.Need);
            if (sqlite3_step(stmt.get()) != SQLITE_DONE)
                throw fail(sqlite3_errmsg(db.get()));
            // Reset lets the prepared statement run again with the next row's values.
            sqlite3_reset(stmt.get());
        }
        // The statement is finalised before COMMIT, and the block's end closes the connection
        // before the rename.
        stmt.reset();
        exec("COMMIT");
    }
    // The rename replaces an existing target file; if it fails, the temporary file is removed and
    // the error is thrown.
    std::filesystem::rename(temporary, file, ec);
    if (ec)
        throw fail(ec.message());
}

const TElementAttrs* TAttrManager::FindGroup(const std::string& name) const {
    for (const auto& group : m_groups)
        if (group->FolderName == name)
            return group.get();
    return nullptr;
}

} // namespace veritan

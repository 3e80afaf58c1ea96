/*
 * Opens a SQLite file read-only, runs one statement and collects its first column as strings, with
 * an empty vector both for no rows and for a statement that does not prepare.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace normaris::import::test {

// The first column of every row of sql, read straight from the file.
inline std::vector<std::string> column(const std::filesystem::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> values;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            // SQL NULL has no text pointer and becomes an empty string.
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    // sqlite3_close refuses while a statement is open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

}  // namespace normaris::import::test

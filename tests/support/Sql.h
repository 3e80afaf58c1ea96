#pragma once

// The one way tests, benchmarks and fuzz targets reach an SQLite file of
// their own: a connection on the builder's statements (tools/build/Sqlite.h),
// with the few reads tests repeat. Errors throw build::SqliteError with
// SQLite's message, so a broken fixture says why.

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/build/Sqlite.h"

namespace normaris::test {

class Sql {
public:
    enum class Mode { Create, ReadWrite, ReadOnly };

    explicit Sql(const std::filesystem::path& path, Mode mode = Mode::Create);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void exec(const std::string& sql);
    build::Statement prepare(const std::string& sql);

    // Rows of text columns (NULL as "<null>"), parameters bound as text.
    std::vector<std::vector<std::string>> rows(const std::string& sql, const std::vector<std::string>& params = {});
    // The first column of every row (NULL as "").
    std::vector<std::string> column(const std::string& sql, const std::vector<std::string>& params = {});
    // The first column of the first row, or `none` without a row.
    long long integer(const std::string& sql, const std::vector<std::string>& params = {}, long long none = -1);

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// An exclusive lock on an SQLite file from a second connection, as another
// program writing to it would hold, until destroyed or release()d.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    void release();

private:
    std::optional<Sql> m_sql;
};

// How long a connection the program under test opened waits on a locked
// file; its own layer sets that only when opening.
void setBusyTimeout(sqlite3* connection, int milliseconds);

}  // namespace normaris::test

#pragma once

// Thin RAII over the SQLite C interface for the builder and the checker. The
// program's own wrapper reads; these tools write blobs and need plain errors.

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace normaris::build {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, long long value);
    Statement& bind(int index, int value) { return bind(index, static_cast<long long>(value)); }
    Statement& bindBlob(int index, const void* data, std::size_t size);
    Statement& bindNull(int index);

    // True while a row is available. Inline: benchmark floors and bulk
    // reads step through rows by the ten thousand.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        return rc == SQLITE_ROW || stepEnded(rc);
    }
    // Runs to completion and resets.
    void run();
    void reset();

    long long integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const;
    // The same without a copy, valid until the next step or reset.
    std::string_view textView(int column) const {
        const unsigned char* t = sqlite3_column_text(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(size))
                 : std::string_view();
    }
    bool isNull(int column) const;
    int columnCount() const;
    const void* blob(int column, int& size) const;

private:
    // After a step that gave no row: false when done, else throws SqliteError.
    bool stepEnded(int rc);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs SQL without results; throws SqliteError.
void execute(sqlite3* db, const char* sql);

// A database opened with the given SQLITE_OPEN_* flags, closed with the
// object; throws SqliteError when it cannot be opened.
class Connection {
public:
    Connection(const std::filesystem::path& file, int flags) : Connection(file.c_str(), flags) {}
    // The same for a name as given: a small tool need not link std::filesystem.
    Connection(const char* file, int flags);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    // SQLite's text for the last failure on this connection.
    std::string lastError() const;

private:
    sqlite3* m_db = nullptr;
};

}  // namespace normaris::build

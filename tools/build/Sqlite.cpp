/*
 * Failures of SQLite calls become exceptions here, carrying SQLite's own message, so callers need
 * not check result codes. A Statement is prepared once, then bound, stepped and reset in turn; the
 * bind calls return the statement so that they chain into run(). Statement and Connection each own
 * one handle and release it in the destructor.
 */
#include "tools/build/Sqlite.h"

#include <utility>

namespace normaris::build {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw SqliteError(std::string("SQLite-Fehler (") + what + "): " + (db ? sqlite3_errmsg(db) : "keine Verbindung"));
}

}  // namespace

// On an error SQLite leaves m_stmt null, so nothing leaks although the destructor does not run for
// a constructor that throws. The SQL itself goes into the message.
Statement::Statement(sqlite3* db, const char* sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db, sql);
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far must be finalized before its pointer is overwritten. A
        // moved-from statement holds null, which sqlite3_finalize accepts.
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

Statement& Statement::bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be passed.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bind(int index, long long value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
    // A zero-length blob must still be a blob, not NULL.
    static const char empty = 0;
    if (sqlite3_bind_blob64(m_stmt, index, size ? data : &empty, size, SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

bool Statement::stepEnded(int rc) {
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before the reset, since later calls on the connection may replace its
    // text.
    std::string message = std::string("SQLite-Fehler: ") + sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw SqliteError(message);
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the bound values. Clearing them makes a parameter that is not
    // bound again NULL instead of the previous row's value.
    sqlite3_clear_bindings(m_stmt);
}

std::string Statement::text(int column) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, column);
    // The size is asked for after the text, because fetching the text may convert the value and
    // change its length.
    int size = sqlite3_column_bytes(m_stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(size)) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

const void* Statement::blob(int column, int& size) const {
    const void* data = sqlite3_column_blob(m_stmt, column);
    size = sqlite3_column_bytes(m_stmt, column);
    return data;
}

void execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = std::string("SQLite-Fehler: ") + (error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

Connection::Connection(const char* file, int flags) {
    if (sqlite3_open_v2(file, &m_db, flags, nullptr) != SQLITE_OK) {
        std::string message =
            "SQLite-Fehler (" + std::string(file) + "): " + (m_db ? sqlite3_errmsg(m_db) : "nicht genug Speicher");
        // SQLite usually hands out a handle even when opening fails, and the destructor will not
        // run after this throw, so it is closed here, once the message has been read from it.
        sqlite3_close_v2(m_db);
        throw SqliteError(message);
    }
}

Connection::~Connection() { sqlite3_close_v2(m_db); }

std::string Connection::lastError() const { return sqlite3_errmsg(m_db); }

}  // namespace normaris::build

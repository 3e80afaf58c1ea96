/*
 * Wraps SQLite's C interface in objects that free their handles and turn error codes into
 * exceptions. A connection compiles SQL into a statement, and running it takes the first step at
 * once, so the query object that comes back already stands on its first row or at the end. Queries
 * made by the connection own their statement; queries made by a prepared statement only borrow it,
 * so that statement must outlive them. Cached statements stay compiled between runs and are listed
 * in one registry, which lets them be released together. A prepared statement that has run is
 * reset first, then bound, then run again.
 */
#include "store/CppSQLite3.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "text/Encoding.h"

namespace {

const char* const kNotOpen = "Database not open";
const char* const kNoStatement = "Null Virtual Machine pointer";
const char* const kBadIndex = "Invalid field index requested";
const char* const kBadName = "Invalid field name requested";
const char* const kBadScalar = "Invalid scalar query";

// Errors found by this layer itself carry code 1000; kNotOpen, for instance, gives the message
// "CPPSQLITE_ERROR[1000]: Database not open".
[[noreturn]] void throwLayer(const char* detail) { throw CppSQLite3Exception(CPPSQLITE_ERROR, detail); }

// SQLite's message belongs to the connection and changes with later calls, so this must run
// straight after the failing call and before the connection closes. The exception's constructor
// copies the text.
[[noreturn]] void throwSqlite(int code, sqlite3* db) { throw CppSQLite3Exception(code, db ? sqlite3_errmsg(db) : ""); }

// Decimal integer as queryInt reads it: optional sign and digits; no digits give 0.
int parseLeadingInt(const char* text)
{
    // Null arrives when the column is NULL, since the callers pass nullptr as textValue's default;
    // strtol must not be given it.
    if (!text)
        return 0;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

}  // namespace

// The names are literals, so the caller never frees them. Only the codes listed here match: an
// extended code such as SQLITE_IOERR_READ (266, which is 10 + 256) ends as UNKNOWN_ERROR, though
// the exception's message still shows the number.
const char* resultCodeName(int code)
{
    switch (code) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}

// ---------------------------------------------------------------- exception

CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail)
    : m_code(code), m_message(sqlite3_mprintf("%s[%d]: %s", resultCodeName(code), code, detail ? detail : ""))
{
}

// Each object frees its own buffer, so a copy needs text of its own. With a shared pointer, a copy
// made while open() or execute() throws its local exception would lead to a double free.
CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_code(other.m_code), m_message(other.m_message ? sqlite3_mprintf("%s", other.m_message) : nullptr)
{
}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other)
{
    if (this != &other) {
        char* copy = other.m_message ? sqlite3_mprintf("%s", other.m_message) : nullptr;
        sqlite3_free(m_message);
        m_message = copy;
        m_code = other.m_code;
    }
    return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_message); }

// -------------------------------------------------------------------- query

CppSQLite3Query::CppSQLite3Query() = default;

// Expects a statement that has already been stepped once, with atEnd telling whether that step
// gave SQLITE_DONE. The column count is read here once and serves the later index checks.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement)
    : m_db(db), m_stmt(stmt), m_atEnd(atEnd), m_columnCount(sqlite3_column_count(stmt)), m_ownsStatement(ownsStatement)
{
}

// Clearing the pointer alone is enough to disarm the source: its accessors start with
// requireStatement() and throw, and its destructor finds nothing to finalise.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_atEnd(other.m_atEnd), m_columnCount(other.m_columnCount),
      m_ownsStatement(other.m_ownsStatement)
{
    other.m_stmt = nullptr;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this != &other) {
        // Must come before the pointer is overwritten, or an owned statement could no longer be
        // finalised.
        release();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_atEnd = other.m_atEnd;
        m_columnCount = other.m_columnCount;
        m_ownsStatement = other.m_ownsStatement;
        other.m_stmt = nullptr;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() { release(); }

// Serves the destructor and the move assignment, which must not throw, so SQLite's result is
// dropped; finalize() is the variant that reports it. A borrowed statement is neither finalised
// nor reset, only forgotten.
void CppSQLite3Query::release() noexcept
{
    if (m_stmt && m_ownsStatement)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

void CppSQLite3Query::requireStatement() const
{
    if (!m_stmt)
        throwLayer(kNoStatement);
}

void CppSQLite3Query::requireIndex(int index) const
{
    // With three columns, 0 to 2 pass; with no columns, nothing does. SQLite leaves the result of
    // reading a column out of range undefined.
    if (index < 0 || index > m_columnCount - 1)
        throwLayer(kBadIndex);
}

bool CppSQLite3Query::atEnd() const
{
    requireStatement();
    return m_atEnd;
}

// Call this only while atEnd() is false: stepping a finished statement would start it over, and
// m_atEnd never goes back to false here. Text and blob pointers taken from the previous row are
// invalid afterwards.
void CppSQLite3Query::next()
{
    requireStatement();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        m_atEnd = true;
    } else if (rc != SQLITE_ROW) {
        sqlite3_stmt* stmt = m_stmt;
        // Cleared before the throw, so that the destructor cannot finalise the statement a second
        // time.
        m_stmt = nullptr;
        // compile() uses the older sqlite3_prepare, with which a failed step returns only a
        // generic SQLITE_ERROR; the specific code comes from finalising or resetting. A borrowed
        // statement is only reset, because its CppSQLite3Statement still has to finalise it.
        const int code = m_ownsStatement ? sqlite3_finalize(stmt) : sqlite3_reset(stmt);
        throwSqlite(code, m_db);
    }
}

int CppSQLite3Query::columnCount() const
{
    requireStatement();
    return m_columnCount;
}

// Compares exactly, including case, and returns the first match when two columns share a name. A
// null or unknown name throws. Every lookup walks the columns, so a long loop is better served by
// keeping the index.
int CppSQLite3Query::columnIndex(const char* name) const
{
    requireStatement();
    if (name) {
        for (int i = 0; i < m_columnCount; ++i) {
            const char* column = sqlite3_column_name(m_stmt, i);
            if (column && std::string_view(column) == name)
                return i;
        }
    }
    throwLayer(kBadName);
}

int CppSQLite3Query::columnType(int index) const
{
    requireStatement();
    requireIndex(index);
    return sqlite3_column_type(m_stmt, index);
}

const char* CppSQLite3Query::textValue(int index, const char* defaultValue) const
{
    // The type is asked before the text is fetched, because fetching may convert the value and
    // SQLite leaves the type undefined after that. The returned pointer belongs to the statement
    // and lasts until the next step, reset or finalise, so copy what must live longer.
    if (columnType(index) == SQLITE_NULL)
        return defaultValue;
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
}

const char* CppSQLite3Query::textValue(const char* name, const char* defaultValue) const
{
    return textValue(columnIndex(name), defaultValue);
}

int CppSQLite3Query::intValue(int index, int defaultValue) const
{
    if (columnType(index) == SQLITE_NULL)
        return defaultValue;
    return sqlite3_column_int(m_stmt, index);
}

int CppSQLite3Query::intValue(const char* name, int defaultValue) const
{
    return intValue(columnIndex(name), defaultValue);
}

long long CppSQLite3Query::int64Value(int index, long long defaultValue) const
{
    if (columnType(index) == SQLITE_NULL)
        return defaultValue;
    return sqlite3_column_int64(m_stmt, index);
}

// There is no default value: NULL gives length 0 and a null pointer, and so does a blob of zero
// length. The bytes belong to the statement, as with textValue.
const unsigned char* CppSQLite3Query::blobValue(int index, int& length) const
{
    requireStatement();
    requireIndex(index);
    length = sqlite3_column_bytes(m_stmt, index);
    return static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, index));
}

// Ends an owned statement early and reports its error code. On a borrowed one it does nothing, and
// the query keeps its statement.
void CppSQLite3Query::finalize()
{
    if (m_stmt && m_ownsStatement) {
        sqlite3_stmt* stmt = m_stmt;
        m_stmt = nullptr;
        const int rc = sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            throwSqlite(rc, m_db);
    }
}

// ---------------------------------------------------------------- statement

CppSQLite3Statement::CppSQLite3Statement() = default;

// Takes ownership of stmt, which nobody else may finalise from here on.
CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void CppSQLite3Statement::requireConnection() const
{
    if (!m_db)
        throwLayer(kNotOpen);
}

void CppSQLite3Statement::requireStatement() const
{
    if (!m_stmt)
        throwLayer(kNoStatement);
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass a
// temporary string; the length -1 means the text ends at its first zero byte. A null pointer binds
// NULL. SQLite refuses to bind to a statement that is part way through its rows, so reset it
// first.
void CppSQLite3Statement::bindText(int index, const char* text)
{
    requireStatement();
    const int rc = sqlite3_bind_text(m_stmt, index, text, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3Statement::bindInt(int index, int value)
{
    requireStatement();
    const int rc = sqlite3_bind_int(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, "Error binding int param");
}

// For statements that yield no rows: a step that returns a row takes the throwing path too. On
// success the statement is reset, so it can be bound and executed again.
int CppSQLite3Statement::execute()
{
    requireConnection();
    requireStatement();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        const int changes = sqlite3_changes(m_db);
        const int resetRc = sqlite3_reset(m_stmt);
        if (resetRc == SQLITE_OK)
            return changes;
        throwSqlite(resetRc, m_db);
    }
    throwSqlite(sqlite3_reset(m_stmt), m_db);
}

// The query borrows this statement (last argument false), so resetting, finalising or rerunning
// the statement pulls the rows from under it.
CppSQLite3Query CppSQLite3Statement::query()
{
    requireConnection();
    requireStatement();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(m_db, m_stmt, true, false);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, m_stmt, false, false);
    throwSqlite(sqlite3_reset(m_stmt), m_db);
}

// Without a statement this does nothing, unlike the binding calls, which throw. The bound values
// survive a reset, so a parameter that is not bound again keeps its last value.
void CppSQLite3Statement::reset()
{
    if (m_stmt) {
        const int rc = sqlite3_reset(m_stmt);
        if (rc != SQLITE_OK)
            throwSqlite(rc, m_db);
    }
}

void CppSQLite3Statement::finalize()
{
    if (m_stmt) {
        sqlite3_stmt* stmt = m_stmt;
        m_stmt = nullptr;
        const int rc = sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            throwSqlite(rc, m_db);
    }
}

// --------------------------------------------------------------- connection

namespace {
// Initialised at compile time, so a connection object built during static initialisation already
// reads 60000.
std::atomic<int> defaultBusyTimeout{60000};
}  // namespace

CppSQLite3DB::CppSQLite3DB() : m_busyTimeout(defaultBusyTimeout.load()) {}

void CppSQLite3DB::setDefaultBusyTimeout(int milliseconds) { defaultBusyTimeout.store(milliseconds); }

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::open(const char* path, int flags)
{
    // An object can be opened again; the earlier connection is closed first, even if the new open
    // then fails.
    close();
    std::string utf8Path(path ? path : "");
    AnsiToUtf8(utf8Path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &db, flags, nullptr);
    // SQLite hands back a handle even on failure; keep it so it is released
    // with the object, after its message has been read.
    m_db = db;
    if (rc != SQLITE_OK) {
        CppSQLite3Exception error(rc, db ? sqlite3_errmsg(db) : "");
        close();
        throw error;
    }
    // The timeout is a setting of the connection, so it has to be made again after each open.
    sqlite3_busy_timeout(m_db, m_busyTimeout);
}

// Finalise the connection's statements before calling this, because sqlite3_close refuses a
// connection that still has some. Calling it again does nothing.
void CppSQLite3DB::close()
{
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

void CppSQLite3DB::requireOpen() const
{
    if (!m_db)
        throwLayer(kNotOpen);
}

// Compiles only the first statement of sql, whereas execute() runs all of them. The caller owns
// the result.
sqlite3_stmt* CppSQLite3DB::compile(const char* sql)
{
    requireOpen();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare(m_db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt)
            sqlite3_finalize(stmt);
        throw CppSQLite3Exception(rc, "");
    }
    return stmt;
}

int CppSQLite3DB::execute(const char* sql)
{
    requireOpen();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK) {
        sqlite3_free(error);
        // SQLite counts the rows of the latest INSERT, UPDATE or DELETE, so after a CREATE TABLE
        // this is still the count of an earlier statement.
        return sqlite3_changes(m_db);
    }
    // Built before the buffer is freed, since its constructor copies the text.
    CppSQLite3Exception exception(rc, error ? error : "");
    sqlite3_free(error);
    throw exception;
}

CppSQLite3Query CppSQLite3DB::query(const char* sql)
{
    sqlite3_stmt* stmt = compile(sql);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(m_db, stmt, true, true);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, stmt, false, true);
    // Finalising yields the specific error code and frees the statement, which no object owns yet
    // at this point.
    throwSqlite(sqlite3_finalize(stmt), m_db);
}

// A query without a row throws instead of giving 0, while a row whose first column is NULL gives
// 0. The text is parsed before q goes out of scope and takes its memory along.
int CppSQLite3DB::queryInt(const char* sql)
{
    CppSQLite3Query q = query(sql);
    if (q.atEnd() || q.columnCount() < 1)
        throwLayer(kBadScalar);
    return parseLeadingInt(q.textValue(0, nullptr));
}

bool CppSQLite3DB::hasTable(const char* name)
{
    // COUNT(*) gives one row even when nothing matches, so a missing table reads as "0" and not as
    // an error. The comparison with name is case-sensitive, and views do not count.
    CppSQLite3Statement statement = prepare("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?");
    statement.bindText(1, name);
    CppSQLite3Query q = statement.query();
    if (q.atEnd() || q.columnCount() < 1)
        throwLayer(kBadScalar);
    return parseLeadingInt(q.textValue(0, nullptr)) > 0;
}

CppSQLite3Statement CppSQLite3DB::prepare(const char* sql) { return CppSQLite3Statement(m_db, compile(sql)); }

// -------------------------------------------------------- cached statements

namespace {

// Never destroyed, so the exit handler can still walk it.
std::vector<CachedStatement*>& registry()
{
    static auto* statements = new std::vector<CachedStatement*>;
    return *statements;
}

void releaseAtExit() { releaseCachedStatements(); }

}  // namespace

// The reference stays owned by this object, and the next begin() ends whatever query still runs on
// it. One cached statement therefore cannot serve two overlapping queries.
CppSQLite3Statement& CachedStatement::begin(CppSQLite3DB& db)
{
    // Compiled for another connection (a second database open at the same
    // time, as in tests and benchmarks): never run it on the wrong file.
    if (m_compiled && m_statement.connection() != db.handle())
        release();
    if (!m_compiled) {
        m_compiled = true;
        try {
            m_statement = db.prepare(m_sql);
        } catch (...) {
            m_compiled = false;
            throw;
        }
        // Registers the exit handler once per process, at the first successful compile.
        static const bool registered = (std::atexit(releaseAtExit), true);
        (void)registered;
        auto& statements = registry();
        // A statement released for another connection is still listed, so it must not be added a
        // second time when it is compiled again.
        if (std::find(statements.begin(), statements.end(), this) == statements.end())
            statements.push_back(this);
    }
    m_statement.reset();
    return m_statement;
}

// Taking itself off the list keeps the exit handler from following a pointer to a destroyed
// object. Statements destroyed after the handler has run find the list empty, and the erase does
// nothing.
CachedStatement::~CachedStatement()
{
    release();
    auto& statements = registry();
    statements.erase(std::remove(statements.begin(), statements.end(), this), statements.end());
}

void CachedStatement::release() noexcept
{
    try {
        m_statement.finalize();
    } catch (...) {
        // Releasing at exit must not throw.
    }
    m_compiled = false;
}

void releaseCachedStatements() noexcept
{
    auto& statements = registry();
    for (auto it = statements.rbegin(); it != statements.rend(); ++it)
        (*it)->release();
    // Emptying the list does not retire the statements: the next begin() compiles and lists them
    // again.
    statements.clear();
}

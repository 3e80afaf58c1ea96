#pragma once

#include <sqlite3.h>

#include <string>

// Name of an SQLite result code (or of the layer's own code 1000).
const char* resultCodeName(int code);

inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
public:
    CppSQLite3Exception(int code, const char* detail);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
    virtual ~CppSQLite3Exception();

    int code() const { return m_code; }
    const char* message() const { return m_message ? m_message : ""; }

private:
    int m_code;
    char* m_message;  // sqlite3_mprintf'd, sqlite3_free'd
};

class CppSQLite3Query {
public:
    CppSQLite3Query();
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    // Takes over the source's statement; the source is left without one.
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool atEnd() const;
    void next();
    int columnCount() const;
    int columnIndex(const char* name) const;
    int columnType(int index) const;

    const char* textValue(int index, const char* defaultValue = "") const;
    const char* textValue(const char* name, const char* defaultValue = "") const;
    int intValue(int index, int defaultValue = 0) const;
    int intValue(const char* name, int defaultValue = 0) const;
    // The full 64-bit value; intValue keeps only the low 32 bits.
    long long int64Value(int index, long long defaultValue = 0) const;
    const unsigned char* blobValue(int index, int& length) const;

    void finalize();

private:
    void requireStatement() const;
    void requireIndex(int index) const;
    void release() noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_atEnd = true;
    int m_columnCount = 0;
    bool m_ownsStatement = false;
};

class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    void bindText(int index, const char* text);
    void bindText(int index, const std::string& text) { bindText(index, text.c_str()); }
    void bindInt(int index, int value);
    int execute();
    CppSQLite3Query query();
    void reset();
    void finalize();

    bool isCompiled() const { return m_stmt != nullptr; }
    sqlite3* connection() const { return m_db; }

private:
    void requireConnection() const;
    void requireStatement() const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class CppSQLite3DB {
public:
    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // path is program text (Windows-1252); flags are SQLite open flags.
    void open(const char* path, int flags);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool hasTable(const char* name);
    int execute(const char* sql);
    CppSQLite3Query query(const char* sql);
    int queryInt(const char* sql);
    CppSQLite3Statement prepare(const char* sql);

    sqlite3* handle() const { return m_db; }
    int busyTimeout() const { return m_busyTimeout; }

    // How long the connections of objects made from now on wait on a locked
    // file, in milliseconds (60000 unless changed); tests shorten it.
    static void setDefaultBusyTimeout(int milliseconds);

private:
    void requireOpen() const;
    sqlite3_stmt* compile(const char* sql);

    sqlite3* m_db = nullptr;
    int m_busyTimeout = 60000;
};

// A statement of a frequent query: compiled once per process on first use,
// and released (before its connection closes) by releaseCachedStatements().
class CachedStatement {
public:
    explicit CachedStatement(const char* sql) : m_sql(sql) {}
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    // Compiles on first use (again after a failed compile), then resets.
    // The caller binds and runs; the next run's reset ends that run's query.
    CppSQLite3Statement& begin(CppSQLite3DB& db);
    void release() noexcept;

private:
    const char* m_sql;
    bool m_compiled = false;
    CppSQLite3Statement m_statement;
};

// Releases every compiled cached statement; runs at process exit and before
// the content connection closes.
void releaseCachedStatements() noexcept;

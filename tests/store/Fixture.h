/*
 * Writes SQLite files laid out like a content database, so that a test decides exactly which
 * tables and rows exist. A Db opens the file and keeps one connection until it is destroyed; the
 * tables must exist, normally through schema(), before any row goes in. topic() and blob()
 * compress their data and store the uncompressed length beside it, while blobRow() takes bytes and
 * length as given and so allows any mismatch. All row inserts end in step(), which turns a failure
 * into an exception.
 */
#pragma once

// Hand-made content databases for the store's own tests, including broken ones.

#include <sqlite3.h>
#include <zlib.h>

#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>

namespace fixture {

inline std::string deflate(const std::string& data)
{
    // compressBound() gives the worst-case size, so the buffer cannot be too small. compress()
    // takes size as capacity and overwrites it with the bytes really written, to which the string
    // is then cut.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 data.size()) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

class Db {
public:
    explicit Db(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot create fixture");
    }
    // sqlite3_close() refuses to close while a statement is still open, so this relies on step()
    // finalizing the ones it is given.
    ~Db() { sqlite3_close(m_db); }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The text belongs to SQLite, so it is copied before sqlite3_free() releases it. It
            // can be null, hence the fallback.
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }

    // All tables of a content database except those named in `without`.
    void schema(const std::set<std::string>& without = {})
    {
        // Leaving out one name, as in schema({"topics"}), creates the other ten tables. A name
        // that matches no table is ignored, and a second call on the same file throws because the
        // tables already exist.
        const std::pair<const char*, const char*> tables[] = {
            {"version", "CREATE TABLE version(ver TEXT)"},
            {"categories", "CREATE TABLE categories(categoryID INTEGER PRIMARY KEY, title TEXT, type TEXT)"},
            {"images", "CREATE TABLE images(imageID TEXT PRIMARY KEY, image BLOB, length INTEGER)"},
            {"keywords", "CREATE TABLE keywords(keywordID INTEGER PRIMARY KEY, keyword TEXT)"},
            {"navigation",
             "CREATE TABLE navigation(topicID INTEGER, parent_topicID INTEGER, level INTEGER, level_order INTEGER)"},
            {"printgroup", "CREATE TABLE printgroup(printgroup INTEGER, topicID INTEGER)"},
            {"resources", "CREATE TABLE resources(resourceID TEXT PRIMARY KEY, resource BLOB, length INTEGER)"},
            {"topic_categories", "CREATE TABLE topic_categories(topicID INTEGER, categoryID INTEGER, listtitle TEXT)"},
            {"topic_ids", "CREATE TABLE topic_ids(topicID INTEGER, topic_textID TEXT)"},
            {"topic_keywords", "CREATE TABLE topic_keywords(topicID INTEGER, keywordID INTEGER)"},
            {"topics", "CREATE TABLE topics(topicID INTEGER PRIMARY KEY, topic BLOB, length INTEGER, topic_title TEXT)"},
        };
        for (const auto& [name, sql] : tables)
            if (!without.count(name))
                exec(sql);
    }

    void version(const std::string& ver) { insert("INSERT INTO version VALUES(?)", {ver}); }

    // lengthDelta falsifies the stored length to break the blob on purpose.
    void topic(int id, const std::string& textId, const std::string& title, const std::string& html,
               int lengthDelta = 0)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO topics VALUES(?, ?, ?, ?)", -1, &st, nullptr);
        const std::string packed = deflate(html);
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_blob(st, 2, packed.data(), static_cast<int>(packed.size()), SQLITE_TRANSIENT);
        // With 100 bytes of html and a lengthDelta of -1 the row claims 99, although the blob
        // still inflates to 100.
        sqlite3_bind_int(st, 3, static_cast<int>(html.size()) + lengthDelta);
        sqlite3_bind_text(st, 4, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        // step() finalizes the statement, so st is free to take the next one.
        step(st);
        sqlite3_prepare_v2(m_db, "INSERT INTO topic_ids VALUES(?, ?)", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_text(st, 2, textId.c_str(), -1, SQLITE_TRANSIENT);
        step(st);
    }

    void blob(const char* table, const std::string& id, const std::string& data)
    {
        sqlite3_stmt* st = nullptr;
        // SQLite cannot bind a table name, so it is pasted into the SQL. The table needs exactly
        // three columns in the order id, blob, length, as images and resources have.
        sqlite3_prepare_v2(m_db, (std::string("INSERT INTO ") + table + " VALUES(?, ?, ?)").c_str(), -1, &st, nullptr);
        const std::string packed = deflate(data);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, packed.data(), static_cast<int>(packed.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, static_cast<int>(data.size()));
        step(st);
    }

    // sql with ?1 a text id, ?2 a blob and ?3 a 64-bit length.
    void blobRow(const char* sql, const std::string& id, const std::string& blob, long long length)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        // Nothing is compressed here: the caller passes either the output of deflate() or
        // deliberately bad bytes.
        sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, length);
        step(st);
    }

    void insert(const char* sql, std::initializer_list<std::string> values)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        // SQLite numbers parameters from 1, hence the increment before use. Everything is bound as
        // text; INTEGER columns turn numeric text into integers by their affinity.
        int i = 0;
        for (const auto& v : values)
            sqlite3_bind_text(st, ++i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        step(st);
    }

private:
    static void step(sqlite3_stmt* st)
    {
        // The result is kept because finalizing destroys the statement. If preparing failed, st is
        // null and sqlite3_step() returns an error code, so bad SQL also ends in the exception
        // below.
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error("fixture insert failed");
    }

    sqlite3* m_db = nullptr;
};

}  // namespace fixture

/*
 * Writes content database files over one SQLite connection that Db holds. A test opens Db on a
 * path, calls schema() for the tables and then adds rows; the insert helpers rely on their table
 * being there. Topic and blob payloads go through deflate() and are stored beside their
 * uncompressed length, while blobRow() takes blob and length as given. Leaving out a table or
 * giving a wrong length yields the damaged variants.
 */
#pragma once

// Hand-made content databases for the store's own tests, including broken ones.

#include <zlib.h>

#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/support/Sql.h"

namespace fixture {

namespace build = normaris::build;

inline std::string deflate(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 data.size()) != Z_OK)
        throw std::runtime_error("compress failed");
    // compress() has replaced the capacity in size with the number of bytes written; without the
    // cut, zero bytes from the worst-case buffer would follow the stream into the blob.
    out.resize(size);
    return out;
}

class Db {
public:
    explicit Db(const std::string& path) : m_sql(path) {}

    void exec(const std::string& sql) { m_sql.exec(sql); }

    // All tables of a content database except those named in `without`.
    void schema(const std::set<std::string>& without = {})
    {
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
        // A name in `without` that matches no table is ignored, so a misspelt one leaves the
        // schema complete.
        for (const auto& [name, sql] : tables)
            if (!without.count(name))
                exec(sql);
    }

    void version(const std::string& ver) { insert("INSERT INTO version VALUES(?)", {ver}); }

    // lengthDelta falsifies the stored length to break the blob on purpose.
    void topic(int id, const std::string& textId, const std::string& title, const std::string& html,
               int lengthDelta = 0)
    {
        const std::string packed = deflate(html);
        // The length counts bytes before compression: 100 bytes of html with lengthDelta -1 store
        // 99, though the blob still inflates to 100.
        m_sql.prepare("INSERT INTO topics VALUES(?, ?, ?, ?)")
            .bind(1, id)
            .bindBlob(2, packed.data(), packed.size())
            .bind(3, static_cast<int>(html.size()) + lengthDelta)
            .bind(4, title)
            .run();
        m_sql.prepare("INSERT INTO topic_ids VALUES(?, ?)").bind(1, id).bind(2, textId).run();
    }

    // The table name is joined into the SQL because SQLite can't bind identifiers. The table needs
    // exactly three columns in the order id, blob, length, as images and resources have.
    void blob(const char* table, const std::string& id, const std::string& data)
    {
        const std::string packed = deflate(data);
        m_sql.prepare(std::string("INSERT INTO ") + table + " VALUES(?, ?, ?)")
            .bind(1, id)
            .bindBlob(2, packed.data(), packed.size())
            .bind(3, static_cast<int>(data.size()))
            .run();
    }

    // sql with ?1 a text id, ?2 a blob and ?3 a 64-bit length.
    void blobRow(const char* sql, const std::string& id, const std::string& blob, long long length)
    {
        m_sql.prepare(sql).bind(1, id).bindBlob(2, blob.data(), blob.size()).bind(3, length).run();
    }

    void insert(const char* sql, std::initializer_list<std::string> values)
    {
        build::Statement statement = m_sql.prepare(sql);
        // SQLite numbers parameters from 1, hence the increment before use.
        int i = 0;
        for (const auto& v : values)
            statement.bind(++i, v);
        statement.run();
    }

private:
    normaris::test::Sql m_sql;
};

}  // namespace fixture

#include "store/ContentDatabase.h"

#include <sqlite3.h>

#include <initializer_list>

namespace {

// Compiles sql for this call, binds the texts to parameters 1, 2, ... and runs it.
void executeBound(CppSQLite3DB& db, const char* sql, std::initializer_list<const std::string*> texts)
{
    CppSQLite3Statement statement = db.prepare(sql);
    // SQLite numbers parameters from 1, hence the increment before use. The order of the list must
    // match the question marks.
    int index = 0;
    for (const std::string* text : texts)
        statement.bindText(++index, *text);
    statement.execute();
}

}  // namespace

void ContentDatabase::loadAnnotation(const std::string& textId, std::string& comment)
{
    // Every topic page asks, so the statement is compiled once; reset after
    // the row is read, so that no read lock stays on the file between pages.
    static CachedStatement cached("SELECT * FROM ann WHERE topic_textID = ?");
    const auto run = [&] {
        comment.clear();
        CppSQLite3Statement& statement = cached.begin(m_user);
        statement.bindText(1, textId);
        {
            CppSQLite3Query query = statement.query();
            if (!query.atEnd())
                comment = query.textValue("comment", "");
        }
        statement.reset();
    };
    try {
        run();
    } catch (const CppSQLite3Exception& e) {
        // A statement compiled before the file changed under us never runs
        // again: compiled anew, it runs or reports what is wrong now.
        if (e.code() != SQLITE_SCHEMA)
            throw;
        cached.release();
        run();
    }
}

void ContentDatabase::saveAnnotation(const std::string& textId, const std::string& comment)
{
    // The values follow the column order of the table. OR REPLACE overwrites an old entry only
    // through a unique key on the table.
    executeBound(m_user, "INSERT OR REPLACE INTO ann VALUES(?, ?);", {&textId, &comment});
}

void ContentDatabase::deleteAnnotation(const std::string& textId)
{
    executeBound(m_user, "DELETE FROM ann WHERE topic_textID = ?", {&textId});
}

CppSQLite3Query ContentDatabase::listBookmarks()
{
    // Returns the open query, so the caller reads the rows itself.
    return m_user.query("SELECT topic_textID, title FROM bookmarks ORDER BY title");
}

void ContentDatabase::saveBookmark(const std::string& textId, const std::string& title)
{
    executeBound(m_user, "INSERT OR REPLACE INTO bookmarks VALUES(?, ?);", {&textId, &title});
}

void ContentDatabase::deleteBookmark(const std::string& textId)
{
    executeBound(m_user, "DELETE FROM bookmarks WHERE topic_textID = ?", {&textId});
}

void ContentDatabase::deleteAllBookmarks() { m_user.execute("DELETE FROM bookmarks"); }

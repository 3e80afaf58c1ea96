#include "store/ContentDatabase.h"

void ContentDatabase::loadAnnotation(const std::string& textId, std::string& comment)
{
    comment.clear();
    CppSQLite3Statement statement = m_user.prepare("SELECT * FROM ann WHERE topic_textID = ?");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    if (!query.atEnd())
        comment = query.textValue("comment", "");
}

void ContentDatabase::saveAnnotation(const std::string& textId, const std::string& comment)
{
    CppSQLite3Statement statement = m_user.prepare("INSERT OR REPLACE INTO ann VALUES(?, ?);");
    statement.bindText(1, textId);
    statement.bindText(2, comment);
    statement.execute();
}

void ContentDatabase::deleteAnnotation(const std::string& textId)
{
    CppSQLite3Statement statement = m_user.prepare("DELETE FROM ann WHERE topic_textID = ?");
    statement.bindText(1, textId);
    statement.execute();
}

CppSQLite3Query ContentDatabase::listBookmarks()
{
    return m_user.query("SELECT topic_textID, title FROM bookmarks ORDER BY title");
}

void ContentDatabase::saveBookmark(const std::string& textId, const std::string& title)
{
    CppSQLite3Statement statement = m_user.prepare("INSERT OR REPLACE INTO bookmarks VALUES(?, ?);");
    statement.bindText(1, textId);
    statement.bindText(2, title);
    statement.execute();
}

void ContentDatabase::deleteBookmark(const std::string& textId)
{
    CppSQLite3Statement statement = m_user.prepare("DELETE FROM bookmarks WHERE topic_textID = ?");
    statement.bindText(1, textId);
    statement.execute();
}

void ContentDatabase::deleteAllBookmarks() { m_user.execute("DELETE FROM bookmarks"); }

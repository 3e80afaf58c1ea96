#include <cstdio>
#include <string>
#include <vector>

#include "search/SearchRules.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

namespace {

// Rows of (integer, text) appended as list lines; titles are UTF-8 in the
// database and program text in the lists.
void appendRows(CppSQLite3Query& query, CIntStringList& list, bool convert)
{
    for (; !query.atEnd(); query.next()) {
        // Queries passed in must select the number first and the text second; the list line holds
        // them the other way round.
        CIntString line{query.textValue(1, ""), query.intValue(0, 0)};
        if (convert)
            Utf8ToAnsi(line.text);
        list.push_back(std::move(line));
    }
}

std::string withId(const char* pattern, int id)
{
    // The pattern needs exactly one %d. snprintf cuts anything beyond 255 characters, which would
    // leave broken SQL, so a longer statement needs a larger buffer.
    char sql[256];
    std::snprintf(sql, sizeof sql, pattern, id);
    return sql;
}

}  // namespace

// The result runs on one static statement shared by all calls, so read it to the end before
// starting another search.
CppSQLite3Query ContentDatabase::fullTextQuery(const std::string& expression)
{
    static CachedStatement statement(
        "SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid "
        "WHERE fulltext MATCH ? ");
    std::string text = expression;
    AnsiToUtf8(text);
    CppSQLite3Statement& st = statement.begin(m_content);
    st.bindText(1, text);
    return st.query();
}

CppSQLite3Query ContentDatabase::fullTextPhraseQuery(const std::string& expression)
{
    // "content:\"...\"" would be the plain form, but SQLite's FTS3/4 parser
    // drops the column of a quoted phrase (in parentheses it ignores it), so
    // the phrase matches in every column and only rows with hits in content
    // (phrase 0, column 0 of matchinfo) are kept: a phrase must not find the
    // reversed words of rev.
    static CachedStatement statement(
        "SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid "
        "WHERE fulltext MATCH ? AND substr(matchinfo(fulltext, 'x'), 1, 4) <> x'00000000'");
    std::string text = expression;
    AnsiToUtf8(text);
    CppSQLite3Statement& st = statement.begin(m_content);
    st.bindText(1, text);
    return st.query();
}

CppSQLite3Query ContentDatabase::fullTextTermsQuery(const std::vector<std::string>& terms, int modeCode,
                                                    bool anyWord)
{
    return fullTextQuery(search::buildExpression(terms, modeCode, anyWord));
}

// Returns how many keywords sort at or before the typed text with "*" added. For "ab" the bound is
// "ab*", which takes in "ab" itself but not "abc", because "c" sorts after "*".
int ContentDatabase::countKeywordsUpTo(const std::string& typedText)
{
    // Counting walks the index from one end, so a text in the second half of
    // the list is counted from the other: the number of keywords after it,
    // taken from the total. The total and the keyword in the middle are read
    // once (the file is read-only).
    if (m_keywordTotal < 0) {
        const int total = keywordCount();
        CppSQLite3Statement statement =
            m_content.prepare("SELECT keyword FROM keywords ORDER BY keyword ASC LIMIT ?,1");
        // The offset counts from 0, so with 5 keywords it is 2 and reads the third.
        statement.bindInt(1, total / 2);
        CppSQLite3Query query = statement.query();
        m_middleKeyword = query.atEnd() ? std::string() : std::string(query.textValue(0, ""));
        // Set last, because a value of 0 or more marks both members as read. If a query above
        // throws, the next call tries again.
        m_keywordTotal = total;
    }
    const std::string bound = typedText + "*";
    // Keywords compare as bytes (SQLite's BINARY), like std::string.
    const bool upper = m_keywordTotal > 0 && bound.compare(m_middleKeyword) >= 0;
    CppSQLite3Statement statement = m_content.prepare(upper ? "SELECT COUNT(*) FROM keywords WHERE keyword > ?"
                                                            : "SELECT COUNT(*) FROM keywords WHERE keyword <= ?");
    statement.bindText(1, bound);
    const int counted = statement.query().intValue(0, 0);
    // With 1000 keywords and 200 after the bound, the upper branch returns 800.
    return upper ? m_keywordTotal - counted : counted;
}

// Fills the cache with rows from up to, but not including, to.
void ContentDatabase::loadKeywordRange(KeywordCache& cache, int from, int to)
{
    static CachedStatement statement("SELECT keywordID, keyword FROM keywords ORDER BY keyword ASC LIMIT ?,?");
    // Wide arithmetic: the difference of two ints may not fit one.
    const long long count = static_cast<long long>(to) - from;
    if (count < 1)
        throw DatabaseException("to - from <= 1");
    // With from at least 0, the count can't exceed the largest int, so the cast below loses
    // nothing.
    if (from < 0)
        throw DatabaseException("from < 0");
    CppSQLite3Statement& st = statement.begin(m_content);
    st.bindInt(1, from);
    st.bindInt(2, static_cast<int>(count));
    CppSQLite3Query query = st.query();
    // Rows are numbered from the offset on. A range reaching past the last keyword simply ends
    // early.
    for (int row = from; !query.atEnd(); query.next(), ++row) {
        // Rows loaded earlier are kept as they are.
        if (!hasCachedRow(cache, row))
            cache[row] = CIntString{query.textValue(1, ""), query.intValue(0, 0)};
    }
}

void ContentDatabase::listKeywordTopics(int keywordId, CIntStringList& list)
{
    // The ORDER BY is commented out inside the SQL, so the rows come in no promised order.
    CppSQLite3Query query = m_content.query(
        withId("SELECT t.topicID, t.topic_title FROM topic_keywords AS tk JOIN topics AS t ON t.topicID = "
               "tk.topicID WHERE tk.keywordID='%d' /*ORDER BY topic_title ASC*/",
               keywordId)
            .c_str());
    appendRows(query, list, true);
}

void ContentDatabase::listCategories(const std::string& type, CIntStringList& list)
{
    CppSQLite3Statement statement = m_content.prepare("SELECT categoryID, title FROM categories WHERE type = ?");
    statement.bindText(1, type);
    CppSQLite3Query query = statement.query();
    appendRows(query, list, true);
}

void ContentDatabase::listCategoryTopics(int categoryId, CIntStringList& list)
{
    CppSQLite3Query query = m_content.query(
        withId("SELECT topicID, listtitle FROM topic_categories WHERE categoryID='%d' /*ORDER BY listtitle ASC*/",
               categoryId)
            .c_str());
    appendRows(query, list, true);
}

void ContentDatabase::listCategoryTypeTopics(const std::string& type, CIntStringList& list)
{
    // The condition on c.type drops entries without a category, despite the LEFT JOIN. A topic
    // filed under two categories of the type is listed twice.
    CppSQLite3Statement statement = m_content.prepare(
        "SELECT tc.topicID, tc.listtitle FROM topic_categories AS tc LEFT JOIN categories AS c "
        "ON c.categoryID = tc.categoryID WHERE c.type = ?");
    statement.bindText(1, type);
    CppSQLite3Query query = statement.query();
    appendRows(query, list, true);
}

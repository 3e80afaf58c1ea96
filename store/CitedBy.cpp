/*
 * Looks up a topic's packed list by text id through a cached statement and inflates it with
 * inflateRow; when it returns false, entries is left untouched.
 */
#include <string>

#include "store/ContentDatabase.h"

bool ContentDatabase::fetchCitedBy(const std::string& textId, std::string& entries)
{
    // Libraries built before the table existed open as they always did.
    if (m_citedByTable < 0)
        m_citedByTable = m_content.hasTable("cited_by") ? 1 : 0;
    // The -1 becomes 0 or 1 here, so later calls on this object skip the schema lookup.
    if (m_citedByTable == 0)
        return false;
    static CachedStatement statement(
        "SELECT c.entries, c.length FROM topic_ids AS i JOIN cited_by AS c ON c.topicID = i.topicID "
        "WHERE i.topic_textID = ?;");
    CppSQLite3Statement& st = statement.begin(m_content);
    st.bindText(1, textId);
    CppSQLite3Query query = st.query();
    if (query.atEnd())
        return false;
    int length = 0;
    const std::unique_ptr<char[]> buffer = inflateRow(query, length);
    entries.assign(buffer.get(), static_cast<std::size_t>(length));
    return true;
}

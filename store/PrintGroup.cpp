/*
 * Reads the topics that are printed together, found from the text id of one of them. The queries
 * share one path: from the text id to its topicID, to that topic's group in g1, to the group's
 * members in g2. writePrintGroup() writes the members' inflated contents, while the other two
 * methods tell whether there are several and what the first is called.
 */
#include <string>

#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

void ContentDatabase::writePrintGroup(const std::string& textId, ByteSink& out,
                                      const std::string& separator)
{
    // Runs only when a whole regulation is printed, so it is compiled per call.
    // Joined on the rowid: topicID may be a column of its own, indexed with
    // the titles, and the rows are wanted, not the titles.
    CppSQLite3Statement statement = m_content.prepare(
        "SELECT t.topic, t.length FROM printgroup AS g1"
        " JOIN topic_ids AS i ON i.topicID = g1.topicID"
        " JOIN printgroup AS g2 ON g2.printgroup = g1.printgroup"
        " JOIN topics AS t ON t.rowid = g2.topicID"
        " WHERE i.topic_textID = ?"
        " ORDER BY g2.topicID;");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    // Checked before the loop, so nothing has reached out when this is thrown.
    if (query.atEnd())
        throw DataNotFoundException();
    for (; !query.atEnd(); query.next()) {
        int length = 0;
        std::unique_ptr<char[]> bytes = inflateRow(query, length);
        out.append(bytes.get(), static_cast<std::size_t>(length));
        // The separator follows each topic, the last one too.
        out.append(separator.data(), separator.size());
    }
}

bool ContentDatabase::printGroupHasSeveral(const std::string& textId)
{
    CppSQLite3Statement statement = m_content.prepare(
        "SELECT COUNT(*) FROM printgroup AS g1"
        " JOIN topic_ids AS i ON i.topicID = g1.topicID"
        " JOIN printgroup AS g2 ON g2.printgroup = g1.printgroup"
        " WHERE i.topic_textID = ?;");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    // The topic counts as a member of its own group, so 1 means it stands alone and 0 that no
    // group was found.
    return !query.atEnd() && query.intValue(0) > 1;
}

std::string ContentDatabase::printGroupTitle(const std::string& textId)
{
    // Same joins and order as in writePrintGroup(), so the title is that of the topic written
    // first.
    CppSQLite3Statement statement = m_content.prepare(
        "SELECT t.topic_title FROM printgroup AS g1"
        " JOIN topic_ids AS i ON i.topicID = g1.topicID"
        " JOIN printgroup AS g2 ON g2.printgroup = g1.printgroup"
        " JOIN topics AS t ON t.rowid = g2.topicID"
        " WHERE i.topic_textID = ?"
        " ORDER BY g2.topicID LIMIT 1;");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    std::string title = query.atEnd() ? std::string() : query.textValue(0);
    Utf8ToAnsi(title);
    return title;
}

/*
 * Finds the parent of a topic and its two neighbours on the same level. A first query turns the
 * text id into parent, level and position, and two more use the level and position to find the
 * nearest entry on either side. Results are gathered in locals and handed over at the end, so an
 * exception leaves the caller's strings as they were.
 */
#include "store/ContentDatabase.h"

#include <string>

#include "store/Exceptions.h"

// Runs on every topic page shown, so the three statements are compiled once.
void ContentDatabase::fetchNavigation(const std::string& textId, std::string& parent, std::string& next,
                                      std::string& previous)
{
    // The LEFT JOIN keeps a topic that has no parent; its parent column is then null and read as
    // an empty string.
    static CachedStatement entry(
        "SELECT ti1.topicID AS topicID, ti2.topic_textID AS parent, n.level, n.level_order FROM navigation AS n "
        "JOIN topic_ids AS ti1 ON ti1.topicID = n.topicID LEFT JOIN topic_ids AS ti2 ON ti2.topicID = "
        "n.parent_topicID WHERE ti1.topic_textID = ?");
    static CachedStatement nextInLevel(
        "SELECT ti.topic_textID FROM navigation AS nav JOIN topic_ids AS ti ON ti.topicID = nav.topicID WHERE "
        "level = ? AND level_order > ? ORDER BY level_order ASC LIMIT 0, 1;");
    static CachedStatement previousInLevel(
        "SELECT ti.topic_textID FROM navigation AS nav JOIN topic_ids AS ti ON ti.topicID = nav.topicID WHERE "
        "level = ? AND level_order < ? ORDER BY level_order DESC LIMIT 0, 1;");

    std::string parentId;
    std::string level;
    int levelOrder = 0;
    {
        CppSQLite3Statement& st = entry.begin(m_content);
        st.bindText(1, textId);
        CppSQLite3Query row = st.query();
        // Also reached when the topic exists but has no row in navigation.
        if (row.atEnd())
            throw DataNotFoundException();
        parentId = row.textValue(1, "");
        level = row.textValue(2, "");
        levelOrder = row.intValue(3, 0);
    }

    std::string nextId;
    std::string previousId;
    // Without a level there is nothing to search in, so both neighbours come back empty.
    if (!level.empty()) {
        {
            // The order values may have gaps. With 10, 20 and 30 on a level and levelOrder 20,
            // this finds 30 and the query below finds 10.
            CppSQLite3Statement& st = nextInLevel.begin(m_content);
            st.bindText(1, level);
            st.bindInt(2, levelOrder);
            CppSQLite3Query row = st.query();
            if (!row.atEnd())
                nextId = row.textValue(0, "");
        }
        {
            CppSQLite3Statement& st = previousInLevel.begin(m_content);
            st.bindText(1, level);
            st.bindInt(2, levelOrder);
            CppSQLite3Query row = st.query();
            if (!row.atEnd())
                previousId = row.textValue(0, "");
        }
    }

    parent = std::move(parentId);
    next = std::move(nextId);
    previous = std::move(previousId);
}

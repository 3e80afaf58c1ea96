#include "tools/build/TitleIndex.h"

#include <string>
#include <map>
#include <unordered_set>

#include "store/QuickTitles.h"
#include "tools/build/Sqlite.h"

namespace normaris::build {

void writeTitleIndex(sqlite3* db)
{
    struct Node {
        std::string title;
        long long parent = 0;
        long long group = 0;
    };
    std::map<long long, Node> nodes;
    {
        Statement rows(db,
                       "SELECT t.topicID, t.topic_title, n.parent_topicID, "
                       "(SELECT MIN(printgroup) FROM printgroup AS p WHERE p.topicID = t.topicID) "
                       "FROM topics AS t LEFT JOIN navigation AS n ON n.topicID = t.topicID");
        while (rows.step())
            nodes[rows.integer(0)] = Node{rows.text(1), rows.integer(2), rows.integer(3)};
    }
    execute(db, quickTitlesTableSql);
    Statement insert(db, "INSERT INTO quicktitles(docid, title, heads) VALUES(?, ?, ?)");
    for (const auto& [id, node] : nodes) {
        // Headings of the same regulation only: the contents pages above a
        // statute say nothing about its paragraphs.
        std::string heads;
        std::unordered_set<long long> seen{id};
        long long up = node.parent;
        for (int depth = 0; up != 0 && depth < 12 && seen.insert(up).second; ++depth) {
            const auto it = nodes.find(up);
            if (it == nodes.end() || node.group == 0 || it->second.group != node.group)
                break;
            if (!heads.empty())
                heads += " | ";
            heads += it->second.title;
            up = it->second.parent;
        }
        insert.bind(1, id).bind(2, node.title).bind(3, heads).run();
    }
    insert = Statement();
    execute(db, "INSERT INTO quicktitles(quicktitles) VALUES('optimize')");
}

}  // namespace normaris::build

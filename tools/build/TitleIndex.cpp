/*
 * Derives lookup tables from a library database whose topics, navigation, print groups and
 * keywords are already filled. writeTitleIndex first loads the topics into memory and writes each
 * title with the headings above it, then runs three passes that read the database again: group and
 * parent data per topic, citations parsed from titles, and the sorted keyword ids. Topic data and
 * keyword order are each packed into blobs in a single row, while titles and citations get rows of
 * their own.
 */
#include "tools/build/TitleIndex.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "search/KeywordOrder.h"
#include "store/QuickTitles.h"
#include "store/StatuteTitle.h"
#include "tools/build/Sqlite.h"

namespace normaris::build {

namespace {

// The same rows as the search reads without this table, so both rank alike.
void writeTopicInfo(sqlite3* db)
{
    // Four bytes per topic, indexed by topic id, lowest byte first whatever the machine. Topic 5
    // in group 258 fills bytes 20 to 23 with 02 01 00 00. Gaps stay zero, the same as group 0.
    std::vector<unsigned char> groups;
    {
        Statement rows(db, "SELECT topicID, MIN(printgroup) FROM printgroup GROUP BY topicID");
        while (rows.step()) {
            const long long topic = rows.integer(0);
            // The id becomes an offset into the blob, so it must be positive, and the upper limit
            // bounds how large the blob can grow.
            if (topic <= 0 || topic > quickTopicsMaxId)
                continue;
            const std::size_t at = static_cast<std::size_t>(topic) * 4;
            if (groups.size() < at + 4)
                groups.resize(at + 4, 0);
            const auto group = static_cast<unsigned long>(static_cast<long>(rows.integer(1)));
            for (int b = 0; b < 4; ++b)
                groups[at + static_cast<std::size_t>(b)] = static_cast<unsigned char>(group >> (8 * b));
        }
    }
    // One byte per topic id, 1 when some navigation row names that topic as its parent. The blob
    // ends at the highest such parent, so ids beyond its end have no children.
    std::vector<unsigned char> parents;
    {
        Statement rows(db, "SELECT parent_topicID FROM navigation WHERE parent_topicID IS NOT NULL");
        while (rows.step()) {
            const long long parent = rows.integer(0);
            if (parent <= 0 || parent > quickTopicsMaxId)
                continue;
            if (parents.size() <= static_cast<std::size_t>(parent))
                parents.resize(static_cast<std::size_t>(parent) + 1, 0);
            parents[static_cast<std::size_t>(parent)] = 1;
        }
    }
    execute(db, quickTopicsTableSql);
    Statement insert(db, "INSERT INTO quicktopics(groups, parents) VALUES(?, ?)");
    insert.bindBlob(1, groups.data(), groups.size()).bindBlob(2, parents.data(), parents.size()).run();
}

// A citation can only name the abbreviation before the first marker of a
// title, since no abbreviation holds one.
void writeCitationIndex(sqlite3* db)
{
    execute(db, quickCitationsTableSql);
    // OR IGNORE skips a row that conflicts with a constraint of the table, so titles that yield
    // the same citation do not end the build.
    Statement insert(db, "INSERT OR IGNORE INTO quickcitations(abbreviation, number, article, topicID) VALUES(?, ?, ?, ?)");
    Statement rows(db, "SELECT t.rowid, t.topic_title FROM topics AS t JOIN topic_ids AS i ON i.topicID = t.rowid");
    while (rows.step()) {
        const std::string title = rows.text(1);
        // Tests each word that has a blank on both sides until one is a marker. If § is one, "DGV
        // § 5 Prüfung" gives the abbreviation "DGV" and the number "5". The first word is never
        // tested, as nothing before it could be an abbreviation.
        for (std::size_t space = title.find(' '); space != std::string::npos && space + 1 < title.size();
             space = title.find(' ', space + 1)) {
            const std::size_t markerEnd = title.find(' ', space + 1);
            if (markerEnd == std::string::npos)
                break;
            const std::string_view marker = std::string_view(title).substr(space + 1, markerEnd - space - 1);
            if (!isTitleMark(marker))
                continue;
            // A title that begins with a blank directly before the marker has no abbreviation and
            // gets no row.
            if (space > 0) {
                const std::size_t numberEnd = title.find(' ', markerEnd + 1);
                const std::string number =
                    title.substr(markerEnd + 1, numberEnd == std::string::npos ? std::string::npos : numberEnd - markerEnd - 1);
                if (!number.empty())
                    insert.bind(1, title.substr(0, space))
                        .bind(2, number)
                        .bind(3, isTitleArticleMark(marker) ? 1 : 0)
                        .bind(4, rows.integer(0))
                        .run();
            }
            // Stops at the first marker even when no row was written, so later markers in the
            // title are not considered.
            break;
        }
    }
}

// The keyword list's German order, so the list need not sort 75,000
// keywords when it opens.
void writeKeywordOrder(sqlite3* db)
{
    std::vector<std::pair<int, std::string>> keywords;
    {
        Statement rows(db, "SELECT keywordID, keyword FROM keywords");
        while (rows.step())
            keywords.emplace_back(static_cast<int>(rows.integer(0)), rows.text(1));
    }
    // Four bytes per keyword id, lowest first. The position in the blob is the rank, so the id at
    // byte offset 8 is the third keyword of the list.
    std::vector<unsigned char> blob;
    blob.reserve(keywords.size() * 4);
    for (const int id : search::KeywordOrder::sortedIds(std::move(keywords)))
        for (int b = 0; b < 4; ++b)
            blob.push_back(static_cast<unsigned char>(static_cast<unsigned>(id) >> (8 * b)));
    execute(db, search::keywordOrderTableSql);
    Statement insert(db, "INSERT INTO keywordorder(ids) VALUES(?)");
    insert.bindBlob(1, blob.data(), blob.size()).run();
}

}  // namespace

void writeTitleIndex(sqlite3* db)
{
    struct Node {
        std::string title;
        long long parent = 0;
        long long group = 0;
    };
    std::map<long long, Node> nodes;
    {
        // The LEFT JOIN keeps topics that are outside the contents tree. Their parent is NULL,
        // which integer() reads as 0, and a topic without a print group likewise gets group 0.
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
        // Holds the topic itself and every ancestor visited, so a cycle in the parent links ends
        // the walk; the depth limit caps it at 12 headings.
        std::unordered_set<long long> seen{id};
        long long up = node.parent;
        for (int depth = 0; up != 0 && depth < 12 && seen.insert(up).second; ++depth) {
            const auto it = nodes.find(up);
            // Group 0 means no group, so such a topic gets no headings, even below a parent that
            // also has none.
            if (it == nodes.end() || node.group == 0 || it->second.group != node.group)
                break;
            if (!heads.empty())
                heads += " | ";
            // Nearest heading first: a paragraph below "Abschnitt 1", itself below "DGV" in the
            // same group, gets "Abschnitt 1 | DGV".
            heads += it->second.title;
            up = it->second.parent;
        }
        insert.bind(1, id).bind(2, node.title).bind(3, heads).run();
    }
    // Assigning an empty statement finalizes the insert before the index is merged.
    insert = Statement();
    // The full-text command for merging the index into one segment; it adds no row.
    execute(db, "INSERT INTO quicktitles(quicktitles) VALUES('optimize')");
    writeTopicInfo(db);
    writeCitationIndex(db);
    writeKeywordOrder(db);
}

}  // namespace normaris::build

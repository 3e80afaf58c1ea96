/*
 * Builds the lists of which topics cite a topic, and the counts derived from them. Calls to add
 * gather links in a temporary table and keep ids and titles in vectors indexed by topic number;
 * write then resolves the targets, groups the links by cited topic and stores one packed list for
 * each. It reads navigation, printgroup and topic_ids, so these must be filled first, and it drops
 * the temporary table, so it runs once, after the last add.
 */
#include "tools/build/CitedByTable.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "store/QuickTitles.h"
#include "tools/build/LibraryWriter.h"

namespace normaris::build {

namespace {

// One line, one field: tabs and line breaks would end it.
void appendField(std::string& out, const std::string& text) {
    for (char c : text)
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

struct Entry {
    long long citing;
    std::string ordinals;  // "1", "1,3": each link to the cited topic
    std::string excerpt;   // of the first
};

}  // namespace

CitedByTable::CitedByTable(sqlite3* db) : m_db(db) {
    execute(db, "CREATE TEMP TABLE citations(citing INTEGER, target TEXT, ordinal INTEGER, excerpt TEXT)");
    m_insert = Statement(db, "INSERT INTO temp.citations(citing, target, ordinal, excerpt) VALUES(?,?,?,?)");
}

void CitedByTable::add(long long topicId, const std::string& textId, const std::string& title,
                       const std::vector<CitingLink>& links) {
    const std::size_t at = static_cast<std::size_t>(topicId);
    if (topicId <= 0)
        return;
    // The topic number is the index: a first topic 5 makes six slots, of which 0 to 4 stay empty.
    if (m_ids.size() <= at) {
        m_ids.resize(at + 1);
        m_titles.resize(at + 1);
    }
    m_ids[at] = textId;
    m_titles[at] = title;
    for (const CitingLink& link : links)
        m_insert.bind(1, topicId).bind(2, link.target).bind(3, link.ordinal).bind(4, link.excerpt).run();
}

void CitedByTable::write() {
    // Releases the insert statement; add cannot be used from here on.
    m_insert = Statement();
    execute(m_db, "CREATE TABLE cited_by(topicID INTEGER PRIMARY KEY, entries BLOB NOT NULL, length INTEGER NOT NULL)");

    const long long last = m_ids.empty() ? 0 : static_cast<long long>(m_ids.size()) - 1;
    const std::size_t size = static_cast<std::size_t>(last) + 1;
    const std::vector<std::string>& ids = m_ids;
    const std::vector<std::string>& titles = m_titles;
    std::vector<long long> parent(size, 0);
    std::vector<long long> group(size, 0);  // a print group's first member; 0 for none
    {
        Statement q(m_db, "SELECT topicID, parent_topicID FROM navigation WHERE parent_topicID IS NOT NULL");
        while (q.step())
            if (q.integer(0) > 0 && q.integer(0) <= last)
                parent[static_cast<std::size_t>(q.integer(0))] = q.integer(1);
    }
    {
        // A topic in several print groups gets the smallest first member. With groups {3, 4, 7}
        // and {7, 9}, topic 7 gets 3 and topic 9 gets 7.
        Statement q(m_db,
                    "SELECT p.topicID, MIN(f.first) FROM printgroup AS p JOIN (SELECT printgroup, MIN(topicID) AS "
                    "first FROM printgroup GROUP BY printgroup) AS f ON f.printgroup = p.printgroup GROUP BY p.topicID");
        while (q.step())
            if (q.integer(0) > 0 && q.integer(0) <= last)
                group[static_cast<std::size_t>(q.integer(0))] = q.integer(1);
    }
    // A contents page's links to the topics below it are navigation.
    auto below = [&](long long topic, long long page) {
        // Climbs from the topic towards the root, where parent is 0. The limit of 64 steps ends
        // the walk if the navigation contains a cycle.
        for (int guard = 0; guard < 64 && topic > 0 && topic <= last; ++guard) {
            topic = parent[static_cast<std::size_t>(topic)];
            if (topic == page)
                return true;
        }
        return false;
    };

    Statement insert(m_db, "INSERT INTO cited_by(topicID, entries, length) VALUES(?,?,?)");
    std::vector<Entry> entries;
    std::string counts(size, '\0');
    std::unordered_map<long long, unsigned long long> statutes;  // by first topic: citations from outside
    // Writes the list gathered for one cited topic and empties entries for the next. The first
    // call, with topic 0, finds nothing and returns.
    auto store = [&](long long cited) {
        if (entries.empty())
            return;
        const long long own = group[static_cast<std::size_t>(cited)];
        std::size_t outside = 0;
        for (const Entry& e : entries)
            outside += (own == 0 || group[static_cast<std::size_t>(e.citing)] != own) ? 1 : 0;
        counts[static_cast<std::size_t>(cited)] = static_cast<char>(std::min<std::size_t>(entries.size(), 255));
        // Counts citing topics, not links, and adds them up over the group: if topic 50 from
        // elsewhere cites two members, the group gains 2.
        if (own != 0 && outside > 0)
            statutes[own] += outside;
        // Own group first, then by the group's place in the library; topics
        // in no group last.
        auto rank = [&](const Entry& e) {
            const long long g = group[static_cast<std::size_t>(e.citing)];
            // With last = 100, a citing topic 50 in the own group ranks (0, 50), topic 20 in group
            // 18 ranks (18, 20) and topic 5 without a group (101, 5).
            return std::pair<long long, long long>(g == own && g != 0 ? 0 : (g == 0 ? last + 1 : g), e.citing);
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });
        std::string text;
        // No group has the number -1, so the first entry always gets a heading, even in group 0.
        long long current = -1;
        for (const Entry& e : entries) {
            const long long g = group[static_cast<std::size_t>(e.citing)];
            if (g != current) {
                current = g;
                text += "G\t";
                appendField(text, g == 0 ? std::string("Weitere Themen") : titles[static_cast<std::size_t>(g)]);
                text += '\n';
            }
            text += "E\t";
            appendField(text, ids[static_cast<std::size_t>(e.citing)]);
            text += '\t' + e.ordinals + '\t';
            appendField(text, titles[static_cast<std::size_t>(e.citing)]);
            text += '\t';
            appendField(text, e.excerpt);
            text += '\n';
        }
        const PackedBytes packed = packBytes(text);
        // A list that cannot be packed is left out; its page shows none.
        if (packed.packed.empty()) {
            entries.clear();
            return;
        }
        insert.bind(1, cited)
            .bindBlob(2, packed.packed.data(), packed.packed.size())
            .bind(3, static_cast<long long>(packed.length))
            .run();
        entries.clear();
    };

    // The single pass below depends on this order: rows of a cited topic are adjacent, so are
    // those of one citing topic, and its first link comes first. The join drops links to unknown
    // topics.
    Statement q(m_db, "SELECT i.topicID, c.citing, c.ordinal, c.excerpt FROM temp.citations AS c JOIN topic_ids AS i "
                      "ON i.topic_textID = c.target ORDER BY i.topicID, c.citing, c.ordinal");
    long long cited = 0;
    while (q.step()) {
        const long long to = q.integer(0);
        const long long from = q.integer(1);
        if (to != cited) {
            store(cited);
            cited = to;
        }
        // Drops links of a topic to itself and from a page down to its subtopics; links from a
        // subtopic up to its page stay.
        if (to <= 0 || to > last || from <= 0 || from > last || from == to || below(to, from))
            continue;
        // One entry per citing topic, with the sentence of its first link.
        if (!entries.empty() && entries.back().citing == from) {
            entries.back().ordinals += ',' + std::to_string(q.integer(2));
            continue;
        }
        entries.push_back({from, std::to_string(q.integer(2)), q.text(3)});
    }
    // No further row triggers the store for the last cited topic.
    store(cited);
    // The query has been read to its end; SQLite refuses to drop a table that is still being read.
    execute(m_db, "DROP TABLE temp.citations");
    std::vector<std::pair<long long, unsigned long long>> byStatute(statutes.begin(), statutes.end());
    std::sort(byStatute.begin(), byStatute.end());
    // Eight bytes per group, sorted by first topic: its number and its count, each as 32 bits with
    // the low byte first. Topic 258 becomes 02 01 00 00.
    std::string packed;
    for (const auto& [first, citations] : byStatute)
        for (const unsigned long long value : {static_cast<unsigned long long>(first), std::min(citations, 0xFFFFFFFFull)})
            for (int shift = 0; shift < 32; shift += 8)
                packed += static_cast<char>((value >> shift) & 0xFF);
    execute(m_db, quickCitedTableSql);
    Statement(m_db, "INSERT INTO quickcited(topics, statutes) VALUES(?, ?)")
        .bindBlob(1, counts.data(), counts.size())
        .bindBlob(2, packed.data(), packed.size())
        .run();
}

}  // namespace normaris::build

#pragma once

// The table cited_by: for every topic that other topics link to, the list
// of those topics as the page shows it below the text ("Verweise auf diese
// Vorschrift"), grouped by print group (the statute), the cited topic's own
// group first, then the groups in library order, and in each group the
// citing topics in library order. One row per cited topic:
//   cited_by(topicID INTEGER PRIMARY KEY, entries BLOB, length INTEGER)
// entries is zlib-packed UTF-8 text, one line each (fields by tabs):
//   "G" <group title>
//   "E" <citing text id> <ordinals> <citing title> <excerpt>
// where the ordinals ("2", "2,5") tell which of the citing page's links to
// the cited topic cite it, counted from the page's top, and the excerpt,
// the sentence of the first, marks the link's text with \x01 and \x02. Left out:
// a topic's links to itself and a contents page's links to its own units
// (the topics below it in the contents tree).

#include <sqlite3.h>

#include <string>
#include <vector>

#include "tools/build/Html.h"
#include "tools/build/Sqlite.h"

namespace normaris::build {

class CitedByTable {
public:
    explicit CitedByTable(sqlite3* db);
    // Every topic, cited or not (its text id and title are kept for the lists).
    void add(long long topicId, const std::string& textId, const std::string& title,
             const std::vector<CitingLink>& links);
    // Once all topics, their parents and print groups are stored.
    void write();

private:
    sqlite3* m_db;
    Statement m_insert;
    std::vector<std::string> m_ids, m_titles;  // UTF-8, by topicID
};

}  // namespace normaris::build

// A source folder built and read back the way the viewer reads it.

#include <gtest/gtest.h>

#include <algorithm>

#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/SourceFixture.h"
#include "text/Encoding.h"
#include "tools/build/SourceFolder.h"

using namespace normaris::build;
using namespace toolsfixture;
namespace fs = std::filesystem;

namespace {

// One build serves all tests of this fixture. They compare the library with the source kept in
// memory and with the summary the build returned, and none of them changes the file.
class RoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new normaris::test::TempDir;
        // The source is kept after it is written out, so that the tests can hold what they read
        // against the exact bytes that went in.
        source = baseSource();
        writeFiles(dir->path() / "src", source);
        summary = buildFromSourceFolder(dir->path() / "src", dir->path() / "out" / "normaris.dat");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static std::string library() { return (dir->path() / "out" / "normaris.dat").string(); }

    static std::string fragmentOf(const std::string& file)
    {
        const std::string& text = source.at(file);
        // The page begins after the comment at the head of the source file. The 4 is the length of
        // the marker that ends this comment, line break included, and the file must contain that
        // marker.
        return text.substr(text.find("-->\n") + 4);
    }

    static normaris::test::TempDir* dir;
    static Files source;
    static BuildSummary summary;
};

normaris::test::TempDir* RoundTrip::dir = nullptr;
Files RoundTrip::source;
BuildSummary RoundTrip::summary;

TEST_F(RoundTrip, TopicsComeBackExactly)
{
    ContentDatabase db(library());
    EXPECT_EQ(db.dataVersion(), "Test 2026/1 \xC3\xA4");
    struct Expected {
        const char* id;
        const char* file;
        const char* title;
    };
    // The entries follow the numbers at the start of the file names. The apostrophes in d'Art and
    // in one title, and the non-ASCII letters, would show faulty quoting or encoding on the way in
    // or out.
    const Expected topics[] = {
        {"start", "topics/010-start.html", "Inhalt"},
        {"dgv", "topics/020-dgv.html", "Druckger\xC3\xA4teverordnung"},
        {"dgv-p1", "topics/030-dgv-p1.html", "\xC2\xA7 1 Geltungsbereich"},
        {"dgv-p2", "topics/040-dgv-p2.html", "\xC2\xA7 2 Begriffe des Betreibers'"},
        {"begriff", "topics/050-begriff.html", "Begriff"},
        {"d'Art", "topics/060-alone.html", "Einzeln"},
    };
    for (std::size_t i = 0; i < std::size(topics); ++i) {
        SCOPED_TRACE(topics[i].id);
        std::string html, title;
        db.fetchTopic(topics[i].id, html, title);
        // The page must come back byte for byte, without the comment at the head of its source
        // file.
        EXPECT_EQ(html, fragmentOf(topics[i].file));
        EXPECT_EQ(title, topics[i].title);
        EXPECT_EQ(db.topicTextId(static_cast<int>(i + 1)), topics[i].id);  // file order gives topicID
    }
    // fetchTopic gives the title in UTF-8, while topicTitle gives it in the encoding ansi()
    // produces; callers must not mix the two.
    EXPECT_EQ(db.topicTitle("dgv"), ansi("Druckgeräteverordnung"));
    // The summary is what the build reported, not what a query counts, so these lines check the
    // counting on its own. The topic and resource counts agree with the lists the tests read back.
    EXPECT_EQ(summary.topics, 6u);
    EXPECT_EQ(summary.images, 1u);
    EXPECT_EQ(summary.resources, 5u);
    EXPECT_EQ(summary.pdfs, 1u);
    EXPECT_EQ(summary.keywords, 3u);
    EXPECT_EQ(summary.categories, 2u);
    EXPECT_GT(summary.bytes, 0u);
}

TEST_F(RoundTrip, ImagesResourcesAndPdfsAreExact)
{
    ContentDatabase db(library());
    for (const char* id : {"normaris.css", "common.css", "nsa.css", "common.js", "ehlpdhtm.js"}) {
        std::string bytes;
        StringSink sink(bytes);
        db.fetchResource(id, sink);
        EXPECT_EQ(bytes, source.at(std::string("res/") + id)) << id;
    }
    std::string image;
    StringSink sink(image);
    db.fetchImage("logo.gif", sink);
    EXPECT_EQ(image, tinyGif());
    // PDFs are not stored in the database but copied to a pdf folder beside it.
    EXPECT_EQ(readFile(dir->path() / "out" / "pdf" / "Merkblatt.pdf"), source.at("pdf/Merkblatt.pdf"));
    // A missing image is reported by an exception, so a caller cannot take it for an empty one.
    EXPECT_THROW(db.fetchImage("missing.gif", sink), DataNotFoundException);
}

TEST_F(RoundTrip, KeywordsAreWindows1252AndLinkedToTopics)
{
    Sql sql(library());
    // With LIMIT ?,? the first value is the offset and the second the number of rows, so this asks
    // for the first ten keywords. Both are bound as text, which SQLite accepts here because they
    // convert to integers without loss.
    auto keywords = sql.rows("SELECT keywordID, keyword FROM keywords ORDER BY keyword ASC LIMIT ?,?", {"0", "10"});
    // ASSERT ends the test at a wrong count, since the lines below index into the rows.
    ASSERT_EQ(keywords.size(), 3u);
    EXPECT_EQ(keywords[0][1], "Betreiber");
    EXPECT_EQ(keywords[1][1], ansi("Druckgerät"));
    EXPECT_EQ(keywords[2][1], ansi("Straße"));
    // The keyword's id is taken from the result above, so the test does not depend on how the
    // builder numbers keywords.
    auto topics = sql.rows("SELECT t.topicID, t.topic_title FROM topic_keywords AS tk JOIN topics AS t ON t.topicID = "
                           "tk.topicID WHERE tk.keywordID='" + keywords[0][0] + "' ORDER BY t.topicID");
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0][0], "2");
    EXPECT_EQ(topics[1][0], "3");
    // A typed prefix counts the keywords up to it.
    EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM keywords WHERE keyword <= ?", {ansi("Dru*")})[0][0], "1");
    ContentDatabase db(library());
    EXPECT_EQ(db.keywordCount(), 3);
}

TEST_F(RoundTrip, CategoriesOfBothTypesWithListTitles)
{
    Sql sql(library());
    // The two types share one sequence of ids: the category of type g has 1 and that of type n has
    // 2.
    EXPECT_EQ(sql.rows("SELECT categoryID, title FROM categories WHERE type = ?", {"g"}),
              (std::vector<std::vector<std::string>>{{"1", "Druckger\xC3\xA4te"}}));
    EXPECT_EQ(sql.rows("SELECT categoryID, title FROM categories WHERE type = ?", {"n"}),
              (std::vector<std::vector<std::string>>{{"2", "BGBl. I 2026"}}));
    EXPECT_EQ(sql.rows("SELECT topicID, listtitle FROM topic_categories WHERE categoryID='1'"),
              (std::vector<std::vector<std::string>>{{"2", "Druckger\xC3\xA4teverordnung"}}));
    // Topic 2 is in both categories but with a different list title in each, so the title belongs
    // to the link between topic and category and not to the topic.
    EXPECT_EQ(sql.rows("SELECT tc.topicID, tc.listtitle FROM topic_categories AS tc LEFT JOIN categories AS c "
                       "ON c.categoryID = tc.categoryID WHERE c.type = ?",
                       {"n"}),
              (std::vector<std::vector<std::string>>{{"2", "DGV (BGBl. I 2026 S. 1)"}}));
}

// Level bound as text, as the viewer does.
std::vector<std::string> neighbours(Sql& sql, const std::string& id)
{
    // The result is the parent, the next topic, the previous topic and the level. topic_ids is
    // joined twice, once for the topic and once for its parent; the second is a LEFT JOIN so that
    // the root, which has no parent, still gives a row and reads as "<null>".
    auto a = sql.rows("SELECT ti1.topicID AS topicID, ti2.topic_textID AS parent, n.level, n.level_order FROM "
                      "navigation AS n JOIN topic_ids AS ti1 ON ti1.topicID = n.topicID LEFT JOIN topic_ids AS ti2 ON "
                      "ti2.topicID = n.parent_topicID WHERE ti1.topic_textID = ?",
                      {id});
    if (a.empty())
        return {"<none>"};
    std::string parent = a[0][1], level = a[0][2], order = a[0][3];
    // The next topic is the one with the smallest level_order above the current one. The search
    // runs over the whole level and does not ask for the same parent.
    auto b = sql.rows("SELECT ti.topic_textID FROM navigation AS nav JOIN topic_ids AS ti ON ti.topicID = nav.topicID "
                      "WHERE level = ? AND level_order > ? ORDER BY level_order ASC LIMIT 0, 1;",
                      {level, order});
    // The same search backwards: descending order puts the nearest smaller level_order first.
    auto c = sql.rows("SELECT ti.topic_textID FROM navigation AS nav JOIN topic_ids AS ti ON ti.topicID = nav.topicID "
                      "WHERE level = ? AND level_order < ? ORDER BY level_order DESC LIMIT 0, 1;",
                      {level, order});
    return {parent, b.empty() ? "" : b[0][0], c.empty() ? "" : c[0][0], level};
}

TEST_F(RoundTrip, ContentsTreeGivesParentsAndNeighbours)
{
    Sql sql(library());
    using V = std::vector<std::string>;
    EXPECT_EQ(neighbours(sql, "start"), (V{"<null>", "", "", "0"}));
    EXPECT_EQ(neighbours(sql, "dgv"), (V{"start", "d'Art", "", "1"}));
    // dgv-p1 is the first topic of level 2, so it has a next topic but no previous one; its parent
    // dgv is on level 1 and is not counted as a neighbour.
    EXPECT_EQ(neighbours(sql, "dgv-p1"), (V{"dgv", "dgv-p2", "", "2"}));
    EXPECT_EQ(neighbours(sql, "dgv-p2"), (V{"dgv", "", "dgv-p1", "2"}));
    // The two sections of dgv come before d'Art in the source but lie on level 2, so on level 1
    // dgv is its direct predecessor.
    EXPECT_EQ(neighbours(sql, "d'Art"), (V{"start", "", "dgv", "1"}));
    EXPECT_EQ(neighbours(sql, "begriff"), (V{"<none>"}));
}

TEST_F(RoundTrip, PrintGroupsHoldTheRegulationInOrder)
{
    ContentDatabase db(library());
    std::string all;
    StringSink sink(all);
    // Asking with the last member still gives the whole group from its first topic on, in the
    // order of the topic ids. The separator follows each page, the last one included.
    db.writePrintGroup("dgv-p2", sink, "|");
    EXPECT_EQ(all, fragmentOf("topics/020-dgv.html") + "|" + fragmentOf("topics/030-dgv-p1.html") + "|" +
                       fragmentOf("topics/040-dgv-p2.html") + "|");
    // The sink keeps writing to the same string, so it is emptied before the next group.
    all.clear();
    db.writePrintGroup("d'Art", sink, "|");
    // This group contributes no page text, yet its separator is still written.
    EXPECT_EQ(all, "|");
    // Having no print group is an error and differs from a group whose page is empty.
    EXPECT_THROW(db.writePrintGroup("begriff", sink, "|"), DataNotFoundException);
}

TEST_F(RoundTrip, FullTextFindsWordsPrefixesSuffixesAndUmlautsInEitherCase)
{
    Sql sql(library());
    // The ids are sorted as text, which is enough for ids of one digit, because the statement
    // promises no order. Unlike the helper in the other full-text tests, errors are not caught, so
    // a refused expression fails the test.
    auto hits = [&](const std::string& expression) {
        std::vector<std::string> ids;
        for (auto& row : sql.rows("SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = "
                                  "f.rowid WHERE fulltext MATCH ? ",
                                  {expression}))
            ids.push_back(row[0]);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(hits("content:Druckger\xC3\xA4te"), (V{"3"}));            // words joined across <b>
    EXPECT_EQ(hits("content:druckger\xC3\xA4teverordnung"), (V{"1", "2"}));
    EXPECT_EQ(hits("content:Druck*"), (V{"1", "2", "3"}));
    // An ending is searched as the beginning of the reversed word: Geltungsbereich is stored as
    // hcierebsgnutleg, which starts with hcier.
    EXPECT_EQ(hits("rev:hcier*"), (V{"3"}));                            // Geltungsbereich
    EXPECT_EQ(hits("rev:sreb*"), (V{"3"}));                             // Betreibers
    EXPECT_EQ(hits("content:\xC3\xBC" "ber"), (V{"3"}));                // über finds Über
    EXPECT_EQ(hits("content:\xC3\x9C" "BER"), (V{"3"}));
    // Folding applies to case but not to umlauts, so a search without the dots must find nothing.
    EXPECT_EQ(hits("content:uber"), (V{}));                             // ü stays its own letter
    EXPECT_EQ(hits("content:Stra\xC3\x9F" "en"), (V{"3"}));             // &szlig; decoded
    // Straßen becomes neßarts. Reversing the bytes instead would swap the two that make up ß and
    // leave invalid UTF-8, and this search would miss.
    EXPECT_EQ(hits("rev:ne\xC3\x9F" "*"), (V{"3"}));                    // reversed by characters
    EXPECT_EQ(hits("content:versteckt"), (V{}));                        // scripts are not text
    // If entities were indexed undecoded, their names and numbers would turn up as words of their
    // own.
    EXPECT_EQ(hits("content:nbsp OR content:x27"), (V{}));              // entities are not words
    EXPECT_EQ(hits("content:Betreibers AND content:Anlagen"), (V{"3"}));
}

// Every query the viewer runs on the content database finds its rows through
// an index (the FTS table has its own).
TEST_F(RoundTrip, NoViewerQueryScansAWholeTable)
{
    // The list repeats the statements' text, so a changed or added query must be entered here too,
    // or its plan goes unchecked.
    const char* queries[] = {
        "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t ON t.rowid = i.topicID WHERE "
        "i.topic_textID = ?;",
        "SELECT 1 FROM topic_ids WHERE topic_textID = ?",
        "SELECT topic_textID FROM topic_ids WHERE topicID='3'",
        "SELECT topic_title FROM topics JOIN topic_ids ON topic_ids.topicID = topics.topicID WHERE topic_textID = ?",
        "SELECT image, length FROM images WHERE imageID = ?",
        "SELECT resource, length FROM resources WHERE resourceID = ?",
        "SELECT t.topic, t.length FROM printgroup AS g1 JOIN topic_ids AS i ON i.topicID = g1.topicID JOIN printgroup "
        "AS g2 ON g2.printgroup = g1.printgroup JOIN topics AS t ON t.topicID = g2.topicID WHERE i.topic_textID = ? "
        "ORDER BY g2.topicID;",
        "SELECT COUNT(*) FROM printgroup AS g1 JOIN topic_ids AS i ON i.topicID = g1.topicID JOIN printgroup AS g2 ON "
        "g2.printgroup = g1.printgroup WHERE i.topic_textID = ?",
        "SELECT ti1.topicID AS topicID, ti2.topic_textID AS parent, n.level, n.level_order FROM navigation AS n JOIN "
        "topic_ids AS ti1 ON ti1.topicID = n.topicID LEFT JOIN topic_ids AS ti2 ON ti2.topicID = n.parent_topicID "
        "WHERE ti1.topic_textID = ?",
        "SELECT ti.topic_textID FROM navigation AS nav JOIN topic_ids AS ti ON ti.topicID = nav.topicID WHERE level = ? "
        "AND level_order > ? ORDER BY level_order ASC LIMIT 0, 1;",
        "SELECT ti.topic_textID FROM navigation AS nav JOIN topic_ids AS ti ON ti.topicID = nav.topicID WHERE level = ? "
        "AND level_order < ? ORDER BY level_order DESC LIMIT 0, 1;",
        "SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid WHERE fulltext "
        "MATCH ? ",
        "SELECT COUNT(*) FROM keywords WHERE keyword <= ?",
        "SELECT keywordID, keyword FROM keywords ORDER BY keyword ASC LIMIT ?,?",
        "SELECT t.topicID, t.topic_title FROM topic_keywords AS tk JOIN topics AS t ON t.topicID = tk.topicID WHERE "
        "tk.keywordID='1' /*ORDER BY topic_title ASC*/",
        "SELECT categoryID, title FROM categories WHERE type = ?",
        "SELECT topicID, listtitle FROM topic_categories WHERE categoryID='1' /*ORDER BY listtitle ASC*/",
        "SELECT tc.topicID, tc.listtitle FROM topic_categories AS tc LEFT JOIN categories AS c ON c.categoryID = "
        "tc.categoryID WHERE c.type = ?",
    };
    Sql sql(library());
    for (const char* query : queries) {
        // EXPLAIN QUERY PLAN describes the plan without running the query, so the open parameters
        // need no values.
        for (auto& row : sql.rows(std::string("EXPLAIN QUERY PLAN ") + query)) {
            // The readable description is the last column of a plan row.
            const std::string& detail = row.back();
            // A step counts as a table scan if it starts with "SCAN " and names neither an index
            // nor a virtual table. "SCAN topics" would fail, while "SCAN keywords USING INDEX ..."
            // passes, since reading keywords in order walks an index, and so does the full-text
            // table.
            const bool scan = detail.rfind("SCAN ", 0) == 0 && detail.find(" USING ") == std::string::npos &&
                              detail.find("VIRTUAL TABLE") == std::string::npos;
            // Plan step and query are both printed, because the loop covers many statements and
            // the step alone would not tell which one is at fault.
            EXPECT_FALSE(scan) << detail << "\n  in " << query;
        }
    }
}

}  // namespace

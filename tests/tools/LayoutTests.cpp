// The layout of the topics: the builder writes topicID as a column equal to
// the rowid with an index of the titles; libraries written before, with
// topicID the rowid itself, are still read. Every reader of a library gets
// the same answers from both.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "store/ContentDatabase.h"
#include "store/IntString.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"
#include "tools/build/Checker.h"
#include "tools/build/Fixture.h"
#include "tools/build/Sqlite.h"
#include "tests/tools/SourceFixture.h"

using namespace normaris::build;

namespace {

// Returns the steps of SQLite's query plan, one to a line, so that tests can look for the index or
// key a join uses. The statement is not run, so its search word need not occur in the library.
std::string plan(const std::string& library, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string out;
    {
        // The block ends the Statement before sqlite3_close, which refuses to close a connection
        // that still has open statements. Column 3 of a plan row is its readable detail.
        Statement q(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str());
        while (q.step())
            out += q.text(3) + "\n";
    }
    sqlite3_close(db);
    return out;
}

// What the viewer and the tools read of a library, as one text.
std::string everythingRead(const std::string& library)
{
    // Rows are appended in the order they arrive, so comparing two of these texts also compares
    // the order of hits, keywords and print groups.
    std::string out;
    ContentDatabase db(library);
    for (const char* id : {"start", "a", "b", "c"}) {
        std::string html, title;
        db.fetchTopic(id, html, title);
        out += std::string(id) + ": " + title + " | " + html + " | " + db.topicTitle(id) + "\n";
    }
    for (int topicId = 1; topicId <= 4; ++topicId)
        out += std::to_string(topicId) + " = " + db.topicTextId(topicId) + "\n";
    // The first term finds topics 1 and 2. The second finds words ending in -walt through their
    // reversed spelling: Gewalt is tlaweg and Anwalt is tlawna, which adds topics 3 and 4.
    for (CppSQLite3Query q = db.fullTextQuery("content:gemeinsam* OR rev:tlaw*"); !q.atEnd(); q.next())
        out += std::string("Treffer ") + std::to_string(q.intValue(0, 0)) + " " + q.textValue(1, "") + "\n";
    CIntStringList topics;
    db.listKeywordTopics(1, topics);
    for (const CIntString& t : topics)
        out += "Stichwort " + std::to_string(t.value) + " " + t.text + "\n";
    std::string printed;
    StringSink sink(printed);
    // The print group is asked for by the id of one member, and the pages of all its members are
    // written with the separator after each.
    db.writePrintGroup("b", sink, "<hr>");
    out += "Druck: " + printed + " | " + db.printGroupTitle("b") + "\n";
    const CheckResult check = checkLibrary(library);
    out += "Prüfung: " + std::to_string(check.topics) + " Themen, " + std::to_string(check.problems.size()) +
           " Probleme\n";
    return out;
}

// Both files start from the same fixture, so a difference in what is read from them can come only
// from the layout of the topics.
class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        FixtureLibrary lib;
        lib.topics = {
            fixtureTopic("start", "Inhalt", "<p><a href=\"a\">A</a> gemeinsam</p>"),
            fixtureTopic("a", "Über A", "<p>Gemeinsames Recht</p>"),
            fixtureTopic("b", "B \xE2\x80\x93 Zweites", "<p>Gewalt</p>"),
            fixtureTopic("c", "C", "<p>Anwalt</p>"),
        };
        // Topics 2 and 4 share the single keyword, which therefore has the id 1 that
        // everythingRead asks for.
        lib.topics[1].keywords = {"Recht"};
        lib.topics[3].keywords = {"Recht"};
        lib.topics[2].printGroup = lib.topics[3].printGroup = "bc";
        buildFixtureLibrary(lib, current);
        buildFixtureLibrary(lib, earlier);
        // The second library is built in the current layout first and then changed in place.
        useEarlierTopicsLayout(earlier);
    }
    // The directory must stay declared before the two paths: members are initialised in the order
    // of their declaration, and both paths call dir.file().
    normaris::test::TempDir dir;
    std::string current = dir.file("neu.dat");
    std::string earlier = dir.file("vorher.dat");
};

}  // namespace

TEST_F(Layout, BothAreReadAlike)
{
    const std::string read = everythingRead(current);
    EXPECT_EQ(read, everythingRead(earlier));
    // Once both texts are known to be equal it is enough to look into one of them. These titles
    // are UTF-8, whereas the keyword list and the print group title below are expected in the
    // encoding ansi() gives.
    EXPECT_NE(read.find("Treffer 1 Inhalt\nTreffer 2 \xC3\x9C" "ber A\nTreffer 3 B \xE2\x80\x93 Zweites\nTreffer 4 C\n"),
              std::string::npos)
        << read;
    EXPECT_NE(read.find("Stichwort 2 " + ansi("Über A") + "\nStichwort 4 C\n"), std::string::npos) << read;
    EXPECT_NE(read.find("Druck: <p>Gewalt</p><hr><p>Anwalt</p><hr> | " + ansi("B – Zweites") + "\n"), std::string::npos)
        << read;
    EXPECT_NE(read.find("Prüfung: 4 Themen, 0 Probleme"), std::string::npos) << read;
}

// The reason for the layout: the full-text hits' titles come from the index,
// the page from its row.
TEST_F(Layout, TitlesFromTheirIndexPagesByRowid)
{
    const char* match =
        "SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid "
        "WHERE fulltext MATCH 'x' ";
    const char* fetch = "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t ON "
                        "t.rowid = i.topicID WHERE i.topic_textID = 'a';";
    // A covering index holds both topicID and topic_title, so the join never touches the table
    // rows with their large page blobs.
    EXPECT_NE(plan(current, match).find("USING COVERING INDEX topics_titles"), std::string::npos)
        << plan(current, match);
    // Here topicID is an ordinary column, so the page has to be joined on rowid to be reached
    // directly by key.
    EXPECT_NE(plan(current, fetch).find("SEARCH t USING INTEGER PRIMARY KEY (rowid=?)"), std::string::npos)
        << plan(current, fetch);
    // In the earlier layout topicID is the rowid itself, so the same statement looks up the table
    // row for each hit.
    EXPECT_NE(plan(earlier, match).find("SEARCH t USING INTEGER PRIMARY KEY (rowid=?)"), std::string::npos)
        << plan(earlier, match);
}

TEST_F(Layout, CheckFindsATopicIdThatIsNotItsRowid)
{
    // The temporary Sql object is gone at the end of this statement, so its connection is closed
    // before the check opens the file.
    toolsfixture::Sql(current).exec("UPDATE topics SET topicID = 9 WHERE rowid = 2");
    const CheckResult check = checkLibrary(current);
    // One change gives two problems: topic_ids still points to 2, which no row of topics has as
    // its topicID any more, and row 2 now claims to be 9. The order of the messages is compared
    // too.
    const std::vector<std::string> expected = {
        "Thema \"a\" (topicID 2): der Eintrag in topic_ids hat keine Zeile in topics",
        "Zeile 2 der Tabelle topics: topicID 9 ist nicht die Zeilennummer",
    };
    EXPECT_EQ(check.problems, expected);
}

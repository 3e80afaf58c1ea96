// The two forms of the full-text table: the contentless FTS4 table the
// writer makes by default and the FTS3 table with its copy of the words that
// libraries of other publishers have. The viewer's search reads only row ids
// and titles, so both must answer every MATCH alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestEnv.h"
#include "tests/tools/SourceFixture.h"
#include "tools/build/Checker.h"
#include "tools/build/Fixture.h"

using namespace normaris::build;
using toolsfixture::Sql;
namespace fs = std::filesystem;

namespace {

// Topic ids 1 to 6 in this order.
FixtureLibrary searchLibrary()
{
    // Ids come from the order of the push_back calls, so a topic added anywhere but at the end
    // shifts the numbers that the expected hits below are written in.
    FixtureLibrary lib;
    // A hex escape takes in as many hex digits as follow it, so the literal is closed and reopened
    // after \x9C; otherwise the b of "bersicht" would become part of the escape.
    lib.topics.push_back(fixtureTopic("start", "Inhalt", "<h1>\xC3\x9C" "bersicht</h1><p>Verordnungen und Gesetze</p>"));
    // The words Inhalt and Verordnungen stand here in the kopfzeile paragraph alone, which shows
    // whether header lines stay out of the index. The tag inside Druckgeräte must not split the
    // word, and 3a has to stand free of the sign and the &nbsp; before it.
    lib.topics.push_back(fixtureTopic(
        "dgv", "Druckger\xC3\xA4teverordnung",
        "<div id=\"nsr\"><p class=\"kopfzeile\"><a href=\"start\">Inhalt</a> \xE2\x80\xBA Verordnungen</p>"
        "<h1>Druckger\xC3\xA4teverordnung</h1></div><div id=\"nsb\"><p>F\xC3\xBCr <b>Druck</b>ger\xC3\xA4te und "
        "\xC3\xBC" "berwachungsbed\xC3\xBCrftige Anlagen gilt \xC2\xA7&nbsp;3a Abs. 2.</p>"
        "<script>var versteckt;</script></div>"));
    // The ending in "überwachungsbedürftiger" matters: the prefix search finds this topic, but the
    // phrase and NEAR searches for "überwachungsbedürftige" must pass it by.
    lib.topics.push_back(fixtureTopic(
        "betrsichv", "Betriebssicherheitsverordnung",
        "<p>Die Pr\xC3\xBC" "fung \xC3\xBC" "berwachungsbed\xC3\xBCrftiger Anlagen und die "
        "Gef\xC3\xA4hrdungsbeurteilung des Betreibers.</p><p>Wiederkehrende Pr\xC3\xBC" "fungen nach Anhang 2 "
        "Abschnitt 4, Fristen 2024.</p>"));
    // ÜBERWACHUNG lacks the s that "überwachungs*" asks for, so this topic is no hit there.
    // Fu&szlig; can be found as Fuß after the entity is decoded.
    lib.topics.push_back(fixtureTopic(
        "arbschg", "Arbeitsschutzgesetz",
        "<p>Der Arbeitgeber hat eine Beurteilung der Arbeitsbedingungen (Gef\xC3\xA4hrdungsbeurteilung) "
        "durchzuf\xC3\xBChren.</p><p>\xC3\x9C" "BERWACHUNG durch die Beh\xC3\xB6rde; Fu&szlig; und Stra\xC3\x9F" "e.</p>"));
    // Two compounds end in -prüfung but the word Prüfung never stands alone, so suffix searches
    // hit this topic and a plain search for Prüfung does not. The last paragraph has the words of
    // topic 2's phrase in reverse order.
    lib.topics.push_back(fixtureTopic("pr\xC3\xBC" "fung", "Abnahmepr\xC3\xBC" "fung",
                                      "<p>Die Abnahmepr\xC3\xBC" "fung und die Druckpr\xC3\xBC" "fung vor "
                                      "Inbetriebnahme.</p><p>Anlagen \xC3\xBC" "berwachungsbed\xC3\xBCrftige</p>"));
    // All of its text is a header line, so no expression in the tests below may return topic 6.
    lib.topics.push_back(fixtureTopic("kopf", "Nur Kopfzeile", "<p class=\"kopfzeile\">Druckger\xC3\xA4te</p>"));
    return lib;
}

// Both libraries are built once and shared by the tests of this fixture, which therefore must
// leave the files unchanged.
class FulltextForms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new normaris::test::TempDir;
        for (FulltextForm form : fulltextForms) {
            FixtureLibrary lib = searchLibrary();
            lib.options.fulltextForm = form;
            // Each form gets a directory of its own, because both libraries bear the same file
            // name.
            const fs::path path = dir->path() / fulltextFormName(form) / "normaris.dat";
            buildFixtureLibrary(lib, path);
            paths[form] = path.string();
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // The viewer's full-text statement: "id title" of each hit, sorted; or
    // "Fehler" when SQLite refuses the expression.
    static std::vector<std::string> hits(FulltextForm form, const std::string& expression)
    {
        Sql db(paths[form], Sql::Mode::ReadOnly);
        std::vector<std::string> rows;
        try {
            // The LEFT JOIN keeps a hit whose row id has no topic, so a stray index row would show
            // up as an extra result and fail the comparison instead of vanishing.
            for (const std::vector<std::string>& row :
                 db.rows("SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = "
                         "f.rowid WHERE fulltext MATCH ? ",
                         {expression}))
                rows.push_back(row[0] + " " + row[1]);
        } catch (const normaris::build::SqliteError&) {
            // Assigning replaces rows gathered before the error, so a refused expression always
            // gives exactly one entry.
            rows = {"Fehler"};
        }
        // The statement has no ORDER BY, so the rows are sorted here. They sort as text, which
        // equals the order by number as long as the ids have one digit; "10 ..." would come before
        // "2 ...".
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static normaris::test::TempDir* dir;
    static std::map<FulltextForm, std::string> paths;
};

normaris::test::TempDir* FulltextForms::dir = nullptr;
std::map<FulltextForm, std::string> FulltextForms::paths;

TEST_F(FulltextForms, EveryMatchExpressionFindsTheSameTopics)
{
    // The ids must be listed in ascending order, since the expected list is not sorted before it
    // is compared. An id of -1 means that SQLite must refuse the expression.
    struct Row {
        const char* expression;
        std::vector<int> topics;
    };
    // The rev column holds the words spelled backwards, which turns a search for an ending into a
    // prefix search: Abnahmeprüfung is stored as gnufürpemhanba and so matches gnufürp*. The rows
    // with parentheses, AND and a NOT between two terms need the enhanced query syntax of SQLite's
    // full-text module; in the standard syntax a leading AND would be an ordinary word and not an
    // error.
    const Row rows[] = {
        {"content:Druckger\xC3\xA4te", {2}},                       // not the header line of topic 6
        {"content:DRUCKGER\xC3\x84TE", {2}},                       // umlauts folded for case
        {"content:druckgerate", {}},                               // ... but not to their base letters
        {"content:Druck*", {2, 5}},
        {"content:\xC3\xBC" "berwachungs*", {2, 3, 5}},
        {"rev:gnuf\xC3\xBCrp*", {3, 5}},                           // words ending in -prüfung
        {"rev:negal*", {2, 3, 5}},                                 // Anlagen
        {"rev:e\xC3\x9F" "arts", {4}},                             // Straße, reversed by characters
        {"\"\xC3\xBC" "berwachungsbed\xC3\xBCrftige Anlagen\"", {2}},  // a phrase, in order
        {"\"anlagen \xC3\xBC" "berwachungsbed\xC3\xBCrftige\"", {5}},
        {"\xC3\xBC" "berwachungsbed\xC3\xBCrftige NEAR/2 Anlagen", {2, 5}},
        {"content:Gef\xC3\xA4hrdungsbeurteilung", {3, 4}},
        {"content:gefahrdungsbeurteilung", {}},
        {"Pr\xC3\xBC" "fung", {3}},                                // no column: content or rev
        {"content:Pr\xC3\xBC" "fung AND content:Anlagen", {3}},
        {"content:Pr\xC3\xBC" "fung OR content:Arbeitgeber", {3, 4}},
        {"content:Anlagen NOT content:Druckger\xC3\xA4te", {3, 5}},
        {"(content:Druck* OR rev:gnuf\xC3\xBCrp*) AND content:Anlagen", {2, 3, 5}},
        {"(content:abnahme* OR rev:emhanba*) OR (content:fu\xC3\x9F* OR rev:\xC3\x9Fuf*)", {4, 5}},
        {"content:Beh\xC3\xB6rde AND content:BEH\xC3\x96RDE", {4}},
        {"content:3a", {2}},                                       // § is no part of a word
        {"content:2024 OR content:Abschnitt", {3}},
        {"content:Verordnungen", {1}},                             // topic 2 has it in its header line only
        {"content:Inhalt", {}},
        {"content:versteckt", {}},                                 // scripts are not text
        {"AND content:Anlagen", {-1}},                             // malformed: refused by both
    };
    // The empty first entry lets a topic id serve directly as the index, because ids start at 1.
    const std::vector<std::string> titles = {"",
                                             "Inhalt",
                                             "Druckger\xC3\xA4teverordnung",
                                             "Betriebssicherheitsverordnung",
                                             "Arbeitsschutzgesetz",
                                             "Abnahmepr\xC3\xBC" "fung",
                                             "Nur Kopfzeile"};
    for (const Row& row : rows) {
        std::vector<std::string> expected;
        for (int topic : row.topics)
            expected.push_back(topic < 0 ? "Fehler" : std::to_string(topic) + " " + titles[topic]);
        for (FulltextForm form : fulltextForms)
            EXPECT_EQ(hits(form, row.expression), expected) << fulltextFormName(form) << ": " << row.expression;
    }
}

TEST_F(FulltextForms, TableFormLayoutAndCheck)
{
    for (FulltextForm form : fulltextForms) {
        SCOPED_TRACE(fulltextFormName(form));
        Sql sql(paths[form]);
        // sqlite_master keeps the CREATE statement as text, so the options of the table can be
        // compared literally. If the table is absent, at(0) throws and the test fails there.
        const std::string create = sql.rows("SELECT sql FROM sqlite_master WHERE name = 'fulltext'").at(0).at(0);
        // FTS3 and FTS4 keep their copy of the column values in a shadow table named after the
        // table with _content added; a contentless table has none.
        const bool copyKept = !sql.rows("SELECT 1 FROM sqlite_master WHERE name = 'fulltext_content'").empty();
        if (form == FulltextForm::Fts3) {
            EXPECT_NE(create.find("USING fts3(content, rev, tokenize=unicode61 \"remove_diacritics=0\")"),
                      std::string::npos) << create;
            EXPECT_TRUE(copyKept);
        } else {
            // The empty content option is what makes the table contentless. With
            // remove_diacritics=0 the letter ä stays distinct from a, which the rows expecting no
            // hit for "druckgerate" depend on.
            EXPECT_NE(create.find("USING fts4(content, rev, content=\"\", tokenize=unicode61 \"remove_diacritics=0\")"),
                      std::string::npos) << create;
            EXPECT_FALSE(copyKept);
        }
        // Titles ahead of the blob, so that a title lookup reads no overflow page.
        std::vector<std::string> columns;
        for (auto& column : sql.rows("PRAGMA table_info(topics)"))
            columns.push_back(column.at(1));
        EXPECT_EQ(columns, (std::vector<std::string>{"topicID", "topic_title", "length", "topic"}));
        // A count of zero means the finished file carries no unused pages left over from building
        // it.
        EXPECT_EQ(sql.rows("PRAGMA freelist_count").at(0).at(0), "0");

        CheckResult check = checkLibrary(paths[form]);
        // The message is evaluated only if the expectation fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    }
}

TEST(FulltextChecker, RefusesATableItCannotSearch)
{
    normaris::test::TempDir dir;
    FixtureLibrary lib = searchLibrary();
    const std::string path = dir.file("normaris.dat");
    // The library is built once, and each case below spoils a fresh copy of it.
    buildFixtureLibrary(lib, path);
    struct Row {
        const char* replacement;
        const char* problem;
    };
    const Row rows[] = {
        {"CREATE TABLE fulltext(content, rev)", "Die Tabelle fulltext ist keine Volltexttabelle (FTS3 oder FTS4)"},
        {"CREATE VIRTUAL TABLE fulltext USING fts4(content, words)",
         "Der Tabelle fulltext fehlt die Spalte content oder rev"},
        {"CREATE VIRTUAL TABLE fulltext USING fts4(content, rev, tokenize=unbekannt)",
         "Die Tabelle fulltext lässt sich nicht durchsuchen: unknown tokenizer: unbekannt"},
    };
    for (const Row& row : rows) {
        const std::string copy = dir.file("kopie.dat");
        // From the second case on the copy of the case before is still there, and without
        // overwrite_existing copy_file would fail.
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        {
            // The inner block closes this connection before the check, which then opens the file
            // anew and reads the changed schema.
            Sql sql(copy);
            sql.exec("DROP TABLE fulltext");
            // A tokenizer it does not know cannot be created, only be met in a file.
            if (std::string(row.replacement).find("unbekannt") != std::string::npos) {
                sql.exec("CREATE VIRTUAL TABLE fulltext USING fts4(content, rev)");
                // SQLite refuses to update sqlite_master unless writable_schema is on.
                sql.exec("PRAGMA writable_schema = ON");
                // The statement is pasted between single quotes, so a replacement that takes this
                // path must contain none itself.
                sql.exec(std::string("UPDATE sqlite_master SET sql = '") + row.replacement + "' WHERE name = 'fulltext'");
            } else {
                sql.exec(row.replacement);
            }
        }
        CheckResult check = checkLibrary(copy);
        // The whole list is compared: the one cause must give one message and no further problems
        // that follow from it.
        EXPECT_EQ(check.problems, std::vector<std::string>{row.problem}) << row.replacement;
    }
}

// The index is staged beside the output; a refused build leaves nothing there.
TEST(FulltextStaging, RefusedBuildLeavesNoFileBehind)
{
    normaris::test::TempDir dir;
    FixtureLibrary lib = searchLibrary();
    // The link leads to a topic id that the library lacks, which makes the build throw.
    lib.topics.push_back(fixtureTopic("kaputt", "Kaputt", "<p><a href=\"gibt-es-nicht\">weg</a></p>"));
    EXPECT_THROW(buildFixtureLibrary(lib, dir.path() / "normaris.dat"), BuildError);
    // The output was to lie directly in this directory, so the check covers a half-written library
    // as well as staged files.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace

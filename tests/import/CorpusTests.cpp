// The statute corpus imported once; every test here looks at that one import.
// Skipped where the corpus is absent, or with NORMARIS_SKIP_CORPUS=1 (the
// sanitizer build, where the import would take very long).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/ContentDatabase.h"
#include "tests/import/QueryColumn.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestEnv.h"
#include "tools/build/Checker.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;

namespace {

const fs::path corpusArchive = NORMARIS_CORPUS_ARCHIVE;
const fs::path unpackFolder = NORMARIS_CORPUS_UNPACK_DIR;

// Outcome of the one import. A filled skipReason or failure means the database must not be used;
// with both empty, database names the finished file inside the directory that output owns.
struct CorpusImport {
    std::string skipReason;
    std::string failure;
    fs::path database;
    import::ImportSummary summary;
    std::unique_ptr<test::TempDir> output;
};

// The static local runs the lambda on the first call only, so whichever test comes first pays for
// the import and the others share its result. Each early return leaves the later fields at their
// defaults.
CorpusImport& corpus() {
    static CorpusImport result = [] {
        CorpusImport r;
        r.skipReason = test::corpusSkipReason({corpusArchive});
        if (!r.skipReason.empty())
            return r;
        // An empty string means the unpacking succeeded.
        r.failure = test::unpackCorpus(corpusArchive, unpackFolder);
        if (!r.failure.empty())
            return r;
        r.output = std::make_unique<test::TempDir>();
        r.database = r.output->path() / "normaris.dat";
        import::ImportOptions options;
        options.source = unpackFolder;
        options.output = r.database;
        // An exception leaving the initializer would keep the static uninitialized, and the next
        // test would start the whole import again. Caught here, it becomes a failure text that
        // each test reports.
        try {
            r.summary = import::importStatutes(options);
        } catch (const std::exception& e) {
            r.failure = e.what();
        }
        return r;
    }();
    return result;
}

// This has to be a macro: GTEST_SKIP and ASSERT_EQ return from the function they stand in, so
// inside a helper function they would leave only the helper and the test body would run on.
#define REQUIRE_CORPUS()                                  \
    do {                                                  \
        if (!corpus().skipReason.empty())                 \
            GTEST_SKIP() << corpus().skipReason;          \
        ASSERT_EQ(corpus().failure, "");                  \
    } while (false)

// Values come back as text, so counts are compared with strings such as "6306" or go through
// std::stoi.
std::vector<std::string> column(const std::string& sql) {
    return normaris::import::test::column(corpus().database, sql);
}

}  // namespace

TEST(Corpus, EveryStatuteImports) {
    REQUIRE_CORPUS();
    // The exact count belongs to the present corpus; when statutes are added or removed, it
    // changes here, in the navigation query below and in the fidelity test.
    EXPECT_EQ(corpus().summary.statutes, 6306u);
    // An overview for each statute: the topics on the level of statutes.
    EXPECT_EQ(column("SELECT COUNT(*) FROM navigation WHERE level = 2"), std::vector<std::string>{"6306"});
    EXPECT_GT(corpus().summary.keywords, 10000u);
    EXPECT_TRUE(fs::exists(corpus().summary.log));
}

TEST(Corpus, CheckerFindsNothing) {
    REQUIRE_CORPUS();
    build::CheckResult check = build::checkLibrary(corpus().database);
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(check.problems.empty()) << check.problems.size() << " Probleme, zuerst: " << check.problems.front();
    // A checker that read no links would report no problems either; the lower bound rules that
    // out.
    EXPECT_GT(check.links, 100000u);
}

// The library shows what its corpus says: no markup, every list number as in
// the source, no statute left out, hardly a word lost.
TEST(Corpus, FaithfulToItsSource) {
    REQUIRE_CORPUS();
    import::FidelityReport report = import::checkFidelity(unpackFolder, corpus().database);
    EXPECT_EQ(report.statutes, 6306u);
    EXPECT_EQ(report.missingStatutes, 0u);
    const import::FidelityFigures& t = report.total;
    EXPECT_EQ(t.markup, 0u);
    EXPECT_EQ(t.renumbered, 0u);
    EXPECT_EQ(t.broken, 0u);
    EXPECT_EQ(t.lostImages, 0u);
    // Fewer than one word in 10,000 may be lost: with 1,000,000 source words, 99 lost words pass
    // and 100 fail. Multiplying avoids the rounding of an integer division.
    EXPECT_LT(t.lostWords * 10000, t.sourceWords) << t.lostWords << " Wörter verloren";
    // Terms the statutes define are keywords.
    EXPECT_GT(corpus().summary.definitions, 5000u);
}

TEST(Corpus, BetrSichVParagraph18) {
    REQUIRE_CORPUS();
    ContentDatabase db(corpus().database.string());
    std::string parent, next, previous;
    // The parent is the section, not the statute itself.
    db.fetchNavigation("betrsichv_2015.p18", parent, next, previous);
    EXPECT_EQ(parent, "betrsichv_2015.ab3");
    EXPECT_EQ(previous, "betrsichv_2015.p17");
    std::string html, title;
    db.fetchTopic("betrsichv_2015.ab3", html, title);
    EXPECT_EQ(title, "BetrSichV 2015 Abschnitt 3 - Zusätzliche Vorschriften für überwachungsbedürftige Anlagen");
    db.fetchTopic("betrsichv_2015.p1", html, title);
    // Links to paragraphs carry ?popup and the popup class, while the link to an annex is a plain
    // one.
    EXPECT_NE(html.find("<a href=\"betrsichv_2015.p18?popup\" class=\"popup\">§ 18</a>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"betrsichv_2015.anh2\">Anhang 2</a>"), std::string::npos);
    db.fetchTopic("betrsichv_2015.p2", html, title);
    // The act named after the link decides its target, yet only "§ 2" is the link text.
    EXPECT_NE(html.find("<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Absatz 3 des Arbeitsschutzgesetzes"),
              std::string::npos);
}

TEST(Corpus, PrintGroupHoldsTheWholeStatute) {
    REQUIRE_CORPUS();
    // The inner query looks up the group of § 18, the outer one counts the topics that share it.
    std::vector<std::string> inGroup = column(
        "SELECT COUNT(*) FROM printgroup WHERE printgroup = (SELECT p.printgroup FROM printgroup p JOIN topic_ids i "
        "ON i.topicID = p.topicID WHERE i.topic_textID = 'betrsichv_2015.p18')");
    // An underscore in LIKE matches any character, so it is escaped to stand for itself. The
    // pattern needs a dot after the id, hence the separate comparison for the statute's own topic.
    std::vector<std::string> ofStatute = column(
        "SELECT COUNT(*) FROM topic_ids WHERE topic_textID = 'betrsichv_2015' OR topic_textID LIKE 'betrsichv\\_2015.%' "
        "ESCAPE '\\'");
    EXPECT_EQ(inGroup, ofStatute);
    // Equal counts alone would also hold for two zeros.
    EXPECT_GT(std::stoi(ofStatute.at(0)), 30);
}

TEST(Corpus, UmlautKeywordsSortByWindows1252Bytes) {
    REQUIRE_CORPUS();
    std::vector<std::string> keywords = column("SELECT keyword FROM keywords ORDER BY keyword");
    // Signed, so that -1 can mean that no such keyword has been seen.
    std::ptrdiff_t lastAscii = -1;
    std::ptrdiff_t firstUmlaut = -1;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        // Where plain char is signed, 0xC4 would be negative and pass as ASCII below. An empty
        // keyword yields 0 and counts as neither kind.
        unsigned char first = keywords[i].empty() ? 0 : static_cast<unsigned char>(keywords[i][0]);
        // Digits and punctuation are left out, and each later hit overwrites the index, so the
        // last letter wins; the umlaut index below is set once.
        if (first < 0x80 && std::isalpha(first))
            lastAscii = static_cast<std::ptrdiff_t>(i);
        if (first == 0xC4 && firstUmlaut < 0)  // "Ä" in Windows-1252
            firstUmlaut = static_cast<std::ptrdiff_t>(i);
    }
    // This must stop the test, because -1 cast to std::size_t would index far outside the vector.
    ASSERT_GE(firstUmlaut, 0) << "no keyword begins with Ä";
    EXPECT_GT(firstUmlaut, lastAscii);
    EXPECT_EQ(keywords[static_cast<std::size_t>(firstUmlaut)].find("\xC3"), std::string::npos) << "stored as UTF-8";
}

// What a reader searching the statutes expects to find, and what not.
TEST(Corpus, FullTextFindsWhatAReaderExpects) {
    REQUIRE_CORPUS();
    // The expression is pasted into a quoted SQL string, so it must not contain a single quote.
    // The rowid of fulltext is the topicID, which ties a hit to its topic.
    auto found = [](const std::string& expression, const std::string& id) {
        return column("SELECT 1 FROM fulltext AS f JOIN topic_ids AS i ON i.topicID = f.rowid WHERE fulltext MATCH '" +
                      expression + "' AND i.topic_textID = '" + id + "'")
                   .size() == 1;
    };
    struct Row {
        const char* expression;
        const char* id;
        bool found;
    };
    // The rows cover case folding including Ä, phrases in double quotes, and word endings: rev
    // holds words spelled backwards, so the prefix "gnufürp" finds words ending in "prüfung".
    const Row rows[] = {
        {"content:Druckger\xC3\xA4te", "gsgv_14_2016", true},           // 14. ProdSV, the pressure-equipment ordinance
        {"content:DRUCKGER\xC3\x84TE", "betrsichv_2015.p18", true},
        {"content:Gef\xC3\xA4hrdungsbeurteilung", "betrsichv_2015.p3", true},
        {"content:Gef\xC3\xA4hrdungsbeurteilung", "arbschg.p6", true},
        {"\"\xC3\xBC" "berwachungsbed\xC3\xBCrftige Anlagen\"", "ueanlg", true},
        {"\"\xC3\xBC" "berwachungsbed\xC3\xBCrftige Anlagen\"", "betrsichv_2015.p16", true},
        {"rev:gnuf\xC3\xBCrp*", "betrsichv_2015.p16", true},             // Wiederkehrende Prüfung
        {"content:BetrSichV", "betrsichv_2015", true},
        {"content:BetrSichV", "betrsichv_2015.p16", false},              // only in the page's header line
    };
    for (const Row& row : rows)
        EXPECT_EQ(found(row.expression, row.id), row.found) << row.expression << " in " << row.id;
    // An umlaut must not be folded to its base letter, so the spelling with a plain a finds
    // nothing.
    EXPECT_EQ(column("SELECT COUNT(*) FROM fulltext WHERE fulltext MATCH 'content:druckgerate'"),
              std::vector<std::string>{"0"});
    // The freelist counts unused pages in the SQLite file; zero means the import leaves no dead
    // space behind.
    EXPECT_EQ(column("PRAGMA freelist_count"), std::vector<std::string>{"0"});
}

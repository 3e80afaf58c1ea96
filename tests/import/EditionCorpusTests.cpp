// The two editions of the corpus: the earlier one (January 2022) imported,
// then the current one against it. Skipped where either archive is absent,
// or with NORMARIS_SKIP_CORPUS=1.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/PageAssembly.h"
#include "content/Synopsis.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Editions.h"
#include "tests/import/QueryColumn.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestEnv.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;

namespace {

// Both archives and both unpack folders are fixed at build time by macros. Each edition is
// unpacked into a folder of its own, because a statute dropped since 2022 would otherwise still
// lie beside the current ones and be imported again.
const fs::path currentArchive = NORMARIS_CORPUS_ARCHIVE;
const fs::path earlierArchive = NORMARIS_EARLIER_CORPUS_ARCHIVE;
const fs::path unpackFolder = NORMARIS_CORPUS_UNPACK_DIR;
const fs::path earlierUnpackFolder = NORMARIS_EARLIER_CORPUS_UNPACK_DIR;

// Outcome of the double import that the tests of this file share. A non-empty skipReason means
// nothing was unpacked, a non-empty failure means unpacking or importing stopped, and only with
// both empty are the two paths and summaries complete.
struct Editions {
    std::string skipReason;
    std::string failure;
    // Stays null until both archives are unpacked, so a test may use it only after
    // REQUIRE_EDITIONS has passed. It owns the folder that holds both libraries and, in the last
    // test, the notes.
    std::unique_ptr<test::TempDir> output;
    fs::path earlier, current;
    import::ImportSummary first, second;
};

// Runs the two imports on the first call and keeps the result in a function-local static, so the
// tests of one process pay for them once. Tests therefore share the libraries and should not alter
// them.
Editions& editions() {
    static Editions result = [] {
        Editions r;
        r.skipReason = test::corpusSkipReason({currentArchive, earlierArchive});
        if (!r.skipReason.empty())
            return r;
        r.failure = test::unpackCorpus(currentArchive, unpackFolder);
        // The second archive is unpacked only if the first one was, so that failure keeps the
        // message of the step that broke first.
        if (r.failure.empty())
            r.failure = test::unpackCorpus(earlierArchive, earlierUnpackFolder);
        if (!r.failure.empty())
            return r;
        r.output = std::make_unique<test::TempDir>();
        r.earlier = r.output->path() / "2022-01" / "normaris.dat";
        r.current = r.output->path() / "aktuell" / "normaris.dat";
        // An exception leaving the lambda would leave the static uninitialised, and the next test
        // would start the long import again. Kept as text instead, the message fails each test
        // that asks for the editions.
        try {
            import::ImportOptions options;
            options.source = earlierUnpackFolder;
            options.output = r.earlier;
            r.first = import::importStatutes(options);
            options.source = unpackFolder;
            options.output = r.current;
            // The same options object serves both imports, so previous may be set only now: the
            // first import compares with nothing, the second with the library just written at
            // r.earlier.
            options.previous = r.earlier;
            r.second = import::importStatutes(options);
        } catch (const std::exception& e) {
            r.failure = e.what();
        }
        return r;
    }();
    return result;
}

// A macro and not a function, because GTEST_SKIP and ASSERT_EQ return from the function they stand
// in; from a helper they would leave only the helper and the test would run on. The do-while makes
// it one statement that takes a semicolon.
#define REQUIRE_EDITIONS()                          \
    do {                                            \
        if (!editions().skipReason.empty())         \
            GTEST_SKIP() << editions().skipReason;  \
        ASSERT_EQ(editions().failure, "");          \
    } while (false)

// Every topic's visible text, read the way the synopsis reads it.
std::map<std::string, std::string> visibleTexts(const fs::path& library) {
    std::map<std::string, std::string> texts;
    ContentDatabase db(library.string());
    CppSQLite3Query query = db.contentConnection().query("SELECT topic_textID FROM topic_ids");
    for (; !query.atEnd(); query.next()) {
        const std::string id = query.textValue(0);
        std::string html, title;
        db.fetchTopic(id, html, title);
        // The title is part of the compared text, so a topic whose heading alone was reworded
        // counts as changed. Markup that textBlocks does not carry over makes no difference.
        std::string text = title;
        for (const std::string& block : textBlocks(html))
            text += "\n" + block;
        texts.emplace(id, std::move(text));
    }
    return texts;
}

}  // namespace

TEST(CorpusEditions, EveryStatuteOfBothEditionsImports) {
    REQUIRE_EDITIONS();
    EXPECT_EQ(editions().first.statutes, 7540u);
    EXPECT_EQ(editions().first.failed, 0u);
    // The totals fit the counts of whole statutes checked in the next test: 7540 - 1243 dropped +
    // 9 new = 6306.
    EXPECT_EQ(editions().second.statutes, 6306u);
    EXPECT_EQ(editions().second.failed, 0u);
}

// What the new edition records agrees with the two libraries compared page by
// page; the statutes as a whole are those the corpus names: 1,243 dropped,
// 9 new.
TEST(CorpusEditions, ChangesAgreeWithAPageByPageComparison) {
    REQUIRE_EDITIONS();
    const std::map<std::string, std::string> before = visibleTexts(editions().earlier);
    const std::map<std::string, std::string> after = visibleTexts(editions().current);
    // Built in two passes: the current edition yields the new and the changed topics, the earlier
    // one those that are gone. Unchanged topics get no entry, just as the library should record
    // none for them.
    std::map<std::string, std::string> expected;
    for (const auto& [id, text] : after) {
        auto earlier = before.find(id);
        if (earlier == before.end())
            expected[id] = "new";
        else if (earlier->second != text)
            expected[id] = "changed";
    }
    for (const auto& [id, text] : before)
        if (!after.count(id))
            expected[id] = "gone";

    std::map<std::string, std::string> recorded;
    // The helper hands back one string per row, so id and status are joined with a tab, char(9),
    // and split again at the first tab below.
    const std::vector<std::string> rows = import::test::column(
        editions().current, "SELECT topic_textID || char(9) || status FROM edition_changes");
    for (const std::string& row : rows)
        recorded[row.substr(0, row.find('\t'))] = row.substr(row.find('\t') + 1);
    // The loop below looks up expected ids only. A record for a topic that did not change shows up
    // here, as a difference in size.
    EXPECT_EQ(recorded.size(), expected.size());
    std::size_t differing = 0;
    for (const auto& [id, status] : expected) {
        auto found = recorded.find(id);
        const std::string got = found == recorded.end() ? "nicht verzeichnet" : found->second;
        // The counter rises only on a mismatch, since && stops before it otherwise. After ten
        // messages further mismatches stay silent, which keeps a broken import from printing
        // thousands of lines; the test has failed by then anyway.
        if (got != status && ++differing <= 10)
            ADD_FAILURE() << id << ": " << got << " statt " << status;
    }
    // A topic has one status, so the three counts of the summary must add up to the number of
    // recorded ids.
    EXPECT_EQ(editions().second.added + editions().second.changed + editions().second.gone, recorded.size());
    std::printf("Gegenüber 2022-01: %zu neu, %zu geändert, %zu entfallen\n", editions().second.added,
                editions().second.changed, editions().second.gone);

    // In the row of a statute as a whole the topic id equals the statute column. Rows of its units
    // carry a longer id there and are left out of the count.
    auto wholeStatutes = [](const char* status) {
        return import::test::column(editions().current,
                                    std::string("SELECT COUNT(*) FROM edition_changes WHERE topic_textID = statute AND "
                                                "status = '") + status + "'");
    };
    EXPECT_EQ(wholeStatutes("gone"), std::vector<std::string>{"1243"});
    EXPECT_EQ(wholeStatutes("new"), std::vector<std::string>{"9"});
}

// BGB's changed paragraphs keep their ids and show what changed.
TEST(CorpusEditions, SynopsisOfTheBgb) {
    REQUIRE_EDITIONS();
    ContentDatabase db(editions().current.string());
    EXPECT_EQ(editionChange(db, "bgb.p309").status, EditionStatus::Changed);
    std::string page;
    StringSink sink(page);
    WriteSynopsisPage(db, "bgb.p309", sink);
    EXPECT_NE(page.find("<del>"), std::string::npos);
    EXPECT_NE(page.find("<ins>"), std::string::npos);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix. The date after it is left open and printed if the check fails.
    EXPECT_EQ(db.dataVersion().rfind("Bundesrecht, Stand ", 0), 0u) << db.dataVersion();
}

// A user with 50 notes on the earlier edition puts the current one in place:
// none is lost, the box and the list of changes name those on changed and
// gone topics, and each changed one shows what changed.
TEST(CorpusEditions, FiftyNotesSurviveTheUpdate) {
    REQUIRE_EDITIONS();
    const fs::path data = editions().output->path() / "daten";
    fs::create_directories(data);
    // Set before this test opens a library, so that the notes land in the folder "daten" and the
    // counts below meet no notes from elsewhere.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    auto ids = [](const char* sql) { return import::test::column(editions().current, sql); };
    // The dot in the pattern selects units and leaves out whole statutes and contents pages.
    // Sorting before LIMIT gives the same ten topics on each run.
    std::vector<std::string> changed = ids("SELECT topic_textID FROM edition_changes WHERE status = 'changed' AND "
                                           "topic_textID LIKE '%.%' ORDER BY topic_textID LIMIT 10");
    std::vector<std::string> gone = ids("SELECT topic_textID FROM edition_changes WHERE status = 'gone' AND "
                                        "topic_textID LIKE '%.%' ORDER BY topic_textID LIMIT 10");
    // A paragraph of the current edition without a record is neither new nor changed, so it exists
    // in the earlier edition too. The topicExists check below relies on that.
    std::vector<std::string> kept = ids("SELECT topic_textID FROM topic_ids WHERE topic_textID LIKE '%.p%' AND "
                                        "topic_textID NOT IN (SELECT topic_textID FROM edition_changes) "
                                        "ORDER BY topic_textID LIMIT 30");
    std::vector<std::string> all;
    for (const auto* part : {&changed, &gone, &kept})
        all.insert(all.end(), part->begin(), part->end());
    // The order is fixed: 0 to 9 changed, 10 to 19 gone, 20 to 49 kept. If one of the queries
    // found fewer rows than its limit, the counts below would mean nothing, hence the assertion.
    ASSERT_EQ(all.size(), 50u);
    {
        // The inner scope closes the earlier library before the current one is opened, as a user
        // switching editions would have it. The notes remain in the user store, which both
        // libraries use.
        ContentDatabase db(editions().earlier.string());
        for (std::size_t i = 0; i < all.size(); ++i) {
            ASSERT_TRUE(db.topicExists(all[i])) << all[i];
            // Bookmarks and annotations in turn, 32 bookmarks at the most.
            if (i % 2 == 0 || i >= 36) {
                db.saveAnnotation(all[i], "Notiz " + std::to_string(i));
                // The record ties the note just saved to the edition it was written in; the later
                // comparison with the changes starts from it.
                recordNoteEdition(db, "ann", all[i]);
            } else {
                db.saveBookmark(all[i], "Lesezeichen " + std::to_string(i));
                recordNoteEdition(db, "bookmark", all[i]);
            }
        }
    }
    ContentDatabase db(editions().current.string());
    const std::string prefs = db.userStorePath();
    // Odd indices below 36 become bookmarks: 1, 3 up to 35, which is 18. The 18 even ones below 36
    // and the 14 from 36 to 49 become annotations, which is 32. Changed and gone topics thus get
    // five notes of each kind.
    EXPECT_EQ(import::test::column(prefs, "SELECT COUNT(*) FROM bookmarks")[0] + "+" +
                  import::test::column(prefs, "SELECT COUNT(*) FROM ann")[0],
              "18+32");
    const NotesAffected affected = notesOnChangedTopics(db);
    // Exactly the first twenty notes may count. The thirty on kept topics would raise these
    // numbers if unchanged text were taken for changed.
    EXPECT_EQ(affected.changed, 10);
    EXPECT_EQ(affected.gone, 10);
    for (const std::string& id : changed) {
        std::string page;
        StringSink sink(page);
        WriteSynopsisPage(db, id, sink);
        // One mark is enough, since a change may consist of added words alone or of removed words
        // alone.
        EXPECT_TRUE(page.find("<del>") != std::string::npos || page.find("<ins>") != std::string::npos) << id;
    }
    for (const std::string& id : gone) {
        std::string page;
        StringSink sink(page);
        WriteTopicPage(db, id, sink);
        EXPECT_NE(page.find("In dieser Ausgabe entfallen"), std::string::npos) << id;
    }
    std::string list;
    StringSink listSink(list);
    WriteChangesPage(db, listSink);
    // Cuts the page after its first list, which must be the one of the user's notes. Without the
    // cut an id would also be found in the general list of changes further down.
    const std::string notes = list.substr(0, list.find("</ul>"));
    for (const auto* part : {&changed, &gone})
        for (const std::string& id : *part)
            EXPECT_NE(notes.find("normaris://topic/" + id + "\""), std::string::npos) << id;
}

// The quick search: what it makes of typed text, and its ranking, grouping,
// paging and snippets on a small library of two statutes, with and without
// the title index, on both forms of the full-text table.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentUrl.h"
#include "content/QuickPage.h"
#include "search/QuickSearch.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "tests/search/QuickFixture.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

using namespace searchtest;
using search::QuickOptions;
using search::QuickResult;
using search::QuickSearch;

namespace {

// Terms as "text" or "'phrase'", joined by "|"; UTF-8.
std::string termsOf(const char* typed)
{
    // The parser takes ANSI text while the literals in these tests are UTF-8, so the text is
    // converted on the way in and each term back on the way out.
    const search::QuickQuery query = search::parseQuickQuery(ansi(typed));
    std::string out;
    for (const search::QuickTerm& term : query.terms) {
        if (!out.empty())
            out += '|';
        // Phrase terms get single quotes so that one term of two words stays distinct from two
        // terms: "Zone 1" gives 'zone 1', "BGB 823" gives bgb|823.
        out += term.phrase ? "'" + utf8(term.text) + "'" : utf8(term.text);
    }
    return out;
}

}  // namespace

TEST(QuickQuery, UnderstandsWhatIsTyped)
{
    // `leading` keeps the spelling as typed, while the terms are in lower case. Several rows come
    // in pairs that differ in one respect: "der" is dropped between other words but kept when it
    // stands alone, and "Art." goes before a number but stays in "Art der Anlage". A hyphen or
    // slash joins its parts into one phrase.
    struct Case {
        const char* typed;
        const char* terms;
        const char* leading;
    } cases[] = {
        {"CE-Kennzeichnung", "'ce kennzeichnung'", ""},
        {"Druckgeräte-Richtlinie 2014/68/EU", "'druckgeräte richtlinie'|'2014 68 eu'", ""},
        {"Zone 1", "'zone 1'", ""},
        {"1 Zone", "'1 zone'", ""},
        {"Anhang 2 Abschnitt 4", "'anhang 2'|'abschnitt 4'", ""},
        {"Art. 1 GG", "'1 gg'", ""},
        {"§ 823 Abs. 1 BGB", "'823 1'|bgb", ""},
        {"BetrSichV wiederkehrende Prüfung", "betrsichv|wiederkehrende|prüfung", "BetrSichV"},
        {"BGB 823", "bgb|823", "BGB"},
        {"Prüfung der Anlage", "prüfung|anlage", ""},
        {"der", "der", ""},
        {"Art der Anlage", "art|anlage", ""},
        {"", "", ""},
        {"§ \"(*)", "", ""},
        {"NOT AND OR", "not|'and or'", "NOT"},
        {"\"Prüfung\" (Frist*", "prüfung|frist", ""},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the typed text
    // is printed to tell them apart.
    for (const Case& c : cases) {
        EXPECT_EQ(termsOf(c.typed), c.terms) << c.typed;
        EXPECT_EQ(utf8(search::parseQuickQuery(ansi(c.typed)).leadingWord), c.leading) << c.typed;
    }
}

// The result page's address carries any text through the browser's decoding.
TEST(QuickPageAddress, RoundTripsAndRefusesWhatItDidNotMake)
{
    // The texts hold characters that have a meaning in an address (?, #, %, /), the "~" of the
    // argument's own escapes, nothing but blanks, and "x?popup", which must not turn the page into
    // a popup.
    for (const char* typed : {"Prüfung", "a?b#c%20d/e~f", "\"§ 823\" BGB", "", "  ", "x?popup", "pdfA"}) {
        QuickPageRequest request;
        request.text = ansi(typed);
        request.page = 3;
        request.titleOrder = true;
        request.scope = "bgb";
        request.from = ansi("o'brien.ä1");
        const std::string argument = quickPageArgument(request);
        EXPECT_TRUE(isQuickPageArgument(argument));
        // None of these characters may be left in the argument: a "?" or "#" would cut the address
        // short, and a "%" would be decoded once more on the way back.
        EXPECT_EQ(argument.find_first_of("?#% "), std::string::npos) << argument;
        const CContentUrl url(quickPageUrl(request));
        EXPECT_EQ(url.GetKind(), UrlKind::Topic);
        EXPECT_FALSE(url.IsPopup());
        const auto back = parseQuickPageArgument(url.GetArgument());
        // ASSERT ends the test here, because the lines below dereference the optional.
        ASSERT_TRUE(back) << typed;
        EXPECT_EQ(back->text, request.text);
        EXPECT_EQ(back->page, 3);
        EXPECT_TRUE(back->titleOrder);
        EXPECT_EQ(back->scope, "bgb");
        EXPECT_EQ(back->from, request.from);
    }
    // Each address has one defect: no fields, page 0, an unknown order letter, an escape with a
    // digit that is not hexadecimal, an escape cut off after one digit, a field too few, a page
    // number beyond 32 bits, and the id of an ordinary topic.
    for (const char* bad : {"suche/", "suche/0/r/-/-/x", "suche/1/x/-/-/x", "suche/1/r/-/-/~G1", "suche/1/r/-/-/~4",
                            "suche/1/r/-/x", "suche/99999999999/r/-/-/x", "bgb.p823"})
        EXPECT_FALSE(parseQuickPageArgument(bad)) << bad;
    // A single typed word has to give at least two marks.
    EXPECT_TRUE(quickPageMarks("suche/1/r/-/-/Pruefungen").size() >= 2);
}

TEST(QuickQuery, GermanSpellingsAndForms)
{
    // "ss" and "ß" have to find each other, whichever of the two is typed.
    EXPECT_TRUE(hasExact("Strasse", "straße"));
    EXPECT_TRUE(hasExact("Straße", "strasse"));
    EXPECT_TRUE(hasExact("Pruefung", "prüfung"));
    EXPECT_TRUE(hasExact("Aerzte", "ärzte"));
    // "ue" is not always an umlaut: in "Feuer" it follows an "e" and must stay, while "Pruefung"
    // above becomes "prüfung".
    EXPECT_FALSE(hasExact("Feuer", "feür"));
    // Inflected forms count as the word itself in both directions: the plural is added to a typed
    // singular here, the singular to a typed plural in the next line.
    EXPECT_TRUE(hasExact("Prüfung", "prüfungen"));
    EXPECT_TRUE(hasExact("Auslösewerte", "auslösewert"));
    // The old spelling's "ß" where only the last "ss" takes it.
    EXPECT_TRUE(hasExact("Arbeitsschutzausschuss", "arbeitsschutzausschuß"));
    // Words of operators are words: every item is quoted.
    EXPECT_EQ(search::quickExpression(search::parseQuickQuery("OR").terms), "\"or\"");
}

namespace {

// Flattens the page in the order it is shown, group by group and then hit by hit, so the first id
// is the top hit of the first group.
std::vector<std::string> idsOf(const QuickResult& result)
{
    std::vector<std::string> ids;
    for (const auto& group : result.groups)
        for (const auto& hit : group.hits)
            ids.push_back(hit.textId);
    return ids;
}

// Each test gets a library of its own in a temporary directory, built in the full-text form given
// by the parameter, so a test may drop or change tables without touching the others.
class Quick : public ::testing::TestWithParam<FulltextForm> {
protected:
    void SetUp() override
    {
        searchtest::buildStatutes(dir.path() / "normaris.dat", GetParam());
        open();
    }
    // Also called in the middle of a test, after the file was changed from outside, so that the
    // new engine sees the library as it is now.
    void open()
    {
        // The engine works on a connection that belongs to `db`, so the old one goes before `db`
        // is replaced.
        engine.reset();
        db = std::make_unique<ContentDatabase>(dir.file("normaris.dat"));
        engine = std::make_unique<QuickSearch>(db->contentConnection());
    }
    QuickResult run(const char* typed, QuickOptions options = {}) { return engine->run(ansi(typed), options); }
    // Returns an empty string when nothing is found, since front() on an empty vector is
    // undefined; the comparison then fails with a readable message.
    std::string first(const char* typed)
    {
        const std::vector<std::string> ids = idsOf(run(typed));
        return ids.empty() ? std::string() : ids.front();
    }

    // Members are destroyed in reverse order: the engine, then the database whose connection it
    // uses, and the directory with the file last.
    normaris::test::TempDir dir;
    std::unique_ptr<ContentDatabase> db;
    std::unique_ptr<QuickSearch> engine;
};

}  // namespace

TEST_P(Quick, RanksTheParagraphThatIsMeantFirst)
{
    // "Druckbehälter" stands only in the title of abc.t2 and "Frist" in abc.p3 below it, so that
    // row needs the parent's title to count for the paragraph. "Wiederkehrende Pruefungen" tries
    // the other spelling and the plural at once.
    struct Case {
        const char* typed;
        const char* first;
    } cases[] = {
        {"wiederkehrende Prüfung", "abc.p2"},
        {"Wiederkehrende Pruefungen", "abc.p2"},
        {"Strasse", "xyz.p1"},
        {"§ 2 ABC", "abc.p2"},
        {"ABC 1", "abc.p1"},
        {"Druckbehälter Frist", "abc.p3"},  // the heading above it
        {"ABC", "abc"},                      // the statute's own page
    };
    for (const Case& c : cases)
        EXPECT_EQ(first(c.typed), c.first) << c.typed;

    // The parent of abc.p3 is the part abc.t2, so the answer has to come from further up than one
    // level. The contents page and an unknown id both give an empty string.
    EXPECT_EQ(engine->statuteOf("abc.p3"), "abc");
    EXPECT_EQ(engine->statuteOf("start"), "");
    EXPECT_EQ(engine->statuteOf("gibtsnicht"), "");
    const QuickResult cited = run("§ 2 ABC");
    EXPECT_TRUE(cited.cited);
    // "XYZ Prüfung" looks in XYZ only.
    const QuickResult scoped = run("XYZ Prüfung");
    // Sorted, because this check is about which topics are found and not about their rank. The
    // page "xyz" itself is absent, as its text lacks the word.
    std::vector<std::string> ids = idsOf(scoped);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"xyz.p1", "xyz.p2"}));
    EXPECT_EQ(utf8(scoped.scopeTextId), "xyz");
}

TEST_P(Quick, GroupsByStatuteAndPages)
{
    const QuickResult result = run("Prüfung");
    // The lines below index the first group, so the test must stop here if there are too few.
    ASSERT_GE(result.groups.size(), 2u);
    EXPECT_EQ(result.groups[0].textId, "abc");
    EXPECT_EQ(result.groups[0].title, "ABC – Gesetz über Anlagen");
    // A group lists no more than three hits, while `total` counts all that its statute has.
    EXPECT_LE(result.groups[0].hits.size(), 3u);
    EXPECT_EQ(result.groups[0].total, 3);  // § 1, § 2 and the statute's page
    // Three in abc and two in xyz: xyz.p1 and xyz.p2 have the word, the page xyz does not.
    EXPECT_EQ(result.hitCount, 5);
    const std::string& snippet = result.groups[0].hits[0].snippet;
    // The plural is marked although the singular was typed. Only abc.p2 contains "Prüfungen", so
    // this also fixes which hit comes first.
    EXPECT_NE(snippet.find("<b>Prüfungen</b>"), std::string::npos) << snippet;

    // One statute: its hits paged, 50 a page.
    QuickOptions options;
    // The scope is the id of a single paragraph, yet all 60 topics are expected. They hang
    // directly under "start", and what they share is the print group "lang".
    options.scope = "lang.p7";
    QuickResult page = run("Meldung", options);
    EXPECT_EQ(page.hitCount, 60);
    EXPECT_EQ(page.pageCount, 2);
    EXPECT_EQ(idsOf(page).size(), 50u);
    // Pages count from 0 here, so this is the second one, with 60 - 50 = 10 hits.
    options.page = 1;
    page = run("Meldung", options);
    EXPECT_EQ(idsOf(page).size(), 10u);
    options.page = 7;  // past the end: the last page
    EXPECT_EQ(run("Meldung", options).page, 1);

    // Title order: one list, in the order of the full-text window.
    options = {};
    options.order = search::QuickOrder::Title;
    options.scope = "abc";
    EXPECT_EQ(idsOf(run("Prüfung", options)), (std::vector<std::string>{"abc", "abc.p1", "abc.p2"}));
}

TEST_P(Quick, NothingTypedIsAnError)
{
    // Signs without a word, operator words, a quote left open, unknown words and invalid UTF-8,
    // where 0xC3 lacks its continuation byte. None may throw; those without a hit must bring a
    // hint, and "\"Prüfung" may well find something.
    for (const char* typed : {"", "   ", "§", "\"", "(((", "*", "Zzyzxwort", "ABC Zzyzxwort", "NEAR/3", "-",
                              "\"Prüfung", "AND OR NOT", "\xC3\x28"}) {
        QuickResult result;
        EXPECT_NO_THROW(result = run(typed)) << typed;
        if (result.hitCount == 0) {
            EXPECT_FALSE(result.hint.empty()) << typed;
        }
    }
    EXPECT_EQ(run("Zzyzxwort").hitCount, 0);
    // Not every word anywhere: the topics with the most of them.
    const QuickResult some = run("Straßen Zzyzxwort");
    // No topic has both words, so `allWords` is false, and the hits come from "Straßen" alone.
    EXPECT_FALSE(some.allWords);
    EXPECT_GT(some.hitCount, 0);
    EXPECT_FALSE(some.hint.empty());
}

// A search stopped at any point of its queries, even in the end of its read
// transaction: the next search answers in full and leaves no read open.
TEST_P(Quick, AnInterruptedSearchLeavesTheConnectionReady)
{
    sqlite3* handle = db->contentConnection().handle();
    const std::vector<std::string> expected = idsOf(run("Wiederkehrende Pruefungen Anlagen"));
    ASSERT_FALSE(expected.empty());
    int stopped = 0;
    // Takes 1, 8, 15 and so on up to 393, so 57 searches are stopped at ever later points.
    for (int after = 1; after < 400; after += 7) {
        QuickSearch fresh(db->contentConnection());
        // Static because the handler is a plain C function pointer, and a lambda that captures a
        // local does not convert to one.
        static int left;
        left = after;
        // SQLite calls this after about every instruction of its virtual machine, and a result
        // other than 0 interrupts the statement. Once `left` reaches 0 it stays at or below it, so
        // later statements are stopped as well.
        sqlite3_progress_handler(
            handle, 1, [](void*) { return --left <= 0 ? 1 : 0; }, nullptr);
        try {
            fresh.run(ansi("Wiederkehrende Pruefungen Anlagen"));
        } catch (const CppSQLite3Exception& e) {
            EXPECT_EQ(e.code(), SQLITE_INTERRUPT);
            ++stopped;
        }
        // The handler has to go before the repeat, which the used-up count would otherwise stop at
        // once.
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        EXPECT_EQ(idsOf(fresh.run(ansi("Wiederkehrende Pruefungen Anlagen"))), expected) << after;
        // Autocommit is off while a transaction is open, so a nonzero value shows that none was
        // left behind.
        EXPECT_TRUE(sqlite3_get_autocommit(handle)) << after;
    }
    // Guards against a loop in which hardly any search was really interrupted.
    EXPECT_GT(stopped, 5);
}

TEST_P(Quick, SuggestsStatutesCitationsAndKeywords)
{
    const auto shown = [&](const char* typed) { return shownSuggestions(*engine, typed); };
    // One entry only: the paragraphs whose titles begin with "ABC" as well are not offered.
    EXPECT_EQ(shown("AB"), "ABC – Gesetz über Anlagen=abc|");
    EXPECT_EQ(shown("xy"), "XYZ – Verordnung über Straßen=xyz|");
    EXPECT_EQ(shown("§ 2 ABC"), "ABC § 2 Wiederkehrende Prüfung=abc.p2|");
    EXPECT_EQ(shown(""), "");
    EXPECT_EQ(shown("\"(*"), "");
}

TEST_P(Quick, WithoutTheTitleIndex)
{
    // The library is closed before a second connection drops the table, and open() then starts on
    // the changed file.
    db.reset();
    engine.reset();
    toolsfixture::Sql(dir.file("normaris.dat")).exec("DROP TABLE quicktitles");
    open();
    EXPECT_FALSE(engine->hasTitleIndex());
    const QuickResult result = run("wiederkehrende Prüfung");
    EXPECT_FALSE(result.titleIndex);
    // The same first hits as with the index, see the table in RanksTheParagraphThatIsMeantFirst.
    EXPECT_EQ(idsOf(result).front(), "abc.p2");
    EXPECT_EQ(first("§ 2 ABC"), "abc.p2");
    EXPECT_EQ(first("Strasse"), "xyz.p1");
}

// The groups and the contents tree come from the library's one-row copy;
// without it, or with one that does not fit, from the tables themselves,
// with the same ranking and grouping.
TEST_P(Quick, RanksAlikeWithoutOrWithADamagedTopicCopy)
{
    // Puts groups, totals, hits and scores into one string, so a changed score is noticed even
    // where the order stays the same.
    const auto shown = [&] {
        std::string out;
        for (const char* typed : {"Prüfung", "wiederkehrende Prüfung", "Druckbehälter Frist", "ABC", "XYZ Prüfung",
                                  "§ 2 ABC", "Meldung"}) {
            const QuickResult result = run(typed);
            out += std::string(typed) + ":";
            for (const auto& group : result.groups) {
                out += " [" + group.textId + " " + std::to_string(group.total) + "]";
                for (const auto& hit : group.hits)
                    out += " " + hit.textId + "=" + std::to_string(hit.score);
            }
            out += "\n";
        }
        out += engine->statuteOf("abc.p3") + "|" + engine->statuteOf("lang.p7") + "|" + engine->statuteOf("start");
        return out;
    };
    const std::string intact = shown();
    // Without this check, empty results on both sides would pass as equal.
    ASSERT_NE(intact.find("[abc 3]"), std::string::npos) << intact;
    // The changes add up on one file, so their order matters: the updates need the row, and the
    // deletion needs the table.
    for (const char* change : {"UPDATE quicktopics SET groups = x'010203'", "UPDATE quicktopics SET groups = zeroblob(5)",
                               "DELETE FROM quicktopics", "DROP TABLE quicktopics"}) {
        db.reset();
        engine.reset();
        toolsfixture::Sql(dir.file("normaris.dat")).exec(change);
        open();
        EXPECT_EQ(shown(), intact) << change;
    }
}

// normaris-build search --quick prints what the result page shows, in its
// order; --order relevance ranks the full-text window's hits.
TEST_P(Quick, CommandLineListsThePageInItsOrder)
{
    const auto run = [&](const std::string& args) {
        const std::string out = dir.file("out.txt");
        // The command goes through the shell: a text with blanks needs its own quotes in `args`,
        // and error output lands in the same file.
        const std::string command = std::string(NORMARIS_BUILD_PROGRAM) + " search " + args + " > " + out + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        std::string line;
        std::vector<std::string> lines;
        // Keeps the first two tab-separated columns. In a line without a tab npos + 1 wraps to 0,
        // the second find fails too, and the line stays whole, as "0 Treffer" does.
        while (std::getline(in, line))
            lines.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
        return lines;
    };
    const std::string library = dir.file("normaris.dat");
    std::vector<std::string> lines = run("--quick " + library + " '§ 2 ABC'");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().substr(lines.front().find('\t') + 1), "abc.p2");
    // The last line states the number of hits, which is every line but itself.
    EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " Treffer");
    lines = run("--quick " + library + " --in xyz Prüfung");
    // The two hits xyz.p1 and xyz.p2, and the line with the count.
    EXPECT_EQ(lines.size(), 3u);
    lines = run(library + " --order relevance wiederkehrend Prüfung");
    ASSERT_FALSE(lines.empty());
    // Nothing found is no failure of the command.
    lines = run("--quick " + library + " Zzyzxwort");
    EXPECT_EQ(lines.back(), "0 Treffer");
}

// Runs each TEST_P once per form; the form's name becomes part of the test's name and so must be
// unique and valid there.
INSTANTIATE_TEST_SUITE_P(Forms, Quick, ::testing::ValuesIn(normaris::build::fulltextForms),
                         [](const auto& info) { return std::string(normaris::build::fulltextFormName(info.param)); });

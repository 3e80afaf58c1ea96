// What a start may ask to be shown: normaris: links, the ids an outside
// request may name, and citations resolved from a library's own titles.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/TopicRequest.h"
#include "store/Citation.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/StatuteTitle.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"

namespace {

using normaris::build::fixtureTopic;

// The table is written in UTF-8; ansi() converts each argument on the way in and utf8() the result
// on the way back.
TEST(TopicRequest, LinksAreUnwrappedAndDecoded)
{
    struct Case {
        const char* argument;
        const char* text;  // UTF-8
    };
    // The scheme goes in upper or lower case and with or without slashes, as do "topic/" in front
    // and a slash at the end; another folder such as "pall/" stays. Escapes are decoded as UTF-8,
    // so %C2%A7%20823%20BGB gives "§ 823 BGB", while the incomplete escape in "a%2" is left as it
    // stands.
    const Case cases[] = {
        {"a1", "a1"},
        {"normaris://a1", "a1"},
        {"NORMARIS://a1/", "a1"},
        {"normaris://topic/a1", "a1"},
        {"normaris:a1", "a1"},
        {"normaris://%C2%A7%20823%20BGB", "§ 823 BGB"},
        {"normaris://§ 823 BGB", "§ 823 BGB"},
        {"normaris://BGB%20823", "BGB 823"},
        {"normaris://a%2", "a%2"},
        {"normaris://topic/pdfx", "pdfx"},
        {"normaris://pall/a1", "pall/a1"},
        {"normaris://%FF", "?"},  // not UTF-8
        {"§ 823 BGB", "§ 823 BGB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(topicRequestText(ansi(c.argument))), c.text) << c.argument;
}

TEST(TopicRequest, OnlyPlainTopicIdsMayBeAskedFor)
{
    struct Case {
        std::string id;
        bool allowed;
    };
    // Refused are the empty id, the beginnings "pdf" and "execute" in either case, the characters
    // ? # and backslash, the path steps "." and "..", and control characters including 0x7F.
    // Length ends at 255: that many letters pass, 256 do not.
    const Case cases[] = {
        {"a1", true},
        {"bgb.p823", true},
        {"mdgv-anh1", true},
        {"Gesetz über A", true},
        {"", false},
        {"pdfGuide", false},
        {"PDFx", false},
        {"executenormrate", false},
        {"EXECUTEANNOTATE", false},
        {"a1?popup", false},
        {"a1#x", false},
        {"a\\b", false},
        {"../x", false},
        {"a/./b", false},
        {"a\nb", false},
        {std::string("a\x7F"), false},
        {std::string(256, 'a'), false},
        {std::string(255, 'a'), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRequestableTopicId(c.id), c.allowed) << c.id;
}

TEST(Citation, FormsAreRead)
{
    using Unit = Citation::Unit;
    // The defaults let a refused row consist of its text and false; its other fields are not
    // looked at.
    struct Case {
        const char* text;  // UTF-8
        bool ok;
        const char* abbreviation = "";
        Unit unit = Unit::Either;
        const char* number = "";
    };
    // Mark and number may stand before or after the abbreviation, and "Abs. 1 Satz 2" is read but
    // dropped. Numbers can belong to the abbreviation: in "AEG 1994 5" the last one is cited and
    // 1994 stays with the name, in "§ 12 14. ProdSV" the one after the mark is cited. Without a
    // mark the unit is Either.
    const Case cases[] = {
        {"§ 823 BGB", true, "BGB", Unit::Paragraph, "823"},
        {"§823 BGB", true, "BGB", Unit::Paragraph, "823"},
        {"  §  823\xC2\xA0 BGB ", true, "BGB", Unit::Paragraph, "823"},
        {"§ 823a BGB", true, "BGB", Unit::Paragraph, "823a"},
        {"§ 823 Abs. 1 Satz 2 BGB", true, "BGB", Unit::Paragraph, "823"},
        {"BGB 823", true, "BGB", Unit::Either, "823"},
        {"BGB 823 Abs. 2", true, "BGB", Unit::Either, "823"},
        {"BGB § 823", true, "BGB", Unit::Paragraph, "823"},
        {"Art. 1 GG", true, "GG", Unit::Article, "1"},
        {"Artikel 20a GG", true, "GG", Unit::Article, "20a"},
        {"GG Art 1", true, "GG", Unit::Article, "1"},
        {"§ 1 AO 1977", true, "AO 1977", Unit::Paragraph, "1"},
        {"AEG 1994 5", true, "AEG 1994", Unit::Either, "5"},
        {"§ 3.28a BinSchStrO 2012", true, "BinSchStrO 2012", Unit::Paragraph, "3.28a"},
        {"§ 3 ÄApprO", true, "ÄApprO", Unit::Paragraph, "3"},
        {"§ 12 14. ProdSV", true, "14. ProdSV", Unit::Paragraph, "12"},
        {"14. ProdSV 12", true, "14. ProdSV", Unit::Either, "12"},
        {"BGB", false},
        {"823", false},
        {"§ 823", false},
        {"§§ 823 BGB", false},
        {"§ BGB 823", false},
        {"BGB § 823 Schadensersatz", false},
        {"5 6", false},
        {"§ 823 § BGB", false},
        {"bgb.p823", false},
    };
    for (const Case& c : cases) {
        const auto citation = parseCitation(ansi(c.text));
        // An ASSERT, so that past this line a value is present exactly when the row expects one,
        // and the dereferences below are valid.
        ASSERT_EQ(citation.has_value(), c.ok) << c.text;
        if (!citation)
            continue;
        EXPECT_EQ(utf8(citation->abbreviation), c.abbreviation) << c.text;
        EXPECT_EQ(citation->unit, c.unit) << c.text;
        EXPECT_EQ(citation->number, c.number) << c.text;
    }
    // The form is that of "BGB 823", but with 304 characters it has to be refused for its length.
    EXPECT_FALSE(parseCitation("BGB " + std::string(300, '1')));
}

// Titles in the statute library's forms: "<Abk.> – <Titel>" for a statute,
// "<Abk.> § <Nr.> <Überschrift>" and "<Abk.> Art <Nr.> ..." for its parts.
class CitationLibrary : public ::testing::Test {
protected:
    // Runs once for all tests of the class; they share the library and must leave it unchanged.
    static void SetUpTestSuite()
    {
        normaris::build::FixtureLibrary lib;
        auto add = [&lib](const char* id, const char* title) {
            lib.topics.push_back(fixtureTopic(id, title, "<p>x</p>"));
        };
        add("start", "Deutsches Bundesrecht");
        add("tg", statuteTopicTitle("TG", "Testgesetz").c_str());
        // Three numbers that begin alike: "§ 1 TG" must compare the whole number and not find § 1a
        // or § 10.
        add("tg.p1", "TG § 1 Zweck");
        add("tg.p1a", "TG § 1a Ausnahmen");
        add("tg.p10", "TG § 10");
        // Headings that cover several paragraphs. Neither "§ 3 TG" nor "Abschnitt 1 TG" may lead
        // to one of them.
        add("tg.h3", "TG (XXXX) §§ 3 bis 6 (weggefallen)");
        add("tg.ab1", "TG Abschnitt 1 - § 1 bis § 10");
        // This abbreviation and the next begin with "TG" as well, so the abbreviation too has to
        // match as a whole.
        add("tgaendg.p1", "TGÄndG § 1 Änderung");
        add("tg_1990.p1", "TG 1990 § 1 Alte Fassung");
        // VO has both an article 1 and a paragraph 1. "Art. 1 VO" and "§ 1 VO" tell them apart;
        // "VO 1" fits both and finds nothing.
        add("vo.a1", "VO Art 1 Inhalt");
        add("vo.a2", "VO Art. 2 Geltung");
        add("vo.p1", "VO § 1 Anhang");
        add("dup.p5", "DupG § 5 Erste Fassung");
        add("dup.p5_2", "DupG § 5 Zweite Fassung");
        // Two statutes that differ only in case. The exact spelling chooses between them, while "§
        // 2 kwg" fits both equally and finds none; "tg 10" is found because nothing competes with
        // it.
        add("kwg.p2", "KWG § 2 Groß");
        add("kwg2.p2", "KwG § 2 Gemischt");
        add("aeappro.p3", "ÄApprO § 3 Umlaut");
        add("prodsv14.p12", "14. ProdSV § 12 Einstufung");
        // % and _ are wildcards in an SQL LIKE pattern. "§ 1 X%_Y" has to find this topic and "§ 1
        // X__Y" must not.
        add("pct.p1", "X%_Y § 1 Zeichen");
        // Cited by shorter names, which the library keeps as keywords.
        add("ab_2015", statuteTopicTitle("AB 2015", "Abgabegesetz").c_str());
        add("ab_2015.p3", "AB 2015 § 3 Zweck");
        lib.topics.back().keywords = {"AB"};  // not on the statute: no lead
        lib.topics[lib.topics.size() - 2].keywords = {"AB", "Abgabegesetz"};
        add("cd_1990", statuteTopicTitle("CD 1990", "Alte Fassung").c_str());
        add("cd_1990.p1", "CD 1990 § 1 Alt");
        add("cd_2000", statuteTopicTitle("CD 2000", "Neue Fassung").c_str());
        add("cd_2000.p1", "CD 2000 § 1 Neu");
        // Counted from the end, these are cd_1990 and cd_2000, the statutes themselves; a topic
        // added in between would shift both indexes. Sharing "CD" makes "§ 1 CD" ambiguous, while
        // "§ 1 CD 2000" still finds its topic.
        lib.topics[lib.topics.size() - 4].keywords = {"CD"};
        lib.topics[lib.topics.size() - 2].keywords = {"CD"};
        buildFixtureLibrary(lib, s_dir->file("normaris.dat"));
        s_database = std::make_unique<ContentDatabase>(s_dir->file("normaris.dat"));
    }
    static void TearDownTestSuite()
    {
        // The database goes first, because its file lies in the folder held by s_dir.
        s_database.reset();
        s_dir.reset();
    }

    static std::string find(const char* utf8Citation) { return findCitedTopic(*s_database, ansi(utf8Citation)); }

    static inline std::unique_ptr<normaris::test::TempDir> s_dir = std::make_unique<normaris::test::TempDir>();
    static inline std::unique_ptr<ContentDatabase> s_database;
};

struct CitedCase {
    const char* citation;
    const char* topic;  // "" for none
};
// Used by two tests, with the citation index and without it, so both ways of searching are held to
// the same answers. A statute's full name counts only as a keyword: "§ 3 Abgabegesetz" is found,
// "§ 1 Testgesetz" is not, since that name stands in the title alone.
const CitedCase citedCases[] = {
    {"§ 1 TG", "tg.p1"},
    {"TG 1", "tg.p1"},
    {"TG § 1", "tg.p1"},
    {"§ 1 Abs. 2 TG", "tg.p1"},
    {"§ 1a TG", "tg.p1a"},
    {"§ 1A TG", "tg.p1a"},
    {"§ 10 TG", "tg.p10"},
    {"tg 10", "tg.p10"},
    {"§ 1 TG 1990", "tg_1990.p1"},
    {"§ 1 TGÄndG", "tgaendg.p1"},
    {"§ 3 ÄApprO", "aeappro.p3"},
    {"§ 12 14. ProdSV", "prodsv14.p12"},
    {"14. ProdSV 12", "prodsv14.p12"},
    {"Art. 1 VO", "vo.a1"},
    {"Art 2 VO", "vo.a2"},
    {"§ 1 VO", "vo.p1"},
    {"§ 1 X%_Y", "pct.p1"},
    {"§ 2 KWG", "kwg.p2"},
    {"§ 2 KwG", "kwg2.p2"},
    {"§ 3 AB", "ab_2015.p3"},
    {"AB 3", "ab_2015.p3"},
    {"§ 3 Abgabegesetz", "ab_2015.p3"},
    {"§ 1 CD 2000", "cd_2000.p1"},
    // none: unknown statute or paragraph, a heading, ambiguous ones
    {"§ 2 TG", ""},
    {"§ 3 TG", ""},
    {"§ 1 T", ""},
    {"§ 1 TGX", ""},
    {"§ 1 X__Y", ""},
    {"§ 4 AB", ""},
    {"§ 1 CD", ""},  // filed under two statutes
    {"§ 2 VO", ""},
    {"Art. 1 TG", ""},
    {"VO 1", ""},
    {"§ 5 DupG", ""},
    {"§ 2 kwg", ""},
    {"Abschnitt 1 TG", ""},
    {"§ 1 Testgesetz", ""},
};

TEST_F(CitationLibrary, CitationsNameOneTopicOrNone)
{
    for (const CitedCase& c : citedCases)
        EXPECT_EQ(find(c.citation), c.topic) << c.citation;
}

// A library written before the builder kept an index of citations: the
// titles are searched, with the same answers.
TEST_F(CitationLibrary, OlderLibraryWithoutTheCitationIndex)
{
    // Works on a copy, because dropping the table would change the library the other tests share.
    normaris::test::TempDir dir;
    std::filesystem::copy_file(s_dir->file("normaris.dat"), dir.file("normaris.dat"));
    {
        // The block ends this connection before ContentDatabase opens the same file.
        CppSQLite3DB db;
        db.open(dir.file("normaris.dat").c_str(), SQLITE_OPEN_READWRITE);
        db.execute("DROP TABLE quickcitations");
    }
    ContentDatabase older(dir.file("normaris.dat"));
    for (const CitedCase& c : citedCases)
        EXPECT_EQ(findCitedTopic(older, ansi(c.citation)), c.topic) << c.citation;
}

TEST_F(CitationLibrary, RequestsResolveIdsFirstThenCitations)
{
    struct Case {
        const char* argument;
        const char* topic;
    };
    // Ids must match in case, so "TG.P1" finds nothing, nor does it have the form of a citation.
    // "tg.p1?popup" is refused for its question mark although the topic itself exists.
    const Case cases[] = {
        {"tg.p1", "tg.p1"},
        {"normaris://tg.p1", "tg.p1"},
        {"normaris://topic/tg.p1", "tg.p1"},
        {"§ 1 TG", "tg.p1"},
        {"normaris://%C2%A7%201%20TG", "tg.p1"},
        {"normaris://TG%201", "tg.p1"},
        {"TG.P1", ""},
        {"gibtsnicht", ""},
        {"normaris://topic/pdfx", ""},
        {"normaris://topic/executenormrate", ""},
        {"https://example.org/", ""},
        {"normaris://tg.p1?popup", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveTopicRequest(*s_database, ansi(c.argument)), c.topic) << c.argument;
}

}  // namespace

TEST(StatuteTitle, MarksBeforeAHeadingsNumber)
{
    struct Case {
        const char* word;
        bool mark;
        bool article;
    };
    // § is given as its two UTF-8 bytes. "Art" counts in either case and with one dot at most; the
    // full word "Artikel" is no mark in a title, though parseCitation() accepts it in a citation.
    const Case cases[] = {
        {"\xC2\xA7", true, false}, {"Art", true, true},     {"art.", true, true},
        {"ART", true, true},       {"Art..", false, false}, {"Artikel", false, false},
        {"Abs.", false, false},    {"", false, false},      {"\xC2\xA7\xC2\xA7", false, false},
    };
    // Both functions are asked about each word, since § is a mark but not one for articles.
    for (const Case& c : cases) {
        EXPECT_EQ(isTitleMark(c.word), c.mark) << c.word;
        EXPECT_EQ(isTitleArticleMark(c.word), c.article) << c.word;
    }
}

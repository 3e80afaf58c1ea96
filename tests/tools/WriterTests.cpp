// The writer API as the importer and the fixture code use it.

#include <gtest/gtest.h>

#include "store/ContentDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/SourceFixture.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"
#include "tools/build/Html.h"

using namespace normaris::build;
using namespace toolsfixture;
namespace fs = std::filesystem;

namespace {

// Checks the rule for topic ids by the exact message it returns, where an empty message means the
// id is accepted.
TEST(TextIdRule, AcceptsAndRefuses)
{
    struct Row {
        const char* id;
        const char* problem;  // empty: accepted
    };
    // The reserved prefixes count in any letter case and only at the start: "ExEcUtEx" is refused,
    // while "execut", one letter short, and "xpdf" pass. Spaces and control characters outside
    // ASCII count too, here U+00A0 and U+0085. Literals are split where the next letter would
    // otherwise extend a hex escape.
    const Row rows[] = {
        {"start", ""},
        {"abcdefghijklmnopqrst", ""},                          // 20 characters
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F" "abcdefghijklmnop", ""},  // 20 characters, 24 bytes
        {"d'Art", ""},
        {"bgb_%C2", "Die Kennung enthält das Zeichen '%'"},
        {"a\\b", "Die Kennung enthält das Zeichen '\\'"},
        {"a\tb", "Die Kennung enthält ein Steuerzeichen"},
        {"a\xC2\xA0" "b", "Die Kennung enthält ein Leerzeichen"},
        {"a\xC2\x85" "b", "Die Kennung enthält ein Steuerzeichen"},
        {"\xE2\x82\xAC" "uro", ""},                            // € exists in Windows-1252
        {"\xE2\x88\x9E", "Die Kennung enthält Zeichen, die es in Windows-1252 nicht gibt"},
        {"\xC3", "Die Kennung ist kein gültiges UTF-8"},
        {"pdf", "Die Kennung beginnt mit \"pdf\" und würde als Verweis auf ein PDF gelesen"},
        {"ExEcUtEx", "Die Kennung beginnt mit \"execute\" und würde als Programmaufruf gelesen"},
        {"execut", ""},
        {"xpdf", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(textIdProblem(row.id), row.problem) << row.id;
}

TEST(FullTextWords, TagsEntitiesAndReversal)
{
    // Inline tags and the soft hyphen join their neighbours, so "Ge<b>setz</b>es&shy;text" gives
    // one word, while a paragraph end, &nbsp; and the dash &#8211; separate words. Comments and
    // style content are dropped. An unknown entity loses its & and ; but leaves its name as a
    // word.
    EXPECT_EQ(fulltextContent("<p>Ge<b>setz</b>es&shy;text</p><p>Zwei&nbsp;W&ouml;rter&#8211;hier</p>"
                              "<!-- nicht --><style>p{}</style>&#xDF;&amp;x &unbekannt;"),
              "Gesetzestext Zwei Wörter hier ß x unbekannt");
    // The section sign, quotation marks and comma fall away, but the superscript two stays part of
    // its word.
    EXPECT_EQ(fulltextContent("\xC2\xA7\xC2\xA0" "3 \xE2\x80\x9E" "Druck\xE2\x80\x9C, 5\xC2\xB2"), "3 Druck 5\xC2\xB2");
    // Each word is reversed in place and the word order stays. The reversal goes by character: ß
    // and Ü keep their two bytes in order, where a reversal by bytes would give broken UTF-8.
    EXPECT_EQ(reverseWords("Stra\xC3\x9F" "e \xC3\x9C" "bung"), "e\xC3\x9F" "artS gnub\xC3\x9C");
    // The page's header line is left out, however it ends.
    EXPECT_EQ(fulltextContent("<div id=\"nsr\"><p class=\"x kopfzeile\"><a href=\"a\">Inhalt</a> \xE2\x80\xBA "
                              "<span>Teil</span></p><h1>Titel</h1></div>"),
              "Titel");
    // The header paragraph has no end tag, so the opening <div> ends it, as in HTML. The class
    // must match as a whole word: "kopfzeilen" is ordinary text.
    EXPECT_EQ(fulltextContent("<p class=\"kopfzeile\">Kopf<div>Text</div><p class=\"kopfzeilen\">mehr</p>"),
              "Text mehr");
    // Nested tags of the same name are counted: the first </div> closes only the inner one, so
    // "noch" still belongs to the header.
    EXPECT_EQ(fulltextContent("<div class=\"kopfzeile\"><div>innen</div>noch</div>danach"), "danach");
}

// Sorts link texts into kinds and checks the id taken from them; kinds without a usable target
// give an empty id.
TEST(LinkTargets, AsTheViewerResolvesThem)
{
    struct Row {
        const char* link;
        TargetKind kind;
        const char* id;
    };
    const Row rows[] = {
        {"abc", TargetKind::Topic, "abc"},
        {"abc?popup", TargetKind::Topic, "abc"},
        {"abc#teil", TargetKind::Anchored, ""},
        {"NORMARIS://Topic/abc", TargetKind::Topic, "abc"},
        {"normaris://pall/abc", TargetKind::Topic, "abc"},
        {"%C3%9Cbung", TargetKind::Topic, "\xDC" "bung"},
        {"\xC3\x9C" "bung", TargetKind::Topic, "\xDC" "bung"},
        {"PDFHandbuch", TargetKind::Pdf, "Handbuch"},
        {"executenormrate", TargetKind::Execute, "normrate"},
        {"executeANNOTATE", TargetKind::Execute, "ANNOTATE"},
        {"execute../normrate", TargetKind::Invalid, ""},
        {"executesub/normrate", TargetKind::Invalid, ""},
        {"executesub%5Cnormrate", TargetKind::Invalid, ""},
        {"pdf..%2FMerkblatt", TargetKind::Invalid, ""},
        {"normaris://topic/pdfa/b", TargetKind::Invalid, ""},
        {"a%00b", TargetKind::Invalid, ""},
        {"normaris://images/a%00.png", TargetKind::Invalid, ""},
        {"normaris://images/a.png", TargetKind::Image, "a.png"},
        {"normaris://res/common.css", TargetKind::Resource, "common.css"},
        {"normaris://res/common.css?v=2", TargetKind::Invalid, ""},
        {"normaris://other/x", TargetKind::Invalid, ""},
        {"res://normaris.exe/clip.png", TargetKind::BuiltIn, ""},
        {"http://example.org", TargetKind::External, ""},
        {"mailto:a@b.example", TargetKind::External, ""},
        {"//example.org/x", TargetKind::External, ""},
        {"#oben", TargetKind::Ignored, ""},
        {"javascript:hideAll()", TargetKind::Ignored, ""},
        {"", TargetKind::Ignored, ""},
    };
    for (const Row& row : rows) {
        LinkTarget t = classifyLink(row.link);
        EXPECT_EQ(static_cast<int>(t.kind), static_cast<int>(row.kind)) << row.link;
        EXPECT_EQ(t.id, row.id) << row.link;
    }
    // Covers a single-quoted value, an unquoted one and upper-case names; the links inside the
    // comment and the script must not be found.
    auto links = extractLinks("<a\nhref='x&amp;y'>a</a>\n<!-- <a href=\"no\"> -->\n<IMG SRC=bild.png>"
                              "<script>var s = '<a href=\"nein\">';</script>");
    // ASSERT rather than EXPECT, since the lines below index into the list.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].value, "x&y");
    EXPECT_EQ(links[0].line, 1);
    EXPECT_EQ(links[1].value, "bild.png");
    EXPECT_EQ(links[1].line, 4);
}

// Adds topics before the ones they refer to, then reads the finished file both by SQL and through
// the viewer's own database class.
TEST(Writer, StreamsForwardReferencesAndNumbersLevels)
{
    normaris::test::TempDir dir;
    const fs::path out = dir.path() / "lib.dat";
    {
        LibraryWriter writer(out);
        writer.setDataVersion("1");
        writer.addCategory({"k", "Kategorie", "g", {}});
        // Links and parents to topics that come later.
        TopicRecord start = fixtureTopic("start", "Inhalt", "<a href=\"\xC3\x9C" "bung\">\xC3\x9C</a>");
        start.inContents = true;
        writer.addTopic(start);
        // Counts down, so t3, t2 and t1 get the topic numbers 2, 3 and 4, after start with 1.
        // Their parent is added last and becomes 5.
        for (int i = 3; i >= 1; --i) {
            TopicRecord t = fixtureTopic("t" + std::to_string(i), "T", "<p>t</p>");
            t.inContents = true;
            t.parentId = "\xC3\x9C" "bung";
            t.level = 2;
            t.categories = {{"k", ""}};
            writer.addTopic(t);
        }
        TopicRecord u = fixtureTopic("\xC3\x9C" "bung", "\xC3\x9C" "bung", "<a href=\"t1\">1</a>");
        u.inContents = true;
        u.parentId = "start";
        u.level = 1;
        // The repeated keyword and the empty one are not counted, hence one keyword in the
        // summary.
        u.keywords = {"\xC3\x9C" "bung", "\xC3\x9C" "bung", ""};
        writer.addTopic(u);
        for (const auto& [id, bytes] : std::vector<std::pair<std::string, std::string>>{
                 {"normaris.css", ""}, {"common.css", ""}, {"nsa.css", ""}, {"common.js", ""}, {"ehlpdhtm.js", ""}})
            writer.addResource(id, bytes);
        EXPECT_EQ(writer.problemCount(), 0u);
        BuildSummary s = writer.finish();
        EXPECT_EQ(s.topics, 5u);
        EXPECT_EQ(s.keywords, 1u);
    }
    Sql sql(out.string());
    EXPECT_EQ(sql.rows("SELECT topicID, hex(topic_textID) FROM topic_ids WHERE topicID = 5"),
              (std::vector<std::vector<std::string>>{{"5", "DC62756E67"}}));  // Windows-1252
    // The parent is stored as a number although it was unknown when the children were added: 2, 3
    // and 4 all point to 5. level_order counts among the children of one parent in the order they
    // were added, so t3 comes first and t1 third.
    EXPECT_EQ(sql.rows("SELECT topicID, parent_topicID, level, level_order FROM navigation ORDER BY topicID"),
              (std::vector<std::vector<std::string>>{
                  {"1", "<null>", "0", "1"}, {"2", "5", "2", "1"}, {"3", "5", "2", "2"}, {"4", "5", "2", "3"},
                  {"5", "1", "1", "1"}}));
    // The category was given with an empty title, so the topic's own title stands in the list.
    EXPECT_EQ(sql.rows("SELECT listtitle FROM topic_categories WHERE topicID = 2")[0][0], "T");
    ContentDatabase db(out.string());
    std::string html, title;
    // The lookup takes the id in Windows-1252, while the title comes back in UTF-8.
    db.fetchTopic(ansi("Übung"), html, title);
    EXPECT_EQ(title, "\xC3\x9C" "bung");
    std::string empty;
    StringSink sink(empty);
    db.fetchResource("nsa.css", sink);
    EXPECT_EQ(empty, "");
}

// Looks at the folder only after each writer has gone out of scope, since its destructor is part
// of what is tested.
TEST(Writer, AbandonedOrRefusedWriterLeavesNothing)
{
    normaris::test::TempDir dir;
    {
        LibraryWriter writer(dir.path() / "lib.dat");
        writer.addTopic(fixtureTopic("start", "Inhalt", "<p>x</p>"));
        writer.addPdf("Handbuch", "%PDF-1.4\n");
    }
    // finish() was never called; neither the library nor a working file may be left.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    {
        LibraryWriter writer(dir.path() / "lib.dat");
        writer.addTopic(fixtureTopic("start", "Inhalt", "<p>x</p>"));
        TopicRecord t = fixtureTopic("k", "K", "");
        // U+221E does not exist in Windows-1252. This keyword, the image name with a space and the
        // second PDF of the same name make the three problems; the add calls only count them, and
        // finish() throws.
        t.keywords = {"\xE2\x88\x9E"};
        writer.addTopic(t);
        writer.addImage("a b.png", "x");
        writer.addPdf("Handbuch", "%PDF-1.4\n");
        writer.addPdf("Handbuch", "%PDF-1.4\n");
        EXPECT_EQ(writer.problemCount(), 3u);
        EXPECT_THROW(writer.finish(), BuildError);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Builds through the fixture helper, which supplies what the test does not set, such as the data
// version and the script ehlpdhtm.js.
TEST(Fixture, BuildsALibraryTheViewerOpens)
{
    normaris::test::TempDir dir;
    FixtureLibrary lib;
    lib.topics.push_back(fixtureTopic("a", "A", "<p>a</p>"));
    // The length 10 is needed to get past the zero byte: 3 for <p>, 3 for b, zero and c, 4 for
    // </p>. The page must come back whole.
    lib.topics.push_back(fixtureTopic("b", "B", std::string("<p>b\0c</p>", 10)));
    lib.images.push_back({"x.gif", tinyGif()});
    buildFixtureLibrary(lib, dir.file("normaris.dat"));
    ContentDatabase db(dir.file("normaris.dat"));
    std::string html, title;
    db.fetchTopic("b", html, title);
    EXPECT_EQ(html, std::string("<p>b\0c</p>", 10));
    EXPECT_EQ(db.dataVersion(), "Testbibliothek");
    std::string script;
    StringSink sink(script);
    db.fetchResource("ehlpdhtm.js", sink);
    EXPECT_NE(script.find("hideAll"), std::string::npos);

    // A link to a missing topic fails the build while links are checked. The same path is then
    // used again with the check off, so the failed build must not stand in the way of the next.
    lib.topics.push_back(fixtureTopic("c", "C", "<a href=\"fehlt\">x</a>"));
    EXPECT_THROW(buildFixtureLibrary(lib, dir.file("zwei.dat")), BuildError);
    lib.options.checkLinks = false;
    EXPECT_NO_THROW(buildFixtureLibrary(lib, dir.file("zwei.dat")));
}

}  // namespace

// Who cites a topic: recorded by the builder, listed below the topic page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/CitedByCommand.h"
#include "content/CitedBySection.h"
#include "content/PageAssembly.h"
#include "store/ContentDatabase.h"
#include "tests/content/ContentFixture.h"
#include "tests/support/TestEnv.h"
#include "tools/build/Fixture.h"

using namespace normaris::build;

namespace {

// Follows a citation from a topic's HTML to the places where a reader sees it. Most tests build
// the small library of citingLibrary, open it as a ContentDatabase and compare the stored lists,
// the finished page or the output of the cited-by command. Two tests leave the builder out and
// hand list text or groups directly to the parser or the section writer. Where a library is built,
// isolateHome runs first and the Built is declared before the ContentDatabase, so the database
// closes before its directory object goes.
TopicRecord unit(const std::string& id, const std::string& title, const std::string& html, const std::string& group,
                 const std::string& parent = {})
{
    TopicRecord topic = fixtureTopic(id, title, html);
    topic.printGroup = group;
    // A group also gives the topic its place in the contents: level 1 without a parent, as for
    // "a", level 2 below one, as for "a1".
    if (!group.empty()) {
        topic.inContents = true;
        topic.parentId = parent;
        topic.level = parent.empty() ? 1 : 2;
    }
    return topic;
}

// Three statutes, C first in the library, then A, then B, and a topic in
// no statute:
//   c1 cites a1; a's front page cites b1 and lists a1, a2 as its contents;
//   a1 cites itself and, below its header line, its front page a;
//   a2 cites a1 (popup form) and b1; b1 cites a1 twice; lose cites a1.
FixtureLibrary citingLibrary(bool citedBy = true)
{
    FixtureLibrary lib;
    lib.options.citedBy = citedBy;
    auto& t = lib.topics;
    t.push_back(unit("c", "C \xE2\x80\x93 Gesetz C", "<ul class=\"inhalt\"><li><a href=\"c1\">\xC2\xA7 1</a></li></ul>", "c"));
    t.push_back(unit("c1", "C \xC2\xA7 1", "<p>Es gilt <a href=\"a1?popup\" class=\"popup\">\xC2\xA7 1 A</a>.</p>", "c", "c"));
    // Only the link to b1 counts here. The two links in the list of class inhalt leave no entry,
    // so a is missing from a1's list and a2's list is empty.
    t.push_back(unit("a", "A \xE2\x80\x93 Gesetz A",
                     "<p>Auf Grund des <a href=\"b1?popup\" class=\"popup\">\xC2\xA7 1 B</a> wird verordnet:</p>\n"
                     "<h2>Inhalt</h2><ul class=\"inhalt\"><li><a href=\"a1\">\xC2\xA7 1</a></li>"
                     "<li><a href=\"a2\">\xC2\xA7 2</a></li></ul>",
                     "a"));
    // Holds two links to a: the one in the kopfzeile paragraph is number 1 but cites nothing, the
    // word Gesetz is number 2 and is the citation. Hence the ordinal 2 in the expected list of a.
    t.push_back(unit("a1", "A \xC2\xA7 1 Pflichten",
                     "<p class=\"kopfzeile\"><a href=\"a\">A</a></p>\n"
                     "<p>Wer gegen <a href=\"a1\">\xC2\xA7 1</a> verst\xC3\xB6\xC3\x9Ft.</p>\n"
                     "<p>Dieses <a href=\"a\">Gesetz</a> gilt &amp; wirkt.</p>",
                     "a", "a"));
    t.push_back(unit("a2", "A \xC2\xA7 2 Folgen",
                     "<p>Vorweg. Die Pflicht nach <a href=\"a1?popup\" class=\"popup\">\xC2\xA7 1</a> gilt. Sie gilt "
                     "auch nach <a href=\"b1\">\xC2\xA7 1 B</a>.</p>",
                     "a", "a"));
    t.push_back(unit("b", "B \xE2\x80\x93 Gesetz B", "<ul class=\"inhalt\"><li><a href=\"b1\">\xC2\xA7 1</a></li></ul>", "b"));
    // Two links to a1 in one sentence give one entry with the ordinal of the first. Only the first
    // is marked in the excerpt, and the page adds "(2 Stellen)".
    t.push_back(unit("b1", "B \xC2\xA7 1",
                     "<p>Siehe <a href=\"a1?popup\" class=\"popup\">\xC2\xA7 1 A</a> und <a href=\"a1\">\xC2\xA7 1 A</a>.</p>",
                     "b", "b"));
    t.push_back(unit("lose", "Lose", "<p>Vgl. <a href=\"a1\">A \xC2\xA7 1</a>.</p>", ""));
    return lib;
}

struct Built {
    normaris::test::TempDir dir;
    std::string path;
    explicit Built(const FixtureLibrary& lib) : path(dir.file("normaris.dat")) { buildFixtureLibrary(lib, path); }
};

std::string topicPage(ContentDatabase& db, const std::string& id)
{
    std::string html;
    StringSink sink(html);
    WriteTopicPage(db, id, sink);
    return html;
}

// An entry with the title of its group, flat, so that a whole list compares in one EXPECT_EQ. The
// number of places is not part of it.
struct Listed {
    std::string group;
    std::string id;
    int ordinal;
    std::string excerpt;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed(ContentDatabase& db, const std::string& id)
{
    std::vector<Listed> out;
    for (const CitedByGroup& g : loadCitedBy(db, id))
        for (const CitedByEntry& e : g.entries)
            out.push_back({g.title, e.textId, e.ordinal, e.excerpt});
    return out;
}

}  // namespace

TEST(CitedBy, RecordsCitationsGroupedOwnStatuteFirst)
{
    normaris::test::isolateHome();
    Built lib(citingLibrary());
    ContentDatabase db(lib.path);
    const std::string A = "A \xE2\x80\x93 Gesetz A", B = "B \xE2\x80\x93 Gesetz B", C = "C \xE2\x80\x93 Gesetz C";
    struct Case {
        const char* cited;
        std::vector<Listed> expected;
    };
    // A leads the list of a1 as its own statute; then C and B in library order, and lose, which
    // has no group, under Weitere Themen. The bytes \x01 and \x02 enclose the text of the citing
    // link. One literal is split after \x01 because the A that follows would otherwise be read as
    // a further hex digit.
    const Case cases[] = {
        // Not a1 itself, not a's contents list; b1 once, for its first link.
        {"a1",
         {{A, "a2", 1, "Die Pflicht nach \x01\xC2\xA7 1\x02 gilt."},
          {C, "c1", 1, "Es gilt \x01\xC2\xA7 1 A\x02."},
          {B, "b1", 1, "Siehe \x01\xC2\xA7 1 A\x02 und \xC2\xA7 1 A."},
          {"Weitere Themen", "lose", 1, "Vgl. \x01" "A \xC2\xA7 1\x02."}}},
        // The front page: cited in a1's text, not by its header line, whose
        // link counts for the place on the page all the same.
        {"a", {{A, "a1", 2, "Dieses \x01Gesetz\x02 gilt & wirkt."}}},
        // The enabling formula on a front page cites.
        {"b1", {{A, "a", 1, "Auf Grund des \x01\xC2\xA7 1 B\x02 wird verordnet:"}, {A, "a2", 1, "Sie gilt auch nach \x01\xC2\xA7 1 B\x02."}}},
        {"a2", {}},
        {"c", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(db, c.cited), c.expected) << c.cited;
}

TEST(CitedBy, SectionBelowTheTextOfTheTopicPageOnly)
{
    normaris::test::isolateHome();
    Built lib(citingLibrary());
    ContentDatabase db(lib.path);
    const std::string html = topicPage(db, "a1");
    const std::size_t text = html.find("verst\xC3\xB6\xC3\x9Ft.</p>");
    // The 4 counts citing topics, not links: a2, c1, b1 and lose, with b1's two links as one.
    const std::size_t section = html.find("<h2>Verweise auf diese Vorschrift (4)</h2>");
    ASSERT_NE(section, std::string::npos) << html;
    EXPECT_LT(text, section);
    EXPECT_TRUE(html.ends_with("</div>\n</body></html>")) << html.substr(html.size() - 80);
    // Groups in order, the own statute first; entries lead to their citation.
    std::size_t at = section;
    // Each search starts at the previous hit, so the pieces have to appear in this order; after a
    // miss the position stays and the rest is still looked for. In verweis=1-a1 the 1 is the
    // link's ordinal and a1 the cited topic.
    for (const char* piece : {"<h3>A \xE2\x80\x93 Gesetz A</h3>", "href=\"normaris://topic/a2?verweis=1-a1\">A \xC2\xA7 2 Folgen</a>",
                              "Die Pflicht nach <mark>\xC2\xA7 1</mark> gilt.", "<h3>C \xE2\x80\x93 Gesetz C</h3>",
                              "<h3>B \xE2\x80\x93 Gesetz B</h3>", "B \xC2\xA7 1</a> <span class=\"stellen\">(2 Stellen)</span>",
                              "<h3>Weitere Themen</h3>"}) {
        const std::size_t next = html.find(piece, at);
        EXPECT_NE(next, std::string::npos) << piece;
        if (next != std::string::npos)
            at = next;
    }
    EXPECT_EQ(html.find("<details>"), std::string::npos) << "four entries are not folded";

    // Excerpts are escaped; the popup and print-all pages have no section.
    EXPECT_NE(topicPage(db, "a").find("Dieses <mark>Gesetz</mark> gilt &amp; wirkt."), std::string::npos);
    std::string popup, all;
    StringSink p(popup), q(all);
    WritePopupPage(db, "a1", p);
    WritePrintAllPage(db, "a1", q);
    EXPECT_EQ(popup.find("verweise"), std::string::npos);
    EXPECT_EQ(all.find("verweise"), std::string::npos);
    // Uncited: the page as it always was.
    EXPECT_EQ(topicPage(db, "a2").find("verweise"), std::string::npos);
}

TEST(CitedBy, LibraryWithoutTheTableOrWithADamagedOne)
{
    normaris::test::isolateHome();
    Built without(citingLibrary(false));
    Built with(citingLibrary());
    std::string plain;
    {
        ContentDatabase db(without.path);
        EXPECT_FALSE(db.contentConnection().hasTable("cited_by"));
        plain = topicPage(db, "a1");
        std::string html, title;
        db.fetchTopic("a1", html, title);
        EXPECT_TRUE(plain.ends_with(html + "</body></html>"));
    }
    // A list that cannot be read costs the page nothing but the list.
    contentfixture::exec(with.path, "UPDATE cited_by SET entries = x'789c0011'");
    // Opened after the UPDATE, which has no WHERE and so damages every list in the table. The page
    // must equal the one from the library without the table, with no heading and no error text
    // added.
    ContentDatabase db(with.path);
    EXPECT_EQ(topicPage(db, "a1"), plain);
}

TEST(CitedBy, StoredListIsUntrusted)
{
    // Fields are separated by tabs: G with a title opens a group, E carries id, link numbers,
    // title and excerpt. The first E stands before any G and still lands in a group of its own. Of
    // the seven E lines below the G only gut stays; the others have a bad id, the number 0, a word
    // for a number, a field too many or an empty number. The group leer has no entries and is
    // dropped, which leaves two groups.
    const std::string stored =
        "E\tvorweg\t1\tOhne Gruppe\tkein Zeichen\n"
        "G\tGruppe <b>\n"
        "E\tjavascript:alert(1)\t1\tT\tx\n"
        "E\ta\"b\t1\tT\tx\n"
        "E\tnull\t0\tT\tx\n"
        "E\tbuchstabe\tzwei\tT\tx\n"
        "E\tzuviel\t1\tT\tx\textra\n"
        "E\tkomma\t1,,2\tT\tx\n"
        "E\tgut\t3,7\t<script>alert(1)</script>\tverkehrt \x02herum\x01 & so\n"
        "G\tleer\n"
        "Unsinn\n";
    const std::vector<CitedByGroup> groups = parseCitedBy(stored);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].entries.size(), 1u);
    EXPECT_EQ(groups[0].entries[0].textId, "vorweg");
    ASSERT_EQ(groups[1].entries.size(), 1u);
    EXPECT_EQ(groups[1].entries[0].textId, "gut");
    // "3,7" holds two link numbers: the first becomes the ordinal, their count, 2, the places.
    EXPECT_EQ(groups[1].entries[0].ordinal, 3);
    EXPECT_EQ(groups[1].entries[0].places, 2);

    std::string html;
    StringSink sink(html);
    // The markers in gut's excerpt stand in the wrong order, \x02 before \x01; the section then
    // writes the text without them, as "verkehrt herum" below shows.
    WriteCitedBySection(groups, "ziel", sink);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("verkehrt herum &amp; so"), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"normaris://topic/gut?verweis=3-ziel\""), std::string::npos) << html;
}

TEST(CitedBy, LongListsFoldAfterTen)
{
    struct Case {
        std::size_t entries;
        bool folded;
    };
    // Ten entries stay visible. With 11 a fold would hide a single one, and the list stays open;
    // folding starts at 12, where two are hidden.
    for (const Case c : {Case{10, false}, Case{11, false}, Case{12, true}, Case{250, true}}) {
        std::vector<CitedByGroup> groups(2);
        groups[0].title = "Eigene";
        groups[1].title = "Andere";
        // The first eight entries go to Eigene, the rest to Andere. The fold after the tenth thus
        // cuts through Andere: t8 and t9 stand before it, t10 onwards inside.
        for (std::size_t i = 0; i < c.entries; ++i)
            groups[i < 8 ? 0 : 1].entries.push_back({"t" + std::to_string(i), 1, 1, "T", "\x01\xC2\xA7 1\x02"});
        std::string html;
        StringSink sink(html);
        WriteCitedBySection(groups, "ziel", sink);
        const std::string n = std::to_string(c.entries);
        EXPECT_NE(html.find("Verweise auf diese Vorschrift (" + n + ")"), std::string::npos);
        const std::size_t fold = html.find("<details><summary><span class=\"auf\">alle " + n + " anzeigen</span>");
        EXPECT_EQ(fold != std::string::npos, c.folded) << n;
        if (!c.folded)
            continue;
        // Ten before the fold, the rest inside it, the split group named again.
        EXPECT_NE(html.find("t9?", 0), std::string::npos);
        EXPECT_LT(html.find("t9?"), fold);
        EXPECT_GT(html.find("t10?"), fold);
        EXPECT_GT(html.find("<h3>Andere</h3>", fold), fold);
        EXPECT_NE(html.find("\xE2\x80\xA6 und " + std::to_string(c.entries - 10) + " weitere"), std::string::npos);
    }
}

TEST(CitedBy, CommandPrintsThePagesOrder)
{
    normaris::test::isolateHome();
    Built lib(citingLibrary());
    // Calls the command in this process as main would, with its name in front as argv[0]. The
    // pointers lead into the strings of args, which lives until the call returns. Standard error
    // is appended to standard output, so one comparison covers both.
    auto run = [](std::vector<std::string> args, int& status) {
        args.insert(args.begin(), "cited-by");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        status = citedByCommand(static_cast<int>(argv.size()), argv.data());
        std::string err = ::testing::internal::GetCapturedStderr();
        return ::testing::internal::GetCapturedStdout() + err;
    };
    int status = -1;
    EXPECT_EQ(run({lib.path, "a1"}, status), "a2\tA \xC2\xA7 2 Folgen\nc1\tC \xC2\xA7 1\nb1\tB \xC2\xA7 1\nlose\tLose\n");
    EXPECT_EQ(status, 0);
    // A topic that exists but is not cited is no error: empty output, status 0. An unknown id
    // gives 1, a missing argument 2, both with a message.
    EXPECT_EQ(run({lib.path, "a2"}, status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run({lib.path, "fehlt"}, status),
              "normaris-build cited-by: Ein Thema mit der Kennung \"fehlt\" gibt es nicht\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run({lib.path}, status), "normaris-build cited-by: Aufruf: normaris-build cited-by BIBLIOTHEK.dat ID\n");
    EXPECT_EQ(status, 2);
}

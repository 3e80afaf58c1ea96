// Markdown of the statutes to HTML: what the corpus needs beyond CommonMark.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/import/Markdown.h"

using namespace normaris::import;

namespace {

struct NoImages : MarkdownHooks {
    std::vector<std::string> asked;
    std::string imageSource(std::string_view reference) override {
        asked.emplace_back(reference);
        return reference == "da.png" ? "normaris://images/x-da.png" : "";
    }
};

std::string render(const std::string& markdown, MarkdownHooks* hooks = nullptr) {
    NoImages none;
    FootnoteMarks marks;
    std::string html;
    renderMarkdown(prepareMarkdown(markdown, marks), hooks ? *hooks : none, html);
    return html;
}

}  // namespace

TEST(Markdown, AngleBracketsAreTextButLineBreaksStay) {
    std::string html = render("Betrag <angepasst auf 180 Euro> und <chronisch aktive Hepatitis>.\n\n"
                              "Erste Zeile <BR />zweite Zeile, <script>alert(1)</script>\n");
    EXPECT_NE(html.find("Betrag &lt;angepasst auf 180 Euro&gt; und &lt;chronisch aktive Hepatitis&gt;."),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("Erste Zeile <br>zweite Zeile"), std::string::npos) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos) << html;
}

TEST(Markdown, LineBreakTagsTheSourceWrites) {
    struct Case {
        const char* text;
        std::size_t at;
        std::size_t length;
    };
    const Case cases[] = {
        {"a<br>b", 1, 4}, {"<BR/>", 0, 5}, {"<Br />", 0, 6}, {"<br\t\n  />", 0, 9}, {"<br >", 0, 0}, {"<bra>", 0, 0},
        {"<b>", 0, 0},    {"<br", 0, 0},   {"<br /", 0, 0},  {"a<br>", 0, 0},       {"<br>", 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(breakTagLength(c.text, c.at), c.length) << c.text << " @" << c.at;
}

TEST(Markdown, LetteredListsKeepTheirLetters) {
    std::string html = render("1.  Erste Nummer:\n\n    a)  erster Buchstabe,\n\n    b)  zweiter\n        Buchstabe;\n\n"
                              "        aa) Doppelbuchstabe\n\n        b) kein Listenpunkt\n\n2.  Zweite Nummer.\n");
    EXPECT_NE(html.find("<ol class=\"gliederung\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"nr\">a)</span> erster Buchstabe,"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"nr\">b)</span> zweiter\nBuchstabe;"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"nr\">aa)</span> Doppelbuchstabe"), std::string::npos) << html;
    // One blank after a single letter is running text, not a list.
    EXPECT_NE(html.find("<p>b) kein Listenpunkt</p>"), std::string::npos) << html;
    // The lettered list stays inside the first number.
    EXPECT_LT(html.find("</ol>"), html.find("Zweite Nummer")) << html;
}

// Every number a reader sees is the one in the source.
TEST(Markdown, ListNumbersAreTheSourcesOwn) {
    struct Case {
        const char* markdown;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // No renumbering after a gap.
        {"10. bis 26. (weggefallen)\n\n27. entgegen § 5 eine Meldung nicht macht,\n\n28. einer Anordnung\n",
         {"10.", "27.", "28."}},
        // Zeros and parentheses as written.
        {"01. Abfälle aus der Erkundung\n\n02. Abfälle aus der Landwirtschaft\n", {"01.", "02."}},
        {"1)  Die Sprache wird eingefügt.\n\n2)  Die Punkte.\n", {"1)", "2)"}},
        // A list that starts at 6 starts at 6.
        {"6.  sechstens,\n\n7.  siebtens.\n", {"6.", "7."}},
        // Items put in between later stay in their list (WpHG § 120).
        {"2.  entgegen\n\n    a)  § 115 Absatz 1\n\n2a. entgegen § 12 eine Person in Kenntnis setzt,\n\n"
         "2b. einer vollziehbaren Anordnung zuwiderhandelt,\n\n3.  entgegen § 25\n",
         {"2.", "a)", "2a.", "2b.", "3."}},
    };
    for (const Case& c : cases) {
        std::string html = render(c.markdown);
        std::vector<std::string> labels;
        for (std::size_t at = 0; (at = html.find("<span class=\"nr\">", at)) != std::string::npos;) {
            at += 17;
            labels.push_back(html.substr(at, html.find('<', at) - at));
        }
        EXPECT_EQ(labels, c.labels) << html;
        EXPECT_EQ(html.find("<ol>"), std::string::npos) << html;
        EXPECT_EQ(html.find("<ol start"), std::string::npos) << html;
    }
}

// A wrapped line is text even when it starts like a list item.
TEST(Markdown, WrappedLinesStartingWithANumberStayText) {
    struct Case {
        const char* markdown;
        const char* text;
    };
    const Case cases[] = {
        {"13. besonders geschützte Arten\n\n    a)  Arten, die zuletzt durch die Verordnung (ABl. L 212, S.\n"
         "        1) geändert worden ist, aufgeführt sind,\n",
         "(ABl. L 212, S.\n1) geändert worden ist, aufgeführt sind,"},
        {"Als domestizierte Form gilt insbesondere Apis mellifera\n- Honigbiene.\n",
         "Apis mellifera\n- Honigbiene."},
        {"Anteile (KUGr. 15) ........ ......\n1. Dezember 2020 und\n+ 5 Prozent\n",
         "......\n1. Dezember 2020 und\n+ 5 Prozent"},
        // Alone on its line, a dash or a plus is what it says, not an empty item.
        {"## § 8\n\n-\n", "<p>-</p>"},
        {"C 1\n\n+\n\nD\n", "<p>+</p>"},
        // A date after a bullet.
        {"*   17. Juni\n\n*   1. Mai\n", "<li><p>17. Juni</p>"},
    };
    for (const Case& c : cases) {
        std::string html = render(c.markdown);
        EXPECT_NE(html.find(c.text), std::string::npos) << html;
        EXPECT_EQ(html.find("<ol>"), std::string::npos) << html;
        EXPECT_EQ(html.find("<li></li>"), std::string::npos) << html;
    }
    // Still a list when the line before is blank or the number stands further out.
    std::string list = render("1.  erstens, und zwar\n    fortgesetzt,\n2.  zweitens.\n");
    EXPECT_NE(list.find("<span class=\"nr\">2.</span> zweitens."), std::string::npos) << list;
}

// "----" and "====" under a line are rules of a form, never the underline of
// a heading; stray emphasis stars never reach the page.
TEST(Markdown, RulesAndStarsAreNotMarkupOnThePage) {
    std::string html = render("Anlagen im Bau (KGr. 08) .....  .............\n-------------\nIII. Finanzanlagen:\n\n"
                              "Summe\n=====\n\nI. ****\n\nRegistriernummer: **\n\n"
                              "**3.**[^n] Speisepumpen ****\n\nnur \\*\\*) markiert\n\nDer Gesamtwirkungsgrad**   0,82\n");
    for (const char* heading : {"<h1", "<h2", "<h3", "<h4", "<h5", "<h6"})
        EXPECT_EQ(html.find(heading), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Anlagen im Bau (KGr. 08) .....  .............</p>\n<hr class=\"linie\">\n<p>III. Finanzanlagen:</p>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<p>Summe</p>\n<hr class=\"linie doppelt\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>I.</p>\n<p>Registriernummer:</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<strong>3.<sup class=\"fn\">1)</sup></strong> Speisepumpen"), std::string::npos) << html;
    EXPECT_NE(html.find("nur **) markiert"), std::string::npos) << html;
    EXPECT_EQ(std::string(html).erase(html.find("nur **)"), 7).find("**"), std::string::npos) << html;

    // A line that looks like a table row only once its stars are gone is
    // text, and the rest of the statute still comes.
    html = render("*    ****  * Zelle\n\nDanach.\n");
    EXPECT_NE(html.find("Zelle"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Danach.</p>"), std::string::npos) << html;
}

// pandoc goes on with an item's text after any number of blank lines.
TEST(Markdown, ItemsKeepTheirTextAfterBlankLines) {
    std::string html = render("6.  \"Europäisch\" ist eine Art, die ihr Gebiet\n\n    a)  in Europa hat oder\n\n\n"
                              "    b)  nach Europa ausdehnt.\n\n\n\n\n    Europa umfasst im Osten\n\n\n7.  Die Taxonomie\n");
    EXPECT_LT(html.find("Europa umfasst"), html.find("</li>\n</ol>\n</li>")) << html;
    EXPECT_EQ(html.find("<p>Europa umfasst"), html.rfind("<p>Europa umfasst")) << html;
    EXPECT_NE(html.find("</ol>\n<p>Europa umfasst im Osten</p>\n</li>\n<li><p><span class=\"nr\">7.</span>"),
              std::string::npos)
        << html;
}

TEST(Markdown, ListsOfListsAreTables) {
    // pandoc's table as a list of lists, with the marks the cells hold.
    std::string html = render("*    *   Wissenschaftliche Bezeichnung\n\n    *   Deutscher Name\n\n    *   Anhang\n\n\n"
                              "*    *   1\n\n    *   2\n\n    *   3\n\n\n"
                              "*    *   Crocidura suaveolens\n\n    *   Gartenspitzmaus\n\n    *   +\n\n\n"
                              "*    *   -\n\n    *   nur die Unterart\n\n    *\n\n\n"
                              "*    *   01.\n\n    *   10. 05. 2006\n\n    *   1.\n\n\n"
                              "*    *   Fußzeile über alle Spalten\n");
    EXPECT_EQ(html.find("<table class=\"liste\">"), 0u) << html;
    EXPECT_NE(html.find("<tr><th>Wissenschaftliche Bezeichnung</th><th>Deutscher Name</th><th>Anhang</th></tr>\n"
                        "<tr><th>1</th><th>2</th><th>3</th></tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr><td>Crocidura suaveolens</td><td>Gartenspitzmaus</td><td>+</td></tr>"), std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr><td>-</td><td>nur die Unterart</td><td></td></tr>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr><td>01.</td><td>10. 05. 2006</td><td>1.</td></tr>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td colspan=\"3\">Fußzeile über alle Spalten</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<li"), std::string::npos) << html;

    // The same inside a list item, where the first cell stands further in; a
    // cell may start with a footnote mark and go on at any indent; "> 2" in a
    // cell is a comparison, not a quote; a cell's heading is its text.
    std::string nested = render("1.  Fristen:\n\n    *        *   Nr.\n\n        *   > 2\n\n\n"
                                "    *        *   1\n\n        *[^a]\n   +\n\n\n"
                                "    *        *   ## **Niederschrift**\n\n        *   x\n");
    EXPECT_NE(nested.find("<tr><td>Nr.</td><td>&gt; 2</td></tr>"), std::string::npos) << nested;
    EXPECT_NE(nested.find("<tr><td>1</td><td><sup class=\"fn\">1)</sup> +</td></tr>"), std::string::npos) << nested;
    EXPECT_NE(nested.find("<tr><td><strong>Niederschrift</strong></td><td>x</td></tr>"), std::string::npos) << nested;
    EXPECT_EQ(nested.find("<blockquote>"), std::string::npos) << nested;
    EXPECT_LT(nested.find("</table>"), nested.find("</li>")) << nested;

    // A table inside a cell, and cells of several paragraphs.
    std::string inner = render("*    *\n        *    *   A 1\n\n            *   Wahlberechtigte\n\n"
                               "    *   erster Absatz\n\n        zweiter Absatz\n");
    EXPECT_NE(inner.find("<tr><td><table class=\"liste\">\n<tr><td>A 1</td><td>Wahlberechtigte</td></tr>\n</table>\n</td>"
                         "<td><p>erster Absatz</p><p>zweiter Absatz</p></td></tr>"),
              std::string::npos)
        << inner;

    // A table of many columns is marked wide, to keep to the paper in print.
    std::string row = "*    *   a\n\n    *   b\n\n    *   c\n\n    *   d\n\n    *   e\n\n    *   f\n\n";
    EXPECT_EQ(render(row).find("<div class=\"breit\">"), std::string::npos);
    std::string wide = render(row + "    *   g\n");
    EXPECT_EQ(wide.find("<div class=\"breit\"><table class=\"liste\">"), 0u) << wide;
    EXPECT_NE(wide.find("</table>\n</div>"), std::string::npos) << wide;

    // An ordinary bullet list stays a list.
    std::string list = render("*   eins\n*   zwei\n");
    EXPECT_NE(list.find("<ul>"), std::string::npos) << list;
    EXPECT_EQ(list.find("<table"), std::string::npos) << list;
}

// A head whose spanned cells the source lost keeps its cells over their
// columns (EStG Anlage 1, BetrSichV Anhang 2 Tabelle 12).
TEST(Markdown, TableHeadsThatLostTheirSpans) {
    std::string estg = render("*    *   Erreichtes Alter\n\n    *   Die Jahresbeiträge der\n\n\n"
                              "*    *   an männliche\n\n    *   an weibliche\n\n\n"
                              "*    *   1\n\n    *   2\n\n    *   3\n\n\n"
                              "*    *   bis\n\n    *   26\n\n    *   11\n\n    *   17\n");
    EXPECT_NE(estg.find("<tr><th>Erreichtes Alter</th><th colspan=\"3\">Die Jahresbeiträge der</th></tr>\n"
                        "<tr><th></th><th></th><th>an männliche</th><th>an weibliche</th></tr>\n"
                        "<tr><th colspan=\"2\">1</th><th>2</th><th>3</th></tr>\n"
                        "<tr><td>bis</td><td>26</td><td>11</td><td>17</td></tr>"),
              std::string::npos)
        << estg;
    std::string betrsichv = render("*    *   Tabelle 12\n\n\n"
                                   "*    *   Nr.\n\n    *   Druckanlage\n\n    *   Prüfungen\n\n\n"
                                   "*    *   Prüfzuständigkeit\n\n    *   Höchstfrist\n\n\n"
                                   "*    *   7.1\n\n    *   Röhrenöfen\n\n    *   bP\n\n    *   10 Jahre\n\n\n"
                                   "*    *   7.2\n\n    *   Kälteanlagen\n");
    EXPECT_NE(betrsichv.find("<tr><td colspan=\"4\">Tabelle 12</td></tr>\n"
                             "<tr><td>Nr.</td><td>Druckanlage</td><td colspan=\"2\">Prüfungen</td></tr>\n"
                             "<tr><td></td><td></td><td>Prüfzuständigkeit</td><td>Höchstfrist</td></tr>\n"
                             "<tr><td>7.1</td><td>Röhrenöfen</td><td>bP</td><td>10 Jahre</td></tr>\n"
                             "<tr><td>7.2</td><td colspan=\"3\">Kälteanlagen</td></tr>"),
              std::string::npos)
        << betrsichv;
}

TEST(Markdown, PipeTables) {
    std::string html = render("| Stoff | Grenzwert |\n|:------|----------:|\n| Blei | 0,5 mg |\n");
    EXPECT_NE(html.find("<table class=\"tabelle\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<th style=\"text-align:left\">Stoff</th>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td style=\"text-align:right\">0,5 mg</td>"), std::string::npos) << html;
}

TEST(Markdown, FootnoteMarksAreNumberedInOrderOfUse) {
    FootnoteMarks marks;
    NoImages hooks;
    std::string html;
    renderMarkdown(prepareMarkdown("Erst[^B] dann[^A] und wieder[^B].\n", marks), hooks, html);
    EXPECT_EQ(marks.labels, (std::vector<std::string>{"B", "A"}));
    EXPECT_NE(html.find("Erst<sup class=\"fn\">1)</sup> dann<sup class=\"fn\">2)</sup> und wieder<sup class=\"fn\">1)</sup>."),
              std::string::npos)
        << html;
}

TEST(Markdown, LinksStayTextImagesGoThroughTheHook) {
    std::string html = render("N-[1-(1,3-Benzodioxol-5-yl)butan-2-yl](methyl)amin\n");
    EXPECT_NE(html.find("N-[1-(1,3-Benzodioxol-5-yl)butan-2-yl](methyl)amin"), std::string::npos) << html;
    EXPECT_EQ(html.find("<a "), std::string::npos) << html;

    NoImages hooks;
    std::string images = render("Bild: ![da.png](da.png) und ![fehlt_1.jpg](fehlt_1.jpg) Ende\n", &hooks);
    EXPECT_NE(images.find("<img src=\"normaris://images/x-da.png\" alt=\"da.png\">"), std::string::npos) << images;
    // A missing image is named where it would stand.
    EXPECT_NE(images.find(" und <span class=\"bildfehlt\">[Bild fehlt: fehlt_1.jpg]</span> Ende"), std::string::npos)
        << images;
    EXPECT_EQ(hooks.asked, (std::vector<std::string>{"da.png", "fehlt_1.jpg"}));

    // Underscores are blanks of a form, never emphasis.
    std::string blanks = render("Name: \\_\\__\\_\\__ und _____ geb. am _ _ 10 .\n");
    EXPECT_NE(blanks.find("Name: ______ und _____ geb. am _ _ 10 ."), std::string::npos) << blanks;
}

TEST(Markdown, InlineHeadings) {
    NoImages hooks;
    std::string html;
    renderInline("1. Teil **fett** <BR />(zu § 5)", hooks, html);
    EXPECT_EQ(html, "1. Teil <strong>fett</strong> <br>(zu § 5)");
}

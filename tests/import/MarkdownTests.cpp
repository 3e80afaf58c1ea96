// Markdown of the statutes to HTML: what the corpus needs beyond CommonMark.

#include <gtest/gtest.h>

#include <string>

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

TEST(Markdown, LetteredListsKeepTheirLetters) {
    std::string html = render("1.  Erste Nummer:\n\n    a)  erster Buchstabe,\n\n    b)  zweiter\n        Buchstabe;\n\n"
                              "        aa) kein Listenpunkt\n\n        bb)  Doppelbuchstabe\n\n2.  Zweite Nummer.\n");
    EXPECT_NE(html.find("<ol class=\"gliederung\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"nr\">a)</span> erster Buchstabe,"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"nr\">b)</span> zweiter\nBuchstabe;"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"nr\">bb)</span> Doppelbuchstabe"), std::string::npos) << html;
    // One blank after the letter is running text, not a list.
    EXPECT_EQ(html.find("<span class=\"nr\">aa)"), std::string::npos) << html;
    // The lettered list stays inside the first number.
    EXPECT_LT(html.find("</ol>"), html.find("Zweite Nummer")) << html;
}

TEST(Markdown, ListsOfListsAreTables) {
    std::string html = render("*    *   Nr.\n\n    *   Anlage\n\n    *   Frist\n\n\n"
                              "*    *   1\n\n    *   Dampfkessel\n\n    *   5 Jahre\n\n\n"
                              "*    *   Fußzeile über alle Spalten\n");
    EXPECT_NE(html.find("<table class=\"liste\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr><td><p>1</p></td><td><p>Dampfkessel</p></td><td><p>5 Jahre</p></td></tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td colspan=\"3\">Fußzeile über alle Spalten</td>"), std::string::npos) << html;

    // The same inside a list item, where the first cell stands further in;
    // "> 2" in a cell is a comparison, not a quote.
    std::string nested = render("1.  Fristen:\n\n    *        *   Nr.\n\n        *   > 2\n\n\n"
                                "    *        *   1\n\n        *   \u2264 1 000\n");
    EXPECT_NE(nested.find("<tr><td><p>Nr.</p></td><td><p>&gt; 2</p></td></tr>"), std::string::npos) << nested;
    EXPECT_EQ(nested.find("<blockquote>"), std::string::npos) << nested;

    // A stray item between rows stays an item; the rows around it are tables.
    std::string split = render("*    *   a\n    *   b\n\n*    *   c\n    *   d\n\n*   Zwischentext\n\n"
                               "*    *   e\n    *   f\n\n*    *   g\n    *   h\n");
    EXPECT_EQ(split.find("<table class=\"liste\">"), 0u) << split;
    EXPECT_NE(split.find("</table>\n<ul>\n<li><p>Zwischentext</p>\n</li>\n</ul>\n<table class=\"liste\">"), std::string::npos) << split;

    // An ordinary bullet list stays a list.
    std::string list = render("*   eins\n*   zwei\n");
    EXPECT_NE(list.find("<ul>"), std::string::npos) << list;
    EXPECT_EQ(list.find("<table"), std::string::npos) << list;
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
    std::string images = render("Bild: ![da.png](da.png) und ![fehlt.jpg](fehlt.jpg) Ende\n", &hooks);
    EXPECT_NE(images.find("<img src=\"normaris://images/x-da.png\" alt=\"da.png\">"), std::string::npos) << images;
    EXPECT_EQ(images.find("fehlt"), std::string::npos) << images;
    EXPECT_NE(images.find(" und  Ende"), std::string::npos) << images;
    EXPECT_EQ(hooks.asked, (std::vector<std::string>{"da.png", "fehlt.jpg"}));
}

TEST(Markdown, InlineHeadings) {
    NoImages hooks;
    std::string html;
    renderInline("1. Teil **fett** <BR />(zu § 5)", hooks, html);
    EXPECT_EQ(html, "1. Teil <strong>fett</strong> <br>(zu § 5)");
}

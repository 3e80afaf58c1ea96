// The whole import on a corpus of two small hand-made statutes.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/import/QueryColumn.h"
#include "store/ContentDatabase.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"
#include "tools/build/Checker.h"
#include "tools/build/LibraryWriter.h"
#include "tools/import/Importer.h"
#include "tools/import/StatutePages.h"

namespace fs = std::filesystem;
using namespace normaris;

namespace {

const char* const muster = R"(---
Title: Verordnung über Musteranlagen
jurabk: MusterV 2020
slug: musterv_2020
---

# Verordnung über Musteranlagen (MusterV 2020)

Ausfertigungsdatum
:   2020-05-04

Fundstelle
:   BGBl I: 2020, 123

## Abschnitt 1 - Allgemeines

### § 1 Geltungsbereich

Diese Verordnung gilt für Anlagen nach § 3 und Anhang 1.
Sie gilt nicht, soweit § 2 BeispG etwas anderes bestimmt.
![bild.png](bild.png) ![fehlt.png](fehlt.png)

### § 2 Übergangsvorschrift

Text.

## Abschnitt 2 - Pflichten

### § 3 Pflichten

Der Betreiber hat <angepasst auf 180 Euro> zu zahlen.

### Anhang 1 Prüffristen

Fristen.
)";

// Cites MusterV back, so the two statutes can be linked only if both are known before either is
// converted. Its date of issue is 2021 but its place of publication is of 2019, which shows which
// of the two decides the category.
const char* const beispiel = R"(---
Title: Beispielgesetz
jurabk: BeispG
slug: beispg
---

# Beispielgesetz (BeispG)

Ausfertigungsdatum
:   2021-01-02

Fundstelle
:   BGBl I: 2019, 7

## § 1 Zweck

Das Gesetz wird durch die MusterV ergänzt, siehe § 3 MusterV.

## § 2 Vorrang

Text.
)";

// Binary mode keeps the bytes as given, which matters for the image. The stream is a temporary and
// closes at the end of the statement, so the file is complete on return.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the file whole and unchanged. One that cannot be opened gives an empty string, which then
// fails the comparison in the test.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeCorpus(const fs::path& root, bool withBeispiel) {
    write(root / "gesetze/m/musterv_2020/index.md", muster);
    // The image is no more than the eight bytes of a PNG signature and a word. The second image
    // named in the text is not written, to provoke the report of a missing one.
    write(root / "gesetze/m/musterv_2020/bild.png", std::string("\x89PNG\r\n\x1a\n", 8) + "bild");
    // No line of the statute mentions this file; it has to be found by looking through the
    // statute's folder.
    write(root / "gesetze/m/musterv_2020/anlage.pdf", "%PDF-1.4 anlage");
    if (withBeispiel)
        write(root / "gesetze/b/beispg/index.md", beispiel);
}

using normaris::import::test::column;

// Writes a corpus and imports it in the constructor, so a test starts with a finished library.
// Everything lies in dir and goes with it.
struct Imported {
    test::TempDir dir;
    fs::path database;
    import::ImportSummary summary;
    explicit Imported(bool withBeispiel = true) {
        writeCorpus(dir.path() / "korpus", withBeispiel);
        import::ImportOptions options;
        options.source = dir.path() / "korpus";
        // The folder "bibliothek" is not made here, so the import has to create it. The log and
        // the PDF folder are expected beside the database.
        options.output = dir.path() / "bibliothek" / "normaris.dat";
        // More than one thread, so that the fixed ids and the order checked below must hold when
        // statutes are converted side by side.
        options.threads = 2;
        database = options.output;
        summary = import::importStatutes(options);
    }
};

}  // namespace

TEST(Importer, BuildsALibraryTheViewerCanRead) {
    Imported lib;
    EXPECT_EQ(lib.summary.statutes, 2u);
    // start, two letters, two overviews, 6 + 2 headings
    EXPECT_EQ(lib.summary.topics, 13u);
    EXPECT_EQ(lib.summary.images, 1u);
    EXPECT_EQ(lib.summary.missingImages, 1u);
    EXPECT_EQ(lib.summary.pdfs, 1u);

    build::CheckResult check = build::checkLibrary(lib.database);
    // The text after << is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();

    ContentDatabase db(lib.database.string());
    std::string html, title;
    db.fetchTopic("musterv_2020.p1", html, title);
    EXPECT_EQ(title, "MusterV 2020 § 1 Geltungsbereich");
    // A citation of a paragraph opens as a popup, while the annex in the next check is an ordinary
    // link. Neither names a statute, so both lead into the citing one.
    EXPECT_NE(html.find("<a href=\"musterv_2020.p3?popup\" class=\"popup\">§ 3</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"musterv_2020.anh1\">Anhang 1</a>"), std::string::npos) << html;
    // The abbreviation behind the number sends the link to the other statute. Only "§ 2" is inside
    // the link, and the abbreviation follows it as plain text.
    EXPECT_NE(html.find("<a href=\"beispg.p2?popup\" class=\"popup\">§ 2</a> BeispG"), std::string::npos) << html;
    // The file name is prefixed with the statute's id, so that images called bild.png in two
    // statutes do not collide in the library.
    EXPECT_NE(html.find("<img src=\"normaris://images/musterv_2020-bild.png\""), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"bildfehlt\">[Bild fehlt: fehlt.png]</span>"), std::string::npos) << html;

    db.fetchTopic("musterv_2020.p3", html, title);
    // The source means these brackets as text. Unescaped, a browser would take them for a tag and
    // the sentence would lose its words.
    EXPECT_NE(html.find("&lt;angepasst auf 180 Euro&gt;"), std::string::npos) << html;
    db.fetchTopic("beispg.p1", html, title);
    EXPECT_NE(html.find("<a href=\"musterv_2020.p3?popup\" class=\"popup\">§ 3</a> MusterV"), std::string::npos) << html;

    db.fetchTopic("musterv_2020", html, title);
    // The three bytes are the UTF-8 form of an en dash, which joins abbreviation and full title.
    EXPECT_EQ(title, "MusterV 2020 \xE2\x80\x93 Verordnung über Musteranlagen");
    EXPECT_NE(html.find("4. Mai 2020"), std::string::npos) << html;
    EXPECT_NE(html.find("BGBl I: 2020, 123"), std::string::npos) << html;
    // The link target is built from "pdf", the statute's id and the file name without its
    // extension. The copy in the folder "pdf" has the same stem, as checked below.
    EXPECT_NE(html.find("<a href=\"pdfmusterv_2020-anlage\">anlage.pdf</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"musterv_2020.p2\">§ 2 Übergangsvorschrift</a>"), std::string::npos) << html;
    EXPECT_EQ(read(lib.database.parent_path() / "pdf" / "musterv_2020-anlage.pdf"), "%PDF-1.4 anlage");

    // The contents: start, the letter, the statute, its sections.
    db.fetchTopic("start", html, title);
    EXPECT_NE(html.find("<a href=\"index-m\">M</a>"), std::string::npos) << html;
    db.fetchTopic("index-m", html, title);
    EXPECT_NE(html.find("<a href=\"musterv_2020\">"), std::string::npos) << html;
    std::string parent, next, previous;
    db.fetchNavigation("musterv_2020.p2", parent, next, previous);
    // Section 1 is the parent. The next topic is § 3 although the heading of section 2 lies
    // between, so the reader pages from one paragraph to another and not through headings.
    EXPECT_EQ(parent, "musterv_2020.ab1");
    EXPECT_EQ(previous, "musterv_2020.p1");
    EXPECT_EQ(next, "musterv_2020.p3");
    db.fetchNavigation("musterv_2020.anh1", parent, next, previous);
    // In the source the annex stands one level below section 2, but it belongs to the statute as a
    // whole and is attached there.
    EXPECT_EQ(parent, "musterv_2020");
    db.fetchNavigation("musterv_2020", parent, next, previous);
    EXPECT_EQ(parent, "index-m");
    db.fetchNavigation("beispg.p2", parent, next, previous);
    // The last paragraph of a statute has no successor, even where another statute follows in the
    // library.
    EXPECT_EQ(next, "") << "Next stays inside the statute";

    // One print group per statute, holding all its topics in order.
    std::string printed;
    StringSink sink(printed);
    // Asked for by one paragraph, the group still prints the entire statute.
    db.writePrintGroup("musterv_2020.p3", sink, "<hr>");
    std::size_t parts = 0;
    // Counts the separators: each hit is stepped over by one position, so that the next search
    // cannot find it again. One per topic gives 7, the overview and six headings.
    for (std::size_t at = 0; (at = printed.find("<hr>", at)) != std::string::npos; ++at)
        ++parts;
    EXPECT_EQ(parts, 7u);

    // Log beside the output.
    std::string log = read(lib.summary.log);
    EXPECT_EQ(lib.summary.log, lib.database.parent_path() / "normaris.log");
    // The number refers to the source file, front matter included, so an editor can jump to it.
    EXPECT_NE(log.find("index.md:21: Das Bild \"fehlt.png\" fehlt"), std::string::npos) << log;
}

TEST(Importer, KeywordsAndCategories) {
    Imported lib;
    // The keywords are compared as the bytes the library stores, in Windows-1252. In the expected
    // list the literals are split after an escape because a hex escape would swallow a following b
    // or f as another digit.
    std::vector<std::string> keywords = column(lib.database, "SELECT keyword FROM keywords ORDER BY keyword");
    // Windows-1252 bytes: "Ü" (0xDC) after every ASCII letter.
    const std::vector<std::string> expected = {
        "Allgemeines", "BeispG", "Beispielgesetz", "Geltungsbereich", "MusterV", "MusterV 2020", "Pflichten",
        "Pr\xFC" "ffristen", "Verordnung \xFC" "ber Musteranlagen", "Vorrang", "Zweck", "\xDC" "bergangsvorschrift"};
    // "MusterV" stands beside "MusterV 2020", so the statute is also found without the year.
    // Headings give their words without the number, "Zweck" and not "§ 1 Zweck".
    EXPECT_EQ(keywords, expected);
    std::vector<std::string> linked = column(
        lib.database,
        "SELECT i.topic_textID FROM keywords k JOIN topic_keywords tk ON tk.keywordID = k.keywordID "
        "JOIN topic_ids i ON i.topicID = tk.topicID WHERE k.keyword = 'Geltungsbereich'");
    // The keyword leads to the paragraph whose heading it comes from, not to the overview of the
    // statute.
    EXPECT_EQ(linked, std::vector<std::string>{"musterv_2020.p1"});

    std::vector<std::string> categories =
        column(lib.database, "SELECT type || ' ' || title FROM categories ORDER BY type, title");
    // Type g sorts by kind of statute, type n by year of publication. BeispG appears under 2019,
    // the year in its "BGBl I: 2019, 7", although it was issued in 2021.
    EXPECT_EQ(categories, (std::vector<std::string>{"g Gesetze", "g Verordnungen", "n BGBl I 2019", "n BGBl I 2020"}));
    std::vector<std::string> listed = column(
        lib.database, "SELECT tc.listtitle FROM topic_categories tc JOIN categories c ON c.categoryID = tc.categoryID "
                      "WHERE c.title = 'BGBl I 2020'");
    // The entry ends with the page, taken from "BGBl I: 2020, 123"; volume and year are already in
    // the title of the category.
    EXPECT_EQ(listed, std::vector<std::string>{"MusterV 2020 \xE2\x80\x93 Verordnung über Musteranlagen (S. 123)"});
}

TEST(Importer, IdsDoNotDependOnTheRestOfTheCorpus) {
    // Two imports of the same statute, one with a second statute beside it and one alone. Equal
    // ids mean that links and notes survive when other statutes come or go.
    Imported both(true);
    Imported alone(false);
    const std::string sql = "SELECT topic_textID FROM topic_ids WHERE topic_textID LIKE 'musterv%' ORDER BY 1";
    EXPECT_EQ(column(both.database, sql), column(alone.database, sql));
    // Two empty lists would be equal as well. The seven, overview and six headings, rule that out.
    EXPECT_EQ(column(both.database, sql).size(), 7u);
}

namespace {

// An ordinance with an enabling formula, annexes 2 and 2B and a table of
// marks, an annex with a model statute of its own paragraphs, a statute in the folder "1", and an entry that is no statute.
const char* const kessel = R"(---
Title: Verordnung über Kesselanlagen
jurabk: KesselV
slug: kesselv
---

# Verordnung über Kesselanlagen (KesselV)

## Eingangsformel

Auf Grund des § 3 Abs. 1 in Verbindung mit § 2 des Beispielgesetzes
verordnet die Bundesregierung:

## § 1 Anwendungsbereich

Die Kessel nach Anlage 2B sind zu prüfen; für die übrigen gilt
Anlage 2. Die Pflichten nach § 3 bleiben unberührt.

## § 3 Pflichten

Schwere Verstöße sind:

1.  aus dem Beispielgesetz:

    a)  Verstöße nach § 2,


2.  aus dem Gerätegesetz:

    a)  Verstöße nach § 1,


3.  Verstöße nach § 1.

Der Betreiber hat jeden Kessel jährlich zu prüfen (Kesselprüfung). Über
die Kesselprüfung ist ein Bericht zu schreiben.

## Anlage 2 Kessel

Text.

## Anlage 2B Sonderkessel

*    *   Kessel

    *   geschützt


*    *   Dampfkessel

    *   +

## Anlage 3 Mustersatzung

## § 1

Der Verein verfolgt gemeinnützige Zwecke.
)";

// The abbreviation begins with a digit, which puts the statute in the folder "1" and not under a
// letter. Its one paragraph has no heading text, so its title ends with the number.
const char* const goldmuenz = R"(---
Title: Gesetz über die Ausprägung einer 1-DM-Goldmünze
jurabk: 1-DM-GoldmünzG
slug: 1-dm-goldmuenzg
---

# Gesetz über die Ausprägung einer 1-DM-Goldmünze (1-DM-GoldmünzG)

## § 1

Die Bundesrepublik prägt eine Goldmünze.
)";

}  // namespace

namespace {

// Two ordinances whose abbreviations sort by number, one with the source's
// "(XXXX)" headings and a list of amendments not yet worked in.
const char* const gsgv9 = R"(---
Title: Neunte Verordnung zum Produktsicherheitsgesetz
jurabk: GSGV 9
slug: gsgv_9
---

# Neunte Verordnung zum Produktsicherheitsgesetz (GSGV 9)

Ausfertigungsdatum
:   1993-05-12

Änderung durch
:   Art. 1 V v. 1.2.2021 I 100 textlich nachgewiesen

Änderung durch
:   Art. 2 V v. 1.3.2021 I 200 textlich nachgewiesen

## (XXXX)

Text der Bekanntmachung.

## (XXXX) Abbildung der Maschine

Bild.
)";

// As plain text "GSGV 14" would sort before "GSGV 9", so this pair shows whether the number is
// compared as a number. The year at the end must not hide the short form "GSGV 14".
const char* const gsgv14 = R"(---
Title: Vierzehnte Verordnung zum Produktsicherheitsgesetz
jurabk: GSGV 14 2016
slug: gsgv_14_2016
---

# Vierzehnte Verordnung zum Produktsicherheitsgesetz (GSGV 14 2016)

## § 1 Anwendungsbereich

Text.
)";

struct Mended {
    // Has to stand before corpus, whose initialiser uses it; members are initialised in the order
    // of their declaration.
    test::TempDir dir;
    fs::path corpus = dir.path() / "korpus";
    import::ImportOptions options;
    import::ImportSummary summary;
    Mended() {
        write(corpus / "gesetze/b/beispg/index.md", beispiel);
        write(corpus / "gesetze/k/kesselv/index.md", kessel);
        write(corpus / "gesetze/1/1-dm-goldmuenzg/index.md", goldmuenz);
        // A folder without index.md is no statute. It makes the one skipped entry that the log has
        // to report beside the five imported statutes.
        write(corpus / "gesetze/k/leer/liesmich.txt", "kein index.md");
        write(corpus / "gesetze/g/gsgv_9/index.md", gsgv9);
        write(corpus / "gesetze/g/gsgv_14_2016/index.md", gsgv14);
        options.source = corpus;
        options.output = dir.path() / "normaris.dat";
        options.threads = 2;
        summary = import::importStatutes(options);
    }
};

}  // namespace

// The folder "1" is read; what is no statute is counted and named.
TEST(Importer, EveryFolderIsReadNothingSkippedSilently) {
    Mended lib;
    const import::ImportSummary& summary = lib.summary;
    const fs::path& corpus = lib.corpus;
    const import::ImportOptions& options = lib.options;
    // The folder "leer" counts neither as a statute nor silently as nothing: it must turn up in
    // the log by its path and in the total.
    EXPECT_EQ(summary.statutes, 5u);
    std::string log = read(summary.log);
    EXPECT_NE(log.find("Übersprungen: " + (corpus / "gesetze/k/leer").string() + ": keine Vorschrift (ohne index.md)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("5 Vorschriften (1 Einträge übersprungen)"), std::string::npos) << log;
    ContentDatabase db(options.output.string());
    std::string html, title;
    // The ids are looked up by their beginning, so this test does not depend on their exact form.
    // Two are expected, for the overview and for § 1.
    std::vector<std::string> gold = column(options.output, "SELECT topic_textID FROM topic_ids WHERE topic_textID LIKE '1-dm-%'");
    ASSERT_EQ(gold.size(), 2u);
    db.fetchTopic(gold[1], html, title);
    EXPECT_EQ(title, "1-DM-GoldmünzG § 1");
    db.fetchTopic("start", html, title);
    // Statutes that begin with a digit share one contents page, labelled with the range 0 to 9 but
    // with the id index-0.
    EXPECT_NE(html.find("<a href=\"index-0\">0\xE2\x80\x93" "9</a>"), std::string::npos) << html;
    db.fetchTopic("index-0", html, title);
    EXPECT_NE(html.find("<a href=\"" + gold[0] + "\">"), std::string::npos) << html;
}

TEST(Importer, CitationsLeadToTheLawTheyName) {
    Mended lib;
    ContentDatabase db(lib.options.output.string());
    std::string html, title;
    // The enabling formula cites the enabling act, not the ordinance.
    db.fetchTopic("kesselv.ein", html, title);
    // KesselV has a § 3 of its own, so a link to it would look right and be wrong. The formula
    // means the act it names at the end, and since that act has no § 3 in this corpus, the number
    // gets no link.
    EXPECT_EQ(html.find("kesselv.p3"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"beispg.p2?popup\" class=\"popup\">§ 2</a> des Beispielgesetzes"), std::string::npos)
        << html;
    // Anlage 2B is not Anlage 2.
    db.fetchTopic("kesselv.p1", html, title);
    // fetchTopic returns UTF-8, so the literal can be compared directly. topicTitle, used next,
    // returns the stored bytes, which is why the expected text goes through ansi() there; the
    // suffix _2 in that id marks the second § 1 of the statute.
    EXPECT_EQ(title, "KesselV § 1 Anwendungsbereich");
    // The model statute's § 1 is named with its annex, not as the ordinance's.
    EXPECT_EQ(db.topicTitle("kesselv.p1_2"), ansi("KesselV Anlage 3 § 1"));
    // The word after the link is part of the search text. It shows that the letter was taken into
    // the link and that nothing was cut from the sentence.
    EXPECT_NE(html.find("<a href=\"kesselv.anl2b\">Anlage 2B</a> sind"), std::string::npos) << html;
    // The full stop ends the sentence and stays outside the link. It must not be read as a part of
    // the annex number.
    EXPECT_NE(html.find("<a href=\"kesselv.anl2\">Anlage 2</a>. Die"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"kesselv.p3?popup\" class=\"popup\">§ 3</a> bleiben"), std::string::npos) << html;
    // A list's items cite the statute its lead-in names, or none the library has.
    db.fetchTopic("kesselv.p3", html, title);
    EXPECT_NE(html.find("nach <a href=\"beispg.p2?popup\" class=\"popup\">§ 2</a>,"), std::string::npos) << html;
    // The lead-in names a statute that the library does not have. The number must stay plain text,
    // although both KesselV and BeispG have a § 1 it could wrongly lead to.
    EXPECT_NE(html.find("Verstöße nach § 1,"), std::string::npos) << html;
    // The third item has no lead-in of its own, and the one before it no longer applies, so the
    // citation falls back to the ordinance itself.
    EXPECT_NE(html.find("nach <a href=\"kesselv.p1?popup\" class=\"popup\">§ 1</a>."), std::string::npos) << html;
    // The protection cross of a table stays in its cell.
    db.fetchTopic("kesselv.anl2b", html, title);
    // A lone plus sign could also be read as markup or be dropped as an empty cell. It has to
    // arrive as the content of the second column.
    EXPECT_NE(html.find("<td>Dampfkessel</td><td>+</td>"), std::string::npos) << html;
}

// A term the text defines is a keyword leading to the defining paragraph;
// a statute is found by the forms it is cited by.
TEST(Importer, DefinitionsAndCitationFormsAreKeywords) {
    Mended lib;
    // The one definition is the term in brackets in § 3 of KesselV, "(Kesselprüfung)", which the
    // next sentence then uses.
    EXPECT_EQ(lib.summary.definitions, 1u);
    // Follows a keyword through the linking table to its topics. The keyword has to be passed as
    // Windows-1252 bytes, as it is stored, so a name with an umlaut is written with an escape.
    auto topicsOf = [&](const std::string& keyword) {
        return column(lib.options.output,
                      "SELECT i.topic_textID FROM keywords k JOIN topic_keywords tk ON tk.keywordID = k.keywordID "
                      "JOIN topic_ids i ON i.topicID = tk.topicID WHERE k.keyword = '" + keyword + "'");
    };
    EXPECT_EQ(topicsOf("Kesselpr\xFC" "fung"), std::vector<std::string>{"kesselv.p3"});
    // The source writes "GSGV 9", but the ordinance is also cited with the number in front. Both
    // forms should find it.
    EXPECT_EQ(topicsOf("9. GSGV"), std::vector<std::string>{"gsgv_9"});
    EXPECT_EQ(topicsOf("GSGV 14"), std::vector<std::string>{"gsgv_14_2016"});
    // "Text" is what the contents show for a heading that has only the source's placeholder. It
    // says nothing about the topic and must not become a keyword.
    EXPECT_TRUE(topicsOf("Text").empty());
}

// Contents a reader can use: numbers in their order, no placeholders of the
// source, the amendments after the contents.
TEST(Importer, ContentsPagesAReaderCanUse) {
    Mended lib;
    ContentDatabase db(lib.options.output.string());
    std::string html, title;
    db.fetchTopic("index-g", html, title);
    // The positions of the two entries in the page are compared below, which tests their order
    // without fixing the markup between them.
    std::size_t nine = html.find("<span class=\"abk\">GSGV 9</span></a> \xE2\x80\x93 Neunte Verordnung");
    std::size_t fourteen = html.find("<span class=\"abk\">GSGV 14 2016</span>");
    ASSERT_NE(nine, std::string::npos) << html;
    ASSERT_NE(fourteen, std::string::npos) << html;
    EXPECT_LT(nine, fourteen);
    db.fetchTopic("gsgv_9", html, title);
    EXPECT_EQ(html.find("XXXX"), std::string::npos) << html;
    // A heading of nothing but the placeholder gets the neutral word "Text", while one with words
    // after it keeps just these. The ids h1 and h2 count the headings that have no number.
    EXPECT_NE(html.find("<a href=\"gsgv_9.h1\">Text</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"gsgv_9.h2\">Abbildung der Maschine</a>"), std::string::npos) << html;
    std::size_t contents = html.find("<h2>Inhalt</h2>");
    std::size_t amendments = html.find("<h2>Änderungen</h2>");
    // Without this assertion a missing heading would give npos, the largest value, and the
    // comparison with the contents would pass for the wrong reason.
    ASSERT_NE(amendments, std::string::npos) << html;
    EXPECT_LT(contents, amendments);
    EXPECT_LT(amendments, html.find("Art. 1 V v. 1.2.2021"));
    // Together with the checks above this fixes the order of the page: the data of the statute,
    // its contents, then the amendments not yet worked in.
    EXPECT_LT(html.find("Ausfertigungsdatum"), contents);
    db.fetchTopic("gsgv_9.h2", html, title);
    EXPECT_EQ(title, "GSGV 9 Abbildung der Maschine");
}

TEST(Importer, RefusesWhatIsNoCorpus) {
    test::TempDir dir;
    import::ImportOptions options;
    options.source = dir.path() / "gibt-es-nicht";
    options.output = dir.path() / "normaris.dat";
    // First case: the source folder does not exist.
    EXPECT_THROW(import::importStatutes(options), import::ImportError);
    // Second case: the folder exists but has no "gesetze" in it. The next one adds that, with a
    // single statute that cannot be read.
    options.source = dir.path();
    EXPECT_THROW(import::importStatutes(options), import::ImportError);

    // A corpus of nothing but unreadable statutes is no corpus either.
    write(dir.path() / "gesetze/k/kaputt/index.md", "# Ohne Vorspann\n");
    EXPECT_THROW(import::importStatutes(options), import::ImportError);
    // None of the three attempts may leave a library behind, not even an empty one from the last,
    // where the statute is found and then fails.
    EXPECT_FALSE(fs::exists(options.output));
}

// A title a reader sees in a list tells the units apart: a unit inside an
// annex names the annex (BetrSichV Anhang 1 Abschnitt 1), a paragraph inside
// an article the article (BGBEG Art 247 § 16), units of one title their
// parents (the agreements of SokaSiG).
TEST(Importer, TitlesTellUnitsApart) {
    // Articles and paragraphs stand on the same heading level here, so what contains what has to
    // come from the kind of the heading and not from its depth. The annexes repeat "Abschnitt I"
    // and "§ 26 Schluss", and the last two headings are identical.
    const char* const text = R"(---
Title: Einführungsgesetz
jurabk: EG
---

# Einführungsgesetz (EG)

## Art 246 Informationspflichten

## § 1 Unterrichtung

## Art 247 Verbraucherdarlehen

## § 1 Unterrichtung

## Anhang 1 Prüfungen

### Abschnitt 1 - Krane

### Abschnitt 2 - Krane

## Anlage 2 Tarifvertrag Ost

### Abschnitt I

#### § 26 Schluss

## Anlage 3 Tarifvertrag West

### Abschnitt I

#### § 26 Schluss

#### § 27

#### Leistungshöhe

#### Leistungshöhe
)";
    import::Catalogue catalogue;
    import::StatuteInfo info;
    // The front matter of this text has no slug, and no importer runs here to derive an id, so the
    // entry is filled in by hand.
    info.id = "eg";
    info.abbreviation = "EG";
    info.title = "Einführungsgesetz";
    catalogue.add(info, {}, {});
    // The catalogue has to be finished before a statute is converted against it. The 0 in the next
    // call is the position of the only entry added.
    catalogue.finish();
    import::ConvertedStatute converted = import::convertStatute(catalogue, 0, text);
    // The titles are collected in the order of the topics, so the comparison covers the sequence
    // as well: one overview and sixteen headings.
    std::vector<std::string> titles;
    for (const build::TopicRecord& topic : converted.topics)
        titles.push_back(topic.title);
    // A paragraph in a section of an annex is named by the annex alone, "EG Anlage 2 § 26 Schluss"
    // without "Abschnitt I". Of the two equal headings at the end the first takes up the § 27
    // before it and the second only the annex, which is enough to tell them apart.
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "EG \xE2\x80\x93 Einführungsgesetz", "EG Art 246 Informationspflichten",
                          "EG Art 246 § 1 Unterrichtung", "EG Art 247 Verbraucherdarlehen",
                          "EG Art 247 § 1 Unterrichtung", "EG Anhang 1 Prüfungen", "EG Anhang 1 Abschnitt 1 - Krane",
                          "EG Anhang 1 Abschnitt 2 - Krane", "EG Anlage 2 Tarifvertrag Ost", "EG Anlage 2 Abschnitt I",
                          "EG Anlage 2 § 26 Schluss", "EG Anlage 3 Tarifvertrag West", "EG Anlage 3 Abschnitt I",
                          "EG Anlage 3 § 26 Schluss", "EG Anlage 3 § 27", "EG Anlage 3 § 27 Leistungshöhe",
                          "EG Anlage 3 Leistungshöhe"}));
}

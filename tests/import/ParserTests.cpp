// Taking a statute file apart: front matter, metadata, headings, footnotes;
// heading numbers and the ids made from them.

#include <gtest/gtest.h>

#include "tools/build/LibraryWriter.h"
#include "tools/import/Designation.h"
#include "tools/import/Ids.h"
#include "tools/import/StatuteFile.h"

using namespace normaris::import;

namespace {

const char* const betrieb = R"(---
Title: Verordnung über den Betrieb von
  Musteranlagen
jurabk: MusterV 2020
layout: default
)" "origslug: musterv_2020\n" R"(slug: musterv_2020

---

# Verordnung über den Betrieb von Musteranlagen (MusterV 2020)

Ausfertigungsdatum
:   2020-05-04

Fundstelle
:   BGBl I: 2020, 123

Zuletzt geändert durch
:   Art. 2 V v. 1.2.2021
    I 99

Stand: Zuletzt geändert durch Art. 2 V v. 1.2.2021 I 99

## Abschnitt 1 - Allgemeines

### § 1 Geltungsbereich

Text von § 1.[^F1]

### § 2

Text von § 2.

##

Fortsetzung ohne Überschrift.

## Abschnitt 2

## Pflichten

### § 3 Pflichten des Betreibers

[^F1]:     Die Fußnote
    mit zwei Zeilen.

### Anlage 1 (zu § 3) Muster

## Abschnitt 1

## Prüfungen im Anhang

Text der Anlage.
)";

}  // namespace

TEST(StatuteFile, FrontMatterMetadataAndSections) {
    StatuteFile file = parseStatuteFile(betrieb);
    EXPECT_EQ(file.title, "Verordnung über den Betrieb von Musteranlagen");
    EXPECT_EQ(file.abbreviation, "MusterV 2020");
    EXPECT_EQ(file.slug, "musterv_2020");
    // Three terms are each followed by a ":" line. The "Stand:" line has no such shape, so it
    // counts as preamble text and not as a fourth entry.
    ASSERT_EQ(file.metadata.size(), 3u);
    EXPECT_EQ(file.metadata[0].term, "Ausfertigungsdatum");
    EXPECT_EQ(file.metadata[0].value, "2020-05-04");
    EXPECT_EQ(file.find("Fundstelle")->value, "BGBl I: 2020, 123");
    // The value runs over two source lines, "Art. 2 V v. 1.2.2021" and an indented "I 99". They
    // come back joined by one space, without the indentation.
    EXPECT_EQ(file.find("Zuletzt geändert durch")->value, "Art. 2 V v. 1.2.2021 I 99");
    EXPECT_NE(file.preamble.find("Stand: Zuletzt"), std::string::npos);

    std::vector<std::string> titles;
    for (const Section& s : file.sections)
        titles.push_back(s.title);
    // The empty "##" continues § 2; "Abschnitt 2" takes the heading after it as its title.
    EXPECT_EQ(titles, (std::vector<std::string>{"Abschnitt 1 - Allgemeines", "§ 1 Geltungsbereich", "§ 2",
                                                "Abschnitt 2 - Pflichten", "§ 3 Pflichten des Betreibers",
                                                "Anlage 1 (zu § 3) Muster", "Abschnitt 1 - Prüfungen im Anhang"}));
    EXPECT_NE(file.sections[2].body.find("Fortsetzung ohne"), std::string::npos);
    // Lines are counted from 1 over the whole source text, front matter included, not from the end
    // of the front matter.
    EXPECT_EQ(file.sections[1].line, 27);

    // § under its Abschnitt; the annex beside the Abschnitte, its own
    // "Abschnitt 1" below it.
    std::vector<int> parents;
    for (const Section& s : file.sections)
        parents.push_back(s.parent);
    // Each entry is the index of the section above, or -1 for none. "Anlage 1" (5) is written as
    // "###" after "## Abschnitt 2" and still gets -1, while the "## Abschnitt 1" after it (6)
    // points to 5 although its level is the higher one. The number of "#" signs alone therefore
    // does not settle the parent.
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 0, -1, 3, -1, 5}));

    ASSERT_EQ(file.footnotes.size(), 1u);
    EXPECT_EQ(file.footnotes[0].label, "F1");
    // A note keeps its line break and loses only the indentation, unlike a metadata value, whose
    // lines are joined by a space.
    EXPECT_EQ(file.footnotes[0].text, "Die Fußnote\nmit zwei Zeilen.");
    // The note belongs to the section where its definition stands, § 3 (index 4), and not to § 1
    // (index 1), where the text refers to it.
    EXPECT_EQ(file.footnotes[0].section, 4);
    // The definition is taken out of the body once it is stored as a footnote, so its text is not
    // held twice.
    EXPECT_EQ(file.sections[4].body.find("[^F1]:"), std::string::npos);
}

TEST(StatuteFile, TitleStandingBeforeTheFrontMatter) {
    // Title is empty and the "#" line holds only the abbreviation, so the two lines before the
    // first "---" supply the whole title, joined by a space.
    StatuteFile empty = parseStatuteFile("Verordnung über die Ausbildung\nzum Muster\n---\nTitle: ''\njurabk: MAusbV\n"
                                         "slug: mausbv\n---\n\n#  (MAusbV)\n\nText.\n");
    EXPECT_EQ(empty.title, "Verordnung über die Ausbildung zum Muster");
    // Here the title is split between both places: "Gesetz über den Aufenthalt" stands before the
    // front matter and "und die Integration" inside it. The leading part must come first.
    StatuteFile continued = parseStatuteFile("Gesetz\nüber den Aufenthalt\n---\nTitle: und die Integration\n"
                                             "jurabk: AufG\nslug: aufg\n---\n\n# und die Integration (AufG)\n");
    EXPECT_EQ(continued.title, "Gesetz über den Aufenthalt und die Integration");
    // In a single-quoted value a doubled quote stands for one quote, and the value may run on to
    // an indented line. The text ends right after the closing "---", so a file without any body is
    // accepted.
    StatuteFile quoted = parseStatuteFile("---\nTitle: 'Gesetz zum ''Vertrag'' über\n  die Grundlagen'\njurabk: VG\n---\n");
    EXPECT_EQ(quoted.title, "Gesetz zum 'Vertrag' über die Grundlagen");
}

// pandoc wraps a long heading onto the next lines; all of it is the heading.
TEST(StatuteFile, HeadingsWrappedOntoTheNextLine) {
    StatuteFile file = parseStatuteFile("---\nTitle: W\njurabk: W\n---\n\n# W (W)\n\n"
                                        "## Anlage 3 **Geländer, Zäune, Mauern, Böschungsbefestigungen an Straßen und\n"
                                        "Wegen**\n\nText.\n\n## „\\_\\_\\\n\\_\\_“\n");
    ASSERT_EQ(file.sections.size(), 2u);
    // The heading field keeps the ** marks, while title and designation.rest below are plain text.
    // Joining the lines has to come before the marks are removed, since the pair opens on one line
    // and closes on the next.
    EXPECT_EQ(file.sections[0].heading,
              "Anlage 3 **Geländer, Zäune, Mauern, Böschungsbefestigungen an Straßen und Wegen**");
    EXPECT_EQ(file.sections[0].title, "Anlage 3 Geländer, Zäune, Mauern, Böschungsbefestigungen an Straßen und Wegen");
    EXPECT_EQ(file.sections[0].designation.rest, "Geländer, Zäune, Mauern, Böschungsbefestigungen an Straßen und Wegen");
    EXPECT_EQ(file.sections[0].body, "\nText.\n\n");
    EXPECT_EQ(file.sections[0].bodyLine, 10);
    // A backslash at the end of the line is pandoc's line break.
    EXPECT_EQ(file.sections[1].heading, "„\\_\\_ \\_\\_“");
}

// Where the contents tree puts a heading, whatever level the source gives it
// (taken from AujeszkKrV, BGBEG and SokaSiG).
TEST(StatuteFile, AnnexesBesideTheMainTextParagraphsInTheirArticles) {
    struct Case {
        const char* body;
        std::vector<int> parents;
    };
    // Parents are indexes into the sections of the same body. The last two cases differ in one
    // point: with "## § 1" after the annex heading, the annex has begun its own count and the
    // later "§ 3" stays with it (parent 2). Without that, "§ 3" follows the main text's "§ 2" and
    // gets -1.
    const Case cases[] = {
        // An annex written below the main text's last division, which has no
        // number of its own, stands beside it.
        {"## V. - Schlussvorschriften\n\n### § 14 Inkrafttreten\n\n### Anlage 1 Voraussetzungen\n\n"
         "### Anlage 2 Untersuchungen\n",
         {-1, 0, -1, -1}},
        // ... or in the group that gathers the annexes.
        {"## § 1 Zweck\n\n## Anlagen\n\n#### Anlage 1 Muster\n\n#### Anlage 2 Muster\n", {-1, -1, 1, 1}},
        // "#### Art 247" and "#### § 16" on one level: the paragraph is the article's.
        {"## Siebter Teil\n\n#### Art 247 Informationspflichten\n\n#### § 1 Vorvertragliche Information\n\n"
         "#### (XXXX) §§ 8 und 9 (weggefallen)\n\n"
         "#### § 16 Unterrichtung bei Überziehungsmöglichkeiten\n\n#### Art 248 Zahlungsdienste\n",
         {-1, 0, 1, 1, 1, 0}},
        // An agreement's "§ 26" and "§ 3" after its annex heading are the
        // agreement's; a "§ 3" that carries on the main text after "§ 2" is not.
        {"## § 1 Geltung\n\n## § 2 Inkrafttreten\n\n### Anlage 1 (zu § 1)\n\n## § 1\n\n## § 26 Schluss\n\n"
         "## § 3 Nachtrag\n",
         {-1, -1, -1, 2, 2, 2}},
        {"## § 1 Geltung\n\n## § 2 Inkrafttreten\n\n### Anlage 1 (zu § 1)\n\n## Abschnitt 1\n\n## § 3 Nachtrag\n",
         {-1, -1, -1, 2, -1}},
    };
    for (const Case& c : cases) {
        // The "#" title line yields no section, so index 0 is the first heading of the case's
        // body.
        StatuteFile file = parseStatuteFile(std::string("---\nTitle: W\njurabk: W\n---\n\n# W (W)\n\n") + c.body);
        std::vector<int> parents;
        for (const Section& s : file.sections)
            parents.push_back(s.parent);
        EXPECT_EQ(parents, c.parents) << c.body;
    }
}

// "[^a]: [^b]: text" (BetrSichV Anhang 2): the text is the second note's;
// the first has none in the source, and never a copy of it.
TEST(StatuteFile, FootnotePairsKeepOneText) {
    StatuteFile file = parseStatuteFile("---\nTitle: W\njurabk: W\n---\n\n# W (W)\n\n## § 1 Prüfung\n\n"
                                        "Frist[^a] und Umfang[^b].\n\n"
                                        "[^a]: [^b]:     Innere Prüfungen müssen durchgeführt werden.\n");
    // One source line with two labels gives two notes, in the order of the labels. The first is
    // kept with an empty text, not dropped.
    ASSERT_EQ(file.footnotes.size(), 2u);
    EXPECT_EQ(file.footnotes[0].label, "a");
    EXPECT_EQ(file.footnotes[0].text, "");
    EXPECT_EQ(file.footnotes[1].label, "b");
    EXPECT_EQ(file.footnotes[1].text, "Innere Prüfungen müssen durchgeführt werden.");
}

TEST(StatuteFile, RefusesAFileWithoutFrontMatter) {
    EXPECT_THROW(parseStatuteFile("# Nur eine Überschrift\n\nText\n"), StatuteFormatError);
    // An opening "---" without a closing one is refused too. Text before the front matter is
    // allowed, as tested above, so a first line other than "---" is no ground for refusal by
    // itself.
    EXPECT_THROW(parseStatuteFile("---\nTitle: Offen\n"), StatuteFormatError);
}

TEST(StatuteFile, PlainHeadingText) {
    // The two spaces and the break tag together become a single space, so the words on either side
    // neither run together nor stand apart.
    EXPECT_EQ(plainInline("**Abschnitt 1**  <BR />(Zu § 5)"), "Abschnitt 1 (Zu § 5)");
    // The footnote mark disappears with its label, but an escaped star is text and stays, without
    // its backslash.
    EXPECT_EQ(plainInline("§ 3 Titel[^F3_01] mit \\*Stern"), "§ 3 Titel mit *Stern");
}

TEST(Designation, KeysAndTitles) {
    struct Case {
        const char* title;
        const char* key;
        const char* rest;
    };
    // A key is a short prefix for the kind plus the number in lower case. A range takes its first
    // number ("§§ 1 bis 3" gives p1) and an ordinal word counts as a number ("Zweiter Teil" gives
    // t2). "(zu § 2)" is left out of rest when a title follows, but is itself the rest when
    // nothing does. "Art und Weise" has no number after "Art" and so gets no key.
    const Case cases[] = {
        {"§ 18 Erlaubnispflicht", "p18", "Erlaubnispflicht"},
        {"§ 18a Ausnahmen", "p18a", "Ausnahmen"},
        {"§ 1.01 Begriffsbestimmungen", "p1.01", "Begriffsbestimmungen"},
        {"§§ 1 bis 3 (weggefallen)", "p1", "(weggefallen)"},
        {"Art 5", "a5", ""},
        {"Artikel 12 - Schlussvorschriften", "a12", "Schlussvorschriften"},
        {"Anlage 1 (zu § 2) Muster", "anl1", "Muster"},
        {"Anlage (zu § 5)", "anl", "(zu § 5)"},
        {"Anhang II Prüfvorschriften", "anhii", "Prüfvorschriften"},
        {"Abschnitt 1 - Anwendungsbereich", "ab1", "Anwendungsbereich"},
        {"Zweiter Teil Schlussbestimmungen", "t2", "Schlussbestimmungen"},
        {"Eingangsformel", "ein", "Eingangsformel"},
        {"Schlußformel", "schl", "Schlußformel"},
        {"Geltungsbereich", "", ""},
        {"(XXXX)", "", ""},
        {"Art und Weise der Prüfung", "", ""},
    };
    for (const Case& c : cases) {
        Designation d = parseDesignation(c.title);
        EXPECT_EQ(d.key, c.key) << c.title;
        // Rows with an empty key check only that the key is empty; their rest column is not
        // compared.
        if (*c.key) {
            EXPECT_EQ(d.rest, c.rest) << c.title;
        }
    }
    // A zero byte where the number stands is no Roman numeral.
    EXPECT_EQ(parseDesignation(std::string_view("Abschnitt \0 - Titel", 19)).key, "");
    // A division with a number but no title is structural; a title of its own makes it not so.
    EXPECT_TRUE(parseDesignation("Abschnitt 3").structural);
    EXPECT_FALSE(parseDesignation("Abschnitt 3 - Titel").structural);
    // A citation must give the same key as the heading it points to: "§ 18a Ausnahmen" above also
    // yields p18a, and "Anhang II" yields anhii. A Roman numeral is no paragraph number, hence the
    // empty result for "II".
    EXPECT_EQ(citationKey(CitedKind::Paragraph, "18a"), "p18a");
    EXPECT_EQ(citationKey(CitedKind::Anhang, "II"), "anhii");
    EXPECT_EQ(citationKey(CitedKind::Paragraph, "II"), "");
}

TEST(Ids, ValidShortAndStable) {
    // This slug has 14 characters and passes unchanged; the next one has 20 and comes out with 14.
    EXPECT_EQ(statuteId("betrsichv_2015"), "betrsichv_2015");
    std::string longId = statuteId("aug_1abs2bek_02-1989");
    EXPECT_EQ(longId.size(), 14u);
    EXPECT_EQ(longId, statuteId("aug_1abs2bek_02-1989"));
    // Both slugs share their first 14 characters, "aug_1abs2bek_0", so simply cutting them off
    // would give two statutes the same id.
    EXPECT_NE(longId, statuteId("aug_1abs2bek_03-1989"));
    // The second argument makes the same slug yield another id.
    EXPECT_NE(statuteId("x", 1), statuteId("x"));
    EXPECT_EQ(statuteId("pdfv").rfind("_", 0), 0u) << "a pdf prefix would read as a PDF link";

    StatuteFile file = parseStatuteFile(betrieb);
    std::vector<std::string> ids = sectionIds(file, longId);
    EXPECT_EQ(ids[0], longId + ".ab1");
    EXPECT_EQ(ids[1], longId + ".p1");
    EXPECT_EQ(ids[5], longId + ".anl1");
    // The key ab1 occurs twice in the statute. The first section keeps it bare and the second gets
    // "_2"; the annex it stands under does not enter the id.
    EXPECT_EQ(ids[6], longId + ".ab1_2");
    // With a 14-character statute id in front, the ids reach 20 characters (14 plus ".ab1_2"), and
    // each must still satisfy the library builder's own rule.
    for (const std::string& id : ids)
        EXPECT_TRUE(normaris::build::isValidTextId(id)) << id << ": " << normaris::build::textIdProblem(id);
    EXPECT_EQ(letterId('B'), "index-b");
}

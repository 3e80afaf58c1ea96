// Citations in the text become links to the headings they name.

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "tools/import/Catalogue.h"
#include "tools/import/Citations.h"

using namespace normaris::import;

namespace {

// Fills only the fields that the catalogue tests share. Tests that depend on dates or on a new
// version set enacted or revision on the result before adding it.
StatuteInfo statute(const std::string& id, const std::string& abbreviation, const std::string& title,
                    const std::string& gazette = {}, const std::string& page = {}) {
    StatuteInfo info;
    info.id = id;
    info.abbreviation = abbreviation;
    info.title = title;
    info.gazette = gazette;
    info.page = page;
    return info;
}

// Three statutes: the one being written, one cited by abbreviation or title,
// and one only known by a gazette citation of its name.
struct Library {
    // Statutes are numbered in the order they are added, from 0. The contexts in these tests name
    // the citing statute by that number, so a statute inserted in front would change who is
    // citing.
    Catalogue catalogue;
    Library() {
        // The two lists run in parallel: the heading's id, which becomes the link target, and the
        // key by which a citation finds it. "§ 18" looks for "p18" and leads to "musterv.p18".
        // Being first, this statute is number 0, the one link() writes for.
        catalogue.add(statute("musterv", "MusterV 2020", "Verordnung über Musteranlagen"),
                      {"musterv.p2", "musterv.p3", "musterv.p4", "musterv.p5", "musterv.p18", "musterv.anh2", "musterv.a5",
                       "musterv.anl2", "musterv.anl2a", "musterv.anl2b"},
                      {"p2", "p3", "p4", "p5", "p18", "anh2", "a5", "anl2", "anl2a", "anl2b"});
        // Only §§ 1 and 823 are there, so that "§ 2 BGB" can show a known statute with a missing
        // heading.
        catalogue.add(statute("bgb", "BGB", "Bürgerliches Gesetzbuch"), {"bgb.p1", "bgb.p823"}, {"p1", "p823"});
        // The title does not contain the word "Arbeitsschutzgesetz". That name is learnt further
        // down from a citation of the same gazette, year and page: BGBl I 1996, 1246.
        catalogue.add(statute("arbschg", "ArbSchG", "Gesetz über die Durchführung von Maßnahmen des Arbeitsschutzes",
                              "BGBl I 1996", "1246"),
                      {"arbschg.p2", "arbschg.p5"}, {"p2", "p5"});
        // The number is Arabic here while the texts write "SGB V", so the lookup has to treat both
        // forms as equal.
        catalogue.add(statute("sgb_5", "SGB 5", "Sozialgesetzbuch (SGB) Fünftes Buch"), {"sgb_5.p20"}, {"p20"});
        // The ordinance's number stands behind the abbreviation here but in front of it in the
        // text, as in "der 13. BImSchV". "17. BImSchV" must not fall back to this one.
        catalogue.add(statute("bimschv_13", "BImSchV 13", "Verordnung über Großfeuerungsanlagen"),
                      {"bimschv_13.p5"}, {"p5"});
        // The parenthesis names the law it carries out, which the library lacks.
        catalogue.add(statute("vereinsgdv", "VereinsGDV",
                              "Verordnung zur Durchführung des Gesetzes zur Regelung des öffentlichen Vereinsrechts "
                              "(Vereinsgesetz)"),
                      {"vereinsgdv.p12"}, {"p12"});
        // Two statutes of one act that starts at page 2182: a citation of
        // page 2215 names the second, never the first.
        StatuteInfo first = statute("grdstvo", "GVO", "Grundstücksordnung", "BGBl I 1990", "99");
        // This becomes "BGBl I 1993:2221", with the last page, as the test of names and kinds
        // shows. Year and act are those of the statute added next, which makes the two easy to
        // confuse.
        first.revision = revisionEntry("Bek. v. 20.12.1993 I 2182, 2221");
        catalogue.add(first, {"grdstvo.p5"}, {"p5"});
        catalogue.add(statute("bosog", "BoSoG", "Gesetz über die Sonderung", "BGBl I 1993", "2182, 2215"),
                      {"bosog.p5"}, {"p5"});
        // A citation that gives both a name and a gazette page teaches the catalogue the name of
        // the statute printed there. From then on "Arbeitsschutzgesetz" finds arbschg.
        catalogue.addCitations(citedNames("nach dem Arbeitsschutzgesetz vom 7. August 1996 (BGBl. I S. 1246)"));
        catalogue.addCitations(citedNames("des Bodensonderungsgesetzes vom 20. Dezember 1993 (BGBl. I S. 2182, 2215)"));
        // The gazette entry is the ordinance's, not the Act's it is named after.
        catalogue.addCitations(citedNames("Durchführungsverordnung zum Baugesetz vom 2. Januar 1990 (BGBl. I S. 99)"));
        // Comes last, after all statutes and learnt names are in; the other tests in this file
        // also call it before the first lookup.
        catalogue.finish();
    }
    // The defaults stand for ordinary text of statute 0: no heading of its own to avoid, no
    // enabling formula, no annex with paragraphs of its own.
    std::string link(const std::string& text, std::string_view self = {}, bool enabling = false,
                     const LocalHeadings* local = nullptr) {
        // Must start empty, because writeCitations adds to the string it is given.
        std::string out;
        CitationContext context{&catalogue, 0, self};
        context.enabling = enabling;
        context.local = local;
        writeCitations(text, context, out);
        return out;
    }
};

}  // namespace

// The pairs are compared as complete HTML, so they also fix what stays outside a link: the sign
// and number are linked, while "Absatz 2" or the statute's name remains plain text.
TEST(Citations, LinkToTheNamedHeading) {
    // The expectations depend on which headings this library has and lacks. Adding a paragraph to
    // one of its statutes can turn a case that expects plain text into a link.
    Library lib;
    struct Case {
        const char* text;
        const char* html;
    };
    // A single "§" links to the id with "?popup" and the popup class; "§§", articles and annexes
    // get a plain link. In "§§ 3 bis 5" the two ends are linked and the sign belongs to the first.
    // A citation without a statute's name is the own statute's. When another statute is named but
    // unknown, or its heading is missing, the text stays plain and does not fall back to the own
    // paragraph: "§ 5 EnWG" is no link although musterv.p5 exists.
    const Case cases[] = {
        // The own statute; a single § opens as a preview.
        {"nach § 18 und in Anhang 2", "nach <a href=\"musterv.p18?popup\" class=\"popup\">§ 18</a> und in "
                                       "<a href=\"musterv.anh2\">Anhang 2</a>"},
        {"des Anhangs 2 Nummer 1", "des <a href=\"musterv.anh2\">Anhangs 2</a> Nummer 1"},
        {"§\xC2\xA0" "5 Absatz 2 dieser Verordnung", "<a href=\"musterv.p5?popup\" class=\"popup\">§\xC2\xA0" "5</a> Absatz 2 dieser Verordnung"},
        {"die §§ 3 bis 5", "die <a href=\"musterv.p3\">§§ 3</a> bis <a href=\"musterv.p5\">5</a>"},
        {"§§ 2, 4 und 5", "<a href=\"musterv.p2\">§§ 2</a>, <a href=\"musterv.p4\">4</a> und <a href=\"musterv.p5\">5</a>"},
        {"Artikel 5 gilt", "<a href=\"musterv.a5\">Artikel 5</a> gilt"},
        // Other statutes by abbreviation, by title, by a name learnt from a citation.
        {"§ 823 Abs. 1 BGB", "<a href=\"bgb.p823?popup\" class=\"popup\">§ 823</a> Abs. 1 BGB"},
        {"§ 1 des Bürgerlichen Gesetzbuchs", "<a href=\"bgb.p1?popup\" class=\"popup\">§ 1</a> des Bürgerlichen Gesetzbuchs"},
        {"§ 2 Absatz 3 des Arbeitsschutzgesetzes", "<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Absatz 3 des Arbeitsschutzgesetzes"},
        {"§ 5 ArbSchG", "<a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> ArbSchG"},
        {"§ 20 SGB V", "<a href=\"sgb_5.p20?popup\" class=\"popup\">§ 20</a> SGB V"},
        {"§ 5 MusterV", "<a href=\"musterv.p5?popup\" class=\"popup\">§ 5</a> MusterV"},
        // A list of citations names its statute at the end, for all of them.
        {"§ 2 und § 5 ArbSchG", "<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> und "
                                "<a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> ArbSchG"},
        {"§§ 2 und 4 sowie die §§ 10 bis 12 des Flaggenrechtsgesetzes",
         "§§ 2 und 4 sowie die §§ 10 bis 12 des Flaggenrechtsgesetzes"},
        // Unknown other statutes, missing headings and look-alikes stay text.
        {"§ 10 des Flaggenrechtsgesetzes", "§ 10 des Flaggenrechtsgesetzes"},
        {"§ 5 des Gesetzes", "§ 5 des Gesetzes"},
        {"§ 5 EnWG", "§ 5 EnWG"},
        {"§ 99 gilt", "§ 99 gilt"},
        {"§ 2 BGB", "§ 2 BGB"},
        {"Art und Weise, Anlagenbetreiber, Anlage A", "Art und Weise, Anlagenbetreiber, Anlage A"},
        {"a < b & c", "a &lt; b &amp; c"},
        // "Abs" without its full stop still leads on to the statute's name.
        {"§ 2 Abs 2 und 3 des Arbeitsschutzgesetzes",
         "<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Abs 2 und 3 des Arbeitsschutzgesetzes"},
        // Annexes 2A and 2B are not annex 2; an annex the statute lacks stays text.
        {"nach Anlage 2B und Anlage 2", "nach <a href=\"musterv.anl2b\">Anlage 2B</a> und <a href=\"musterv.anl2\">Anlage 2</a>"},
        {"in Anlage 2A;", "in <a href=\"musterv.anl2a\">Anlage 2A</a>;"},
        {"in Anlage 2C", "in Anlage 2C"},
        // "in Verbindung mit": the same paragraph goes on, or another one whose
        // statute leaves the first in doubt.
        {"§ 2 Absatz 1 in Verbindung mit Absatz 3 des Arbeitsschutzgesetzes",
         "<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Absatz 1 in Verbindung mit Absatz 3 des Arbeitsschutzgesetzes"},
        {"§ 18 in Verbindung mit § 5 ArbSchG",
         "§ 18 in Verbindung mit <a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> ArbSchG"},
        {"§ 18 Abs. 1 in Verbindung mit § 5 Abs. 2", "<a href=\"musterv.p18?popup\" class=\"popup\">§ 18</a> Abs. 1 "
                                                     "in Verbindung mit <a href=\"musterv.p5?popup\" class=\"popup\">§ 5</a> Abs. 2"},
        {"Artikel 5 in Verbindung mit Anhang I der Richtlinie 2006/42/EG",
         "Artikel 5 in Verbindung mit Anhang I der Richtlinie 2006/42/EG"},
        // Further qualifiers and citations inside citations name the statute at the end.
        {"nach § 2 Abs. 1 Nr. 2, Abs. 2 bis 4 des Arbeitsschutzgesetzes",
         "nach <a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Abs. 1 Nr. 2, Abs. 2 bis 4 des Arbeitsschutzgesetzes"},
        {"Artikel 5 § 2 des Gesetzes Nr. 590", "Artikel 5 § 2 des Gesetzes Nr. 590"},
        // Ordinals of numbered ordinances; annexes of other statutes.
        {"nach § 5 der 13. BImSchV", "nach <a href=\"bimschv_13.p5?popup\" class=\"popup\">§ 5</a> der 13. BImSchV"},
        {"nach § 5 der 17. BImSchV", "nach § 5 der 17. BImSchV"},
        {"Anhang 2 zur Richtlinie 2014/68/EU", "Anhang 2 zur Richtlinie 2014/68/EU"},
        // A name learnt from a citation goes to the statute of that very page.
        {"§ 5 des Bodensonderungsgesetzes", "<a href=\"bosog.p5?popup\" class=\"popup\">§ 5</a> des Bodensonderungsgesetzes"},
        {"§ 5 des Baugesetzes", "§ 5 des Baugesetzes"},
        // A statute named before in the sentence, or by a word the text
        // does not say more of, or by an abbreviation with a year it lacks.
        {"Das Arbeitsschutzgesetz gilt mit Ausnahme des § 5 nicht.", "Das Arbeitsschutzgesetz gilt mit Ausnahme des § 5 nicht."},
        {"nach § 2 ArbSchG; § 5 gilt", "nach <a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> ArbSchG; "
                                         "<a href=\"musterv.p5?popup\" class=\"popup\">§ 5</a> gilt"},
        {"in Artikel VI § 5 Abs. 1", "in Artikel VI § 5 Abs. 1"},
        {"Die §§ 6 bis 9 der Verordnung über die Rechnungslegung vom 8. November 1994 sind anzuwenden, § 5 Abs. 2 mit "
         "der Maßgabe", "Die §§ 6 bis 9 der Verordnung über die Rechnungslegung vom 8. November 1994 sind anzuwenden, "
                        "§ 5 Abs. 2 mit der Maßgabe"},
        {"gemäß § 5 Abs. 2 Nr. 1c Europawahlgesetz", "gemäß § 5 Abs. 2 Nr. 1c Europawahlgesetz"},
        {"im Sinne der §§ 5 ff. des Flaggenrechtsgesetzes", "im Sinne der §§ 5 ff. des Flaggenrechtsgesetzes"},
        {"nach den §§ 2 oder 5, auch in Verbindung mit § 18 Abs. 1, des Arbeitsschutzgesetzes",
         "nach den <a href=\"arbschg.p2\">§§ 2</a> oder <a href=\"arbschg.p5\">5</a>, auch in Verbindung mit § 18 "
         "Abs. 1, des Arbeitsschutzgesetzes"},
        {"gemäß § 5 Abs. 2 Arbeitsschutzgesetz", "gemäß <a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> Abs. 2 "
                                                  "Arbeitsschutzgesetz"},
        {"nach § 3 Abs. 3 des genannten Gesetzes", "nach § 3 Abs. 3 des genannten Gesetzes"},
        {"nach den §§ 2 und 5 EEG 2021", "nach den §§ 2 und 5 EEG 2021"},
        {"§ 5 Anlage 4 Tabelle 1 Spalte 2 der Strahlenschutzverordnung", "§ 5 Anlage 4 Tabelle 1 Spalte 2 der Strahlenschutzverordnung"},
        // A long list names its statute at its end, however long it is.
        {"nach § 2 Absatz 1, § 3 Absatz 1, § 4 Absatz 4, § 5 Absatz 2, § 18 Absatz 1 oder Absatz 2, § 2 Absatz 2 "
         "oder § 5 Satz 2 des Arbeitsschutzgesetzes",
         "nach <a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Absatz 1, § 3 Absatz 1, § 4 Absatz 4, "
         "<a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> Absatz 2, § 18 Absatz 1 oder Absatz 2, "
         "<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Absatz 2 oder "
         "<a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> Satz 2 des Arbeitsschutzgesetzes"},
        // A norm meant before it, a version no longer in force.
        {"(vgl. Gesetz § 2 Abs. 2)", "(vgl. Gesetz § 2 Abs. 2)"},
        {"nach dessen Anhang 2, Nummer X", "nach dessen Anhang 2, Nummer X"},
        {"nach § 2 Absatz 4 des Arbeitsschutzgesetzes in der bis zum 31. Dezember 2018 geltenden Fassung",
         "nach § 2 Absatz 4 des Arbeitsschutzgesetzes in der bis zum 31. Dezember 2018 geltenden Fassung"},
        {"nach § 2 Absatz 4 des Arbeitsschutzgesetzes in der jeweils geltenden Fassung",
         "nach <a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Absatz 4 des Arbeitsschutzgesetzes in der "
         "jeweils geltenden Fassung"},
        {"Diese Verordnung gilt nach § 14 des Dritten Überleitungsgesetzes in Verbindung mit § 5 des "
         "Arbeitsschutzgesetzes auch im Land Berlin. Sie gilt nach § 5 des Arbeitsschutzgesetzes.",
         "Diese Verordnung gilt nach § 14 des Dritten Überleitungsgesetzes in Verbindung mit § 5 des "
         "Arbeitsschutzgesetzes auch im Land Berlin. Sie gilt nach <a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> "
         "des Arbeitsschutzgesetzes."},
        {"den in § 12 des Vereinsgesetzes bezeichneten Dritten", "den in § 12 des Vereinsgesetzes bezeichneten Dritten"},
        {"als schwerbehinderte Menschen (§ 2 Abs. 2 Neuntes Buch) anerkannt",
         "als schwerbehinderte Menschen (§ 2 Abs. 2 Neuntes Buch) anerkannt"},
        {"Die §§ 2 und 5 ArbSchG in der Fassung des Artikels 1 des Gesetzes vom 1. Mai 1990 sind anzuwenden",
         "Die §§ 2 und 5 ArbSchG in der Fassung des Artikels 1 des Gesetzes vom 1. Mai 1990 sind anzuwenden"},
        {"Anträge auf Befreiung (§ 3 Abs. 2 ArbSchG a. F.) 5 Jahre", "Anträge auf Befreiung (§ 3 Abs. 2 ArbSchG a. F.) 5 Jahre"},
        {"nach Anhang 2 Buchstabe A Nummer 5.7 der Richtlinie 2007/46/EG", "nach Anhang 2 Buchstabe A Nummer 5.7 der Richtlinie 2007/46/EG"},
        // Alone in its block, a "§ 3" is a heading's number; a block of
        // nothing but a citation in brackets cites a statute named above it.
        {"§ 3", "§ 3"},
        {"unverzüglich mitzuteilen.\n§ 2\n(1) Diese Anordnung tritt in Kraft.",
         "unverzüglich mitzuteilen.\n§ 2\n(1) Diese Anordnung tritt in Kraft."},
        {"nach\n§ 2\nAbsatz 1", "nach\n<a href=\"musterv.p2?popup\" class=\"popup\">§ 2</a>\nAbsatz 1"},
        {"(§ 3 Absatz 2, Anlage 2 zu § 4)", "(§ 3 Absatz 2, Anlage 2 zu § 4)"},
        {"Planen der Arbeit (§ 3 Absatz 2)", "Planen der Arbeit (<a href=\"musterv.p3?popup\" class=\"popup\">§ 3</a> Absatz 2)"},
    };
    // The source text is printed on failure, since the cases have no names. One failing pair does
    // not stop the others.
    for (const Case& c : cases)
        EXPECT_EQ(lib.link(c.text), c.html) << c.text;
}

// An enabling formula cites the enabling act; a paragraph whose statute it
// does not name is not this statute's.
TEST(Citations, EnablingFormulaNamesTheEnablingAct) {
    Library lib;
    // The first paragraph stays plain because arbschg has no § 3, though the own statute does. The
    // name at the end speaks for both citations, so falling back to musterv.p3 would be wrong.
    EXPECT_EQ(lib.link("Auf Grund des § 3 Abs. 1 in Verbindung mit § 5 des Arbeitsschutzgesetzes verordnet", {}, true),
              "Auf Grund des § 3 Abs. 1 in Verbindung mit <a href=\"arbschg.p5?popup\" class=\"popup\">§ 5</a> des "
              "Arbeitsschutzgesetzes verordnet");
    // All three paragraphs exist in the own statute. In an enabling formula that proves nothing,
    // and since no act is named they stay plain.
    EXPECT_EQ(lib.link("Auf Grund des § 18 und der §§ 2 und 3 verordnet", {}, true),
              "Auf Grund des § 18 und der §§ 2 und 3 verordnet");
    // The same sentence without the flag is ordinary text, and the three citations go to the own
    // statute. The pair shows that the flag alone makes the difference.
    EXPECT_EQ(lib.link("Auf Grund des § 18 und der §§ 2 und 3 verordnet"),
              "Auf Grund des <a href=\"musterv.p18?popup\" class=\"popup\">§ 18</a> und der "
              "<a href=\"musterv.p2\">§§ 2</a> und <a href=\"musterv.p3\">3</a> verordnet");
}

// An annex that reproduces an agreement with its own paragraphs: its "§ 5"
// is the agreement's.
TEST(Citations, AnnexWithItsOwnParagraphs) {
    Library lib;
    // Describes the headings inside the annex. It is handed over as a pointer, so it has to live
    // as long as the calls that use it.
    LocalHeadings agreement;
    // The annex's own § 2 has an id apart from the statute's "musterv.p2", because both share the
    // key "p2".
    agreement.ids = {{"p2", "musterv.p2_2"}};
    // Says that a "§" here means the annex's own numbering. One that is missing from ids, such as
    // § 5, then stays plain instead of leading to the statute's § 5. Articles are not affected:
    // "Artikel 5" still finds musterv.a5.
    agreement.paragraphs = true;
    // § 2 is in the annex's list and leads to musterv.p2_2. § 5 is not, and stays text although
    // the statute has one.
    EXPECT_EQ(lib.link("nach § 2 und § 5 dieses Tarifvertrags", {}, false, &agreement),
              "nach <a href=\"musterv.p2_2?popup\" class=\"popup\">§ 2</a> und § 5 dieses Tarifvertrags");
    // It cites other laws as they stood when it was made, and other
    // agreements by their kind (SokaSiG 2 Anlage 31); never its own paragraph.
    EXPECT_EQ(lib.link("nach § 5 ArbSchG. Artikel 5 gilt", {}, false, &agreement),
              "nach § 5 ArbSchG. <a href=\"musterv.a5\">Artikel 5</a> gilt");
    // Both texts cite a § 2, which the annex does have. What follows names another agreement or
    // law, so the text has to come back unchanged.
    for (const char* other : {"Erstattungsansprüche gemäß § 2 Nr. 2 Tarifvertrag über die Gewährung eines Teiles",
                              "die unter § 2 Abs. 2 Nrn. 1 bis 4 und Abs. 3 des Betriebsverfassungsgesetzes fallenden"})
        EXPECT_EQ(lib.link(other, {}, false, &agreement), other);
    // The annex's head names the statute's paragraph.
    EXPECT_EQ(lib.link("Anlage 3 (zu § 2 Absatz 4)", {}, false, &agreement),
              "Anlage 3 (zu <a href=\"musterv.p2?popup\" class=\"popup\">§ 2</a> Absatz 4)");
    // "dieser Maßgaben": the annex's own text, which here has no § 5.
    EXPECT_EQ(lib.link("nach § 5 Abs. 2 dieser Maßgaben"), "nach § 5 Abs. 2 dieser Maßgaben");
}

// A paragraph in force cites the statute in force, however old its own
// statute is, unless it names another by its date (EnWG 2005 § 114: "des
// Energiewirtschaftsgesetzes vom 24. April 1998").
TEST(Citations, TheStatuteInForceUnlessADateSaysOtherwise) {
    // The numbers are 0 for the old ordinance, 1 for the staff representation act and 2 for the
    // energy act; the first argument of link() below picks the citing statute among them.
    Catalogue catalogue;
    StatuteInfo old = statute("alt", "AltV", "Alte Verordnung");
    // Older than both other statutes, so a link from here shows that the age of the citing text
    // does not hold back a link to a later statute.
    old.enacted = "1990-01-01";
    StatuteInfo replacing = statute("persvg", "BPersVG 2021", "Bundespersonalvertretungsgesetz");
    replacing.enacted = "2021-06-09";
    // The name used in the texts stands only in the parenthesis, before the dash and the
    // abbreviation, and has to be found there.
    StatuteInfo energy = statute("enwg_2005", "EnWG 2005", "Gesetz über die Elektrizitäts- und Gasversorgung "
                                 "(Energiewirtschaftsgesetz - EnWG)");
    energy.enacted = "2005-07-07";
    // Records a new version published in 2006, besides the enactment in 2005. It is what lets the
    // citation of the "Bekanntmachung vom 3.1.2006" below find its statute.
    energy.revision = "BGBl I 2006:1";
    // Without headings of its own, so a link in the texts it cites from can only lead to another
    // statute.
    catalogue.add(old, {}, {});
    catalogue.add(replacing, {"persvg.p69"}, {"p69"});
    catalogue.add(energy, {"enwg_2005.p9", "enwg_2005.p9a"}, {"p9", "p9a"});
    catalogue.finish();
    auto link = [&](int from, const std::string& text) {
        std::string out;
        writeCitations(text, {&catalogue, from, {}}, out);
        return out;
    };
    const char* linked69 = "nach <a href=\"persvg.p69?popup\" class=\"popup\">§ 69</a> des Bundespersonalvertretungsgesetzes";
    EXPECT_EQ(link(0, "nach § 69 des Bundespersonalvertretungsgesetzes"), linked69);
    // The date given is the day of enactment, 2021-06-09, so it confirms the statute and the link
    // stays. The date itself remains outside the link.
    EXPECT_EQ(link(0, "nach § 69 des Bundespersonalvertretungsgesetzes vom 9. Juni 2021"),
              std::string(linked69) + " vom 9. Juni 2021");
    // The name fits but the date does not: an act of 1974 cannot be the one enacted in 2021. The
    // paragraph would exist there, but a link would show the wrong text.
    EXPECT_EQ(link(0, "nach § 69 des Bundespersonalvertretungsgesetzes vom 15. März 1974"),
              "nach § 69 des Bundespersonalvertretungsgesetzes vom 15. März 1974");
    // Cited from the energy act itself, which has both paragraphs. The date of 1998 still means an
    // earlier act of the same name, so neither the named nor the own statute may be linked.
    EXPECT_EQ(link(2, "die §§ 9 und 9a des Energiewirtschaftsgesetzes vom 24. April 1998"),
              "die §§ 9 und 9a des Energiewirtschaftsgesetzes vom 24. April 1998");
    EXPECT_EQ(link(0, "§ 9 des Energiewirtschaftsgesetzes in der Fassung der Bekanntmachung vom 3.1.2006"),
              "<a href=\"enwg_2005.p9?popup\" class=\"popup\">§ 9</a> des Energiewirtschaftsgesetzes in der Fassung "
              "der Bekanntmachung vom 3.1.2006");
    // In a note on an amendment the citation stays plain, although no date is given and the
    // catalogue has a § 69 for this act.
    EXPECT_EQ(link(0, "zuletzt geändert durch § 69 BPersVG"), "zuletzt geändert durch § 69 BPersVG");
}

// "Rechtsverordnung nach § N": in a law its own paragraph; in an ordinance
// its own where that one empowers, else the enabling act's (TierZDV § 23).
TEST(Citations, RechtsverordnungNachTheEmpoweringParagraph) {
    Catalogue catalogue;
    // Act and ordinance both have § 9 and § 3. A wrong choice between them would therefore give a
    // valid but wrong link, not just plain text.
    catalogue.add(statute("tierzg", "TierZG", "Tierzuchtgesetz"), {"tierzg.p9", "tierzg.p3"}, {"p9", "p3"});
    catalogue.add(statute("tierzdv", "TierZDV", "Tierzuchtdurchführungsverordnung"),
                  {"tierzdv.p9", "tierzdv.p5", "tierzdv.p3"}, {"p9", "p5", "p3"});
    catalogue.add(statute("tvg", "TVG", "Tarifvertragsgesetz"), {"tvg.p5"}, {"p5"});
    catalogue.finish();
    // The ordinance's paragraphs that themselves empower someone to issue ordinances, by key. The
    // context keeps a pointer to the set, so it must outlive the context.
    std::unordered_set<std::string> empowering = {"p5"};
    CitationContext law{&catalogue, 0, {}};
    CitationContext ordinance{&catalogue, 1, {}};
    ordinance.ordinance = true;
    ordinance.empowering = &empowering;
    // The formula is read in the context of the ordinance, whose number and flag are set before.
    // The result is the catalogue number of the act named in it, here 0 for the Tierzuchtgesetz.
    ordinance.enablingAct = enablingActOf("Auf Grund des § 9 Absatz 2 des Tierzuchtgesetzes verordnet das "
                                          "Bundesministerium:", ordinance);
    EXPECT_EQ(ordinance.enablingAct, 0);
    // Takes the context as an argument, so that the same sentence can be tried from the law and
    // from the ordinance.
    auto link = [&](const CitationContext& context, const std::string& text) {
        std::string out;
        writeCitations(text, context, out);
        return out;
    };
    EXPECT_EQ(link(law, "durch Rechtsverordnung nach § 9 Absatz 2"),
              "durch Rechtsverordnung nach <a href=\"tierzg.p9?popup\" class=\"popup\">§ 9</a> Absatz 2");
    // The ordinance has a § 9 of its own, but "p9" is not in its empowering set. The citation
    // therefore goes to § 9 of the enabling act.
    EXPECT_EQ(link(ordinance, "durch Rechtsverordnung nach § 9 Absatz 2"),
              "durch Rechtsverordnung nach <a href=\"tierzg.p9?popup\" class=\"popup\">§ 9</a> Absatz 2");
    // "p5" is in the empowering set, so here the ordinance's own paragraph is meant.
    EXPECT_EQ(link(ordinance, "einer Rechtsverordnung nach § 5 zuwiderhandelt"),
              "einer Rechtsverordnung nach <a href=\"tierzdv.p5?popup\" class=\"popup\">§ 5</a> zuwiderhandelt");
    // Without the word "Rechtsverordnung" the rule does not apply: § 3 is the ordinance's own,
    // though it does not empower and the act has a § 3 too.
    EXPECT_EQ(link(ordinance, "nach § 3 gilt"), "nach <a href=\"tierzdv.p3?popup\" class=\"popup\">§ 3</a> gilt");
    // A statute named by a citation of its own says nothing of the next one.
    EXPECT_EQ(link(law, "kraft Allgemeinverbindlicherklärung nach § 5 des Tarifvertragsgesetzes oder aufgrund "
                        "einer Rechtsverordnung nach § 3 besteht"),
              "kraft Allgemeinverbindlicherklärung nach <a href=\"tvg.p5?popup\" class=\"popup\">§ 5</a> des "
              "Tarifvertragsgesetzes oder aufgrund einer Rechtsverordnung nach <a href=\"tierzg.p3?popup\" "
              "class=\"popup\">§ 3</a> besteht");
    // Here the other law is the subject of the sentence, and its § 3 is meant. The catalogue has
    // none for it, and the citing law's own § 3 would be the wrong target. In the sentence before,
    // the other law belonged to a citation of its own and had no such effect.
    EXPECT_EQ(link(law, "Das Tarifvertragsgesetz findet mit Ausnahme des § 3 keine Anwendung"),
              "Das Tarifvertragsgesetz findet mit Ausnahme des § 3 keine Anwendung");
}

// The books of the Sozialgesetzbuch by name, a "Halbsatz" and a letter
// written apart inside a citation (ChemG § 2, GVG § 74e).
TEST(Citations, BooksHalfSentencesAndLettersApart) {
    Catalogue catalogue;
    // The citing statute. It has § 74a and § 74d but no § 74b, so the cases can tell a letter
    // written apart from one that names nothing.
    catalogue.add(statute("gvg", "GVG", "Gerichtsverfassungsgesetz"), {"gvg.p74", "gvg.p74a", "gvg.p74d", "gvg.p3"},
                  {"p74", "p74a", "p74d", "p3"});
    // The texts call this book "SGB VI", "Sechstes Buch" or "des Sechsten Buches", each of which
    // has to lead to the Arabic number in the abbreviation.
    catalogue.add(statute("sgb_6", "SGB 6", "Sozialgesetzbuch (SGB) Sechstes Buch (VI) - Gesetzliche Rentenversicherung"),
                  {"sgb_6.p11", "sgb_6.p82"}, {"p11", "p82"});
    // The year in the abbreviation is not part of what the texts cite: "SGB IX" has to find this
    // statute without it.
    catalogue.add(statute("sgb_9_2018", "SGB 9 2018", "Sozialgesetzbuch Neuntes Buch"), {"sgb_9_2018.p2"}, {"p2"});
    // Cited by the short name in the parenthesis, which has to be separated from the abbreviation
    // behind the dash.
    catalogue.add(statute("krwg", "KrWG", "Gesetz zur Förderung der Kreislaufwirtschaft (Kreislaufwirtschaftsgesetz - KrWG)"),
                  {"krwg.p3"}, {"p3"});
    catalogue.add(statute("hwo", "HwO", "Gesetz zur Ordnung des Handwerks (Handwerksordnung)"), {"hwo.p25"}, {"p25"});
    catalogue.finish();
    auto link = [&](const std::string& text) {
        std::string out;
        writeCitations(text, {&catalogue, 0, {}}, out);
        return out;
    };
    struct Case {
        const char* text;
        const char* html;
    };
    // A separate letter belongs to the number and to the link: "§ 74 a" is p74a. "§ 74 b" stays
    // plain and does not shrink to § 74. The full stop in "2. Halbsatz" or "i. V. m." does not end
    // the citation, so the statute's name behind it still counts. The seventh book is missing from
    // the catalogue, and its § 2 must not go to another book.
    const Case cases[] = {
        {"§ 11 des Sechsten Buches Sozialgesetzbuch",
         "<a href=\"sgb_6.p11?popup\" class=\"popup\">§ 11</a> des Sechsten Buches Sozialgesetzbuch"},
        {"§ 11 Abs. 1 des Sechsten Buches des Sozialgesetzbuches",
         "<a href=\"sgb_6.p11?popup\" class=\"popup\">§ 11</a> Abs. 1 des Sechsten Buches des Sozialgesetzbuches"},
        {"§ 2 Abs. 2 Neuntes Buch Sozialgesetzbuch",
         "<a href=\"sgb_9_2018.p2?popup\" class=\"popup\">§ 2</a> Abs. 2 Neuntes Buch Sozialgesetzbuch"},
        {"§ 2 SGB IX", "<a href=\"sgb_9_2018.p2?popup\" class=\"popup\">§ 2</a> SGB IX"},
        {"§ 2 des Siebten Buches Sozialgesetzbuch", "§ 2 des Siebten Buches Sozialgesetzbuch"},
        {"§ 3 Absatz 1 Satz 2 zweiter Halbsatz des Kreislaufwirtschaftsgesetzes",
         "<a href=\"krwg.p3?popup\" class=\"popup\">§ 3</a> Absatz 1 Satz 2 zweiter Halbsatz des "
         "Kreislaufwirtschaftsgesetzes"},
        {"gemäß § 82 Abs. 2 Nr. 1, 2. Halbsatz SGB VI",
         "gemäß <a href=\"sgb_6.p82?popup\" class=\"popup\">§ 82</a> Abs. 2 Nr. 1, 2. Halbsatz SGB VI"},
        {"nach § 25 der Handwerksordnung", "nach <a href=\"hwo.p25?popup\" class=\"popup\">§ 25</a> der Handwerksordnung"},
        {"nach § 74 a zuständig", "nach <a href=\"gvg.p74a?popup\" class=\"popup\">§ 74 a</a> zuständig"},
        {"die §§ 74 bis 74 d gelten",
         "die <a href=\"gvg.p74\">§§ 74</a> bis <a href=\"gvg.p74d\">74 d</a> gelten"},
        {"§ 74 b gilt", "§ 74 b gilt"},
        {"§ 3 i. V. m. § 74", "<a href=\"gvg.p3?popup\" class=\"popup\">§ 3</a> i. V. m. "
                               "<a href=\"gvg.p74?popup\" class=\"popup\">§ 74</a>"},
    };
    // The HTML is compared in full, so a separate letter left outside its link would show up here
    // as well.
    for (const Case& c : cases)
        EXPECT_EQ(link(c.text), c.html) << c.text;
}

// What an amending act cites of other statutes is their text as it was
// then; a key a statute uses twice does not say which heading it means.
TEST(Citations, AmendingActsAndKeysUsedTwice) {
    Catalogue catalogue;
    // It has no headings; what matters is the title, which marks it as an act that amends another.
    catalogue.add(statute("aendg", "KWGÄndG 3", "Drittes Gesetz zur Änderung des Gesetzes über das Kreditwesen"), {}, {});
    catalogue.add(statute("kwg", "KWG", "Gesetz über das Kreditwesen"), {"kwg.p12"}, {"p12"});
    // Two headings share the key "p7" under different ids, as happens when a statute numbers its
    // parts anew. The lists stay parallel, so the key appears twice.
    catalogue.add(statute("egbgb", "BGBEG", "Einführungsgesetz"), {"egbgb.p7", "egbgb.p7_2", "egbgb.p8"},
                  {"p7", "p7", "p8"});
    catalogue.finish();
    auto link = [&](int from, const std::string& text) {
        std::string out;
        writeCitations(text, {&catalogue, from, {}}, out);
        return out;
    };
    // The heading exists and the statute is named, yet nothing is linked: the amending act means
    // the wording of its own time, and the catalogue leads to the present one.
    EXPECT_EQ(link(0, "Anlagen nach § 12 KWG"), "Anlagen nach § 12 KWG");
    // The same citation from an ordinary statute is linked, so the case above depends on who is
    // citing.
    EXPECT_EQ(link(2, "nach § 12 KWG"), "nach <a href=\"kwg.p12?popup\" class=\"popup\">§ 12</a> KWG");
    // "p7" fits two headings, and picking the first would be a guess, so it stays plain. The 8
    // after it is unique and still gets its link; one doubtful number does not spoil the list.
    EXPECT_EQ(link(2, "die in den §§ 7 und 8 genannten"), "die in den §§ 7 und <a href=\"egbgb.p8\">8</a> genannten");
}

// A table's cell that starts with a paragraph: the column's head names its
// statute ("Lebensmittel- und Bedarfsgegenständegesetz | ...").
TEST(Citations, CellsThatStartWithACitation) {
    Library lib;
    std::string out;
    CitationContext context{&lib.catalogue, 0, {}};
    // Says that the text opens a table cell. A statute may then be named in the column's head,
    // which this text does not show.
    context.cellStart = true;
    // The own statute has a § 2, and in running text this would be linked to it. At the start of a
    // cell the statute is in doubt, so it stays plain.
    writeCitations("§ 2 Abs. 2, soweit Lebensmittel erfasst sind", context, out);
    EXPECT_EQ(out, "§ 2 Abs. 2, soweit Lebensmittel erfasst sind");
    // Needed between the calls, since writeCitations adds to the string and the next comparison
    // would see both texts.
    out.clear();
    // The doubt reaches past the first citation: § 2, joined by "in Verbindung mit", stays plain
    // too, although it does not stand at the start of the cell.
    writeCitations("§ 3 Absatz 1 in Verbindung mit § 2 Absatz 2 Nummer 3", context, out);
    EXPECT_EQ(out, "§ 3 Absatz 1 in Verbindung mit § 2 Absatz 2 Nummer 3");
    out.clear();
    // A statute named in the cell itself removes the doubt, and the link is made in spite of the
    // flag.
    writeCitations("§ 2 Abs. 2 ArbSchG", context, out);
    EXPECT_EQ(out, "<a href=\"arbschg.p2?popup\" class=\"popup\">§ 2</a> Abs. 2 ArbSchG");
}

TEST(Citations, NeverToItself) {
    Library lib;
    // The second argument is the id of the heading whose text is being written. A link to it would
    // lead back to the page the reader is on, so it is left out, although § 18 is linked
    // elsewhere.
    EXPECT_EQ(lib.link("nach § 18 Absatz 1", "musterv.p18"), "nach § 18 Absatz 1");
}

TEST(Citations, NamesAndKinds) {
    // Compares two normalized forms with each other and not with a fixed string: the test asks
    // that inflected endings fall together and leaves the form itself open.
    EXPECT_EQ(normalizedName("des Bürgerlichen Gesetzbuches"), normalizedName("des Bürgerliches Gesetzbuch"));
    EXPECT_EQ(normalizedName("Arbeitsschutzgesetzes"), normalizedName("Arbeitsschutzgesetz"));
    struct Kind {
        const char* title;
        const char* kind;
    };
    // The kind follows from the word that says what the norm is, not from other kinds the title
    // mentions: an ordinance that amends a "Gesetz" is still an ordinance.
    // "Straßenverkehrs-Ordnung" is recognized by the end of a compound. A title without any such
    // word falls into "Sonstige Vorschriften".
    const Kind kinds[] = {
        {"Verordnung über Sicherheit", "Verordnungen"},
        {"Zweite Verordnung zur Änderung des Gesetzes", "Verordnungen"},
        {"Bürgerliches Gesetzbuch", "Gesetze"},
        {"Straßenverkehrs-Ordnung", "Ordnungen"},
        {"Bekanntmachung über das Inkrafttreten", "Bekanntmachungen"},
        {"Abkommen zwischen der Bundesrepublik und Frankreich", "Verträge und Abkommen"},
        {"Vierzehnte Allgemeine Verwaltungsvorschrift", "Verwaltungsvorschriften"},
        {"Muster", "Sonstige Vorschriften"},
    };
    for (const Kind& k : kinds)
        EXPECT_EQ(kindOfNorm(k.title), k.kind) << k.title;

    // Both strings are reused by the calls below, so a value left over from the call before would
    // be noticed.
    std::string gazette, page;
    parseFundstelle("BGBl I: 2015, 49", gazette, page);
    EXPECT_EQ(gazette, "BGBl I 2015");
    EXPECT_EQ(page, "49");
    // This form has no year after the colon; it is taken from the date, 12.03.2015.
    parseFundstelle("BAnz: AT 12.03.2015 V1", gazette, page);
    EXPECT_EQ(gazette, "BAnz 2015");
    parseFundstelle("ohne Angabe", gazette, page);
    // The gazette held "BAnz 2015" before, so this shows that an unreadable source clears it.
    EXPECT_EQ(gazette, "");
    // The year comes from the date and the part from the "I"; the trailing semicolon is ignored.
    EXPECT_EQ(revisionEntry("Bek. v. 25.2.2008 I 162;"), "BGBl I 2008:162");
    // Of several pages the last one counts: "2182, 2221" gives 2221. The library above relies on
    // this for its two statutes of one act.
    EXPECT_EQ(revisionEntry("Bek. v. 20.12.1993 I 2182, 2221"), "BGBl I 1993:2221");

    std::vector<CitedName> cited = citedNames(
        "nach dem Arzneimittelgesetz in der Fassung der Bekanntmachung vom 12. Dezember 2005 (BGBl. I S. 3394) "
        "und des Bürgerlichen Gesetzbuchs vom 2. Januar 2002 (BGBl. 2003 I S. 42)");
    // Stops the test before the entries are indexed if a name was missed.
    ASSERT_EQ(cited.size(), 2u);
    EXPECT_EQ(cited[0].name, "Arzneimittelgesetz");
    // With no year in the brackets, it is taken from the date before them, 12 December 2005.
    EXPECT_EQ(cited[0].year, 2005);
    EXPECT_EQ(cited[0].page, "3394");
    // The name is kept as inflected in the text; bringing it to a common form is left to
    // normalizedName.
    EXPECT_EQ(cited[1].name, "Bürgerlichen Gesetzbuchs");
    // The brackets give a year of their own, and that wins over the date: the law is of 2002 but
    // was printed in the volume of 2003, which is where a lookup by page has to search.
    EXPECT_EQ(cited[1].year, 2003);
}

// Keywords as a lawyer looks them up: headings, citation forms, definitions
// (UTF-8 here; the library writes them in Windows-1252).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/import/Keywords.h"

using namespace normaris::import;

namespace {

using Strings = std::vector<std::string>;

// Runs the keyword functions on tables of German headings, statute names and section bodies, and
// compares the results exactly, including the order of returned lists. Most cases need only a
// string or a StatuteInfo with abbreviation and title, which the helper below builds. The numbered
// ordinance test also needs a filled and finished catalogue, because the expected form comes from
// another statute. Each check inside a loop prints its input on failure, so the failing row can be
// found.
StatuteInfo statute(const std::string& abbreviation, const std::string& title) {
    StatuteInfo info;
    info.abbreviation = abbreviation;
    info.title = title;
    return info;
}

}  // namespace

// An empty keyword means the heading yields nothing to look up: a bare number, a formula or a
// dropped section. A number is cut only where it leads, so "3.1.1 Messdatenerhebung" loses it
// while "Anlage zu § 5" stays whole. Old spelling is modernised on the way, as in "Abschluß" to
// "Abschluss", and the last row has a no-break space after its number.
TEST(Keywords, HeadingsWithoutNumbersDashesAndFormulas) {
    const struct {
        const char* title;
        const char* keyword;
    } cases[] = {
        {"- - Besonderer Kündigungsschutz", "Besonderer Kündigungsschutz"},
        {"d) - Fortzahlung des Arbeitsentgelts", "Fortzahlung des Arbeitsentgelts"},
        {"3. Kapitel - Abschluß, Änderung und Auflösung des Arbeitsvertrages",
         "Abschluss, Änderung und Auflösung des Arbeitsvertrages"},
        {"11. Kapitel", ""},
        {"15. bis 17. Kapitel", ""},
        {"II.", ""},
        {"Eingangsformel", ""},
        {"Schlußformel", ""},
        {"Schlussformel", ""},
        {"Schlußvorschriften", "Schlussvorschriften"},
        {"Anlage zu § 5", "Anlage zu § 5"},
        {"– Aufsichtsbehörde: Bundesanstalt –", "Aufsichtsbehörde: Bundesanstalt"},
        {"*Ku Artikel 50 GG *KE", "Artikel 50 GG"},
        {"(weggefallen)", ""},
        {"Geltungsbereich", "Geltungsbereich"},
        {"3.1.1 Messdatenerhebung", "Messdatenerhebung"},
        {"V.1.2 Leistungen mit Zuordnung", "Leistungen mit Zuordnung"},
        {"1.\xC2\xA0Zulagen", "Zulagen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headingKeywordText(c.title), c.keyword) << c.title;
}

// A trailing year is dropped and an ordinance number moves to the front: "BImSchV 13 2021" gives
// "BImSchV 13", then "13. BImSchV". For the SGB the number turns Roman instead, so "SGB 5" gives
// "SGB V". A form equal to the stored abbreviation is not repeated, which is why "BImSchV 9"
// yields one form and "AEG" none.
TEST(Keywords, CitationFormsOfAStatute) {
    const struct {
        const char* abbreviation;
        const char* title;
        // Order counts in the comparison: forms made from the abbreviation come before a name
        // taken from the title's parenthesis.
        Strings forms;
    } cases[] = {
        {"BImSchV 9", "Neunte Verordnung zur Durchführung des Bundes-Immissionsschutzgesetzes", {"9. BImSchV"}},
        {"BImSchV 13 2021", "Dreizehnte Verordnung zur Durchführung des Bundes-Immissionsschutzgesetzes",
         {"BImSchV 13", "13. BImSchV"}},
        {"BImSchV 31", "31. Verordnung zur Durchführung des Bundes-Immissionsschutzgesetzes", {"31. BImSchV"}},
        {"BetrSichV 2015", "Verordnung über Sicherheit und Gesundheitsschutz bei der Verwendung von Arbeitsmitteln",
         {"BetrSichV"}},
        {"SGB 5", "Sozialgesetzbuch (SGB) Fünftes Buch - Gesetzliche Krankenversicherung", {"SGB V"}},
        {"GSGV 9", "Neunte Verordnung zum Produktsicherheitsgesetz (Maschinenverordnung)",
         {"9. GSGV", "Maschinenverordnung"}},
        // The parenthesis names the Act it carries out, not this ordinance.
        {"VereinsGDV", "Verordnung zur Durchführung des Gesetzes zur Regelung des öffentlichen Vereinsrechts (Vereinsgesetz)",
         {}},
        {"EnWG 2005", "Gesetz über die Elektrizitäts- und Gasversorgung (Energiewirtschaftsgesetz - EnWG)",
         {"EnWG", "Energiewirtschaftsgesetz"}},
        {"AEG", "Allgemeines Eisenbahngesetz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(citationForms(statute(c.abbreviation, c.title)), c.forms) << c.abbreviation;
}

// "Vierzehnte Verordnung zum Produktsicherheitsgesetz" is cited as "14.
// ProdSV", from its act's abbreviation; a keyword is a term, never a piece
// of a sentence.
TEST(Keywords, NumberedOrdinancesAndTerms) {
    // The expectations below pick statutes by position, so the order of the add calls matters: the
    // two ordinances are entries 2 and 3.
    Catalogue catalogue;
    StatuteInfo act = statute("ProdSG 2021", "Gesetz über die Bereitstellung von Produkten auf dem Markt");
    // Gazette and page tie the act to the citation added further down, "BGBl. I S. 3146" of 2021.
    // The act's own title never contains the word "Produktsicherheitsgesetz".
    act.gazette = "BGBl I 2021";
    act.page = "3146, 3147";
    catalogue.add(act, {}, {});
    // Another statute of the same act, which the name does not abbreviate.
    StatuteInfo sibling = statute("ÜAnlG", "Gesetz über überwachungsbedürftige Anlagen");
    sibling.gazette = "BGBl I 2021";
    // Both entries start with page 3146, so the gazette reference alone cannot tell them apart and
    // the cited name has to decide.
    sibling.page = "3146, 3162";
    catalogue.add(sibling, {}, {});
    catalogue.add(statute("GSGV 14 2016", "Vierzehnte Verordnung zum Produktsicherheitsgesetz"), {}, {});
    // This one has no number, and no citation in the catalogue names its act, so the expected form
    // is empty.
    catalogue.add(statute("AusbV", "Verordnung zum Ausbildungsgesetz"), {}, {});
    catalogue.addCitations(citedNames("auf Grund des § 8 des Produktsicherheitsgesetzes vom 27. Juli 2021 "
                                      "(BGBl. I S. 3146) verordnet"));
    // Runs after the last statute and citation are in, and before any form is asked for.
    catalogue.finish();
    // The result builds on "ProdSG 2021" without its year and with V for the final G, not on the
    // ordinance's own "GSGV"; 14 stands in both its abbreviation and its title.
    EXPECT_EQ(numberedOrdinanceForm(catalogue.statutes[2], catalogue), "14. ProdSV");
    EXPECT_EQ(numberedOrdinanceForm(catalogue.statutes[3], catalogue), "");
    // A leading digit or a blank inside does not disqualify a term.
    for (const char* term : {"Arbeitsmittel", "Überwachungsbedürftige Anlage", "2-Propanol"})
        EXPECT_TRUE(keywordTerm(term)) << term;
    // Each piece opens with punctuation or a section sign, or is empty.
    for (const char* piece : {", Sonderfälle", ") für das Düngejahr", "\xE2\x80\x94 Hauptzeichen",
                              "\"Attest für Seeschiffe\".", "§§ 4 bis 7 (weggefallen)", ""})
        EXPECT_FALSE(keywordTerm(piece)) << piece;
}

// The first two rows define terms under a definitions heading, by sentence or by list item; the
// third finds them in brackets or quotes under an ordinary heading. Near misses sit among them:
// "Einer Anlage sind" defines nothing, and "Produkte (Produkte)" only repeats the word before it.
TEST(Keywords, LegalDefinitions) {
    // Elsewhere in the statute: a term defined in brackets is used again.
    const std::string elsewhere = " Gefährdungsbeurteilung Kappungsgrenze Produkte Neufassung Republik";
    const struct {
        const char* title;
        const char* body;
        // Terms are expected in text order, and one item may give two, as "zu Berg" and
        // "Bergfahrt" do.
        Strings terms;
    } cases[] = {
        {"§ 2 Begriffsbestimmungen",
         "(1) Arbeitsmittel sind Werkzeuge, Geräte, Maschinen oder Anlagen.\n\n"
         "(2) Die Verwendung von Arbeitsmitteln umfasst jegliche Tätigkeit.\n\n"
         "(3) Arbeitgeber ist, wer nach § 2 Absatz 3 des Arbeitsschutzgesetzes als solcher bestimmt ist.\n\n"
         "(4) Gefahrstoffe im Sinne dieser Verordnung sind\n\n1.  gefährliche Stoffe,\n\n"
         "(5) Einer Anlage sind alle Anlagenteile zuzurechnen.\n",
         {"Arbeitsmittel", "Arbeitgeber", "Gefahrstoffe"}},
        {"§ 2 Begriffsbestimmungen",
         "In dieser Verordnung gelten die folgenden Begriffsbestimmungen:\n\n"
         "1.  Abgasverlust:\n\n    die Differenz zwischen dem Wärmeinhalt des Abgases;\n\n"
         "2.  Stichprobe eine einmalige Probenahme aus einem Abwasserstrom;\n\n"
         "3.  „zu Berg“ oder „Bergfahrt“: auf einem Fluss die Richtung zur Quelle;\n\n"
         "4.  Lebensmittel im Sinne des Artikels 2 der Verordnung (EG) Nr. 178/2002,\n",
         {"Abgasverlust", "Stichprobe", "zu Berg", "Bergfahrt"}},
        {"§ 3 Gefährdungsbeurteilung",
         "(1) Der Arbeitgeber hat die auftretenden Gefährdungen zu beurteilen (Gefährdungsbeurteilung). "
         "Die Miete darf nicht um mehr als 20 vom Hundert erhöhen (Kappungsgrenze), sagt er; "
         "die in der Anlage aufgeführten Produkte (Produkte) gelten; in der Gemeinschaft (Neufassung); "
         "nach Côte d'Ivoire (Republik); die Prüfung durchführen (Einmalprüfung).\n\n"
         "„Ruß“ (black carbon) im Sinne dieser Verordnung ist das Schwarze.\n",
         {"Gefährdungsbeurteilung", "Kappungsgrenze", "Ruß"}},
    };
    // The third argument stands for the whole statute and includes the body itself.
    // "Kappungsgrenze" therefore occurs twice in it and counts, while "Einmalprüfung" occurs once,
    // in its own brackets, and is left out.
    for (const auto& c : cases)
        EXPECT_EQ(definedTerms(c.title, c.body, c.body + elsewhere), c.terms) << c.body;
}

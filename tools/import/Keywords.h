#pragma once

// Keywords of the statute library as a lawyer looks them up: headings without
// their numbering, the names a statute is cited by, and the terms a statute
// defines, each leading to the paragraph that defines it.

#include <string>
#include <string_view>
#include <vector>

#include "tools/import/Catalogue.h"

namespace normaris::import {

// A heading's title as a keyword: without list numbers and dashes before it
// ("- - Aufhebungsvertrag", "d) - ...", "3. Kapitel - Arbeitsentgelt"), the
// old spelling of "Schluß" folded; empty for a bare number or structure word
// and for the formulas every statute has (Eingangsformel, Schlussformel).
std::string headingKeywordText(std::string_view title);

// The forms a statute is cited by besides its abbreviation and title:
// "9. BImSchV" for "BImSchV 9", "BetrSichV" for "BetrSichV 2015",
// "SGB V" for "SGB 5", the short title "Maschinenverordnung".
std::vector<std::string> citationForms(const StatuteInfo& info);

// A keyword is a term: it starts with a letter or a digit, never with the
// punctuation of a sentence piece (", Sonderfälle", ") für das Düngejahr",
// "— Hauptzeichen", "§§ 4 bis 7 (weggefallen)").
bool keywordTerm(std::string_view keyword);

// "14. ProdSV" for the "Vierzehnte Verordnung zum Produktsicherheitsgesetz":
// a numbered ordinance by the form it is cited by, made from its act's
// abbreviation; empty when the title is not of that kind or the act unknown.
std::string numberedOrdinanceForm(const StatuteInfo& info, const Catalogue& catalogue);

// The terms a section defines: "„Arbeitsmittel“ im Sinne dieser Verordnung
// sind ...", "(1) Arbeitsmittel sind ..." in a section of definitions,
// "... zu beurteilen (Gefährdungsbeurteilung)". `statuteText` is the whole
// statute's source, where a defined term in brackets must be used again.
std::vector<std::string> definedTerms(std::string_view sectionTitle, std::string_view body,
                                      std::string_view statuteText);

}  // namespace normaris::import

#pragma once

#include <optional>
#include <string>

class ContentDatabase;
class CppSQLite3DB;

// A lawyer's name for a paragraph or article: "§ 823 BGB", "BGB 823",
// "Art. 1 GG", "BGB § 823 Abs. 1". Texts are program text (Windows-1252).
struct Citation {
    enum class Unit { Paragraph, Article, Either };
    std::string abbreviation;  // as written, blanks folded: "BGB", "AO 1977"
    Unit unit = Unit::Either;
    std::string number;        // "823", "12a", "3.28a"
};

// Reads the forms above; subsections (Abs., Satz, Nr.) name the paragraph
// that holds them. Nothing when the text is not a citation.
std::optional<Citation> parseCitation(const std::string& text);

// The topic whose title names this paragraph of this statute: the library
// titles a paragraph "<abbreviation> § <number> <heading>" and an article
// "<abbreviation> Art <number> <heading>". Letter case is ignored unless
// it alone tells two statutes apart. A name the library does not use as an
// abbreviation may still be one of its keywords filed under exactly one
// statute ("BetrSichV" for "BetrSichV 2015"). Empty when the library holds
// no such topic or more than one (a citation is never guessed).
std::string findCitedTopic(ContentDatabase& database, const std::string& citation);
// The same on a connection of its own (a search worker's).
std::string findCitedTopic(CppSQLite3DB& database, const std::string& citation);

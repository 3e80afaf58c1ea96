#pragma once

// The number of a heading ("§ 18", "Anlage 1", "Zweiter Abschnitt") and the
// key that both the heading's text id and a citation of it in the text
// ("§ 18", "Anlage 1") are made from.

#include <string>
#include <string_view>

namespace normaris::import {

struct Designation {
    // "p18", "anl1", "ab2"; empty when the heading carries no number.
    std::string key;
    // The heading's title without its number: "Erlaubnispflicht".
    std::string rest;
    // True for bare structure headings ("Abschnitt 1") that may be followed
    // by their title as a heading of its own.
    bool structural = false;
};

// Reads the designation at the start of a plain heading title.
Designation parseDesignation(std::string_view title);

// "Vierzehnte", "Erstes" -> 14, 1 (up to twenty); 0 for other words.
int ordinalNumber(std::string_view word);

// Kinds a citation in the text can name; each maps to the key prefix the
// headings of that kind get.
enum class CitedKind { Paragraph, Article, Anlage, Anhang };

// Key of a cited number ("18a", "II", "1.01"), or empty when the number is
// not one a heading could carry.
std::string citationKey(CitedKind kind, std::string_view number);

}  // namespace normaris::import

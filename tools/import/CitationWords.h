#pragma once

// The words a citation is made of, for the citation linker: blanks, tokens,
// heading numbers, the qualifiers after them and the trigger words
// ("§", "Artikel", "Anlage") a citation starts with.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/import/Designation.h"

namespace normaris::import::citations {

inline constexpr std::string_view section = "\xC2\xA7";  // §

bool isPunctuation(char c);

// Bytes of the blank at `at` (also the no-break spaces after "§"); 0: none.
std::size_t spaceLength(std::string_view text, std::size_t at);
std::size_t skipSpace(std::string_view text, std::size_t at);
// A word, or a single punctuation mark.
std::string_view tokenAt(std::string_view text, std::size_t at);
// Heading number at `at`: 18, 18a, 1.01, and with `letters` also II or A.
std::size_t numberLength(std::string_view text, std::size_t at, bool letters);
// A number-like word after "Absatz", "Nr.", "Buchstabe", ...
bool numberish(std::string_view token);
// "Absatz", "Satz", "Nr.", ...: what names a part of a paragraph.
bool qualifier(std::string_view token);
// "erster", "zweiten", "letzter": an ordinal before "Halbsatz" or "Satz".
bool ordinalWord(std::string_view token);
// ",", "und", "bis", ...: between the numbers of a list.
bool connector(std::string_view token);
// "ArbSchG", "BGB", "SGB": a capital and at least one more capital.
bool looksLikeAbbreviation(std::string_view token);

struct Trigger {
    CitedKind kind;
    std::size_t length;  // bytes of the trigger word
    bool several;        // "§§", "Anlagen": a list of numbers follows
};

// Is there a citation word at `at`?
bool triggerAt(std::string_view text, std::size_t at, Trigger& trigger);

// The key of a number as the text writes it, "74 a" as "74a".
std::string numberKey(CitedKind kind, std::string_view number);

struct Number {
    std::size_t begin;  // where the link text starts
    std::size_t end;
    std::string key;
};

// End of the first number of a citation ("§ 24", "Artikel 5", "Anhang I")
// starting at `at`, or npos.
std::size_t citationEnd(std::string_view text, std::size_t at);

}  // namespace normaris::import::citations

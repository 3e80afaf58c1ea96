#include "tools/import/CitationWords.h"

#include <array>
#include <cstring>

#include "tools/import/TextUtil.h"

namespace normaris::import::citations {

// Blanks, line breaks and the no-break spaces legal texts put after "§".
std::size_t spaceLength(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return 0;
    char c = text[at];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
        return 1;
    if (startsWith(text.substr(at), "\xC2\xA0"))
        return 2;
    if (startsWith(text.substr(at), "\xE2\x80\xAF") || startsWith(text.substr(at), "\xE2\x80\x89"))
        return 3;
    return 0;
}

std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (std::size_t n = spaceLength(text, at))
        at += n;
    return at;
}

bool isPunctuation(char c) { return c == ',' || c == ';' || c == ':' || c == '(' || c == ')' || c == '[' || c == ']'; }

// A word, or a single punctuation mark.
std::string_view tokenAt(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return {};
    if (isPunctuation(text[at]))
        return text.substr(at, 1);
    std::size_t end = at;
    while (end < text.size() && spaceLength(text, end) == 0 && !isPunctuation(text[end]))
        ++end;
    return text.substr(at, end - at);
}

// Heading number at `at`: 18, 18a, 1.01, and with `letters` also II or A.
std::size_t numberLength(std::string_view text, std::size_t at, bool letters) {
    std::size_t i = at;
    while (true) {
        std::size_t digits = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == digits)
            break;
        // "18a"; for annexes also "2A" ("Anlage 2A").
        if (i < text.size() && (isLower(text[i]) || (letters && isUpper(text[i]))) &&
            (i + 1 >= text.size() || !isAlpha(text[i + 1])) &&
            (i + 1 >= text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80))
            ++i;
        if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
            ++i;
            continue;
        }
        // "§ 74 a", "§§ 74 bis 74 d": the letter written apart.
        if (!letters && i + 1 < text.size() && text[i - 1] != '.' && text[i] == ' ' && isLower(text[i + 1]) &&
            text[i + 1] != 'f' && (i + 2 == text.size() || text[i + 2] == ' ' || text[i + 2] == ',' ||
                                   text[i + 2] == ';' || text[i + 2] == '\n'))
            i += 2;
        return i - at;
    }
    if (i > at)
        return i - at;
    if (!letters)
        return 0;
    std::size_t end = at;
    while (end < text.size() && (text[end] == 'I' || text[end] == 'V' || text[end] == 'X' || text[end] == 'L'))
        ++end;
    if (end == at && end < text.size() && isUpper(text[end]))
        ++end;
    if (end == at || (end < text.size() && (isAlpha(text[end]) || static_cast<unsigned char>(text[end]) >= 0x80)))
        return 0;
    return end - at;
}

// A number-like word after "Absatz", "Nr.", "Buchstabe", ...
bool numberish(std::string_view token) {
    if (token.empty())
        return false;
    if (isDigit(token[0]))
        return true;
    std::string_view core = token;
    while (!core.empty() && (core.back() == ')' || core.back() == '.'))
        core.remove_suffix(1);
    // "Buchstabe A"
    if (core.size() == 1 && isUpper(core[0]))
        return true;
    if (core.empty() || core.size() > 4)
        return false;
    // Letters as numbered in laws: a, b, aa, bbb; or Roman numerals.
    bool letters = true;
    bool roman = true;
    for (char c : core) {
        letters = letters && isLower(c) && c == core[0];
        roman = roman && (c == 'I' || c == 'V' || c == 'X');
    }
    return letters || roman;
}

bool qualifier(std::string_view token) {
    if (token.size() < 2 || !std::strchr("ASNBHUZDVTKRFPG", token[0]))
        return false;
    // Also without the full stop: "§ 14 Abs 2"; and the parts of an annex:
    // "Anlage 4 Tabelle 1 Spalte 2 der Strahlenschutzverordnung".
    return isOneOf(token, {"Absatz", "Absätze", "Abs.", "Abs", "Satz", "Sätze", "S.", "Nummer", "Nummern", "Nr.",
                           "Nr", "Nrn.", "Nrn", "Buchstabe", "Buchstaben", "Buchst.", "Buchst", "Halbsatz", "Halbs.", "Halbs",
                           "Unterabsatz", "Unterabs.", "Unterabs", "Ziffer", "Ziffern", "Ziff.", "Ziff",
                           "Alternative", "Alt.", "Doppelbuchstabe", "Spiegelstrich", "Variante", "Var.",
                           "Teilsatz", "Unterbuchstabe", "Tabelle", "Tabellen", "Spalte", "Spalten", "Zeile",
                           "Zeilen", "Teil", "Teile", "Abschnitt", "Abschnitte", "Kapitel", "Unterabschnitt",
                           "Randnummer", "Fußnote", "Position", "Positionen", "Gliederungsnummer"});
}

// "erster", "zweiten", "letzter": an ordinal before "Halbsatz" or "Satz".
bool ordinalWord(std::string_view token) {
    for (std::string_view stem : {"erste", "zweite", "dritte", "vierte", "fünfte", "sechste", "letzte"})
        if (startsWith(token, stem) && token.size() <= stem.size() + 1)
            return true;
    return false;
}

bool connector(std::string_view token) {
    return isOneOf(token, {",", "und", "oder", "bis", "sowie", "bzw.", "u.", "-", "\xE2\x80\x93"});
}

// "ArbSchG", "BGB", "SGB": a capital and at least one more capital.
bool looksLikeAbbreviation(std::string_view token) {
    if (token.size() < 2 || !(isUpper(token[0]) || startsWith(token, "\xC3\x84") || startsWith(token, "\xC3\x96") ||
                              startsWith(token, "\xC3\x9C")))
        return false;
    int capitals = 0;
    for (char c : token.substr(1))
        if (isUpper(c))
            ++capitals;
    return capitals >= 1;
}

// Is there a citation word at `at`?
bool triggerAt(std::string_view text, std::size_t at, Trigger& trigger) {
    std::string_view rest = text.substr(at);
    if (startsWith(rest, section)) {
        std::size_t length = section.size();
        bool several = false;
        if (startsWith(rest.substr(length), section)) {
            length += section.size();
            several = true;
        }
        trigger = {CitedKind::Paragraph, length, several};
        return true;
    }
    // Only "An..." and "Ar..." can start a citation word.
    if (rest.size() < 4 || rest[0] != 'A' || (rest[1] != 'n' && rest[1] != 'r'))
        return false;
    if (at > 0) {
        unsigned char before = static_cast<unsigned char>(text[at - 1]);
        if (isAlpha(static_cast<char>(before)) || isDigit(static_cast<char>(before)) || before >= 0x80 ||
            before == '-')
            return false;
    }
    struct Word {
        std::string_view word;
        CitedKind kind;
        bool several;
    };
    static const std::array<Word, 9> triggerWords = {{
        {"Anlagen", CitedKind::Anlage, true},
        {"Anlage", CitedKind::Anlage, false},
        {"Anhanges", CitedKind::Anhang, false},
        {"Anhangs", CitedKind::Anhang, false},
        {"Anhang", CitedKind::Anhang, false},
        {"Artikeln", CitedKind::Article, true},
        {"Artikels", CitedKind::Article, false},
        {"Artikel", CitedKind::Article, false},
        {"Art.", CitedKind::Article, false},
    }};
    for (const Word& w : triggerWords) {
        if (startsWith(rest, w.word) && spaceLength(text, at + w.word.size()) > 0) {
            trigger = {w.kind, w.word.size(), w.several};
            return true;
        }
    }
    // "Art 5" without the full stop, but not "Art und Weise"
    if (startsWith(rest, "Art ") && at + 4 < text.size() && isDigit(text[at + 4])) {
        trigger = {CitedKind::Article, 3, false};
        return true;
    }
    return false;
}

// The key of a number as the text writes it, "74 a" as "74a".
std::string numberKey(CitedKind kind, std::string_view number) {
    if (number.find(' ') == std::string_view::npos)
        return citationKey(kind, number);
    std::string compact;
    for (char c : number)
        if (c != ' ')
            compact += c;
    return citationKey(kind, compact);
}

// End of the first number of a citation ("§ 24", "Artikel 5", "Anhang I")
// starting at `at`, or npos.
std::size_t citationEnd(std::string_view text, std::size_t at) {
    Trigger trigger;
    if (at >= text.size() || !triggerAt(text, at, trigger))
        return std::string_view::npos;
    std::size_t p = skipSpace(text, at + trigger.length);
    std::size_t length = numberLength(text, p, trigger.kind != CitedKind::Paragraph);
    if (length == 0)
        return std::string_view::npos;
    return p + length;
}

}  // namespace normaris::import::citations

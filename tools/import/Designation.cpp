/*
 * Turns the plain text of a heading, or the number in a citation, into a short key such as "p18"
 * or "ab2", so that both lead to the same place. parseDesignation tries the forms in turn: words
 * that are a heading by themselves, an ordinal before a structure word, "§" glued to its number,
 * then a kind word and its number. headingNumber reads the number for headings and for citationKey
 * alike, which keeps the two sides equal. There is no state beyond the constant tables, and a
 * title that fits no form gives an empty key and an empty rest.
 */
#include "tools/import/Designation.h"

#include <array>
#include <cctype>
#include <cstring>

#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

// `word` is compared with the whole first word of a title, so "Teil" does not match "Teilnahme".
// The "§" entry must stay first, because parseDesignation takes it by index for "§18".
struct Kind {
    const char* word;
    const char* key;
    // Without a readable number such a heading is no designation. "Anlage" and "Anhang" may stand
    // alone and then get the bare key "anl" or "anh".
    bool needsNumber;
    // Lets the kind follow an ordinal ("Zweiter Abschnitt") and take Roman numerals or a single
    // capital as its number.
    bool structural;
};

// Words a heading starts with and the key prefix they give. Keys never begin
// with "h", which is left for headings without a number.
constexpr std::array<Kind, 16> kinds = {{
    {"§", "p", true, false},
    {"§§", "p", true, false},
    {"Art", "a", true, false},
    {"Art.", "a", true, false},
    {"Artikel", "a", true, false},
    {"Anlage", "anl", false, true},
    {"Anhang", "anh", false, true},
    {"Abschnitt", "ab", true, true},
    {"Unterabschnitt", "uab", true, true},
    {"Teil", "t", true, true},
    {"Kapitel", "k", true, true},
    {"Unterkapitel", "uk", true, true},
    {"Titel", "ti", true, true},
    {"Untertitel", "uti", true, true},
    {"Buch", "b", true, true},
    {"Gliederungseinheit", "g", true, true},
}};

struct Single {
    const char* word;
    const char* key;
};

constexpr std::array<Single, 6> singles = {{
    {"Eingangsformel", "ein"},
    {"Schlussformel", "schl"},
    {"Schlußformel", "schl"},
    {"Präambel", "pra"},
    {"Inhaltsübersicht", "inh"},
    {"Inhaltsverzeichnis", "inh"},
}};

// "Erster", "Zweites", ... up to twenty; the stem before the ending.
constexpr std::array<const char*, 20> ordinalStems = {
    "Erst",      "Zweit",      "Dritt",     "Viert",     "Fünft",      "Sechst",     "Siebt",
    "Acht",      "Neunt",      "Zehnt",     "Elft",      "Zwölft",     "Dreizehnt",  "Vierzehnt",
    "Fünfzehnt", "Sechzehnt",  "Siebzehnt", "Achtzehnt", "Neunzehnt",  "Zwanzigst"};

// The stem must be followed by exactly one of the four endings. "Achtzehnter" also starts with
// "Acht", but "zehnter" is no ending, so the search goes on to "Achtzehnt" and gives 18.
int ordinalValue(std::string_view word) {
    for (std::size_t i = 0; i < ordinalStems.size(); ++i) {
        std::string_view stem = ordinalStems[i];
        if (!startsWith(word, stem))
            continue;
        std::string_view ending = word.substr(stem.size());
        if (ending == "er" || ending == "es" || ending == "e" || ending == "en")
            return static_cast<int>(i + 1);
    }
    return 0;
}

// Looks at the letters only, not at their order. Seven letters are enough for "XXXVIII".
bool isRoman(std::string_view word) {
    if (word.empty() || word.size() > 7)
        return false;
    for (char c : word)
        // Not strchr: it finds the terminating zero, and a zero byte is no numeral.
        if (std::string_view("IVXLC").find(c) == std::string_view::npos)
            return false;
    return true;
}

// Length of an arabic heading number at the start: 18, 18a, 1.01, 2a.3
std::size_t arabicLength(std::string_view text) {
    std::size_t i = 0;
    while (true) {
        std::size_t digits = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        // Can only happen in the first round, since a point is taken only when a digit follows it.
        if (i == digits)
            return 0;
        // "18a", but not the start of a word glued to the number
        if (i < text.size() && isLower(text[i]) &&
            (i + 1 == text.size() || (!isLower(text[i + 1]) && !isUpper(text[i + 1]))))
            ++i;
        // "1.01" goes round again after the point and takes 4 bytes. "1. Titel" stops at 1 byte
        // and leaves the point to restAfter.
        if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
            ++i;
            continue;
        }
        return i;
    }
}

// Only a blank ends a word. A `from` beyond the end comes back unchanged, so callers must check it
// before slicing.
std::size_t wordEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && text[from] != ' ')
        ++from;
    return from;
}

// The number after a kind word; sets `length` to the bytes it takes.
std::string headingNumber(std::string_view text, bool allowLetters, std::size_t& length) {
    length = 0;
    std::size_t arabic = arabicLength(text);
    if (arabic > 0) {
        // "Anlage 2A" is not "Anlage 2".
        if (allowLetters && arabic < text.size() && isUpper(text[arabic]) &&
            (arabic + 1 == text.size() || (!isLower(text[arabic + 1]) && !isUpper(text[arabic + 1]) &&
                                           static_cast<unsigned char>(text[arabic + 1]) < 0x80)))
            ++arabic;
        length = arabic;
        // Lower case makes "2A" and "2a" the same key, while `length` still counts the bytes of
        // the text as written.
        return asciiLower(text.substr(0, arabic));
    }
    if (!allowLetters)
        return {};
    std::size_t end = wordEnd(text, 0);
    std::string_view word = text.substr(0, end);
    while (!word.empty() && (word.back() == '.' || word.back() == ':' || word.back() == ','))
        word.remove_suffix(1);
    // "II: Titel" gives "ii" with length 2, so the colon stays in the text for restAfter. A longer
    // ordinary word, as in "Anlage Muster", gives no number.
    if (isRoman(word) || (word.size() == 1 && isUpper(word[0]))) {
        length = word.size();
        return asciiLower(word);
    }
    return {};
}

std::string restAfter(std::string_view text) {
    text = trim(text);
    // Separators between number and title: "Abschnitt 1 - Titel", "§ 1. Titel"
    for (std::string_view separator : {"- ", "\xE2\x80\x93 ", ": ", ". ", "-", "\xE2\x80\x93", ":", "."}) {
        // Only one separator is taken off; whatever follows it belongs to the title.
        if (startsWith(text, separator)) {
            text = trim(text.substr(separator.size()));
            break;
        }
    }
    // "Anlage 1 (zu § 2) Muster": the cross-reference is not the title.
    if (startsWith(text, "(zu ") || startsWith(text, "(Zu ")) {
        std::size_t close = text.find(')');
        // A reference with nothing behind it is kept: "(zu § 2)" alone remains the rest, so that
        // heading does not count as bare.
        if (close != std::string_view::npos && trim(text.substr(close + 1)).size() > 0)
            text = trim(text.substr(close + 1));
    }
    return std::string(text);
}

}  // namespace

Designation parseDesignation(std::string_view title) {
    Designation result;
    title = trim(title);
    std::size_t firstEnd = wordEnd(title, 0);
    std::string_view first = title.substr(0, firstEnd);

    for (const Single& single : singles) {
        if (first == single.word || (startsWith(first, single.word) && first.size() == std::strlen(single.word) + 1 &&
                                      first.back() == ':')) {
            // The title stays whole in `rest`, because here the word is itself the title.
            result.key = single.key;
            result.rest = std::string(title);
            return result;
        }
    }

    std::string_view afterKind;
    const Kind* kind = nullptr;
    int ordinal = ordinalValue(first);
    if (ordinal > 0) {
        std::size_t secondEnd = wordEnd(title, firstEnd + 1);
        if (firstEnd < title.size()) {
            std::string_view second = title.substr(firstEnd + 1, secondEnd - firstEnd - 1);
            for (const Kind& k : kinds)
                if (k.structural && second == k.word)
                    kind = &k;
        }
        // An ordinal before any other word, as in "Erste Hilfe", is an ordinary title without a
        // number.
        if (!kind)
            return result;
        // "Zweiter Abschnitt" becomes "ab2", the same key as "Abschnitt 2". This form counts as
        // structural even when a title follows on the same line.
        result.key = std::string(kind->key) + std::to_string(ordinal);
        result.rest = restAfter(title.substr(std::min(secondEnd, title.size())));
        result.structural = true;
        return result;
    }

    // "§18" written without a blank
    if (startsWith(first, "\xC2\xA7") && first.size() > 2 && isDigit(first[2]) && !startsWith(first, "\xC2\xA7\xC2\xA7")) {
        // "§" takes two bytes in UTF-8, so cutting two leaves "18 Titel" of "§18 Titel".
        afterKind = title.substr(2);
        kind = &kinds[0];
    } else {
        for (const Kind& k : kinds)
            if (first == k.word)
                kind = &k;
        if (!kind)
            return result;
        afterKind = trim(title.substr(firstEnd));
    }

    std::size_t length = 0;
    // Paragraphs take arabic numbers only. The kinds that allow letters here must agree with those
    // in citationKey, or citations would miss their headings.
    std::string number = headingNumber(afterKind, kind->structural || std::string_view(kind->key) == "a", length);
    if (number.empty() && kind->needsNumber)
        return result;
    result.key = std::string(kind->key) + number;
    std::string_view tail = afterKind.substr(length);
    // "§§ 1 bis 3", "§§ 4, 5": the first number names the heading.
    if (std::string_view(kind->word) == "§§") {
        // "§§ 1 bis 3 Titel" has the key "p1" and the tail " bis 3 Titel". Skipping to the first
        // letter, then past "bis " and the 3, leaves "Titel". In "§§ 4, 5 Titel" the skipping
        // alone is enough.
        while (!tail.empty() && !std::isalpha(static_cast<unsigned char>(tail[0])) && tail[0] != '(')
            tail.remove_prefix(1);
        for (std::string_view joiner : {"bis ", "und "}) {
            if (startsWith(tail, joiner)) {
                tail.remove_prefix(joiner.size());
                std::size_t more = arabicLength(tail);
                tail.remove_prefix(more);
            }
        }
    }
    result.rest = restAfter(tail);
    result.structural = kind->structural && result.rest.empty();
    return result;
}

std::string citationKey(CitedKind kind, std::string_view number) {
    const char* prefix = "p";
    bool letters = false;
    switch (kind) {
    case CitedKind::Paragraph: prefix = "p"; break;
    case CitedKind::Article: prefix = "a"; letters = true; break;
    case CitedKind::Anlage: prefix = "anl"; letters = true; break;
    case CitedKind::Anhang: prefix = "anh"; letters = true; break;
    }
    std::size_t length = 0;
    std::string key = headingNumber(number, letters, length);
    // The number must be used up entirely. Of "18abc" only 2 of 5 bytes are read, so the result is
    // empty rather than the key of § 18.
    if (key.empty() || length != number.size())
        return {};
    return prefix + key;
}

int ordinalNumber(std::string_view word) { return ordinalValue(word); }

}  // namespace normaris::import

/*
 * Leads from a citation in a text, by abbreviation or by name, to the index of a statute in
 * `statutes`. Statutes are added first, and the citations found in texts are collected beside
 * them; `finish` then builds the tables from both, so it has to run after all of them and before
 * the lookups. A name or abbreviation claimed by two statutes is kept with -1 instead of being
 * dropped, so that a later claim cannot take it, and -1 is also the answer for an unknown one.
 * Names are compared in a normalised form without case endings.
 */
#include "tools/import/Catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "tools/import/Ids.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> words(std::string_view text) { return splitWords(text); }

// "SGB V" -> "SGB 5": the text cites books in Roman numerals, jurabk in digits.
std::string arabicFromRoman(std::string_view roman) {
    int total = 0;
    int previous = 0;
    // Read from the right: a numeral smaller than the largest one seen so far is subtracted. "XIV"
    // runs 5, 5 - 1 = 4, 4 + 10 = 14. The order of the numerals is not checked, and a character
    // that is not one of the five gives an empty string.
    for (std::size_t i = roman.size(); i-- > 0;) {
        int value = 0;
        switch (roman[i]) {
        case 'I': value = 1; break;
        case 'V': value = 5; break;
        case 'X': value = 10; break;
        case 'L': value = 50; break;
        case 'C': value = 100; break;
        default: return {};
        }
        total += value < previous ? -value : value;
        previous = std::max(previous, value);
    }
    return total > 0 ? std::to_string(total) : std::string();
}

// Names that stand for many statutes at once.
bool genericName(const std::string& normalized) {
    // The list is compared with normalised names, hence "erlas": normalizedName takes the last "s"
    // off "Erlass".
    static const std::array<const char*, 8> generic = {"gesetz", "verordnung", "ordnung", "bekanntmachung",
                                                       "anordnung", "satzung", "erlas", "vertrag"};
    for (const char* word : generic)
        if (normalized == word)
            return true;
    // A single word of fewer than five bytes is too short to tell a statute by; names of several
    // words are not held to this.
    return normalized.find(' ') == std::string::npos && normalized.size() < 5;
}

}  // namespace

// Both sides of a comparison must go through here, the names stored and the names looked up.
// "Bürgerlichen Gesetzbuches" and "Bürgerliches Gesetzbuch" both become "bürgerlich gesetzbuch".
// At most one ending is taken off a word, and the length limits keep short words such as "des"
// whole.
std::string normalizedName(std::string_view name) {
    std::string out;
    for (std::string_view word : words(name)) {
        std::string lower = germanLower(word);
        // Only marks at the end go; a word that consists of nothing else disappears from the name.
        while (!lower.empty() && (lower.back() == ',' || lower.back() == ';' || lower.back() == '.' ||
                                  lower.back() == ')' || lower.back() == ':'))
            lower.pop_back();
        if (lower.empty())
            continue;
        // Case endings: Gesetzes/Gesetz, Bürgerlichen/Bürgerliches, Buchs/Buch.
        if (lower.size() > 4 && (endsWith(lower, "es") || endsWith(lower, "en")))
            lower.resize(lower.size() - 2);
        else if (lower.size() > 3 && (lower.back() == 's' || lower.back() == 'n' || lower.back() == 'e'))
            lower.pop_back();
        if (!out.empty())
            out += ' ';
        out += lower;
    }
    return out;
}

std::string kindOfNorm(std::string_view title) {
    // A rule matches the end of a word, so "Maschinenverordnung" falls under "verordnung".
    struct Rule {
        const char* ending;
        const char* kind;
    };
    // Tried on each word of the title in turn; the first word that names a
    // kind decides ("Zweite Verordnung zur Änderung des ...gesetzes").
    static const Rule rules[] = {
        {"übereinkommen", "Verträge und Abkommen"},
        {"satzung", "Satzungen"},
        {"gesetzbuch", "Gesetze"},
        {"gesetz", "Gesetze"},
        {"verordnung", "Verordnungen"},
        {"verwaltungsvorschrift", "Verwaltungsvorschriften"},
        {"verwaltungsvorschriften", "Verwaltungsvorschriften"},
        {"bekanntmachung", "Bekanntmachungen"},
        {"anordnung", "Anordnungen"},
        {"erlass", "Erlasse"},
        {"erlaß", "Erlasse"},
        {"abkommen", "Verträge und Abkommen"},
        {"vertrag", "Verträge und Abkommen"},
        {"protokoll", "Verträge und Abkommen"},
        {"notenwechsel", "Verträge und Abkommen"},
        {"vereinbarung", "Verträge und Abkommen"},
        {"richtlinie", "Richtlinien"},
        {"richtlinien", "Richtlinien"},
        {"ordnung", "Ordnungen"},
        {"beschluss", "Beschlüsse"},
        {"beschluß", "Beschlüsse"},
        {"regelung", "Regelungen"},
        {"regelungen", "Regelungen"},
        {"statut", "Satzungen"},
        {"geschäftsordnung", "Ordnungen"},
        {"tarifvertrag", "Verträge und Abkommen"},
        {"verfügung", "Anordnungen"},
        {"rechtsnormen", "Regelungen"},
        {"statuten", "Satzungen"},
        {"grundsätze", "Richtlinien"},
        {"konvention", "Verträge und Abkommen"},
    };
    for (std::string_view word : words(title)) {
        std::string lower = germanLower(word);
        // Punctuation and digits behind the word would hide its ending. Bytes from 0x80 on are
        // kept because they belong to letters: without that test "erlaß" would lose its "ß" and
        // miss its rule.
        while (!lower.empty() && !std::isalpha(static_cast<unsigned char>(lower.back())) &&
               static_cast<unsigned char>(lower.back()) < 0x80)
            lower.pop_back();
        // The order of the rules matters where one ending contains another: "verordnung" and
        // "anordnung" have to come before "ordnung", which would match both. Genitives such as
        // "Gesetzes" match no rule, and the search moves on to the next word.
        for (const Rule& rule : rules)
            if (endsWith(lower, rule.ending))
                return rule.kind;
    }
    return "Sonstige Vorschriften";
}

// Splits "BGBl I: 2015, 49" into the gazette "BGBl I 2015" and the page "49". Both results are
// cleared first and stay empty when there is no colon or no four-digit number behind it.
void parseFundstelle(std::string_view fundstelle, std::string& gazette, std::string& page) {
    gazette.clear();
    page.clear();
    std::size_t colon = fundstelle.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string name = collapseWhitespace(fundstelle.substr(0, colon));
    std::string_view rest = fundstelle.substr(colon + 1);
    // The first four-digit number is the year ("2015, 49", "AT 12.03.2015 V1").
    for (std::size_t i = 0; i + 4 <= rest.size(); ++i) {
        // Only the first digit of a run is a starting point, so the last four digits of a longer
        // number are not taken for a year.
        if (!isAsciiDigit(rest[i]) || (i > 0 && isAsciiDigit(rest[i - 1])))
            continue;
        std::size_t end = i;
        while (end < rest.size() && isAsciiDigit(rest[end]))
            ++end;
        // In "AT 12.03.2015 V1" the runs "12" and "03" are too short; "2015" is the year and "V1"
        // the page.
        if (end - i != 4)
            continue;
        gazette = name + " " + std::string(rest.substr(i, 4));
        std::string_view after = trim(rest.substr(end));
        if (startsWith(after, ","))
            after = trim(after.substr(1));
        // Cut at a bracket or semicolon, but not at a comma: "3146, 3147 (Nr. 5)" keeps both
        // pages, which learnCitedNames tells apart later. Without such a character `stop` is npos
        // and the whole rest is the page.
        std::size_t stop = after.find_first_of("(;[");
        page = std::string(trim(after.substr(0, stop)));
        return;
    }
}

namespace {

// The number ends at the first colon, so no two pairs of statute and key can give the same string.
std::string headingKey(int statute, std::string_view key) {
    std::string text = std::to_string(statute);
    text += ':';
    text += key;
    return text;
}

}  // namespace

// Turns "v. 25.2.2008 I 2182, 2221" into "BGBl I 2008:2221", the same form as the keys in
// learnCitedNames. The first "v." that has three words behind it decides: when what follows does
// not fit, the result is empty and no later one is tried.
std::string revisionEntry(std::string_view text) {
    std::vector<std::string_view> parts = words(text);
    for (std::size_t i = 0; i + 3 < parts.size(); ++i) {
        if (parts[i] != "v.")
            continue;
        // "25.2.2008" or "25. 2.2008"
        std::size_t d = i + 1;
        std::string date(parts[d]);
        // A date with a blank in it comes as two words, "25." and "2.2008"; they are joined and
        // `d` moves on to the second.
        if (endsWith(date, ".") && d + 1 < parts.size()) {
            date += parts[d + 1];
            ++d;
        }
        // The part of the gazette and the page must still follow the date, and the year needs four
        // characters.
        if (date.size() < 4 || d + 2 >= parts.size())
            return {};
        std::string year = date.substr(date.size() - 4);
        if (!std::all_of(year.begin(), year.end(), isAsciiDigit))
            return {};
        std::string_view part = parts[d + 1];
        if (part != "I" && part != "II")
            return {};
        // "I 2182, 2221": the statute's own page is the last one.
        std::size_t last = d + 2;
        // Moves on only while the current word ends in a comma and the next one is made of digits
        // and separators. "2182," leads to "2221", but a comma followed by ordinary text ends the
        // pages.
        while (last + 1 < parts.size() && endsWith(parts[last], ",") &&
               std::all_of(parts[last + 1].begin(), parts[last + 1].end(),
                           [](char c) { return isAsciiDigit(c) || c == ',' || c == ';'; }))
            ++last;
        std::string page(parts[last]);
        // "2221;" becomes "2221"; whatever then still holds something other than digits is
        // refused.
        while (!page.empty() && !isAsciiDigit(page.back()))
            page.pop_back();
        if (page.empty() || !std::all_of(page.begin(), page.end(), isAsciiDigit))
            return {};
        return "BGBl " + std::string(part) + " " + year + ":" + page;
    }
    return {};
}

// `sectionIds` and `keys` run side by side, and what one has beyond the other gets no heading. The
// number returned is the statute's place in `statutes`; the tables store it, so the order of that
// vector must not change afterwards.
int Catalogue::add(StatuteInfo info, const std::vector<std::string>& sectionIds, const std::vector<std::string>& keys) {
    int statute = static_cast<int>(statutes.size());
    for (std::size_t i = 0; i < sectionIds.size() && i < keys.size(); ++i) {
        if (keys[i].empty())
            continue;
        auto [it, inserted] = m_headings.emplace(headingKey(statute, keys[i]), sectionIds[i]);
        // Emptied but left in the map: a third use of the key then still meets an entry and cannot
        // pass for the first. topicFor returns the empty string for such a key as for an unknown
        // one.
        if (!inserted)
            it->second.clear();  // used twice
    }
    // Sections without a key, or with one used twice, are counted as well, and one more is added
    // per statute.
    m_topics += sectionIds.size() + 1;
    statutes.push_back(std::move(info));
    return statute;
}

std::string Catalogue::topicFor(int statute, std::string_view key) const {
    // A negative number is accepted, so the -1 of a failed lookup can be passed on directly.
    if (statute < 0 || static_cast<std::size_t>(statute) >= statutes.size() || key.empty())
        return {};
    auto it = m_headings.find(headingKey(statute, key));
    return it == m_headings.end() ? std::string() : it->second;
}

void Catalogue::addAbbreviation(const std::string& abbreviation, int statute,
                                std::unordered_map<std::string, int>& table) {
    if (abbreviation.empty())
        return;
    // The first statute takes the abbreviation, and the same statute may add it again. A different
    // one turns the entry into -1; since -1 equals no index, it stays so for all later claims.
    auto [it, inserted] = table.emplace(abbreviation, statute);
    if (!inserted && it->second != statute)
        it->second = -1;
}

void Catalogue::addName(const std::string& name, int statute) {
    std::string normalized = normalizedName(name);
    // Checked after normalising, so that "Gesetzes" is recognised as the generic "gesetz".
    if (normalized.empty() || genericName(normalized))
        return;
    auto [it, inserted] = m_names.emplace(normalized, statute);
    if (!inserted && it->second != statute)
        it->second = -1;
    // Measured in words of the normalised name, also for a name that has become ambiguous.
    std::size_t count = words(normalized).size();
    if (count > m_longestName)
        m_longestName = count;
}

namespace {

// Capitalised word ending like the name of a norm ("...gesetzes", "...ordnung").
bool normName(std::string_view word) {
    // 0xC3 is the first byte of "Ä", "Ö" and "Ü" in UTF-8, which isupper does not see as letters
    // one byte at a time. Small umlauts begin with the same byte and pass too.
    if (word.empty() || !(std::isupper(static_cast<unsigned char>(word[0])) || static_cast<unsigned char>(word[0]) >= 0xC3))
        return false;
    std::string lower = germanLower(word);
    // Genitives are listed on their own because the word comes straight from running text and is
    // not normalised yet: "des Arbeitsschutzgesetzes".
    for (const char* ending : {"gesetz", "gesetzes", "gesetzbuch", "gesetzbuchs", "gesetzbuches", "verordnung",
                               "ordnung", "abkommen", "abkommens", "übereinkommen", "übereinkommens", "vertrag",
                               "vertrages", "vertrags", "satzung"})
        if (endsWith(lower, ending))
            return true;
    return false;
}

bool capitalAdjective(std::string_view word) {
    if (word.empty() || !std::isupper(static_cast<unsigned char>(word[0])))
        return false;
    return endsWith(word, "en") || endsWith(word, "es") || endsWith(word, "er") || endsWith(word, "e");
}

// Returns -1 for an empty text, for one with anything but digits in it and for values above
// 100000. The limit is tested after each digit, so `value` cannot overflow.
int number(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c))
            return -1;
        value = value * 10 + (c - '0');
        if (value > 100000)
            return -1;
    }
    return text.empty() ? -1 : value;
}

// "Durchführungsverordnung zum Fahrlehrergesetz vom 2. Januar 2018",
// "Gesetz zur Änderung des Arbeitsschutzgesetzes vom ...": the date and the
// gazette entry are the longer title's, not the name's.
bool insideLongerTitle(const std::vector<std::string_view>& words, std::size_t first) {
    if (first == 0)
        return false;
    // `first` is the place of the name's first word, its adjective included, so this is the word
    // in front of the whole name.
    std::string_view before = words[first - 1];
    if (before == "zum" || before == "zur" || before == "zu")
        return true;
    if ((before == "des" || before == "der") && first >= 2) {
        // "Durchführung des ...gesetzes" has a capitalised noun before the article and belongs to
        // a longer title. In "§ 2 Absatz 3 des ..." the word there is "3", a digit, which marks a
        // citation; after a small word such as "aufgrund" the name stands for itself too.
        std::string_view noun = words[first - 2];
        // "§ 2 Absatz 3 des ...": a citation, not a title.
        bool citation = !noun.empty() && (std::isdigit(static_cast<unsigned char>(noun[0])) || noun == "Satz" ||
                                          noun == "Absatz" || noun == "Nummer" || noun == "Buchstabe" ||
                                          noun == "Anlage" || noun == "Anhang" || noun == "Artikel" || noun == "\xC2\xA7");
        return !citation && std::isupper(static_cast<unsigned char>(noun[0]));
    }
    return false;
}

// "ProdSG" for "Produktsicherheitsgesetzes": the abbreviation's first part
// begins the name, its other capitals follow in it in order, and a final "G"
// or "V" is a law's or an ordinance's.
bool abbreviationOf(std::string_view abbreviation, std::string_view name) {
    // A year behind the abbreviation does not count: "ProdSG 2021" is compared as "ProdSG".
    abbreviation = abbreviation.substr(0, abbreviation.find(' '));
    std::string lower = germanLower(name);
    if (abbreviation.size() < 3 || lower.size() < abbreviation.size())
        return false;
    // The first part runs up to the second capital: "Prod" in "ProdSG". The search starts at 1
    // because the first letter is a capital itself.
    std::size_t part = 1;
    while (part < abbreviation.size() && !std::isupper(static_cast<unsigned char>(abbreviation[part])))
        ++part;
    if (lower.compare(0, part, germanLower(abbreviation.substr(0, part))) != 0)
        return false;
    // The last letter is settled here by the kind of norm, so the loop below stops before it. An
    // abbreviation that ends in neither "G" nor "V" is never matched.
    char kind = abbreviation.back();
    if ((kind == 'G' && lower.find("gesetz") == std::string::npos) ||
        (kind == 'V' && lower.find("verordnung") == std::string::npos) || (kind != 'G' && kind != 'V'))
        return false;
    // Each further capital is looked for behind the one before. For "ProdSG" and
    // "Produktsicherheitsgesetzes" the search for "s" starts at 4 and finds it at 7, which is
    // enough, as only the "G" is left.
    std::size_t at = part;
    for (std::size_t i = part; i + 1 < abbreviation.size(); ++i) {
        if (!std::isupper(static_cast<unsigned char>(abbreviation[i])))
            continue;
        at = lower.find(static_cast<char>(std::tolower(static_cast<unsigned char>(abbreviation[i]))), at);
        if (at == std::string::npos)
            return false;
        ++at;
    }
    return true;
}

}  // namespace

// From "Produktsicherheitsgesetzes vom 27. Juli 2021 (BGBl. I S. 3146)" comes the name
// "Produktsicherheitsgesetzes" with "BGBl I", 2021 and "3146". The bracket is read first, then the
// words in front of it backwards; a citation that does not fit the pattern is left out. The name
// keeps its case ending until learnCitedNames normalises it.
std::vector<CitedName> citedNames(std::string_view text) {
    std::vector<CitedName> found;
    std::size_t at = 0;
    while ((at = text.find("(BGBl.", at)) != std::string_view::npos) {
        std::size_t close = text.find(')', at);
        // A bracket of more than 60 bytes is not a plain gazette entry. The search goes on right
        // behind its "(BGBl.", six bytes further, so that another citation inside it can still be
        // found.
        if (close == std::string_view::npos || close - at > 60) {
            at += 6;
            continue;
        }
        // Inside: "I S. 1246", "2008 II S. 520"
        std::vector<std::string_view> inside = words(text.substr(at + 6, close - at - 6));
        std::size_t w = 0;
        int year = 0;
        // The year in the bracket is optional. While it is missing `year` stays 0 and is taken
        // from the date in front of the bracket.
        if (w < inside.size() && inside[w].size() == 4 && number(inside[w]) > 1800)
            year = number(inside[w++]);
        std::string gazette;
        if (w < inside.size() && (inside[w] == "I" || inside[w] == "II"))
            gazette = "BGBl " + std::string(inside[w++]);
        // The part, "S." and at least one word behind it are required; this also guarantees that
        // `w + 1` below is a valid index.
        if (gazette.empty() || w + 1 >= inside.size() || inside[w] != "S.") {
            at = close;
            continue;
        }
        // "S. 2182, 2215": an act of several statutes from page 2182 on,
        // the one cited at 2215.
        std::size_t last = w + 1;
        while (last + 1 < inside.size() && inside[last].back() == ',' && number(trim(inside[last + 1])) >= 0 &&
               inside[last + 1].find_first_not_of("0123456789,;") == std::string_view::npos)
            ++last;
        std::string_view page = inside[last];
        while (!page.empty() && (page.back() == ',' || page.back() == ';'))
            page.remove_suffix(1);
        // Pages such as "3146a" are refused, as the key built from the page must be a plain
        // number.
        if (number(page) < 0) {
            at = close;
            continue;
        }
        // Before it: "<Name> vom 7. August 1996 "
        std::size_t from = at > 160 ? at - 160 : 0;
        // The words are counted from the end, so it does not matter where the window of 160 bytes
        // begins.
        std::vector<std::string_view> before = words(text.substr(from, at - from));
        std::size_t n = before.size();
        // The last four words must be "vom", day, month and year; the name then ends at `n - 5`,
        // which the test for five words keeps in range.
        if (n >= 5 && before[n - 4] == "vom" && number(before[n - 1]) > 1800) {
            // A year in the bracket goes first because it is the gazette's: an act of December
            // 2007 can stand in the volume of 2008.
            if (year == 0)
                year = number(before[n - 1]);
            // "... in der Fassung der Bekanntmachung vom ..."
            std::size_t nameAt = n - 5;
            // Steps over "in der Fassung der Bekanntmachung", five words, to the last word of the
            // name. `nameAt` must be at least 5 for a word to be left there.
            if (nameAt >= 5 && before[nameAt] == "Bekanntmachung" && before[nameAt - 1] == "der" &&
                before[nameAt - 2] == "Fassung" && before[nameAt - 3] == "der" && before[nameAt - 4] == "in")
                nameAt -= 5;
            std::string_view last = before[nameAt];
            if (normName(last)) {
                std::string name(last);
                std::size_t first = nameAt;
                // One adjective in front is taken along, as in "Bürgerlichen Gesetzbuchs"; `first`
                // moves with it, so that the test for a longer title looks at the word before the
                // adjective.
                if (nameAt >= 1 && capitalAdjective(before[nameAt - 1])) {
                    name = std::string(before[nameAt - 1]) + " " + name;
                    first = nameAt - 1;
                }
                if (!insideLongerTitle(before, first))
                    found.push_back({name, gazette, year, std::string(page)});
            }
        }
        at = close;
    }
    return found;
}

// Only collected here; the names are learnt in `finish`, when the gazette entries of all statutes
// are known.
void Catalogue::addCitations(std::vector<CitedName> citations) {
    for (CitedName& citation : citations)
        m_citations.push_back(std::move(citation));
}

// The order matters: learnCitedNames skips names already in the table, so the names from titles
// and the books of the Sozialgesetzbuch have to be there before it runs.
void Catalogue::finish() {
    addAbbreviations();
    addTitleNames();
    addSocialCodeBooks();
    learnCitedNames();
}

void Catalogue::addAbbreviations() {
    // Exact abbreviations first; "BetrSichV" for "BetrSichV 2015" only where
    // no statute has it as its own and only one statute shortens to it.
    std::unordered_map<std::string, int> shortened;
    // This pass has to be complete before shortened forms are stored, or a statute's own
    // abbreviation could come too late and turn both into -1.
    for (std::size_t i = 0; i < statutes.size(); ++i)
        addAbbreviation(statutes[i].abbreviation, static_cast<int>(i), m_abbreviations);
    for (std::size_t i = 0; i < statutes.size(); ++i) {
        const std::string& abbreviation = statutes[i].abbreviation;
        std::size_t blank = abbreviation.rfind(' ');
        if (blank == std::string::npos)
            continue;
        std::string_view last = std::string_view(abbreviation).substr(blank + 1);
        // Four digits after the last blank are taken for a year; "SGB 5" is therefore not
        // shortened to "SGB".
        bool year = last.size() == 4 && std::all_of(last.begin(), last.end(), isAsciiDigit);
        if (year)
            addAbbreviation(abbreviation.substr(0, blank), static_cast<int>(i), shortened);
    }
    // Two statutes that shorten to the same form have left -1 and are skipped. The count also sees
    // exact abbreviations that are ambiguous themselves, so a shortened form does not replace
    // those either.
    for (const auto& [abbreviation, statute] : shortened)
        if (statute >= 0 && m_abbreviations.count(abbreviation) == 0)
            m_abbreviations.emplace(abbreviation, statute);
}

// The title, a short title in its brackets and a first word that names a law.
void Catalogue::addTitleNames() {
    for (std::size_t i = 0; i < statutes.size(); ++i) {
        const std::string& title = statutes[i].title;
        int statute = static_cast<int>(i);
        addName(title, statute);
        // "Gesetz über ... (Energiewirtschaftsgesetz - EnWG)", "(Maschinenverordnung)"
        std::size_t open = title.rfind('(');
        std::size_t close = title.rfind(')');
        // Only the last pair of brackets is read, and only when it closes after it opens.
        if (open != std::string::npos && close != std::string::npos && close > open) {
            std::string inner = title.substr(open + 1, close - open - 1);
            std::size_t dash = inner.find(" - ");
            if (dash != std::string::npos)
                inner = inner.substr(0, dash);
            // "Verordnung zur Durchführung des Gesetzes ... (Vereinsgesetz)"
            // names the law it carries out, not itself.
            // An Act may be an "...ordnung": "Gesetz zur Ordnung des
            // Handwerks (Handwerksordnung)".
            const std::string innerKind = kindOfNorm(inner);
            // For the "Handwerksordnung" the bracket is of the kind "Ordnungen" and the title, by
            // its first word "Gesetz", of the kind "Gesetze".
            const bool actOrdnung = innerKind == "Ordnungen" && kindOfNorm(title) == "Gesetze";
            // "Vereinsgesetz" in the title of an ordinance is of another kind than the title and
            // is left out. More than four words are taken for an explanation, not a short title.
            if (words(inner).size() <= 4 && (innerKind == kindOfNorm(title) || actOrdnung))
                addName(inner, statute);
        }
        // "Grundgesetz für die Bundesrepublik Deutschland": the first word is
        // the name the text cites it by.
        std::vector<std::string_view> titleWords = words(title);
        // A title of one word has already been added whole.
        if (titleWords.size() > 1) {
            std::string first = germanLower(titleWords[0]);
            // "Verordnung" and "Gesetz" as first words pass this test too; addName drops them as
            // generic.
            if (endsWith(first, "gesetz") || endsWith(first, "gesetzbuch") || endsWith(first, "ordnung"))
                addName(std::string(titleWords[0]), statute);
        }
    }
}

void Catalogue::addSocialCodeBooks() {
    // The books of the Sozialgesetzbuch by name: "des Sechsten Buches
    // Sozialgesetzbuch", "Sozialgesetzbuch Sechstes Buch", "des Zweiten Buches
    // des Sozialgesetzbuches".
    static const std::array<const char*, 14> ordinals = {"Erstes",   "Zweites",  "Drittes",   "Viertes",  "Fünftes",
                                                         "Sechstes", "Siebtes",  "Achtes",    "Neuntes",  "Zehntes",
                                                         "Elftes",   "Zwölftes", "Dreizehntes", "Vierzehntes"};
    for (std::size_t i = 0; i < statutes.size(); ++i) {
        std::vector<std::string_view> parts = words(statutes[i].abbreviation);
        // Accepts "SGB 5" and "SGB 9 2018": the book's number and, at most, a year behind it.
        if (parts.empty() || parts[0] != "SGB" || parts.size() > 3 || parts.size() < 2)
            continue;
        // A number that is not purely digits gives -1 and fails the range test, which also keeps
        // the index into `ordinals` valid.
        int book = number(parts[1]);
        if (book < 1 || book > static_cast<int>(ordinals.size()))
            continue;
        if (parts.size() == 3 && !(parts[2].size() == 4 && number(parts[2]) > 1900))
            continue;
        const std::string ordinal = ordinals[static_cast<std::size_t>(book - 1)];
        // Normalising makes these nominative forms match the genitives: "Sechsten Buches" and
        // "Sechstes Buch" both become "sechst buch".
        for (const std::string& name : {ordinal + " Buch Sozialgesetzbuch", ordinal + " Buch des Sozialgesetzbuchs",
                                        "Sozialgesetzbuch " + ordinal + " Buch"})
            addName(name, static_cast<int>(i));
    }
}

void Catalogue::learnCitedNames() {
    // Names from citations, where exactly one statute has that gazette entry.
    std::unordered_map<std::string, int> entries;
    // Keeps what `entries` loses: when several statutes share a first page, that map has only -1,
    // while this one still lists them all.
    std::unordered_map<std::string, std::vector<int>> actStarts;  // first page of an act -> its statutes
    // Same rule as for abbreviations: a second statute with the same entry makes it -1 for good.
    auto entry = [&](const std::string& key, int statute) {
        auto [it, inserted] = entries.emplace(key, statute);
        if (!inserted && it->second != statute)
            it->second = -1;
    };
    for (std::size_t i = 0; i < statutes.size(); ++i) {
        // "2182, 2215": the statute's own page is the last one.
        std::string_view page = statutes[i].page;
        // For "3146, 3147" the first page goes in as a second entry and 3147 remains as the
        // statute's own. With three pages the first and the last count, the middle one does not.
        if (std::size_t comma = page.rfind(','); comma != std::string_view::npos) {
            // A citation may give the act's first page ("Produktsicherheits-
            // gesetzes vom 27. Juli 2021 (BGBl. I S. 3146)" for "3146, 3147"):
            // it names the statute when no other of that act has it.
            std::string_view first = trim(page.substr(0, page.find(',')));
            if (!statutes[i].gazette.empty() && !first.empty()) {
                entry(statutes[i].gazette + ":" + std::string(first), static_cast<int>(i));
                actStarts[statutes[i].gazette + ":" + std::string(first)].push_back(static_cast<int>(i));
            }
            page = trim(page.substr(comma + 1));
        }
        if (!statutes[i].gazette.empty() && !page.empty())
            entry(statutes[i].gazette + ":" + std::string(page), static_cast<int>(i));
        // An entry that repeats the statute's own page does no harm, as it carries the same index.
        // It can match a citation only in the form "BGBl I 2008:2221".
        if (!statutes[i].revision.empty())
            entry(statutes[i].revision, static_cast<int>(i));
    }
    std::unordered_map<std::string, int> learnt;
    for (const CitedName& citation : m_citations) {
        // Builds "BGBl I 2021:3146", the form in which the entries above are stored.
        const std::string key = citation.gazette + " " + std::to_string(citation.year) + ":" + citation.page;
        auto it = entries.find(key);
        if (it == entries.end())
            continue;
        int statute = it->second;
        if (statute < 0) {
            // The first page of an act of several statutes: the one whose
            // abbreviation is made from the name ("ProdSG" for
            // "Produktsicherheitsgesetz").
            auto act = actStarts.find(key);
            if (act == actStarts.end())
                continue;
            // On entry `statute` is -1, meaning no match yet. The first match puts in its index
            // and a second one sets -2, which no later match can undo, so only a single fitting
            // abbreviation gets past the test below.
            for (int candidate : act->second)
                if (abbreviationOf(statutes[static_cast<std::size_t>(candidate)].abbreviation, citation.name))
                    statute = statute == -1 ? candidate : -2;
            if (statute < 0)
                continue;
        }
        std::string normalized = normalizedName(citation.name);
        // This holds for names stored as -1 too: a citation does not settle a name that several
        // titles share.
        if (m_names.count(normalized))
            continue;  // a title or short title says more than a citation
        // Kept apart from `m_names` until all citations are read: citations that give one name to
        // different statutes cancel each other out here. Written directly, whichever came first
        // would win.
        auto [name, inserted] = learnt.emplace(normalized, statute);
        if (!inserted && name->second != statute)
            name->second = -1;
    }
    for (const auto& [name, statute] : learnt)
        if (statute >= 0)
            m_names.emplace(name, statute);
    // The citations are used up; what was learnt from them is in `m_names`.
    m_citations.clear();
    m_citations.shrink_to_fit();
}

int Catalogue::byAbbreviation(std::string_view abbreviation) const {
    auto it = m_abbreviations.find(std::string(abbreviation));
    // An exact hit is final, even when it is -1 for an ambiguous abbreviation; the Roman form is
    // then not tried.
    if (it != m_abbreviations.end())
        return it->second;
    // "SGB V" for "SGB 5"
    std::size_t blank = abbreviation.rfind(' ');
    if (blank != std::string_view::npos) {
        std::string arabic = arabicFromRoman(abbreviation.substr(blank + 1));
        if (!arabic.empty()) {
            // The prefix keeps its blank: "SGB V" is looked up as "SGB " and "5". When the last
            // word is not a Roman numeral `arabic` is empty and this step is left out.
            it = m_abbreviations.find(std::string(abbreviation.substr(0, blank + 1)) + arabic);
            if (it != m_abbreviations.end())
                return it->second;
        }
    }
    return -1;
}

bool Catalogue::amends(int statute) const {
    if (statute < 0 || static_cast<std::size_t>(statute) >= statutes.size())
        return false;
    const StatuteInfo& info = statutes[static_cast<std::size_t>(statute)];
    // "Gesetz zur Umsetzung der Richtlinie ... zur Änderung der Richtlinie
    // 80/723/EWG" amends a directive, not the statutes it cites.
    std::size_t change = info.title.find("zur Änderung");
    std::size_t directive = info.title.find("Richtlinie");
    // The first "zur Änderung" must stand before the first "Richtlinie", or the title must have no
    // directive at all. "Gesetz zur Änderung des ... und zur Umsetzung der Richtlinie ..."
    // therefore amends. "Änderungsgesetz" in the title or "ÄndG" in the abbreviation is enough
    // without that.
    return (change != std::string::npos && (directive == std::string::npos || change < directive)) ||
           info.title.find("Änderungsgesetz") != std::string::npos || info.abbreviation.find("ÄndG") != std::string::npos;
}

bool Catalogue::replacedAnOlder(int statute) const {
    if (statute < 0 || static_cast<std::size_t>(statute) >= statutes.size())
        return false;
    std::string_view abbreviation = statutes[static_cast<std::size_t>(statute)].abbreviation;
    std::size_t blank = abbreviation.rfind(' ');
    if (blank == std::string_view::npos)
        return false;
    std::string_view year = abbreviation.substr(blank + 1);
    // Judged by the abbreviation alone, no older statute is looked for: "BetrSichV 2015" says yes,
    // "SGB 5" no. The first digit must be 1 or 2, so that other four-digit numbers are not read as
    // years.
    return year.size() == 4 && std::all_of(year.begin(), year.end(), isAsciiDigit) && (year[0] == '1' || year[0] == '2');
}

// Expects a name that has been through normalizedName; a name as written in a text would miss its
// entry. -1 stands for an unknown name as well as for an ambiguous one.
int Catalogue::byName(const std::string& normalized) const {
    auto it = m_names.find(normalized);
    return it == m_names.end() ? -1 : it->second;
}

}  // namespace normaris::import

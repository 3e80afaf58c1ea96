#include "tools/import/Citations.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/import/Designation.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

constexpr std::string_view section = "\xC2\xA7";  // §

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

struct Trigger {
    CitedKind kind;
    std::size_t length;  // bytes of the trigger word
    bool several;        // "§§", "Anlagen": a list of numbers follows
};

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

struct Number {
    std::size_t begin;  // where the link text starts
    std::size_t end;
    std::string key;
};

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

// A word that ends like the name of a norm: "Europawahlgesetz",
// "Luftverkehrs-Zulassungs-Ordnung"; not the bare "Gesetz".
bool normNameWord(std::string_view word) {
    while (!word.empty() && (isPunctuation(word.back()) || word.back() == '.'))
        word.remove_suffix(1);
    std::string lower = germanLower(word);
    if (isOneOf(lower, {"gesetz", "gesetzes", "verordnung", "ordnung", "gesetzbuch", "gesetzbuchs", "gesetzbuches"}))
        return false;
    // Kinds of norm, not names: "einer Rechtsverordnung nach § 6".
    for (std::string_view kind : {"rechtsverordnung", "landesverordnung", "bundesverordnung", "bundesgesetz",
                                  "landesgesetz", "änderungsgesetz", "änderungsverordnung", "durchführungsverordnung",
                                  "ausführungsgesetz", "ministerverordnung", "eilverordnung"})
        if (startsWith(lower, kind) && lower.size() <= kind.size() + 2)
            return false;
    for (std::string_view ending : {"gesetz", "gesetzes", "gesetzbuch", "gesetzbuchs", "gesetzbuches", "verordnung",
                                    "ordnung"})
        if (endsWith(lower, ending))
            return true;
    return false;
}

// "Tarifvertrag", "Rahmentarifvertrages", "Abkommen": the kind of an agreement.
bool agreementWord(std::string_view word) {
    std::string lower = germanLower(word);
    for (std::string_view ending : {"vertrag", "vertrages", "vertrags", "abkommen", "abkommens", "übereinkommen",
                                    "übereinkommens", "vereinbarung"})
        if (endsWith(lower, ending))
            return true;
    return false;
}

// "Verordnung" in "dieser Verordnung" names the statute itself; so does a
// word of its own title ("dieses Abkommens" in an agreement).
bool selfNamed(std::string_view noun, const CitationContext& context) {
    if (isOneOf(noun, {"Verordnung", "Gesetzes", "Gesetz", "Satzung", "Ordnung", "Bekanntmachung", "Anordnung",
                       "Richtlinie", "Richtlinien", "Vorschrift", "Vorschriften", "Verwaltungsvorschrift", "Erlasses",
                       "Geschäftsordnung", "Gesetzbuches", "Gesetzbuchs"}))
        return true;
    if (context.statute < 0 || noun.size() < 5)
        return false;
    std::string stem = normalizedName(noun);
    const std::string& title = context.catalogue->statutes[static_cast<std::size_t>(context.statute)].title;
    return normalizedName(title).find(stem) != std::string::npos;
}

// How many citations a list may chain before the one that names the statute
// ("§ 8 Absatz 1, § 9 Absatz 1, ... § 44 Absatz 4 des Energiesteuergesetzes").
constexpr int maxChain = 200;

// "24. April 1998", "24.4.1998" at `at` -> "1998-04-24"; empty when there is none.
std::string germanDateAt(std::string_view text, std::size_t at) {
    static const std::array<std::string_view, 12> months = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                                            "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    auto digits = [&](std::size_t& p, std::size_t most) {
        std::size_t from = p;
        int value = 0;
        while (p < text.size() && isDigit(text[p]) && p - from < most)
            value = value * 10 + (text[p++] - '0');
        return p == from ? -1 : value;
    };
    std::size_t p = at;
    int day = digits(p, 2);
    if (day < 1 || day > 31 || p >= text.size() || text[p] != '.')
        return {};
    p = skipSpace(text, p + 1);
    int month = -1;
    if (p < text.size() && isDigit(text[p])) {
        month = digits(p, 2);
        if (p >= text.size() || text[p] != '.')
            return {};
        p = skipSpace(text, p + 1);
    } else {
        std::string_view word = tokenAt(text, p);
        for (std::size_t m = 0; m < months.size(); ++m)
            if (word == months[m])
                month = static_cast<int>(m) + 1;
        p = skipSpace(text, p + word.size());
    }
    std::size_t yearAt = p;
    int year = digits(p, 4);
    if (month < 1 || month > 12 || p - yearAt != 4 || year < 1800)
        return {};
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
    return iso;
}

// What citedStatute finds besides a statute's index.
constexpr int unknownStatute = -2;  // another statute, not in the library
constexpr int inDoubt = -3;         // the text does not say which
constexpr int ownByDefault = -4;    // nothing names another statute
constexpr int thisText = -5;        // "dieser Maßgaben": the annex being written, if it numbers its own

bool inConjunction(std::string_view text, std::size_t at, std::size_t& after);

// "auch in Verbindung mit § 129b Abs. 1," or "jeweils auch in Verbindung
// mit ...," starting at `at`: where the insertion's closing comma is, or npos.
std::size_t insertionEnd(std::string_view text, std::size_t at) {
    std::size_t p = at;
    for (std::string_view word : {"jeweils", "auch"})
        if (tokenAt(text, p) == word)
            p = skipSpace(text, p + word.size());
    std::size_t after = 0;
    if (p == at || !inConjunction(text, p, after))
        return std::string_view::npos;
    // Up to the next comma, through citations and their qualifiers only.
    for (int guard = 0; guard < 40; ++guard) {
        std::size_t q = skipSpace(text, after);
        std::string_view token = tokenAt(text, q);
        if (token.empty() || token == ";" || token == ".")
            return std::string_view::npos;
        if (token == ",")
            return q;
        after = q + token.size();
    }
    return std::string_view::npos;
}

bool inConjunction(std::string_view text, std::size_t at, std::size_t& after) {
    // "in Verbindung mit", "i. V. m.", "iVm"
    std::string_view token = tokenAt(text, at);
    if (token == "i.V.m." || token == "iVm" || token == "i.V.m") {
        after = at + token.size();
        return true;
    }
    if (token != "in")
        return false;
    std::size_t p = skipSpace(text, at + 2);
    if (tokenAt(text, p) != "Verbindung")
        return false;
    p = skipSpace(text, p + 10);
    if (tokenAt(text, p) != "mit")
        return false;
    after = p + 3;
    return true;
}

// "des Energiewirtschaftsgesetzes vom 24. April 1998": a name followed by a
// date names the statute of that date; a date that is neither the statute's
// own nor that of its new version names a predecessor, or a version of then.
bool datedAsInForce(std::string_view text, std::size_t at, const StatuteInfo& statute) {
    std::size_t p = skipSpace(text, at);
    if (tokenAt(text, p) == "in") {
        // "in der Fassung der Bekanntmachung vom ..."
        std::size_t r = p;
        for (std::string_view word : {"in", "der", "Fassung", "der", "Bekanntmachung"}) {
            if (tokenAt(text, r) != word)
                return true;
            r = skipSpace(text, r + word.size());
        }
        p = r;
    }
    if (tokenAt(text, p) != "vom")
        return true;
    p = skipSpace(text, p + 3);
    std::string date = germanDateAt(text, p);
    if (date.empty())
        return p >= text.size() || !isDigit(text[p]);
    if (date == statute.enacted)
        return true;
    // "BGBl I 2002:754": the year of the new version.
    std::size_t colon = statute.revision.rfind(':');
    return colon != std::string::npos && colon >= 4 && statute.revision.compare(colon - 4, 4, date, 0, 4) == 0;
}

// Which statute the citation ending at `at` names: another one (its index),
// the own one, or one of the values above.
int citedStatute(std::string_view text, std::size_t at, const CitationContext& context, int depth = 0) {
    const Catalogue& catalogue = *context.catalogue;
    std::size_t p = at;
    for (int guard = 0; guard < 24; ++guard) {
        std::size_t q = skipSpace(text, p);
        std::string_view token = tokenAt(text, q);
        if (token.empty())
            return ownByDefault;
        std::size_t after = 0;
        if (inConjunction(text, q, after)) {
            // "§ 3 Abs. 1 in Verbindung mit Abs. 2 des X": the same paragraph,
            // named at the end. "§ 3 in Verbindung mit § 4 des X": § 4 is X's,
            // § 3 this statute's or X's, and the text does not say which.
            std::size_t r = skipSpace(text, after);
            if (qualifier(tokenAt(text, r))) {
                p = r;
                continue;
            }
            if (isOneOf(tokenAt(text, r), {"den", "dem", "der", "des", "die"}))
                r = skipSpace(text, r + tokenAt(text, r).size());
            std::size_t end = citationEnd(text, r);
            if (end == std::string_view::npos || depth >= maxChain)
                return ownByDefault;
            int next = citedStatute(text, end, context, depth + 1);
            return next == ownByDefault || next == context.statute ? next : inDoubt;
        }
        // "Artikel 2 § 17 des Gesetzes ...": a citation inside a citation.
        if (depth < maxChain) {
            std::size_t end = citationEnd(text, q);
            if (end != std::string_view::npos)
                return citedStatute(text, end, context, depth + 1);
        }
        // "Satz 2 zweiter Halbsatz des Kreislaufwirtschaftsgesetzes"
        if (ordinalWord(token) && qualifier(tokenAt(text, skipSpace(text, q + token.size())))) {
            std::size_t r = skipSpace(text, q + token.size());
            p = r + tokenAt(text, r).size();
            continue;
        }
        // "§§ 192 ff. des Baugesetzbuchs"
        if (token == "ff." || token == "f.") {
            p = q + token.size();
            continue;
        }
        if (qualifier(token) || connector(token)) {
            std::size_t r = skipSpace(text, q + token.size());
            std::string_view next = tokenAt(text, r);
            if (numberish(next)) {
                p = r + next.size();
                continue;
            }
            // "Nr. 1, 2. Halbsatz SGB XI": a part counted before it.
            if (isOneOf(token, {"Halbsatz", "Halbs.", "Alternative", "Alt.", "Variante", "Teilsatz"})) {
                p = q + token.size();
                continue;
            }
            // "§ 1 Abs. 1 Nr. 2, Abs. 2 bis 4 des X"
            if (connector(token) && qualifier(next)) {
                p = r;
                continue;
            }
            if (token == ",") {
                // "§§ 129 oder 129a, auch in Verbindung mit § 129b Abs. 1, des
                // Strafgesetzbuches": an insertion between commas; the name
                // after it is the list's.
                std::size_t close = insertionEnd(text, r);
                if (close != std::string_view::npos) {
                    p = close;
                    continue;
                }
                // "§ 5 Absatz 2, des X"
                if ((next == "des" || next == "der") &&
                    capitalised(tokenAt(text, skipSpace(text, r + next.size())))) {
                    p = r;
                    break;
                }
            }
            // "§§ 21 und 22 sowie die §§ 24 bis 34 des Arzneimittelgesetzes":
            // a list of citations names its statute once, at the end.
            if (connector(token) && depth < maxChain) {
                if (isOneOf(next, {"die", "der", "des", "den", "dem"}))
                    r = skipSpace(text, r + next.size());
                std::size_t end = citationEnd(text, r);
                if (end != std::string_view::npos)
                    return citedStatute(text, end, context, depth + 1);
            }
            return ownByDefault;
        }
        break;
    }
    std::size_t q = skipSpace(text, p);
    std::string_view token = tokenAt(text, q);
    // "dieser Verordnung": the statute; "dieser Maßgaben", "dieses
    // Abkommens": the text being written, which may be an annex's.
    if (token == "dieser" || token == "dieses") {
        std::string_view noun = tokenAt(text, skipSpace(text, q + token.size()));
        return selfNamed(noun, context) ? context.statute : thisText;
    }
    // "Anlage 1 zur Straßenverkehrs-Ordnung", but "Anlage 1 zu § 5".
    if ((token == "zur" || token == "zum") && capitalised(tokenAt(text, skipSpace(text, q + token.size()))))
        token = "des";
    if (token == "des" || token == "der") {
        // "der 13. BImSchV": an ordinal before an abbreviation.
        std::size_t r0 = skipSpace(text, q + token.size());
        std::string_view ordinal = tokenAt(text, r0);
        if (ordinal.size() >= 2 && ordinal.size() <= 4 && ordinal.back() == '.' && isDigit(ordinal[0])) {
            std::string_view name = tokenAt(text, skipSpace(text, r0 + ordinal.size()));
            if (looksLikeAbbreviation(name)) {
                int statute = catalogue.byAbbreviation(std::string(name) + " " +
                                                       std::string(ordinal.substr(0, ordinal.size() - 1)));
                return statute >= 0 ? statute : unknownStatute;
            }
            return unknownStatute;
        }
        std::vector<std::string_view> words;
        std::vector<std::size_t> ends;
        std::size_t r = skipSpace(text, q + token.size());
        while (words.size() < catalogue.longestName() && r < text.size()) {
            std::string_view word = tokenAt(text, r);
            if (word.empty() || isPunctuation(word[0]) || word == "vom" || word == "in")
                break;
            words.push_back(word);
            ends.push_back(r + word.size());
            r = skipSpace(text, r + word.size());
        }
        for (std::size_t count = words.size(); count > 0; --count) {
            std::string name;
            for (std::size_t w = 0; w < count; ++w) {
                if (w)
                    name += ' ';
                name += words[w];
            }
            int statute = catalogue.byName(normalizedName(name));
            if (statute >= 0)
                return datedAsInForce(text, ends[count - 1], catalogue.statutes[static_cast<std::size_t>(statute)])
                           ? statute
                           : inDoubt;
        }
        // "des genannten Gesetzes", "der nach § 3 erlassenen Verordnung":
        // some statute named elsewhere.
        if (!words.empty())
            return capitalised(words[0]) ? unknownStatute : inDoubt;
        return ownByDefault;
    }
    if (token.empty())
        return ownByDefault;
    // "§ 2 Abs. 2 Neuntes Buch Sozialgesetzbuch": a book of a code, named
    // without an article.
    if (capitalised(token) && isOneOf(tokenAt(text, skipSpace(text, q + token.size())), {"Buch", "Buches", "Buchs"})) {
        std::size_t book = skipSpace(text, q + token.size());
        std::size_t code = skipSpace(text, book + tokenAt(text, book).size());
        std::string_view codeName = tokenAt(text, code);
        int statute = catalogue.byName(normalizedName(std::string(token) + " Buch " + std::string(codeName)));
        return statute >= 0 ? statute : unknownStatute;
    }
    // "§ 6 Nr. 2 Tarifvertrag über ...", "§ 3 Vertrag über ...": another
    // norm, named by its kind without an article.
    if (capitalised(token) && agreementWord(token))
        return unknownStatute;
    // "§ 11 Abs. 2 Nr. 1c Europawahlgesetz": the name without an article.
    if (capitalised(token) && normNameWord(token)) {
        int statute = catalogue.byName(normalizedName(token));
        return statute >= 0 ? statute : unknownStatute;
    }
    std::string_view word = token;
    while (!word.empty() && word.back() == '.')
        word.remove_suffix(1);
    std::size_t r = skipSpace(text, q + token.size());
    std::string_view next = tokenAt(text, r);
    while (!next.empty() && next.back() == '.')
        next.remove_suffix(1);
    if (!next.empty() && next.size() <= 5 && !isPunctuation(next[0])) {
        int statute = catalogue.byAbbreviation(std::string(word) + " " + std::string(next));
        if (statute >= 0)
            return statute;
        // "EEG 2021" is not "EEG 2014", whatever "EEG" alone would be.
        if (next.size() == 4 && std::all_of(next.begin(), next.end(), isDigit) && looksLikeAbbreviation(word))
            return unknownStatute;
    }
    int statute = catalogue.byAbbreviation(word);
    if (statute >= 0)
        return statute;
    if (statute == -1 && looksLikeAbbreviation(word))
        return unknownStatute;
    return ownByDefault;
}

// The word before `at`.
std::string_view previousWord(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n'))
        --end;
    std::size_t begin = end;
    while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '\n' && text[begin - 1] != '(')
        --begin;
    return text.substr(begin, end - begin);
}

// Back to the start of the sentence: ";", ":", or a full stop after a word
// ("wird."), not after a number or an abbreviation ("8.", "Abs.").
std::size_t sentenceStart(std::string_view text, std::size_t at) {
    std::size_t from = at;
    while (from > 0) {
        char c = text[from - 1];
        if (c == ';' || c == ':')
            break;
        if (c == '.') {
            std::size_t word = from - 1;
            while (word > 0 && isAlpha(text[word - 1]))
                --word;
            std::string_view before = text.substr(word, from - 1 - word);
            if (before.size() >= 4 && !isOneOf(before, {"Buchst", "Unterabs", "Halbs", "Ziff", "Anh", "Anl"}))
                break;
        }
        --from;
    }
    return from;
}

// Does the sentence before `at` name a statute other than this one?
bool namedBefore(std::string_view text, std::size_t at, const CitationContext& context) {
    std::size_t from = sentenceStart(text, at);
    std::string_view sentence = text.substr(from, at - from);
    // "der Verordnung über die Rechnungslegung ...", "des Gesetzes zur ...":
    // a norm named by its title.
    for (std::string_view titled : {" der Verordnung ", " des Gesetzes ", " der Richtlinie ", " des Abkommens ",
                                    " des Übereinkommens ", " des Vertrages ", " der Bekanntmachung "}) {
        std::size_t found = sentence.find(titled);
        if (found != std::string_view::npos && tokenAt(sentence, skipSpace(sentence, found + titled.size())) != "vom")
            return true;
    }
    const Catalogue& catalogue = *context.catalogue;
    for (std::string_view word : splitWords(sentence)) {
        while (!word.empty() && (isPunctuation(word.back()) || word.back() == '.'))
            word.remove_suffix(1);
        while (!word.empty() && isPunctuation(word.front()))
            word.remove_prefix(1);
        if (word.size() < 2 || !capitalised(word))
            continue;
        int statute = looksLikeAbbreviation(word) ? catalogue.byAbbreviation(word) : -1;
        if (statute < 0) {
            if (!normNameWord(word))
                continue;
            statute = catalogue.byName(normalizedName(word));
            if (statute < 0)
                return true;  // a statute the library lacks
        }
        if (statute == context.statute)
            continue;
        // "nach § 3 des Tarifvertragsgesetzes oder aufgrund einer
        // Rechtsverordnung nach § 7": a name that ends a citation of its own
        // says nothing of the next one.
        std::size_t wordAt = static_cast<std::size_t>(word.data() - sentence.data());
        std::size_t back = wordAt > 60 ? wordAt - 60 : 0;
        std::string_view lead = sentence.substr(back, wordAt - back);
        std::size_t sign = lead.rfind(section);
        if (sign != std::string_view::npos && lead.find_first_of(";:", sign) == std::string_view::npos &&
            lead.find(" vom ", sign) == std::string_view::npos)
            continue;
        return true;
    }
    return false;
}

// "§ 29 Absatz 4 der Strahlenschutzverordnung in der bis zum 31. Dezember
// 2018 geltenden Fassung": the citation that ends at `at` names a version
// that is no longer in force.
bool formerVersion(std::string_view text, std::size_t at) {
    std::string_view after = text.substr(at, std::min<std::size_t>(160, text.size() - at));
    // Up to the end of the sentence: ";", or a full stop after a word
    // ("wird."), not after a number or an abbreviation ("31.", "Abs.").
    std::size_t stop = after.find(';');
    for (std::size_t dot = after.find('.'); dot != std::string_view::npos && dot < stop; dot = after.find('.', dot + 1)) {
        std::size_t word = dot;
        while (word > 0 && isLower(after[word - 1]))
            --word;
        if (dot - word >= 5) {
            stop = dot;
            break;
        }
    }
    if (stop != std::string_view::npos)
        after = after.substr(0, stop);
    const std::string window = collapseWhitespace(after);
    // "(§ 1303 Abs. 2 BGB a. F.)", "§ 7b in der Fassung des Gesetzes vom ...":
    // a version of then, named before the next citation.
    std::string_view cited = std::string_view(window).substr(0, window.find("\xC2\xA7"));
    for (std::string_view mark : {" a. F.", " a.F.", " alter Fassung", "in der Fassung des Artikels",
                                  "in der Fassung des Gesetzes", "in der Fassung dieses Gesetzes",
                                  "in der Fassung dieser Verordnung", "in der jeweiligen Fassung ab"})
        if (cited.find(mark) != std::string_view::npos)
            return true;
    std::size_t fassung = window.find("geltenden Fassung");
    if (fassung == std::string::npos)
        return false;
    std::string_view lead = std::string_view(window).substr(0, fassung);
    return lead.find("in der bis ") != std::string_view::npos || lead.find("in der vor ") != std::string_view::npos ||
           lead.find("in der am ") != std::string_view::npos || lead.find("in der zuvor ") != std::string_view::npos;
}

bool headingNumber(std::string_view text, std::size_t begin, std::size_t end) {
    if (trim(text.substr(0, begin)).empty() && trim(text.substr(end)).empty())
        return true;
    std::size_t lineStart = text.rfind('\n', begin == 0 ? 0 : begin - 1);
    std::size_t lineEnd = text.find('\n', end);
    if (lineStart == std::string_view::npos || lineEnd == std::string_view::npos ||
        !trim(text.substr(lineStart, begin - lineStart)).empty() || !trim(text.substr(end, lineEnd - end)).empty())
        return false;
    std::string_view before = trim(text.substr(0, lineStart));
    return !before.empty() && (before.back() == '.' || before.back() == ':' || before.back() == ';');
}

// "Diese Verordnung gilt nach § 14 des Dritten Überleitungsgesetzes in
// Verbindung mit § 156 der Gewerbeordnung auch im Land Berlin": the clause
// cites the enabling act's clause for Berlin, long repealed and its number
// often used again.
bool berlinClause(std::string_view text, std::size_t at) {
    std::size_t from = sentenceStart(text, at);
    std::size_t to = text.find('.', at);
    while (to != std::string_view::npos && to < text.size() && sentenceStart(text, to + 1) != to + 1)
        to = text.find('.', to + 1);
    std::string_view sentence = text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
    return sentence.find("berleitungsgesetz") != std::string_view::npos &&
           sentence.find("Berlin") != std::string_view::npos;
}

// "einer Rechtsverordnung nach § 6", "durch Rechtsverordnungen auf Grund des § 6".
bool afterOrdinance(std::string_view text, std::size_t at) {
    std::string_view before = text.substr(0, at);
    while (!before.empty() && (before.back() == ' ' || before.back() == '\n'))
        before.remove_suffix(1);
    for (std::string_view lead : {"Rechtsverordnung nach", "Rechtsverordnungen nach", "Rechtsverordnung auf Grund des",
                                  "Rechtsverordnungen auf Grund des", "Rechtsverordnung aufgrund des",
                                  "Rechtsverordnungen aufgrund des"})
        if (endsWith(collapseWhitespace(before.substr(before.size() > 40 ? before.size() - 40 : 0)), lead))
            return true;
    return false;
}

// "Artikel VI § 1": a paragraph inside an article.
bool afterArticle(std::string_view text, std::size_t at) {
    std::string_view previous = previousWord(text, at);
    if (previous.empty())
        return false;
    std::size_t before = at;
    while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\n'))
        --before;
    before -= previous.size();
    std::string_view word = previousWord(text, before);
    return (word == "Artikel" || word == "Art." || word == "Art") && numberish(previous);
}

}  // namespace

int leadInStatute(std::string_view leadIn, const CitationContext& context) {
    if (!context.catalogue)
        return noLeadIn;
    std::string_view text = trim(leadIn);
    if (text.size() < 2 || text.size() > 160 || text.back() != ':')
        return noLeadIn;
    text.remove_suffix(1);
    std::vector<std::string_view> words = splitWords(text);
    if (words.size() < 3 || words.size() > 10 || !isOneOf(words[0], {"aus", "nach"}) ||
        !isOneOf(words[1], {"dem", "der", "den"}) || !capitalised(words[2]))
        return noLeadIn;
    // Read as the name after a citation: "der Abgabenordnung".
    std::string name = "der";
    for (std::size_t w = 2; w < words.size(); ++w) {
        name += ' ';
        name += words[w];
    }
    int statute = citedStatute(name, 0, context);
    if (statute >= 0)
        return statute == context.statute ? noLeadIn : statute;
    return statute == unknownStatute ? leadInElsewhere : noLeadIn;
}

int enablingActOf(std::string_view text, const CitationContext& context) {
    if (!context.catalogue)
        return -1;
    int found = -1;
    Trigger trigger;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] != '\xC2' && text[i] != 'A') || !triggerAt(text, i, trigger))
            continue;
        std::size_t end = citationEnd(text, i);
        if (end == std::string_view::npos)
            continue;
        int statute = citedStatute(text, end, context);
        if (statute >= 0 && statute != context.statute) {
            if (found >= 0 && found != statute)
                return -1;
            found = statute;
        }
        i = end - 1;
    }
    return found;
}

std::string topicLink(const std::string& id, std::string_view text, bool single) {
    // The page script shows "?popup" links as a preview and follows them on a click.
    std::string html = "<a href=\"";
    appendEscaped(html, id);
    html += single ? "?popup\" class=\"popup\">" : "\">";
    appendEscaped(html, text);
    html += "</a>";
    return html;
}

void writeCitations(std::string_view text, const CitationContext& context, std::string& out) {
    if (!context.catalogue) {
        appendEscaped(out, text);
        return;
    }
    // A block of nothing but "(§ 8 Absatz 2, Anlage 2 zu § 41)" cites a
    // statute named above it, not necessarily this one.
    std::string_view whole = trim(text);
    Trigger first;
    if (whole.size() > 2 && whole.front() == '(' && whole.back() == ')' &&
        triggerAt(whole, skipSpace(whole, 1), first)) {
        appendEscaped(out, text);
        return;
    }
    // A table's cell that starts with a citation: the column's head may name
    // the statute of all of them.
    Trigger leading;
    const bool cellOfCitations = context.cellStart && !whole.empty() && triggerAt(whole, 0, leading);
    std::size_t written = 0;
    std::size_t i = 0;
    std::vector<Number> numbers;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\xC2' && c != 'A') {
            ++i;
            continue;
        }
        Trigger trigger;
        if (!triggerAt(text, i, trigger)) {
            ++i;
            continue;
        }
        const bool letters = trigger.kind != CitedKind::Paragraph;
        std::size_t at = skipSpace(text, i + trigger.length);
        std::size_t length = at > i + trigger.length ? numberLength(text, at, letters) : 0;
        if (length == 0) {
            i += trigger.length;
            continue;
        }
        numbers.clear();
        numbers.push_back({i, at + length, numberKey(trigger.kind, text.substr(at, length))});
        std::size_t end = at + length;
        if (trigger.several) {
            // "§§ 3, 4 und 7", "§§ 3 bis 5", "§§ 3-5"
            while (true) {
                std::size_t q = skipSpace(text, end);
                std::string_view token = tokenAt(text, q);
                std::size_t afterToken = q + token.size();
                if (!token.empty() && (token[0] == '-' || startsWith(token, "\xE2\x80\x93")) && token.size() > 1) {
                    std::size_t dash = token[0] == '-' ? 1 : 3;
                    token = token.substr(0, dash);
                    afterToken = q + dash;
                }
                if (!connector(token))
                    break;
                std::size_t r = skipSpace(text, afterToken);
                std::size_t more = numberLength(text, r, letters);
                if (more == 0)
                    break;
                numbers.push_back({r, r + more, numberKey(trigger.kind, text.substr(r, more))});
                end = r + more;
            }
        }
        // "Anlage 2A" where only "2" was read, "§ 5a1": a number this reading
        // does not know is left alone rather than linked to a neighbour.
        if (end < text.size() && (isAlpha(text[end]) || isDigit(text[end]))) {
            i = end;
            continue;
        }
        // A "§ 1" standing alone in its block, or on its own line after a
        // finished sentence, is a heading's number.
        if (!trigger.several && headingNumber(text, i, end)) {
            i = end;
            continue;
        }
        int statute = citedStatute(text, end, context);
        if (statute == ownByDefault && context.listStatute != noLeadIn)
            statute = context.listStatute >= 0 ? context.listStatute : inDoubt;
        const bool here = statute == ownByDefault || statute == thisText;
        if (statute == thisText && !context.local)
            statute = inDoubt;
        else if (here)
            statute = context.enabling ? inDoubt : context.statute;
        // An agreement or treaty reproduced in an annex cites other laws as
        // they stood when it was made, maybe under numbers they no longer use.
        if (statute >= 0 && statute != context.statute &&
            (context.catalogue->amends(context.statute) || context.local ||
             berlinClause(text, i)))
            statute = inDoubt;
        const std::string_view previous = previousWord(text, i);
        // "geändert durch Artikel 3 des Gesetzes vom ...": the amending
        // provision as it was then, not the one in force now; "in der bis zum
        // 31. Dezember 2018 geltenden Fassung": a version that is no more.
        // "Artikel 97 § 1 des X": a paragraph inside an article, which the
        // statute's headings of paragraphs need not be.
        if (previous == "durch" || formerVersion(text, end) ||
            (trigger.kind == CitedKind::Paragraph && afterArticle(text, i)))
            statute = inDoubt;
        if (here && statute == context.statute) {
            // "Das X-Gesetz findet mit Ausnahme des § 17 keine Anwendung",
            // "in Artikel VI § 1": the sentence named another statute first.
            // In a table's cell that starts with it, the column's head
            // names the statute.
            // "vgl. Gesetz § 11", "nach dessen Anhang 1": the norm named or
            // meant before it.
            if (namedBefore(text, i, context) || cellOfCitations ||
                isOneOf(previous, {"Gesetz", "Gesetzes", "Verordnung", "Abkommen", "Abkommens", "Übereinkommen",
                                   "Übereinkommens", "Vertrag", "Vertrages", "Gesetzbuch", "dessen", "deren"}))
                statute = inDoubt;
        }
        // An ordinance's "Rechtsverordnung nach § 6": the paragraph that
        // empowers it, its own or the enabling act's.
        const bool empowering = here && statute == context.statute && context.ordinance &&
                                trigger.kind == CitedKind::Paragraph && afterOrdinance(text, i);
        // "Anlage 3 (zu § 4 Absatz 4)" names the statute's paragraph.
        const bool local = here && previous != "zu" && !context.enabling && context.local &&
                           ((trigger.kind == CitedKind::Paragraph && context.local->paragraphs) ||
                            (trigger.kind == CitedKind::Article && context.local->articles));
        for (const Number& number : numbers) {
            std::string id;
            if (local) {
                auto it = context.local->ids.find(number.key);
                if (it != context.local->ids.end())
                    id = it->second;
            } else if (empowering) {
                if (context.empowering && context.empowering->count(number.key))
                    id = context.catalogue->topicFor(statute, number.key);
                else if (context.enablingAct >= 0)
                    id = context.catalogue->topicFor(context.enablingAct, number.key);
            } else if (statute >= 0) {
                id = context.catalogue->topicFor(statute, number.key);
            }
            if (id.empty() || id == context.selfId)
                continue;
            appendEscaped(out, text.substr(written, number.begin - written));
            bool single = trigger.kind == CitedKind::Paragraph && !trigger.several;
            out += topicLink(id, text.substr(number.begin, number.end - number.begin), single);
            written = number.end;
        }
        i = end;
    }
    appendEscaped(out, text.substr(written));
}

}  // namespace normaris::import

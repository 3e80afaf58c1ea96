/*
 * Derives index keywords and alternative citation names from the titles, abbreviations and body
 * text of German statutes. Headings lose their numbering and structure words; body text is first
 * cut into plain blocks, in which defined terms are recognised by quotation marks, by the words a
 * definition opens with, or by a bracket after the phrase it names. Candidates pass through strict
 * filters, and an empty string means "no keyword", which addUnique drops when lists are collected.
 * No state is kept between calls, but numberedOrdinanceForm looks up the Act in the catalogue, so
 * that must be filled beforehand. Text is UTF-8 and the size limits written here count bytes, so
 * an umlaut counts as two.
 */
#include "tools/import/Keywords.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tools/import/Designation.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

// Starts with a small letter (a-z, ä, ö, ü, ß).
bool isLowerStart(std::string_view word) {
    if (word.empty())
        return false;
    // Plain char may be signed, which would make UTF-8 bytes negative; without the cast the
    // comparison with 0xC3 could never hold.
    unsigned char c = static_cast<unsigned char>(word[0]);
    if (c >= 'a' && c <= 'z')
        return true;
    // The small umlauts and ß are two bytes in UTF-8, 0xC3 and one of these four: "ü" is C3 BC and
    // passes, while "Ü" is C3 9C and does not. The size check keeps word[1] in range.
    return word.size() > 1 && c == 0xC3 &&
           (word[1] == '\xA4' || word[1] == '\xB6' || word[1] == '\xBC' || word[1] == '\x9F');
}

// Letters (UTF-8 included) and inner hyphens only.
bool wordOfLetters(std::string_view word) {
    if (word.empty() || word.front() == '-' || word.back() == '-')
        return false;
    for (char c : word) {
        // Every byte from 0x80 up counts as a letter, so umlauts pass without decoding, but so
        // would a non-ASCII sign such as "§". Digits, dots and brackets make the word fail.
        unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80 || c == '-'))
            return false;
    }
    return true;
}

// Counts ASCII capitals only, so "Ü" adds nothing. bracketTerm uses the count to tell
// abbreviations from ordinary nouns.
std::size_t upperLetters(std::string_view word) {
    return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

// "1.", "II.", "a)", "aa)", "(3)", "1.2.", "-", "–", "*": the marks a
// heading or a block may start with.
std::size_t labelLength(std::string_view text) {
    // Returns the label's length in bytes, 0 when there is none. It does not look at what follows
    // the label, so callers must check for a blank or the end themselves.
    if (text.empty())
        return 0;
    if (text[0] == '-' || text[0] == '*')
        return 1;
    if (startsWith(text, "\xE2\x80\x93"))  // –
        return 3;
    std::size_t i = 0;
    if (text[0] == '(') {
        i = 1;
        while (i < text.size() && (isDigit(text[i]) || (text[i] >= 'a' && text[i] <= 'z')))
            ++i;
        // The closing bracket may stand at index 5 at most, so up to four characters fit inside:
        // "(12a)" is a label of length 5, while "(weggefallen)" is text.
        return i > 1 && i < text.size() && text[i] == ')' && i < 6 ? i + 1 : 0;
    }
    // "1.", "3.1.1"
    while (i < text.size() && (isDigit(text[i]) || text[i] == '.'))
        ++i;
    // A number needs a dot somewhere to be a label: "1." and "3.1" pass, but a bare "12" or "2015"
    // falls through and ends as 0.
    if (i > 0 && isDigit(text[0]) && (text[i - 1] == '.' || text.substr(0, i).find('.') != std::string_view::npos))
        return i;
    i = 0;
    while (i < text.size() && text[i] >= 'a' && text[i] <= 'z')
        ++i;
    // At most two letters before the bracket: "a)" gives 2 and "aa)" gives 3, but "abc)" is taken
    // for text.
    if (i > 0 && i <= 2 && i < text.size() && text[i] == ')')
        return i + 1;
    i = 0;
    while (i < text.size() && std::strchr("IVXL", text[i]))
        ++i;
    if (i > 0 && i < text.size() && text[i] == '.') {
        // "II.", "V.1.2"
        ++i;
        while (i < text.size() && (isDigit(text[i]) || text[i] == '.'))
            ++i;
        return i;
    }
    return 0;
}

// The text after its labels: "(3) 1. a) Text" -> "Text".
std::string_view withoutLabels(std::string_view text) {
    text = trim(text);
    // Each round strips one label, so "(3) 1. a) Text" takes three. A label glued to its text, as
    // in "1.Text", is left alone because no blank follows it. The result is a view into the
    // argument and must not outlive it.
    for (int guard = 0; guard < 8; ++guard) {
        std::size_t n = labelLength(text);
        if (n == 0 || (n < text.size() && text[n] != ' ' && text[n] != '\t'))
            break;
        text = trim(text.substr(n));
    }
    return text;
}

// Compares whole words, case included and punctuation kept, which is why both "Art" and "Art." are
// listed.
bool structureWord(std::string_view word) {
    return isOneOf(word, {"Kapitel", "Abschnitt", "Unterabschnitt", "Teil", "Titel", "Buch", "Untertitel", "Anlage",
                          "Anhang", "Artikel", "Art", "Art.", "Anlagen", "Abschnitte", "Kapitels"});
}

// Ignores empty values, so callers can pass on a helper's result without testing it, and keeps the
// order of first appearance. The search is linear, which suits short lists.
void addUnique(std::vector<std::string>& list, std::string value) {
    if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
}

// Greedy from the largest value down: 14 takes X, leaves 4 and takes IV, giving "XIV". The table
// ends at 10, enough for the caller's range of 1 to 14; 40 would come out as "XXXX". Zero and
// negative values give an empty string.
std::string romanNumeral(int value) {
    static const struct {
        int value;
        const char* letters;
    } digits[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    std::string out;
    for (const auto& d : digits)
        while (value >= d.value) {
            out += d.letters;
            value -= d.value;
        }
    return out;
}

// Whether a title opens with an ordinal, as digits with a dot ("13.") or as a capitalised word
// ("Dreizehnte"). Only the first word is examined.
bool ordinalTitle(std::string_view title) {
    std::vector<std::string_view> words = splitWords(title);
    if (words.empty())
        return false;
    std::string_view first = words[0];
    if (first.size() >= 2 && first.back() == '.' && isDigit(first[0]))
        return true;
    std::string lower = germanLower(first);
    for (const char* ending : {"te", "ste"})
        if (endsWith(lower, ending) && capitalised(first))
            return true;
    return false;
}

// Body text as plain blocks: paragraphs and list items, lines joined,
// emphasis, escapes and footnote marks dropped.
std::vector<std::string> plainBlocks(std::string_view body) {
    std::vector<std::string> blocks;
    std::string current;
    auto flush = [&] {
        // Inline marks are removed once the lines of a block are joined, so that emphasis running
        // over a line break is seen whole. Blocks that end up empty are not stored, so callers may
        // read the first character of a block.
        std::string text = plainInline(current);
        if (!text.empty())
            blocks.push_back(std::move(text));
        current.clear();
    };
    for (std::string_view line : splitLines(body)) {
        std::string_view text = trim(line);
        if (text.empty()) {
            flush();
            continue;
        }
        // Columns laid out with blanks are tables, not sentences.
        if (text.find("   ") != std::string_view::npos || text.find('|') != std::string_view::npos) {
            flush();
            continue;
        }
        std::size_t label = labelLength(text);
        // A numbered line starts a block of its own even without a blank line before it. Lines
        // opening with "-" or "*" do not; they are joined to the block before them.
        if (label > 0 && label < text.size() && text[label] == ' ' && text[0] != '-' && text[0] != '*')
            flush();
        current += text;
        current += '\n';
    }
    flush();
    return blocks;
}

const std::string_view openQuote = "\xE2\x80\x9E";   // „
const std::string_view closeQuote = "\xE2\x80\x9C";  // “

// A defined term as a keyword, or empty when it does not look like one; a
// quoted term may start in lower case ("„zu Berg“").
std::string term(std::string_view text, bool quoted = false) {
    text = trim(text);
    while (!text.empty() && (text.back() == ',' || text.back() == ';' || text.back() == ':' || text.back() == '.'))
        text.remove_suffix(1);
    // The size limits are bytes, after trailing punctuation is gone. A term in quotation marks may
    // start small because the marks already show where it begins; elsewhere a capital is required.
    if (text.size() < 2 || text.size() > 80 || !(capitalised(text) || (quoted && isLowerStart(text))))
        return {};
    if (std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.' || c == ' '; }))
        return {};
    // "Abschnitt I Allgemeines Honig": a heading run into the text.
    for (std::string_view word : splitWords(text))
        if (isOneOf(word, {"Abschnitt", "Unterabschnitt", "Kapitel"}) ||
            (word.size() <= 4 && std::all_of(word.begin(), word.end(), [](char c) { return std::strchr("IVXL.", c); })))
            return {};
    return fitWindows1252(text);
}

// "„A“ oder „B“" at `at`: the quoted terms that follow each other.
void quotedRun(std::string_view text, std::size_t at, std::vector<std::string>& out) {
    while (startsWith(text.substr(at), openQuote)) {
        // Traced for "„Ruß“ und „Staub“": the closing mark is found at byte 7, the text goes on at
        // 10, " und " adds 5, and the next round starts at 15. A missing or far-off closing mark
        // ends the run, keeping the terms already found.
        std::size_t close = text.find(closeQuote, at + openQuote.size());
        if (close == std::string_view::npos || close - at > 90)
            return;
        addUnique(out, term(text.substr(at + openQuote.size(), close - at - openQuote.size()), true));
        std::size_t next = close + closeQuote.size();
        std::string_view rest = text.substr(next);
        std::size_t skip = 0;
        for (std::string_view joiner : {" oder ", " und ", ", ", " bzw. "})
            if (startsWith(rest, joiner))
                skip = joiner.size();
        if (skip == 0)
            return;
        at = next + skip;
    }
}

// "Arbeitsmittel sind ...", "Gefahrstoffe im Sinne dieser Verordnung sind",
// "Der Betreiber ist ...": the term a block of a definitions section opens with.
std::string leadingTerm(std::string_view block, bool item) {
    // From here on `end` is the index just past the last word of the term. For "Der Betreiber ist
    // ..." the verb is found at 2, the article moves `first` to 1, and "Betreiber" remains.
    std::vector<std::string_view> words = splitWords(block);
    std::size_t end = 0;
    bool found = false;
    for (; end < words.size() && end < 7; ++end) {
        std::string_view w = words[end];
        // "im Sinne dieser Verordnung", not "im Sinne des Artikels 2 der
        // Verordnung (EG) Nr. 178/2002": that term is defined elsewhere.
        if (w == "im" && end + 2 < words.size() && words[end + 1] == "Sinne") {
            if (!isOneOf(words[end + 2], {"dieser", "dieses"}))
                return {};
            found = true;
            break;
        }
        if (isOneOf(w, {"ist", "sind", "ist,", "sind,"})) {
            found = true;
            break;
        }
        // "1. Abgasverlust: die Differenz ..."
        if (!w.empty() && w.back() == ':') {
            // The word with the colon belongs to the term itself, unlike "ist" or "im", so `end`
            // must move past it. The colon is cut off when the phrase is put together.
            ++end;
            found = true;
            break;
        }
    }
    // "Im Sinne dieser Verordnung ist: 1. Stichprobe eine einmalige
    // Probenahme": an item's term ends where its definition's article begins.
    if (!found && item) {
        // Starts at 1 because at least one word must stand before the article. In "Stichprobe eine
        // einmalige Probenahme" the article is word 1, which leaves "Stichprobe".
        for (end = 1; end < words.size() && end <= 4; ++end)
            if (isOneOf(words[end], {"ein", "eine", "einer", "eines", "der", "die", "das", "den", "dem", "jede", "jeder",
                                     "jedes", "alle"})) {
                found = true;
                break;
            }
    }
    // More than five words before the mark are taken for an ordinary sentence. Rejecting 0 also
    // covers an empty block, so words[0] exists below.
    if (!found || end == 0 || end > 5)
        return {};
    std::size_t first = 0;
    if (isOneOf(words[0], {"Der", "Die", "Das", "Ein", "Eine"}))
        first = 1;
    if (first >= end)
        return {};
    std::string phrase;
    for (std::size_t w = first; w < end; ++w) {
        std::string_view word = words[w];
        if (w + 1 == end && !word.empty() && word.back() == ':')
            word.remove_suffix(1);
        if (!wordOfLetters(word))
            return {};
        bool last = w + 1 == end;
        // The last word must be capitalised, as a German noun is; words before it may be small,
        // such as an adjective or a preposition within the term.
        if (last ? !capitalised(word) : !(capitalised(word) || isLowerStart(word)))
            return {};
        // These words open ordinary sentences or refer to provisions, so one of them anywhere in
        // the phrase rejects it. The comparison respects case: "Von" rejects, but "von" between
        // two nouns is allowed.
        if (isOneOf(word, {"Im", "Für", "Als", "Dem", "Den", "Des", "Es", "Dies", "Diese", "Dieser", "Sie", "Er",
                           "Hierzu", "Absatz", "Satz", "Nummer", "Abweichend", "Soweit", "Wer", "Zu", "Zum", "Zur",
                           "Vor", "Nach", "Während", "Mit", "Bei", "Innerhalb", "Außerhalb", "Unter", "Über", "Auf",
                           "Aus", "In", "An", "Ab", "Bis", "Durch", "Gegen", "Ohne", "Um", "Von", "Seit", "Gemäß",
                           "Sobald", "Wenn", "Falls", "Sofern", "Solange", "Ende", "Anschließend", "Dabei",
                           "Hierbei", "Ferner", "Außerdem", "Danach", "Dann", "Ebenso", "Insbesondere", "Zwei", "Drei",
                           "Vier", "Mehrere", "Alle", "Jede", "Jeder", "Jedes", "Kein", "Keine", "Nur", "Auch", "Einer",
                           "Einem", "Eines"}))
            return {};
        if (!phrase.empty())
            phrase += ' ';
        phrase += word;
    }
    return term(phrase);
}

// Looks at the ending only, so compounds such as "Maschinenverordnung" match. The result is used
// in opposite ways: bracketTerm rejects such words as names of norms, citationForms requires one.
bool normEnding(std::string_view word) {
    std::string lower = germanLower(word);
    for (const char* ending : {"gesetz", "gesetzes", "gesetzbuch", "verordnung", "ordnung", "abkommen", "richtlinie",
                               "vertrag", "übereinkommen", "bekanntmachung", "satzung"})
        if (endsWith(lower, ending))
            return true;
    return false;
}

// Stops counting at `enough`, so that a long statute is not searched to its end for a frequent
// word. Matches inside longer words count too, so plurals and compounds are uses of the term. The
// word must not be empty.
std::size_t occurrences(std::string_view text, std::string_view word, std::size_t enough) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos && count < enough; at = text.find(word, at + 1))
        ++count;
    return count;
}

// "... zu beurteilen (Gefährdungsbeurteilung)." at the bracket `open`.
std::string bracketTerm(std::string_view block, std::size_t open, std::string_view statuteText) {
    std::size_t close = block.find(')', open);
    if (close == std::string_view::npos || close - open > 60 || open < 2 || block[open - 1] != ' ')
        return {};
    std::string_view word = block.substr(open + 1, close - open - 1);
    // One capital is allowed, plus one for each hyphen. "Gefährdungsbeurteilung" has one and
    // passes; "BImSchG" has four and no hyphen, so it is dropped as an abbreviation.
    if (word.size() < 5 || !capitalised(word) || !wordOfLetters(word) || upperLetters(word) > 1 + static_cast<std::size_t>(std::count(word.begin(), word.end(), '-')))
        return {};
    // Ends a phrase of lower-case words: "zu beurteilen (", not "Neuhaus (".
    std::size_t before = open - 1;
    std::size_t start = before;
    while (start > 0 && block[start - 1] != ' ')
        --start;
    std::string_view previous = block.substr(start, before - start);
    if (previous.size() < 3 || !isLowerStart(previous) || !wordOfLetters(previous))
        return {};
    // What follows must be the end of the block, punctuation, or a blank and a small letter, so
    // that the bracket closes a phrase within a running sentence.
    std::string_view after = block.substr(close + 1);
    if (!after.empty() && !(after[0] == '.' || after[0] == ',' || after[0] == ';' || after[0] == ':' ||
                            (after[0] == ' ' && (after.size() == 1 || isLowerStart(after.substr(1))))))
        return {};
    if (normEnding(word) || isOneOf(word, {"Anlage", "Anhang", "Anlagen", "Neufassung", "Fundstelle", "Bundesanzeiger",
                                           "Amtsblatt", "Muster", "Abschnitt", "Berichtigung", "Stand", "Nummer",
                                           "Absatz", "Ausnahme", "Ausnahmen", "Gesamtausgabe", "Kodifizierung",
                                           "Sonderausgabe", "Beispiel", "Beispiele", "Rechtsverordnung"}))
        return {};
    // A term defined is used again.
    if (occurrences(statuteText, word, 2) < 2)
        return {};
    return term(word);
}

}  // namespace

std::string headingKeywordText(std::string_view title) {
    // "*Ku Artikel 50 GG *KE": the source's marks for italics and bold are no words.
    std::string spaced(title);
    // Non-breaking spaces become ordinary blanks first, so that the words on either side are
    // separated and the marks and labels below are recognised.
    for (std::size_t at = spaced.find("\xC2\xA0"); at != std::string::npos; at = spaced.find("\xC2\xA0", at))
        spaced.replace(at, 2, " ");
    std::string unmarked;
    for (std::string_view word : splitWords(spaced)) {
        if (word.size() <= 3 && word.front() == '*')
            continue;
        if (!unmarked.empty())
            unmarked += ' ';
        unmarked += word;
    }
    std::string_view text = trim(unmarked);
    for (int guard = 0; guard < 8; ++guard) {
        std::string_view rest = withoutLabels(text);
        if (rest == text)
            break;
        text = rest;
    }
    // "Kapitel - Arbeitsentgelt": the structure word before the title.
    std::vector<std::string_view> words = splitWords(text);
    std::size_t skip = 0;
    // Passes over structure words, connecting words and words that are a label as a whole. In
    // "Kapitel II. - Arbeitsentgelt" it stops at word 3, and the dash just before it confirms that
    // a title follows. A heading with nothing else, such as "Abschnitt", gives no keyword.
    while (skip < words.size() && (structureWord(words[skip]) || isOneOf(words[skip], {"und", "bis"}) ||
                                   labelLength(words[skip]) == words[skip].size()))
        ++skip;
    if (skip == words.size())
        return {};
    if (skip > 0 && skip < words.size()) {
        // "Anlage zu § 5" stays as it is; "Kapitel - Titel" loses its head.
        std::string_view dash = words[skip - 1];
        if (dash != "-" && dash != "\xE2\x80\x93")
            skip = 0;
    }
    if (skip > 0) {
        // Cuts the title out of the text by pointer distance, which works only because the words
        // are views into `text`. Copying them into strings would break this.
        text = std::string_view(words[skip].data(), static_cast<std::size_t>(text.data() + text.size() - words[skip].data()));
        text = trim(withoutLabels(text));
    }
    // "– Aufsichtsbehörde: ... –"
    while (endsWith(text, " \xE2\x80\x93") || endsWith(text, " -"))
        text = trim(text.substr(0, text.size() - (text.back() == '-' ? 1 : 3)));
    if (text.empty() || (text.front() == '(' && text.back() == ')'))
        return {};
    // A heading of digits and ASCII punctuation only is no keyword. Bytes from 0x80 up count as
    // letters here, so "§ 5" stays.
    if (std::none_of(text.begin(), text.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        }))
        return {};
    std::string keyword(text);
    // The formulas every statute has lead nowhere in particular.
    std::string plain = collapseWhitespace(keyword);
    // Both spellings of "Schlussformel" are needed, because "ß" is replaced only after this check.
    if (isOneOf(plain, {"Eingangsformel", "Schlussformel", "Schlußformel", "Inhaltsübersicht", "Inhaltsverzeichnis",
                        "Nichtamtliches Inhaltsverzeichnis", "Text"}))
        return {};
    // "Schlußvorschriften" and "Schlussvorschriften" are one keyword.
    for (std::size_t at = keyword.find("chlu\xC3\x9F"); at != std::string::npos; at = keyword.find("chlu\xC3\x9F", at))
        keyword.replace(at + 4, 2, "ss");
    return fitWindows1252(shortened(keyword, 200));
}

// Collects other ways to cite a statute, without its own abbreviation and without duplicates.
// "BImSchV 13" with an ordinal title gives "13. BImSchV"; a title ending in
// "(Energiewirtschaftsgesetz - EnWG)" gives "Energiewirtschaftsgesetz".
std::vector<std::string> citationForms(const StatuteInfo& info) {
    std::vector<std::string> forms;
    std::vector<std::string_view> parts = splitWords(info.abbreviation);
    auto year = [](std::string_view w) {
        return w.size() == 4 && std::all_of(w.begin(), w.end(), isDigit) && (w[0] == '1' || w[0] == '2');
    };
    // At most three digits, where a year has exactly four, so a part cannot be both: "BetrSichV
    // 2015" does not become "2015. BetrSichV".
    auto number = [](std::string_view w) {
        return !w.empty() && w.size() <= 3 && std::all_of(w.begin(), w.end(), isDigit);
    };
    if (parts.size() == 2 && year(parts[1]))
        addUnique(forms, std::string(parts[0]));  // "BetrSichV" for "BetrSichV 2015"
    if ((parts.size() == 2 || (parts.size() == 3 && year(parts[2]))) && number(parts[1])) {
        std::string name(parts[0]);
        std::string n(parts[1]);
        if (parts.size() == 3)
            addUnique(forms, name + " " + n);  // "BImSchV 13" for "BImSchV 13 2021"
        if (ordinalTitle(info.title))
            addUnique(forms, n + ". " + name);  // "13. BImSchV"
        if (name == "SGB") {
            int value = std::atoi(n.c_str());
            // The range keeps 0 and larger numbers from getting a Roman form; "SGB 5" becomes "SGB
            // V".
            if (value > 0 && value <= 14)
                addUnique(forms, "SGB " + romanNumeral(value));
        }
    }
    // "... (Maschinenverordnung)", "... (Energiewirtschaftsgesetz - EnWG)"
    std::size_t open = info.title.rfind('(');
    std::size_t close = info.title.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open + 1) {
        std::string inner = info.title.substr(open + 1, close - open - 1);
        std::size_t dash = inner.find(" - ");
        if (dash != std::string::npos)
            inner = inner.substr(0, dash);
        std::vector<std::string_view> innerWords = splitWords(inner);
        // "Verordnung zur Durchführung ... (Vereinsgesetz)" is not the Act.
        if (!innerWords.empty() && innerWords.size() <= 4 && capitalised(inner) && normEnding(innerWords.back()) &&
            kindOfNorm(inner) == kindOfNorm(info.title))
            addUnique(forms, inner);
    }
    std::vector<std::string> out;
    for (std::string& form : forms)
        if (form != info.abbreviation)
            out.push_back(fitWindows1252(form));
    return out;
}

// Decides by the first character alone. ASCII letters and digits pass; beyond ASCII the UTF-8 lead
// byte decides, so "Übung" (0xC3) passes and "§ 5" (0xC2) does not.
bool keywordTerm(std::string_view keyword) {
    if (keyword.empty())
        return false;
    unsigned char first = static_cast<unsigned char>(keyword[0]);
    if (first < 0x80)
        return std::isalnum(first) != 0;
    // Letters of Latin-1 and Latin Extended, Greek; not U+00A0 to U+00BF
    // ("§", "«") nor the general punctuation ("—", "„", "…").
    return (first >= 0xC3 && first <= 0xC9) || first == 0xCE || first == 0xCF;
}

// Builds the short form of an ordinance numbered under an Act, from the Act's own abbreviation: a
// title beginning "Dreizehnte Verordnung zur Durchführung des ..." has number 13, and if the Act
// found is "BImSchG", the result is "13. BImSchV". Empty when the title has another shape or the
// Act is not in the catalogue.
std::string numberedOrdinanceForm(const StatuteInfo& info, const Catalogue& catalogue) {
    std::vector<std::string_view> words = splitWords(info.title);
    if (words.size() < 4 || words[1] != "Verordnung" || (words[2] != "zum" && words[2] != "zur"))
        return {};
    int number = ordinalNumber(words[0]);
    if (number == 0)
        return {};
    std::size_t first = 3;
    // "Verordnung zur Durchführung des Bundes-Immissionsschutzgesetzes"
    if (words[2] == "zur" && words.size() > 5 && words[3] == "Durchführung" && (words[4] == "des" || words[4] == "der"))
        first = 5;
    std::string name;
    // The Act's name ends at a bracket or after four words, whichever comes first.
    for (std::size_t w = first; w < words.size() && words[w][0] != '(' && w < first + 4; ++w)
        name += (name.empty() ? "" : " ") + std::string(words[w]);
    int act = catalogue.byName(normalizedName(name));
    if (act < 0)
        return {};
    std::string abbreviation = catalogue.statutes[static_cast<std::size_t>(act)].abbreviation;
    if (std::size_t blank = abbreviation.find(' '); blank != std::string::npos)
        abbreviation.resize(blank);  // "ProdSG 2021"
    // Only an abbreviation ending in "G" can be turned into an ordinance's by changing the last
    // letter; "SGB" gives nothing. A year has to be cut off before this test, or "ProdSG 2021"
    // would fail it.
    if (abbreviation.size() < 3 || abbreviation.back() != 'G')
        return {};
    abbreviation.back() = 'V';
    return fitWindows1252(std::to_string(number) + ". " + abbreviation);
}

// Gathers terms in three ways: from the opening of each block, in definitions sections only; from
// quotation marks; and from brackets, which are tried in every section. The statute text serves
// only to check that a bracketed term is used again.
std::vector<std::string> definedTerms(std::string_view sectionTitle, std::string_view body,
                                      std::string_view statuteText) {
    std::vector<std::string> terms;
    // "Begriffsbestimmungen", "Begriffe", "Arzneimittelbegriff", "Definitionen";
    // not "(Definition schadstoffarmer Personenkraftwagen)".
    const bool definitions = sectionTitle.find("egriff") != std::string_view::npos ||
                             sectionTitle.find("Definitionen") != std::string_view::npos;
    for (const std::string& whole : plainBlocks(body)) {
        std::string_view block = withoutLabels(whole);
        if (definitions) {
            // An item of a list ("1.", "a)"), not a paragraph's "(1)".
            const bool item = block.size() != trim(whole).size() && whole[0] != '(';
            if (startsWith(block, openQuote))
                quotedRun(block, 0, terms);
            else
                addUnique(terms, leadingTerm(block, item));
        }
        // In a definitions section any quoted text counts; elsewhere only one followed by "im
        // Sinne dieser" or "dieses". Quotes already taken in a run are visited again here, and
        // addUnique drops the repeats.
        for (std::size_t at = block.find(openQuote); at != std::string_view::npos; at = block.find(openQuote, at + 1)) {
            std::size_t close = block.find(closeQuote, at);
            if (close == std::string_view::npos)
                break;
            std::string_view after = block.substr(close + closeQuote.size());
            // "„Ruß“ (black carbon) im Sinne dieser Verordnung"
            if (startsWith(after, " (")) {
                std::size_t bracket = after.find(')');
                if (bracket != std::string_view::npos && bracket < 60)
                    after = after.substr(bracket + 1);
            }
            if (startsWith(after, " im Sinne dieser") || startsWith(after, " im Sinne dieses") ||
                (definitions && at > 0))
                quotedRun(block, at, terms);
        }
        // The search includes the blank, so `at + 1` is the bracket that bracketTerm expects.
        for (std::size_t at = block.find(" ("); at != std::string_view::npos; at = block.find(" (", at + 2))
            addUnique(terms, bracketTerm(block, at + 1, statuteText));
    }
    return terms;
}

}  // namespace normaris::import

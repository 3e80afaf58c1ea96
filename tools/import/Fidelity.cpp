/*
 * Measures how much of each statute's source survives in the imported library. sourceFidelityText
 * and pageFidelityText reduce the Markdown source and the HTML of the stored topics to the same
 * shape (words, list labels, headings, literal text), so a rule changed on one side usually needs
 * its counterpart on the other. compare turns the two into figures and examples, and checkFidelity
 * runs it over the chosen statutes on several threads, with one result slot per statute.
 * Separately, linkedText and sampleLinks draw citation links for reading by eye. fidelityCommand
 * parses the arguments, picks one of three modes and prints the German report.
 */
#include "tools/import/Fidelity.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "tools/build/Checker.h"
#include "tools/build/Html.h"
#include "tools/import/Ids.h"
#include "tools/import/Importer.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/StatutePages.h"
#include "tools/import/TextUtil.h"

namespace fs = std::filesystem;

namespace normaris::import {

// Sums field by field, so a figure added to the struct has to be added here too, or it stays zero
// in the totals.
void FidelityFigures::add(const FidelityFigures& o) {
    sourceWords += o.sourceWords;
    lostWords += o.lostWords;
    addedWords += o.addedWords;
    renumbered += o.renumbered;
    markup += o.markup;
    broken += o.broken;
    extraHeadings += o.extraHeadings;
    missingImages += o.missingImages;
    lostImages += o.lostImages;
}

namespace {

// Images travel through the word lists as one token between these marks. compare recognises the
// opening mark and books such tokens as images instead of words.
constexpr std::string_view imageWordOpen = "\xE2\x9F\xA8" "Bild:";  // ⟨Bild:
constexpr std::string_view imageWordClose = "\xE2\x9F\xA9";         // ⟩

// The four ASCII ranges that Markdown lets a backslash escape. A backslash before a letter, digit
// or blank is therefore kept as a character of the text.
bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// Counts blanks only; a tab ends the indent. The result is a column that sourceFidelityText
// compares with the column where the previous item's text began.
std::size_t indentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

// Punctuation around a word that does not make it another word: brackets,
// quotes, sentence marks.
bool edgePunctuation(std::string_view text, std::size_t at, std::size_t& length) {
    // Stars too: an unpaired one is shown as written, and whether a pair is
    // emphasis is a question of markup, counted apart.
    static const std::string_view marks[] = {"(", ")", "[", "]", "{", "}", ",", ".", ";", ":", "!", "?", "\"", "'", "*",
                                             "\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9A",
                                             "\xE2\x80\x98", "\xE2\x80\x99", "\xC2\xBB", "\xC2\xAB"};
    // The marks are one, two or three bytes long, and `length` is set only when one matches. `at`
    // may equal the text's size, where nothing matches, but must not lie beyond it.
    for (std::string_view mark : marks) {
        if (text.substr(at, mark.size()) == mark) {
            length = mark.size();
            return true;
        }
    }
    return false;
}

// A token as compared: without the punctuation around it; empty when nothing
// but punctuation and dashes is left.
std::string normalizedWord(std::string_view token) {
    // An image word is kept whole, so that punctuation in the image's name takes part in the
    // comparison.
    if (startsWith(token, imageWordOpen))
        return std::string(token);
    std::size_t length = 0;
    while (!token.empty() && edgePunctuation(token, 0, length))
        token.remove_prefix(length);
    while (!token.empty()) {
        bool stripped = false;
        // Looking back one to three bytes covers each mark's length, and `length == back` makes
        // sure the mark ends exactly at the token's end. A word followed by a full stop and a
        // closing quote loses the three-byte quote in the first round and the full stop in the
        // second.
        for (std::size_t back = 1; back <= 3 && back <= token.size(); ++back) {
            if (edgePunctuation(token, token.size() - back, length) && length == back) {
                token.remove_suffix(back);
                stripped = true;
                break;
            }
        }
        if (!stripped)
            break;
    }
    // A token of hyphens, underscores, equals signs, slashes and en or em dashes only counts as no
    // word. One that was stripped to nothing also ends here, because the loop does not run and
    // `onlyDashes` stays true.
    std::string_view core = token;
    bool onlyDashes = true;
    for (std::size_t i = 0; i < core.size();) {
        if (core[i] == '-' || core[i] == '_' || core[i] == '=' || core[i] == '/') {
            ++i;
        } else if (startsWith(core.substr(i), "\xE2\x80\x93") || startsWith(core.substr(i), "\xE2\x80\x94")) {
            i += 3;
        } else {
            onlyDashes = false;
            break;
        }
    }
    if (onlyDashes)
        return {};
    return std::string(token);
}

// Both sides fill their word lists through this function, so splitting and stripping cannot differ
// between source and page.
void addWords(std::string_view text, std::vector<std::string>& words) {
    for (std::string_view token : splitWords(text)) {
        std::string word = normalizedWord(token);
        if (!word.empty())
            words.push_back(std::move(word));
    }
}

// Blanks inside the name are dropped, since splitWords would otherwise cut the image into several
// tokens. "plan 1.png" becomes the single word ⟨Bild:plan1.png⟩.
std::string imageWord(std::string_view name) {
    std::string word(imageWordOpen);
    for (char c : name)
        if (!isBlank(c))
            word += c;
    word += imageWordClose;
    return word;
}

// Inline Markdown of a source line as a reader should see it: escapes
// resolved, emphasis stars, footnote labels and line-break tags removed,
// images as image words.
std::string sourceInline(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Escapes are resolved before anything else, and the escaped character is consumed along
        // with its backslash. So "\*" yields a star that the emphasis branch does not drop, and
        // "\[^" does not start a footnote label.
        if (c == '\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
            out += text[++i];
            continue;
        }
        if (c == '\\' && i + 1 == text.size())
            continue;  // a line break
        if (c == '*') {
            // Beside an escaped star a lone one is a star too ("*\*)"):
            // pandoc escapes only the one that could open emphasis.
            bool escapedNext = text.substr(i + 1, 2) == "\\*";
            // For "\**" the second star follows an escaped one, so the star directly before it is
            // text and does not make a pair. Both are kept and the result is "**", while
            // "**fett**" loses all its stars and becomes "fett".
            bool escapedBefore = i >= 2 && text.substr(i - 2, 2) == "\\*";
            bool lone = (i + 1 >= text.size() || text[i + 1] != '*') && (i == 0 || text[i - 1] != '*' || escapedBefore);
            if (lone && (escapedNext || escapedBefore))
                out += c;
            continue;
        }
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '^') {
            // "[^3]" is dropped because the page shows a footnote number that pageFidelityText
            // skips as well. A bracket holding a blank, a tab or another "[" is no label and stays
            // in the text.
            std::size_t close = text.find(']', i);
            if (close != std::string_view::npos &&
                text.substr(i + 2, close - i - 2).find_first_of(" \t[") == std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (c == '!' && i + 1 < text.size() && text[i + 1] == '[') {
            // For "![name](path)" the bracketed name is used and the path ignored, matching the
            // alt text that the page side reads. The blanks around the image word keep it from
            // sticking to neighbouring words.
            std::size_t close = text.find("](", i);
            std::size_t end = close == std::string_view::npos ? close : text.find(')', close);
            if (end != std::string_view::npos) {
                out += ' ';
                out += imageWord(text.substr(i + 2, close - i - 2));
                out += ' ';
                i = end;
                continue;
            }
        }
        if (c == '<') {
            std::size_t close = text.find('>', i);
            // At most nine characters are looked at, enough for a line-break tag with a few extra
            // blanks. A "<" of running text with a distant ">" is thus left alone, and the break
            // becomes a blank so that the words around it stay apart.
            if (close != std::string_view::npos && close - i <= 8) {
                std::string tag = asciiLower(collapseWhitespace(text.substr(i, close - i + 1)));
                if (tag == "<br />" || tag == "<br/>" || tag == "<br>") {
                    out += ' ';
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

// Length of a list number or letter at the start: "1.", "10)", "01", "a)", "bb)".
std::size_t labelLength(std::string_view text) {
    // Takes up to three digits, or one letter repeated up to three times. "bb)" gives 3 and "2a."
    // gives 3 through the extra letter step, while "ab)" and "1234." give 0, since after the run
    // neither a full stop nor a bracket follows.
    std::size_t i = 0;
    while (i < text.size() && i < 3 && isDigit(text[i]))
        ++i;
    if (i == 0)
        while (i < text.size() && i < 3 && isLower(text[i]) && text[i] == text[0])
            ++i;
    else if (i + 1 < text.size() && isLower(text[i]) && text[i + 1] == '.')
        ++i;  // "2a." between "2." and "3."
    if (i == 0 || i >= text.size())
        return 0;
    if (text[i] == '.' || text[i] == ')')
        ++i;
    else
        return 0;
    // A label must be followed by a blank or the end of the text. This keeps "1.5" and a date such
    // as "1.3.2022" from being taken for list numbers.
    if (i < text.size() && text[i] != ' ')
        return 0;
    // Letters count with a bracket only: "a." at the start of a line is left as text.
    if (!isDigit(text[0]) && text[i - 1] != ')')
        return 0;
    // "a) text" with one blank is running text; pandoc writes "a)  text".
    if (!isDigit(text[0]) && i == 2 && text.substr(i, 2) != "  ")
        return 0;
    return i;
}

// Counts of what must not reach a page: Markdown syntax and broken text.
struct Leftovers {
    // Runs of two or more stars, "[^", line-break tags and escapes still visible. A single star is
    // not counted, because the text may contain one.
    std::size_t markup = 0;
    // Control characters, replacement characters, private-use characters and damaged UTF-8.
    std::size_t broken = 0;
};

Leftovers leftovers(std::string_view text) {
    Leftovers found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            ++found.markup;
            // Skips the rest of the run, so that "****" counts as one finding, not three.
            while (i + 1 < text.size() && text[i + 1] == '*')
                ++i;
        } else if (c == '[' && i + 1 < text.size() && text[i + 1] == '^') {
            ++found.markup;
        } else if (c == '<' && (startsWith(text.substr(i), "<BR") || startsWith(text.substr(i), "<br"))) {
            ++found.markup;
        } else if (c == '\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
            ++found.markup;
        } else if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') {
            ++found.broken;
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   static_cast<unsigned char>(text[i + 2]) == 0xBD) {
            // This test has to come before the private-use one only in the sense of reading order:
            // EF BF BD has a second byte above A3 and would not match there.
            ++found.broken;  // U+FFFD
        } else if (c == 0xEE || (c == 0xEF && static_cast<unsigned char>(text[i + 1]) < 0xA4)) {
            ++found.broken;  // U+E000 to U+F8FF: private use, the importer's own marks
        } else if (c == 0xC3 && i + 3 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x83 && static_cast<unsigned char>(text[i + 2]) == 0xC2) {
            // The four bytes C3 83 C2 A4 are what remains of "ä" after it was encoded twice. They
            // give one finding, as the bytes after C3 follow a byte of 0x80 or more and so pass
            // the test below.
            ++found.broken;  // "Ã¤": UTF-8 read as Latin-1
        } else if (c >= 0x80 && c < 0xC0) {
            // a continuation byte out of place
            if (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80)
                ++found.broken;
        }
    }
    return found;
}

}  // namespace

FidelityText sourceFidelityText(std::string_view markdown) {
    FidelityText result;
    std::vector<std::string_view> lines = splitLines(markdown);
    std::size_t i = 0;
    // The front matter is data, not text.
    while (i < lines.size() && trim(lines[i]) != "---")
        ++i;
    // Reading starts after the second "---" line. If there is no such line at all, there is no
    // front matter and the whole text is read from the first line.
    if (i < lines.size()) {
        ++i;
        while (i < lines.size() && trim(lines[i]) != "---")
            ++i;
        ++i;
    } else {
        i = 0;
    }
    // A number at the start of a line is a list label only where a new paragraph or item can
    // begin. These variables carry that knowledge from line to line: whether a break came before,
    // and the column at which the previous line's text started.
    bool blankBefore = true;
    bool inNote = false;  // a footnote's text, shown wherever it is cited: its numbers are not in order
    std::size_t previousContent = 0;
    std::string lastTerm;
    for (; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (isBlankLine(line)) {
            blankBefore = true;
            continue;
        }
        std::size_t indent = indentOf(line);
        // A note lasts from its "[^1]:" line through the indented lines below it, blank lines
        // included, until a line without indent follows. While it lasts no labels are recorded,
        // which matches the page side, where numbers inside the footnotes block are left out of
        // the labels too.
        if (startsWith(line, "[^") && line.find("]:") != std::string_view::npos) {
            inNote = true;
        } else if (indent == 0 && inNote) {
            // The text goes on after a note, which the page shows apart.
            inNote = false;
            // Set so that a number opening this line is recognised as a label even without a blank
            // line before it.
            blankBefore = true;
        }
        std::string_view rest = trim(line.substr(indent));
        std::size_t content = indent;
        std::string text;
        // Footnote labels of a note's definition.
        while (startsWith(rest, "[^")) {
            // Runs once for each label in front, as in "[^1]: [^2]: Text". A line that begins with
            // a mere citation has no "]:" and keeps it here; sourceInline removes it later.
            std::size_t close = rest.find("]:");
            if (close == std::string_view::npos)
                break;
            rest = trim(rest.substr(close + 2));
        }
        if (rest.empty())
            continue;
        if (rest[0] == '#') {
            std::size_t hashes = 0;
            while (hashes < rest.size() && rest[hashes] == '#')
                ++hashes;
            // One to six hashes followed by a blank, or standing alone, are syntax and are cut
            // off. Otherwise the hashes remain in the text.
            if (hashes <= 6 && (hashes == rest.size() || rest[hashes] == ' ')) {
                rest = trim(rest.substr(hashes));
                std::size_t end = rest.size();
                while (end > 0 && rest[end - 1] == '#')
                    --end;
                // Closing hashes are removed only when a blank precedes them: "## Titel ##"
                // becomes "Titel", but "## Teil C#" keeps its last character.
                if (end < rest.size() && (end == 0 || rest[end - 1] == ' '))
                    rest = trim(rest.substr(0, end));
            }
            text = sourceInline(withoutPlaceholder(rest));
            // pandoc wraps a long heading onto the lines below.
            while (i + 1 < lines.size() && !isBlankLine(lines[i + 1]) && trim(lines[i + 1])[0] != '#' &&
                   !startsWith(lines[i + 1], "[^")) {
                std::string_view more = trim(lines[++i]);
                if (endsWith(text, "\\"))
                    text.pop_back();
                text += ' ';
                text += sourceInline(more);
            }
            // Blanks are collapsed because compare matches headings as whole strings, and the page
            // side collapses them in the same way.
            result.headings.push_back(collapseWhitespace(text));
        } else if (rest.find_first_not_of('-') == std::string_view::npos ||
                   rest.find_first_not_of('=') == std::string_view::npos) {
            blankBefore = true;
            continue;  // a rule: it ends the paragraph above
        } else {
            // A line beginning with ":" is the value of a definition list whose term stood on the
            // line above. The value for "Ausfertigungsdatum" is an ISO date in the source but a
            // German one on the page, so it is converted first; as `text` is then filled, the
            // plain text does not replace it below.
            if (rest[0] == ':' && (rest.size() == 1 || rest[1] == ' ')) {
                rest = trim(rest.substr(1));
                if (lastTerm == "Ausfertigungsdatum")
                    text = germanDate(rest);
            } else if (indent == 0 && i + 1 < lines.size() && startsWith(lines[i + 1], ":")) {
                lastTerm = std::string(rest);
            }
            // Bullets and the stars of a list table; a dash with one blank
            // after it, or alone, is a dash of the text.
            bool marked = false;
            // Loops because one line can carry several markers. "* -   Zelle" loses the star, for
            // which one blank is enough, then the dash, which needs at least two, and leaves
            // "Zelle". "- Zelle" with one blank is kept as written.
            while (!rest.empty()) {
                char c = rest[0];
                std::size_t spaces = 0;
                while (1 + spaces < rest.size() && rest[1 + spaces] == ' ')
                    ++spaces;
                bool bullet = c == '*' ? (rest.size() == 1 || spaces >= 1) : (c == '-' || c == '+') && spaces >= 2;
                if (!bullet)
                    break;
                marked = true;
                // The column where the item's text begins. For "    -   Text" the line has 12
                // characters and `rest` has 8, so 12 - 8 + 1 + 3 = 8.
                content = line.size() - rest.size() + 1 + spaces;
                rest = rest.substr(1 + spaces);
            }
            // A heading in a table's cell: its hashes are syntax too.
            if (marked && startsWith(rest, "#")) {
                // The words stay in the text, but a heading of this kind is not added to
                // `headings`.
                std::size_t hashes = rest.find_first_not_of('#');
                if (hashes != std::string_view::npos && hashes <= 6 && rest[hashes] == ' ')
                    rest = trim(rest.substr(hashes));
            }
            // A smaller indent than the previous text column also starts an item. After "1.
            // Text", whose text column is 4, a line "2.  Text" at indent 0 is a label without a
            // blank line between them. A wrapped line at indent 4 that happens to begin with "3. "
            // is not.
            if (!marked && !inNote && (blankBefore || indent < previousContent)) {
                // Empty emphasis does not hide a number: "1.**** Radiologie".
                std::string plain;
                for (std::size_t k = 0; k < rest.size() && k < 24;) {
                    std::size_t run = 0;
                    while (k + run < rest.size() && rest[k + run] == '*')
                        ++run;
                    // Runs of four or more stars enclose nothing and are left out; shorter ones
                    // are copied. "1.**** Radiologie" becomes "1. Radiologie" and yields "1.",
                    // whereas with the stars in place no blank would follow the full stop. The
                    // start of the line is enough, since a label is at most four characters long.
                    if (run < 4)
                        plain.append(rest.substr(k, std::max<std::size_t>(run, 1)));
                    k += std::max<std::size_t>(run, 1);
                }
                if (std::size_t label = labelLength(plain); label > 0) {
                    result.labels.emplace_back(plain.substr(0, label));
                    // pandoc sets the text of a numbered item four columns in, so lines wrapped at
                    // that column belong to the item. The number itself also remains in `text` and
                    // is compared as a word, as on the page side.
                    content = indent + 4;
                }
            }
            if (text.empty())
                text = sourceInline(rest);
        }
        blankBefore = false;
        previousContent = content;
        // `literal` receives the same text as the word list, one source line per line. compare
        // needs it to show a word in context and to search for leftover markup.
        addWords(text, result.words);
        result.literal += text;
        result.literal += '\n';
    }
    return result;
}

namespace {

// One parsed tag with just the attributes the checks use. An absent attribute and an empty one
// look the same, and closing tags carry none.
struct Tag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    std::string classes;
    std::string id;
    std::string start;
    std::string value;
    std::string alt;
};

std::string attributeValue(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        // The name must follow a blank and be followed directly by "=", so "start" is not found
        // inside "data-start". After a false match the search goes on behind it.
        bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n');
        std::size_t eq = at + name.size();
        if (!boundary || eq >= tag.size() || tag[eq] != '=') {
            at = eq;
            continue;
        }
        std::size_t open = eq + 1;
        // A quoted value has its entities decoded, which matters for image names in alt texts, as
        // those must equal the names in the source. If the closing quote is absent the value is
        // empty; an unquoted value runs to the next blank or the end.
        if (open < tag.size() && (tag[open] == '"' || tag[open] == '\'')) {
            std::size_t close = tag.find(tag[open], open + 1);
            if (close == std::string_view::npos)
                return {};
            return build::decodeEntities(std::string(tag.substr(open + 1, close - open - 1)));
        }
        std::size_t end = tag.find_first_of(" >", open);
        return std::string(tag.substr(open, end - open));
    }
    return {};
}

Tag parseTag(std::string_view inside) {
    Tag tag;
    std::size_t i = 0;
    if (i < inside.size() && inside[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // The name ends at the first character that is neither letter nor digit, so "br/" gives "br".
    // Comments and declarations give an empty name, which the callers skip.
    std::size_t start = i;
    while (i < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[i]))))
        ++i;
    tag.name = asciiLower(inside.substr(start, i - start));
    if (!tag.closing) {
        tag.classes = attributeValue(inside, "class");
        tag.id = attributeValue(inside, "id");
        tag.start = attributeValue(inside, "start");
        tag.value = attributeValue(inside, "value");
        tag.alt = attributeValue(inside, "alt");
    }
    return tag;
}

// Matches whole class names. Searching "fnnr" for "nr" fails because "n" stands before it;
// otherwise a footnote number would pass for a list number.
bool hasClass(const std::string& classes, std::string_view name) {
    std::size_t at = 0;
    while ((at = classes.find(name, at)) != std::string::npos) {
        bool before = at == 0 || classes[at - 1] == ' ';
        bool after = at + name.size() == classes.size() || classes[at + name.size()] == ' ';
        if (before && after)
            return true;
        at += name.size();
    }
    return false;
}

// These elements have no closing tag. They must not go onto the stacks of open elements, where
// they would wait for an end that does not come.
bool isVoid(const std::string& name) {
    return name == "br" || name == "img" || name == "hr" || name == "meta" || name == "input" || name == "link" ||
           name == "wbr";
}

// Elements that separate words. Without the break written at their edges, "<td>a</td><td>b</td>"
// would read as the one word "ab".
bool isBlock(const std::string& name) {
    static const char* const blocks[] = {"p",  "div", "li", "ul", "ol", "table", "tr", "td", "th", "thead", "tbody",
                                         "h1", "h2",  "h3", "h4", "h5", "h6",    "br", "hr", "blockquote", "pre"};
    for (const char* block : blocks)
        if (name == block)
            return true;
    return false;
}

// What the page around a statute's text adds: the path line, contents
// lists, the PDF list and footnote numbers.
bool navigation(const Tag& tag) {
    return hasClass(tag.classes, "kopfzeile") || hasClass(tag.classes, "inhalt") || hasClass(tag.classes, "pdf") ||
           hasClass(tag.classes, "fn") || hasClass(tag.classes, "fnnr") || hasClass(tag.classes, "verzeichnis");
}

// An element not yet closed. The flags are settled when it opens and evaluated when it closes; the
// text gathered since `textStart` is then its content.
struct Open {
    std::string name;
    bool skip = false;
    bool counted = false;  // an <ol> whose numbers the browser writes
    long next = 1;
    bool label = false;    // a list number written as text
    bool notes = false;    // the footnotes below a topic
    bool missing = false;  // a missing-image placeholder
    bool heading = false;
    std::size_t textStart = 0;
};

}  // namespace

FidelityText pageFidelityText(std::string_view html) {
    FidelityText result;
    std::vector<Open> stack;
    bool inBody = false;  // inside div#nsb
    std::size_t bodyDepth = 0;
    // An element hidden from the comparison hides all its descendants, so the whole stack is
    // searched, not just its top.
    auto skipping = [&] {
        for (const Open& open : stack)
            if (open.skip)
                return true;
        return false;
    };
    auto inNotes = [&] {
        for (const Open& open : stack)
            if (open.notes)
                return true;
        return false;
    };
    std::string& text = result.literal;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            std::size_t next = html.find('<', i);
            if (next == std::string_view::npos)
                next = html.size();
            if (!skipping())
                text += build::decodeEntities(std::string(html.substr(i, next - i)));
            i = next;
            continue;
        }
        std::size_t close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        std::string_view inside = html.substr(i + 1, close - i - 1);
        i = close + 1;
        if (startsWith(inside, "!--") || inside.empty() || inside[0] == '!')
            continue;
        Tag tag = parseTag(inside);
        if (tag.name.empty())
            continue;
        if (tag.closing) {
            // A closing tag ends the nearest open element of that name and whatever is still open
            // inside it. With div, p, span on the stack, "</p>" gives keep = 1 and removes span
            // and p. One that matches nothing is ignored.
            auto it = std::find_if(stack.rbegin(), stack.rend(), [&](const Open& o) { return o.name == tag.name; });
            if (it == stack.rend())
                continue;
            std::size_t keep = static_cast<std::size_t>(stack.rend() - it) - 1;
            while (stack.size() > keep) {
                Open& open = stack.back();
                // The element being closed is still on the stack here, so its own `skip` counts as
                // well.
                if (!skipping()) {
                    std::string_view inner = std::string_view(text).substr(std::min(open.textStart, text.size()));
                    if (open.label && !inNotes())
                        result.labels.emplace_back(trim(inner));
                    if (open.heading)
                        result.headings.emplace_back(collapseWhitespace(inner));
                }
                // The placeholder's text is cut off again and replaced by the image word. "[Bild
                // fehlt: a b.png]" becomes ⟨Bild:ab.png⟩, the word the source gives for the same
                // name. The image is therefore not reported as lost but counted through
                // `placeholders`.
                if (open.missing) {
                    // "[Bild fehlt: name]" stands for the image.
                    std::string inner = text.substr(std::min(open.textStart, text.size()));
                    text.resize(std::min(open.textStart, text.size()));
                    std::size_t colon = inner.find(": ");
                    std::string name = colon == std::string::npos ? inner : inner.substr(colon + 2);
                    while (!name.empty() && name.back() == ']')
                        name.pop_back();
                    text += ' ' + imageWord(trim(name)) + ' ';
                    ++result.placeholders;
                }
                // Holds when the element about to be removed is div#nsb itself; headings after it
                // no longer count.
                if (stack.size() == bodyDepth) {
                    inBody = false;
                    bodyDepth = 0;
                }
                if (isBlock(open.name))
                    text += '\n';
                stack.pop_back();
            }
            continue;
        }
        if (isBlock(tag.name))
            text += '\n';
        if (tag.name == "img") {
            // The alt text must name the image as the source does, since it is the only link
            // between the two.
            if (!skipping())
                text += ' ' + imageWord(tag.alt) + ' ';
            continue;
        }
        if (isVoid(tag.name))
            continue;
        Open open;
        open.name = tag.name;
        open.skip = navigation(tag);
        if (tag.name == "h2" && !open.skip) {
            // The overview's own headings above its lists.
            std::size_t end = html.find("</h2>", i);
            std::string_view inner = html.substr(i, end == std::string_view::npos ? 0 : end - i);
            // The inner HTML has to equal one of these strings exactly; a heading with markup
            // inside it or a different wording is treated as text of the statute.
            open.skip = inner == "Inhalt" || inner == "Anlagen als PDF" || inner == "\xC3\x84nderungen";
        }
        // The browser writes the numbers of such a list and they do not appear in the HTML, so
        // they are counted along here. With start="3" the first item is "3."; an item with
        // value="7" then gives "7." and the one after it "8.".
        if (tag.name == "ol" && !hasClass(tag.classes, "gliederung")) {
            open.counted = true;
            if (!tag.start.empty())
                open.next = std::strtol(tag.start.c_str(), nullptr, 10);
        }
        if (tag.name == "li" && !stack.empty() && stack.back().name == "ol" && stack.back().counted) {
            Open& list = stack.back();
            if (!tag.value.empty())
                list.next = std::strtol(tag.value.c_str(), nullptr, 10);
            std::string number = std::to_string(list.next++) + ".";
            if (!skipping()) {
                // Inside the footnotes block the number goes into the text but not into the
                // labels, as on the source side.
                if (!inNotes())
                    result.labels.push_back(number);
                text += number + ' ';
            }
        }
        open.label = tag.name == "span" && hasClass(tag.classes, "nr");
        open.notes = hasClass(tag.classes, "fussnoten");
        open.missing = tag.name == "span" && hasClass(tag.classes, "bildfehlt");
        // Headings outside div#nsb belong to the page's frame and have no counterpart in the
        // source.
        open.heading = inBody && tag.name.size() == 2 && tag.name[0] == 'h' && tag.name[1] >= '1' && tag.name[1] <= '6';
        open.textStart = text.size();
        stack.push_back(std::move(open));
        if (tag.name == "div" && tag.id == "nsb") {
            inBody = true;
            // Taken after the push, so the depth includes the div itself; the check at the closing
            // tag relies on this.
            bodyDepth = stack.size();
        }
    }
    // Words are split only now, once placeholders have been replaced and the text is complete. A
    // word broken up by inline tags, as in "<b>Ge</b>setz", is thus still one word.
    addWords(text, result.words);
    return result;
}

namespace {

// Items of `b` that a longest common subsequence with `a` leaves out
// (Myers); above `limit` differences, the difference of the two multisets.
std::vector<std::size_t> unmatched(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   std::size_t limit = 4000) {
    const long n = static_cast<long>(a.size());
    const long m = static_cast<long>(b.size());
    // Caps the number of differences searched for. Each round stores a copy of `v`, whose size
    // also depends on this cap, so raising the limit costs memory in both directions.
    const long max = std::min<long>(n + m, static_cast<long>(limit));
    std::vector<long> v(static_cast<std::size_t>(2 * max + 2), 0);
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= max && found < 0; ++d) {
        // trace[d] is the state before round d, that is, the result of round d - 1. The walk back
        // below depends on this offset.
        trace.push_back(v);
        for (long k = -d; k <= d; k += 2) {
            std::size_t ki = static_cast<std::size_t>(k + max);
            // `v` holds, for each diagonal k = x - y, the furthest position reached in `a`. The
            // step either takes an item of `b` (from k + 1, x unchanged) or drops one of `a` (from
            // k - 1, x plus one), whichever gets further; equal items are then passed at no cost.
            long x = (k == -d || (k != d && v[ki - 1] < v[ki + 1])) ? v[ki + 1] : v[ki - 1] + 1;
            long y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)])
                ++x, ++y;
            v[ki] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    std::vector<std::size_t> left;
    if (found < 0) {
        // Too many differences for the search: an item of `b` is left over once `a` has no more
        // copies of it. Order plays no part in this case.
        std::unordered_map<std::string, long> counts;
        for (const std::string& item : a)
            ++counts[item];
        for (std::size_t j = 0; j < b.size(); ++j)
            if (--counts[b[j]] < 0)
                left.push_back(j);
        return left;
    }
    // Walk back through the trace to find the inserted items of b.
    long x = n, y = m;
    // Example: a is "1.", "2." and b is "1.", "1.", "2.". The search ends with d = 1 at x = 2, y =
    // 3, so k = -1 and the step was downwards from diagonal 0, where x and y were both 1. Index 1,
    // the second "1.", is reported.
    for (long d = found; d > 0; --d) {
        const std::vector<long>& prev = trace[static_cast<std::size_t>(d)];
        long k = x - y;
        std::size_t ki = static_cast<std::size_t>(k + max);
        // Must make the same choice as the forward search, ties included, or the walk leaves the
        // path that was found.
        bool down = k == -d || (k != d && prev[ki - 1] < prev[ki + 1]);
        long prevK = down ? k + 1 : k - 1;
        long prevX = prev[static_cast<std::size_t>(prevK + max)];
        long prevY = prevX - prevK;
        if (down)
            left.push_back(static_cast<std::size_t>(prevY));  // an item of b
        x = prevX;
        y = prevY;
    }
    // The walk runs from the end, so the indices are turned round into ascending order.
    std::reverse(left.begin(), left.end());
    return left;
}

std::string contextOf(const std::string& literal, const std::string& word) {
    // The word standing alone, else anywhere.
    std::size_t at = 0;
    while ((at = literal.find(word, at)) != std::string::npos) {
        // Words were stripped of their punctuation, so a hit counts as standing alone even with a
        // bracket before it or a sentence mark after it. This prefers the word "der" to the "der"
        // in "oder".
        bool before = at == 0 || isBlank(literal[at - 1]) || literal[at - 1] == '(';
        std::size_t end = at + word.size();
        bool after = end >= literal.size() || isBlank(literal[end]) || std::strchr(".,;:)", literal[end]);
        if (before && after)
            break;
        at = end;
    }
    if (at == std::string::npos)
        at = literal.find(word);
    if (at == std::string::npos)
        return word;
    // About 40 bytes are shown on either side. Both ends move outwards past UTF-8 continuation
    // bytes (10xxxxxx), so that no character is cut in half.
    std::size_t from = at > 40 ? at - 40 : 0;
    while (from > 0 && (static_cast<unsigned char>(literal[from]) & 0xC0) == 0x80)
        --from;
    std::size_t to = std::min(literal.size(), at + word.size() + 40);
    while (to < literal.size() && (static_cast<unsigned char>(literal[to]) & 0xC0) == 0x80)
        ++to;
    return "\"" + word + "\" in \xE2\x80\xA6" + collapseWhitespace(literal.substr(from, to - from)) + "\xE2\x80\xA6";
}

// Reads the topics of one statute at a time over a read-only connection with one prepared query.
// It owns both handles and cannot be copied; checkFidelity creates one in each thread.
class LibraryReader {
public:
    explicit LibraryReader(const fs::path& library) {
        if (sqlite3_open_v2(library.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // The destructor does not run when the constructor throws, so both failing paths close
            // the handle themselves. SQLite usually hands one out even when opening fails.
            sqlite3_close(m_db);
            throw ImportError("Die Bibliothek " + library.string() + " kann nicht geöffnet werden");
        }
        // The text id leads to a topic, the topic to its print group, and the group to all its
        // topics. Sorting by topicID matters, as the list labels are compared in sequence.
        const char* sql =
            "SELECT t.topic, t.length FROM printgroup AS p JOIN topics AS t ON t.topicID = p.topicID "
            "WHERE p.printgroup = (SELECT g.printgroup FROM printgroup AS g JOIN topic_ids AS i "
            "ON i.topicID = g.topicID WHERE i.topic_textID = ? LIMIT 1) ORDER BY p.topicID";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            throw ImportError("Die Bibliothek " + library.string() + " ist keine Statutenbibliothek: " + message);
        }
    }
    ~LibraryReader() {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    LibraryReader(const LibraryReader&) = delete;
    LibraryReader& operator=(const LibraryReader&) = delete;

    // The HTML of every topic of a statute's print group, in order.
    std::vector<std::string> topics(const std::string& id) {
        std::vector<std::string> pages;
        // A statement that has been stepped must be reset before new values can be bound. An id
        // that is not in the library yields no rows and so an empty result, which checkFidelity
        // takes as a missing statute.
        sqlite3_reset(m_statement);
        sqlite3_bind_text(m_statement, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            int size = sqlite3_column_bytes(m_statement, 0);
            const void* data = sqlite3_column_blob(m_statement, 0);
            std::string html, reason;
            if (!build::inflateExact(data, size, sqlite3_column_int64(m_statement, 1), html, reason))
                throw ImportError("Ein Thema von " + id + " ist beschädigt: " + reason);
            pages.push_back(std::move(html));
        }
        return pages;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

// Words are compared as counted sets, so text that merely moved is no finding. With "der der Satz"
// in the source and "der Satz Satz" on the page, "der" stands at +1 (lost) and "Satz" at -1
// (added).
void compare(const FidelityText& source, const FidelityText& page, std::size_t examples, StatuteFidelity& out) {
    FidelityFigures& f = out.figures;
    std::unordered_map<std::string, long> counts;
    for (const std::string& word : source.words)
        ++counts[word];
    for (const std::string& word : page.words)
        --counts[word];
    std::vector<std::string> lost, added;
    for (const std::string& word : source.words) {
        // Image words are left out, so the percentages printed later refer to real words.
        if (startsWith(word, imageWordOpen))
            continue;
        ++f.sourceWords;
    }
    // Sorted, so that the limited number of examples is picked in the same order on each run; the
    // hash map's order is not fixed.
    std::map<std::string, long> ordered(counts.begin(), counts.end());
    for (const auto& [word, count] : ordered) {
        bool image = startsWith(word, imageWordOpen);
        if (count > 0) {
            (image ? f.lostImages : f.lostWords) += static_cast<std::size_t>(count);
            if (!image && lost.size() < examples)
                lost.push_back(word);
        } else if (count < 0 && !image) {
            f.addedWords += static_cast<std::size_t>(-count);
            if (added.size() < examples)
                added.push_back(word);
        }
    }
    for (const std::string& word : lost)
        out.examples.push_back("verloren: " + contextOf(source.literal, word));
    for (const std::string& word : added)
        out.examples.push_back("hinzu: " + contextOf(page.literal, word));

    // Labels are compared in sequence, because wrong numbering can consist of the same numbers.
    // For 1., 2., 3. in the source and 1., 2., 4. on the page, "4." is reported. Labels that the
    // page merely lacks are not counted here.
    std::vector<std::size_t> renumbered = unmatched(source.labels, page.labels);
    f.renumbered = renumbered.size();
    for (std::size_t k = 0; k < renumbered.size() && k < examples; ++k) {
        std::size_t at = renumbered[k];
        std::string shown = page.labels[at];
        std::string around;
        // Shows up to two labels on either side with the reported one in brackets, as in "1. 2.
        // [4.]".
        for (std::size_t j = at >= 2 ? at - 2 : 0; j < page.labels.size() && j <= at + 2; ++j)
            around += (j == at ? "[" + page.labels[j] + "]" : page.labels[j]) + " ";
        out.examples.push_back("Nummer: " + shown + " (angezeigt: " + std::string(trim(around)) + ")");
    }

    Leftovers shown = leftovers(page.literal);
    Leftovers written = leftovers(source.literal);
    // What looks like markup in the source's resolved text too, such as "**" from "\*\*", belongs
    // to the text and is subtracted. The comparison before the subtraction keeps the unsigned
    // figure from wrapping round below zero.
    f.markup = shown.markup > written.markup ? shown.markup - written.markup : 0;
    f.broken = shown.broken > written.broken ? shown.broken - written.broken : 0;
    if (f.markup > 0) {
        std::size_t at = page.literal.find("**");
        if (at == std::string::npos)
            at = page.literal.find("[^");
        if (at != std::string::npos)
            out.examples.push_back("Markup: " + contextOf(page.literal, page.literal.substr(at, 2)));
    }
    // A heading inside a topic's text is one of the source's, begun on a
    // line of its own ("    ## ..." inside a list item), or an invention.
    std::unordered_map<std::string, long> headings;
    for (const std::string& heading : source.headings)
        ++headings[heading];
    for (const std::string& heading : page.headings) {
        // Each heading of the source accounts for one heading of the page. A repeated heading is
        // therefore an extra one as soon as the source has fewer copies; one unknown to the source
        // starts at zero and counts at once.
        if (headings[heading]-- > 0)
            continue;
        // The counter rises for each extra heading, while its old value limits the examples.
        if (f.extraHeadings++ < examples)
            out.examples.push_back("Überschrift: " + shortened(heading, 80));
    }
    f.missingImages = page.placeholders;
}

}  // namespace

FidelityReport checkFidelity(const fs::path& corpus, const fs::path& library, const FidelityOptions& options) {
    std::error_code ec;
    if (!fs::is_regular_file(library, ec))
        throw ImportError("Die Bibliothek " + library.string() + " gibt es nicht");
    std::vector<StatuteSource> sources = findStatutes(corpus);
    std::vector<std::string> folders;
    for (const StatuteSource& source : sources)
        folders.push_back(source.folder);
    // The ids are assigned from the complete folder list even when `only` selects a few, so the
    // selection cannot influence them. ids[i] belongs to sources[i].
    std::vector<std::string> ids = assignStatuteIds(folders);

    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (options.only.empty() ||
            std::find(options.only.begin(), options.only.end(), sources[i].folder) != options.only.end())
            chosen.push_back(i);

    std::vector<StatuteFidelity> results(chosen.size());
    // Bytes instead of vector<bool>, whose elements share memory: threads write different elements
    // at the same time without a lock.
    std::vector<char> present(chosen.size(), 0);
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    auto work = [&] {
        try {
            LibraryReader reader(library);
            while (true) {
                // Each thread draws the next free index, so a slot in `results` and `present` is
                // written by one thread only, and slow statutes do not hold up the others.
                std::size_t k = next++;
                if (k >= chosen.size())
                    return;
                const StatuteSource& source = sources[chosen[k]];
                StatuteFidelity& result = results[k];
                result.folder = source.folder;
                std::vector<std::string> pages = reader.topics(ids[chosen[k]]);
                FidelityText text = sourceFidelityText(readSourceFile(source.file));
                FidelityText shown;
                for (const std::string& html : pages) {
                    FidelityText page = pageFidelityText(html);
                    shown.words.insert(shown.words.end(), page.words.begin(), page.words.end());
                    shown.labels.insert(shown.labels.end(), page.labels.begin(), page.labels.end());
                    shown.headings.insert(shown.headings.end(), page.headings.begin(), page.headings.end());
                    shown.literal += page.literal;
                    shown.placeholders += page.placeholders;
                }
                // Without pages the id stays empty, which the command later reads as missing from
                // the library. The comparison still runs, so all words of such a statute count as
                // lost.
                if (!pages.empty()) {
                    present[k] = 1;
                    result.id = ids[chosen[k]];
                }
                compare(text, shown, options.examplesPerKind, result);
            }
        } catch (const std::exception& e) {
            // An exception must not leave a thread, or the program ends. The first message is
            // kept, and moving `next` to the end makes the other threads stop after the statute
            // they are working on.
            std::lock_guard<std::mutex> lock(failureMutex);
            if (failure.empty())
                failure = e.what();
            next = chosen.size();
        }
    };
    // Zero means automatic, between 1 and 8. hardware_concurrency may return 0, which the lower
    // bound turns into 1.
    unsigned threads = options.threads ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does its share through work() below. After the joins
    // `failure` can be read without the lock.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (!failure.empty())
        throw ImportError(failure);

    FidelityReport report;
    report.statutes = chosen.size();
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (!present[k])
            ++report.missingStatutes;
        // Added before the entry is moved into the report. Statutes without findings count in the
        // totals but do not appear in `perStatute`, whose order follows that of the chosen
        // statutes.
        report.total.add(results[k].figures);
        const FidelityFigures& f = results[k].figures;
        if (!present[k] || f.lostWords || f.addedWords || f.renumbered || f.markup || f.broken || f.extraHeadings ||
            f.missingImages || f.lostImages)
            report.perStatute.push_back(std::move(results[k]));
    }
    return report;
}

LinkedText linkedText(std::string_view html) {
    LinkedText out;
    // Starts at div#nsb when the page has one, otherwise at the beginning. Link positions are byte
    // offsets into `out.text`, not into the HTML.
    std::size_t body = html.find("<div id=\"nsb\"");
    std::size_t i = body == std::string_view::npos ? 0 : body;
    int skip = 0;  // depth inside contents lists and footnote numbers
    std::vector<std::string> open;
    std::string target;
    std::size_t linkStart = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            std::size_t next = std::min(html.find('<', i), html.size());
            if (skip == 0)
                out.text += build::decodeEntities(std::string(html.substr(i, next - i)));
            i = next;
            continue;
        }
        std::size_t close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        Tag tag = parseTag(html.substr(i + 1, close - i - 1));
        i = close + 1;
        if (tag.name.empty() || isVoid(tag.name))
            continue;
        if (!tag.closing) {
            bool list = navigation(tag);
            // A star in front of the name marks an element that raised `skip`, so that closing it
            // lowers the depth again. No tag name can contain a star.
            open.push_back(list ? "*" + tag.name : tag.name);
            skip += list ? 1 : 0;
            if (tag.name == "a" && skip == 0) {
                std::string_view inside = html.substr(0, close);
                std::size_t href = inside.rfind("href=\"");
                std::size_t end = href == std::string_view::npos ? href : inside.find('"', href + 6);
                target = end == std::string_view::npos ? std::string() : std::string(inside.substr(href + 6, end - href - 6));
                linkStart = out.text.size();
            }
            continue;
        }
        while (!open.empty()) {
            std::string name = open.back();
            open.pop_back();
            if (name[0] == '*')
                --skip;
            if (name == "a" && skip == 0 && !target.empty()) {
                // The target is cut at "?", so "abc?x" gives "abc". Targets beginning with "pdf"
                // or "execute" are not recorded as links.
                std::string id = target.substr(0, target.find('?'));
                if (!startsWith(id, "pdf") && !startsWith(id, "execute"))
                    out.links.push_back({linkStart, out.text.size(), id});
                target.clear();
            }
            if ((name[0] == '*' ? name.substr(1) : name) == tag.name)
                break;
        }
        if (isBlock(tag.name))
            out.text += ' ';
    }
    return out;
}

namespace {

std::string excerpt(const std::string& text, std::size_t begin, std::size_t end) {
    auto back = [&](std::size_t at, std::size_t bytes) {
        std::size_t from = at > bytes ? at - bytes : 0;
        while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
            --from;
        return from;
    };
    // Up to 90 bytes before the link and 70 after it, both widened to whole UTF-8 characters. The
    // link's own text stands in brackets between them.
    std::size_t from = back(begin, 90);
    std::size_t to = std::min(text.size(), end + 70);
    while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
        ++to;
    return "\xE2\x80\xA6" + collapseWhitespace(text.substr(from, begin - from)) + " [" +
           collapseWhitespace(text.substr(begin, end - begin)) + "] " + collapseWhitespace(text.substr(end, to - end)) +
           "\xE2\x80\xA6";
}

}  // namespace

std::vector<SampledLink> sampleLinks(const fs::path& library, std::size_t count, unsigned seed) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw ImportError("Die Bibliothek " + library.string() + " kann nicht geöffnet werden");
    }
    // Declared before the statements, so it is destroyed after them: SQLite does not close a
    // connection that still has open statements. It also covers the exceptions thrown below.
    struct Close {
        sqlite3* db;
        ~Close() { sqlite3_close(db); }
    } closer{db};
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw ImportError("Die Bibliothek " + library.string() + ": " + sqlite3_errmsg(db));
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(statement, sqlite3_finalize);
    };
    // The fixed order is part of the sampling: the same library, count and seed have to meet the
    // links in the same sequence to give the same sample.
    auto topics = prepare("SELECT i.topic_textID, t.topic, t.length FROM topics AS t JOIN topic_ids AS i "
                          "ON i.topicID = t.topicID ORDER BY t.topicID");
    auto title = prepare("SELECT t.topic_title FROM topics AS t JOIN topic_ids AS i ON i.topicID = t.topicID "
                         "WHERE i.topic_textID = ?");
    // Reservoir sampling over every citation link, with a generator whose
    // numbers are the same everywhere.
    std::mt19937 random(seed);
    std::vector<SampledLink> sample;
    std::size_t seen = 0;
    while (sqlite3_step(topics.get()) == SQLITE_ROW) {
        std::string id = reinterpret_cast<const char*>(sqlite3_column_text(topics.get(), 0));
        if (id.find('.') == std::string::npos && id.rfind("index-", 0) == 0)
            continue;
        std::string html, reason;
        if (!build::inflateExact(sqlite3_column_blob(topics.get(), 1), sqlite3_column_bytes(topics.get(), 1),
                                 sqlite3_column_int64(topics.get(), 2), html, reason))
            throw ImportError("Das Thema " + id + " ist beschädigt: " + reason);
        LinkedText text = linkedText(html);
        for (const LinkedText::Link& link : text.links) {
            // The first `count` links fill the sample. A later one gets a random slot among all
            // links seen so far and is kept if that slot lies within the sample. With count = 2
            // the third link draws from 0 to 2 and replaces an entry in two cases of three. The
            // remainder is used because the standard distributions may differ between libraries.
            std::size_t slot = seen < count ? seen : static_cast<std::size_t>(random() % (seen + 1));
            ++seen;
            if (slot >= count)
                continue;
            SampledLink sampled{id, excerpt(text.text, link.begin, link.end), link.target, {}};
            if (slot == sample.size())
                sample.push_back(std::move(sampled));
            else
                sample[slot] = std::move(sampled);
        }
    }
    // Titles are looked up only after the sample is final, which spares a query for each link that
    // was later replaced. A target that is not in the library shows as "(fehlt)".
    for (SampledLink& link : sample) {
        sqlite3_reset(title.get());
        sqlite3_bind_text(title.get(), 1, link.target.c_str(), -1, SQLITE_TRANSIENT);
        link.targetTitle = sqlite3_step(title.get()) == SQLITE_ROW
                               ? reinterpret_cast<const char*>(sqlite3_column_text(title.get(), 0))
                               : "(fehlt)";
    }
    std::sort(sample.begin(), sample.end(), [](const SampledLink& a, const SampledLink& b) { return a.from < b.from; });
    return sample;
}

namespace {

std::string percent(std::size_t part, std::size_t whole) {
    char text[32];
    // An empty whole gives 0 instead of a division by zero.
    std::snprintf(text, sizeof text, "%.4f %%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

int fidelityUsage() {
    std::cerr << "Aufruf: normaris-build fidelity KORPUS BIBLIOTHEK.dat [--statute ORDNER ...] [--worst N] "
                 "[--examples N] [--threads N]\n"
                 "  vergleicht den sichtbaren Text jeder Vorschrift mit ihrer Quelle im Korpus\n"
                 "  --worst N: die N Vorschriften mit den meisten Befunden je Art zeigen (Vorgabe 5)\n"
                 "       normaris-build fidelity BIBLIOTHEK.dat --links N [--seed S]\n"
                 "  N Verweise des Textes zufällig gewählt, mit Umgebung und Ziel, zum Lesen\n"
                 "       normaris-build fidelity BIBLIOTHEK.dat --forms [--examples N]\n"
                 "  Verweise nach Form (verlinkt/zitiert), Anlagen außer Platz, wiederholte Titel\n";
    // Exit status for wrong arguments; a failed run returns 1 and a finished one 0.
    return 2;
}

}  // namespace

int fidelityCommand(int argc, char** argv) {
    FidelityOptions options;
    std::string corpus, library;
    std::size_t worst = 5;
    std::size_t linkCount = 0;
    std::size_t seed = 11;
    bool forms = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Reads the argument after the option and moves `i` past it. False means it is absent or
        // does not begin with a number, and the callers then print the usage.
        auto number = [&](std::size_t& target) {
            if (i + 1 >= argc)
                return false;
            try {
                target = std::stoul(argv[++i]);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        std::size_t value = 0;
        // A "--statute" at the very end has no folder to take, falls through to the branch for
        // unknown options and ends in the usage text.
        if (arg == "--statute" && i + 1 < argc) {
            options.only.emplace_back(argv[++i]);
        } else if (arg == "--worst") {
            if (!number(worst))
                return fidelityUsage();
        } else if (arg == "--links") {
            if (!number(linkCount))
                return fidelityUsage();
        } else if (arg == "--forms") {
            forms = true;
        } else if (arg == "--seed") {
            if (!number(seed))
                return fidelityUsage();
        } else if (arg == "--examples") {
            if (!number(options.examplesPerKind))
                return fidelityUsage();
        } else if (arg == "--threads") {
            if (!number(value))
                return fidelityUsage();
            // Capped at 64; a value of 0 leaves the choice to checkFidelity.
            options.threads = static_cast<unsigned>(std::min<std::size_t>(value, 64));
        } else if (!arg.empty() && arg[0] == '-') {
            return fidelityUsage();
        } else if (corpus.empty()) {
            corpus = arg;
        } else if (library.empty()) {
            library = arg;
        } else {
            return fidelityUsage();
        }
    }
    // The modes for links and forms take a single path, which the loop has stored as the corpus.
    // With two paths nothing is swapped and the second one is the library.
    if (library.empty() && (linkCount > 0 || forms) && !corpus.empty())
        std::swap(corpus, library);
    // Tested before the link sample, so "--forms" wins when both options are given.
    if (forms && !library.empty()) {
        try {
            FormReport report = linkFigures(library, options.examplesPerKind);
            std::printf("Verweise nach Form           verlinkt / zitiert\n");
            for (const CitationForm& form : report.forms) {
                std::printf("  %s: %zu / %zu (%s); mit Datum oder Fassung %zu / %zu\n", form.form.c_str(), form.linked,
                            form.cited, percent(form.linked, form.cited).c_str(), form.datedLinked, form.dated);
                for (const std::string& example : form.unlinked)
                    std::printf("      %s\n", example.c_str());
            }
            const StructureFigures& s = report.structure;
            std::printf("Anlagen:                     %zu\n", s.annexes);
            std::printf("  außerhalb der Anlagenebene: %zu\n", s.misplacedAnnexes);
            std::printf("Titel mehrerer Themen:       %zu (%zu Themen)\n", s.repeatedTitles, s.topicsOfRepeatedTitles);
            std::printf("Nummern wie \"2a.\" außerhalb ihrer Liste: %zu\n", s.letteredOutside);
            for (const std::string& example : s.examples)
                std::printf("      %s\n", example.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    if (linkCount > 0 && !library.empty()) {
        try {
            std::size_t n = 0;
            for (const SampledLink& link : sampleLinks(library, linkCount, static_cast<unsigned>(seed)))
                std::printf("%zu. %s: %s\n   -> %s: %s\n", ++n, link.from.c_str(), link.context.c_str(),
                            link.target.c_str(), link.targetTitle.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    if (corpus.empty() || library.empty())
        return fidelityUsage();
    FidelityReport report;
    try {
        report = checkFidelity(corpus, library, options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    const FidelityFigures& t = report.total;
    std::printf("Vorschriften im Korpus:      %zu\n", report.statutes);
    std::printf("  davon nicht in der Bibl.:  %zu\n", report.missingStatutes);
    std::printf("Wörter der Quellen:          %zu\n", t.sourceWords);
    std::printf("  verloren:                  %zu (%s)\n", t.lostWords, percent(t.lostWords, t.sourceWords).c_str());
    std::printf("  hinzugekommen:             %zu (%s)\n", t.addedWords, percent(t.addedWords, t.sourceWords).c_str());
    std::printf("Listennummern abweichend:    %zu\n", t.renumbered);
    std::printf("Markup sichtbar:             %zu\n", t.markup);
    std::printf("Zeichen kaputt:              %zu\n", t.broken);
    std::printf("Überschriften ohne Quelle:   %zu\n", t.extraHeadings);
    std::printf("Bilder als Platzhalter:      %zu\n", t.missingImages);
    std::printf("Bilder verloren:             %zu\n", t.lostImages);

    // Pointers to members let one loop sort and print by any of the figures listed below.
    struct Kind {
        const char* name;
        std::size_t FidelityFigures::*field;
    };
    const Kind kinds[] = {{"verlorene Wörter", &FidelityFigures::lostWords},
                          {"hinzugekommene Wörter", &FidelityFigures::addedWords},
                          {"abweichende Nummern", &FidelityFigures::renumbered},
                          {"sichtbares Markup", &FidelityFigures::markup},
                          {"kaputte Zeichen", &FidelityFigures::broken},
                          {"Überschriften ohne Quelle", &FidelityFigures::extraHeadings},
                          {"verlorene Bilder", &FidelityFigures::lostImages}};
    for (const Kind& kind : kinds) {
        // Pointers into report.perStatute, which must not change while the lists are in use.
        std::vector<const StatuteFidelity*> list;
        for (const StatuteFidelity& s : report.perStatute)
            if (s.figures.*kind.field > 0)
                list.push_back(&s);
        if (list.empty() || worst == 0)
            continue;
        std::sort(list.begin(), list.end(), [&](const StatuteFidelity* a, const StatuteFidelity* b) {
            return a->figures.*kind.field > b->figures.*kind.field;
        });
        std::printf("\n%s: %zu Vorschriften, zuerst\n", kind.name, list.size());
        for (std::size_t k = 0; k < list.size() && k < worst; ++k) {
            std::printf("  %s: %zu\n", list[k]->folder.c_str(), list[k]->figures.*kind.field);
            // Prints all examples of the statute, including those of other kinds of findings.
            for (const std::string& example : list[k]->examples)
                std::printf("      %s\n", example.c_str());
        }
    }
    for (const StatuteFidelity& s : report.perStatute)
        if (s.id.empty())
            std::printf("fehlt in der Bibliothek: %s\n", s.folder.c_str());
    // Findings do not alter the exit status; 0 says that the comparison was carried out.
    return 0;
}

}  // namespace normaris::import

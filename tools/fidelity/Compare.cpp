// One statute's source against its pages: the figures and the examples of
// each kind of finding.

#include "tools/fidelity/Compare.h"

#include <cstring>
#include <map>
#include <unordered_map>

#include "tools/fidelity/Diff.h"
#include "tools/fidelity/Words.h"
#include "tools/import/TextUtil.h"

namespace normaris::import::fidelity {

namespace {


// Counts of what must not reach a page: Markdown syntax and broken text.
struct Leftovers {
    std::size_t markup = 0;
    std::size_t broken = 0;
};

// Goes through the bytes once; the first branch that fits decides, so a byte adds to one count at
// most. compareLeftovers calls it for both sides and reports only the surplus.
Leftovers leftovers(std::string_view text) {
    Leftovers found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            ++found.markup;
            // Skips to the last asterisk of the run, so "****" is one finding and not three, while
            // "**a**" gives two.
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
            ++found.broken;  // U+FFFD
        } else if (c == 0xEE || (c == 0xEF && static_cast<unsigned char>(text[i + 1]) < 0xA4)) {
            // In UTF-8 a lead byte EE covers U+E000 to U+EFFF, and EF followed by 80 to A3 covers
            // U+F000 to U+F8FF.
            ++found.broken;  // U+E000 to U+F8FF: private use, the importer's own marks
        } else if (c == 0xC3 && i + 3 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x83 && static_cast<unsigned char>(text[i + 2]) == 0xC2) {
            ++found.broken;  // "Ã¤": UTF-8 read as Latin-1
        } else if (c >= 0x80 && c < 0xC0) {
            // a continuation byte out of place
            if (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80)
                ++found.broken;
        }
    }
    return found;
}

// Quotes the word with some of the text around it for an example line. If the literal text does
// not contain the word at all, the bare word is returned.
std::string contextOf(const std::string& literal, const std::string& word) {
    // The word standing alone, else anywhere.
    std::size_t at = 0;
    while ((at = literal.find(word, at)) != std::string::npos) {
        // A word stands alone after a blank, an opening bracket or the start of the text, and
        // before a blank, closing punctuation or the end. For "Art", this passes over "Artikel"
        // and stops at "(Art 5)".
        bool before = at == 0 || isBlank(literal[at - 1]) || literal[at - 1] == '(';
        std::size_t end = at + word.size();
        bool after = end >= literal.size() || isBlank(literal[end]) || std::strchr(".,;:)", literal[end]);
        if (before && after)
            break;
        at = end;
    }
    // The loop ends with npos when no occurrence stands alone; the second search then accepts one
    // inside a longer word.
    if (at == std::string::npos)
        at = literal.find(word);
    if (at == std::string::npos)
        return word;
    auto [from, to] = around(literal, at, at + word.size(), 40, 40);
    return "\"" + word + "\" in \xE2\x80\xA6" + collapseWhitespace(literal.substr(from, to - from)) + "\xE2\x80\xA6";
}

// Words in the source and not on the pages, and the other way round, as
// multisets; images apart.
void compareWords(const FidelityText& source, const FidelityText& page, std::size_t examples, StatuteFidelity& out) {
    FidelityFigures& f = out.figures;
    // The source counts up and the page down, so what remains is the difference: with "a a b"
    // against "a b c", a is left at 1 and was lost, c at -1 and was added.
    std::unordered_map<std::string, long> counts;
    for (const std::string& word : source.words)
        ++counts[word];
    for (const std::string& word : page.words)
        --counts[word];
    std::vector<std::string> lost, added;
    for (const std::string& word : source.words) {
        if (startsWith(word, imageWordOpen))
            continue;
        ++f.sourceWords;
    }
    // Sorted by word, because the order of an unordered_map is unspecified and the examples should
    // not depend on it.
    std::map<std::string, long> ordered(counts.begin(), counts.end());
    for (const auto& [word, count] : ordered) {
        bool image = startsWith(word, imageWordOpen);
        // The figures count occurrences, the examples distinct words: a word lost three times adds
        // 3 but is quoted once. Images the page has beyond the source are not counted.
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
}

// List numbers shown that the source does not have there, in order.
void compareLabels(const FidelityText& source, const FidelityText& page, std::size_t examples, StatuteFidelity& out) {
    // The indexes point into page.labels. A number the source has and the page lacks is not
    // reported here.
    std::vector<std::size_t> renumbered = unmatched(source.labels, page.labels);
    out.figures.renumbered = renumbered.size();
    for (std::size_t k = 0; k < renumbered.size() && k < examples; ++k) {
        std::size_t at = renumbered[k];
        std::string shown = page.labels[at];
        std::string around;
        // Shows up to two neighbours on each side, with the number itself in brackets: "1 2 [5]
        // 4". The test on `at` keeps the unsigned subtraction from wrapping at the first two
        // labels.
        for (std::size_t j = at >= 2 ? at - 2 : 0; j < page.labels.size() && j <= at + 2; ++j)
            around += (j == at ? "[" + page.labels[j] + "]" : page.labels[j]) + " ";
        out.examples.push_back("Nummer: " + shown + " (angezeigt: " + std::string(trim(around)) + ")");
    }
}

// Markup and broken characters the pages show beyond what the source has.
void compareLeftovers(const FidelityText& source, const FidelityText& page, StatuteFidelity& out) {
    FidelityFigures& f = out.figures;
    Leftovers shown = leftovers(page.literal);
    Leftovers written = leftovers(source.literal);
    // Compared before subtracting, as the counts are unsigned: 3 shown against 1 written gives 1 +
    // 1 = 2, while 1 against 3 gives 0.
    f.markup = shown.markup > written.markup ? shown.markup - written.markup : 0;
    f.broken = shown.broken > written.broken ? shown.broken - written.broken : 0;
    if (f.markup > 0) {
        std::size_t at = page.literal.find("**");
        if (at == std::string::npos)
            at = page.literal.find("[^");
        if (at != std::string::npos)
            out.examples.push_back("Markup: " + contextOf(page.literal, page.literal.substr(at, 2)));
    }
}

// A heading inside a topic's text is one of the source's, begun on a line of
// its own ("    ## ..." inside a list item), or an invention.
void compareHeadings(const FidelityText& source, const FidelityText& page, std::size_t examples,
                     StatuteFidelity& out) {
    // Counts how often each heading may still appear, so one written once in the source but shown
    // twice is extra the second time.
    std::unordered_map<std::string, long> headings;
    for (const std::string& heading : source.headings)
        ++headings[heading];
    for (const std::string& heading : page.headings) {
        // A heading unknown to the source enters the map at 0 and fails the test at once.
        if (headings[heading]-- > 0)
            continue;
        // The figure rises for every extra heading; only the examples stop at the limit.
        if (out.figures.extraHeadings++ < examples)
            out.examples.push_back("Überschrift: " + shortened(heading, 80));
    }
}

}  // namespace

// `out` must come with fresh figures: the word and heading steps add to what is there, while the
// others overwrite. The order of the calls is the order in which the examples are printed.
void compare(const FidelityText& source, const FidelityText& page, std::size_t examples, StatuteFidelity& out) {
    compareWords(source, page, examples, out);
    compareLabels(source, page, examples, out);
    compareLeftovers(source, page, out);
    compareHeadings(source, page, examples, out);
    out.figures.missingImages = page.placeholders;
}

}  // namespace normaris::import::fidelity

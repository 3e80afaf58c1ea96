// The source side: the words of an index.md read on its own terms, every
// word except the Markdown syntax.

#include <algorithm>

#include "text/Ascii.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/Words.h"
#include "tools/import/Markdown.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/StatutePages.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

using namespace fidelity;

namespace {

// Inline Markdown of a source line as a reader should see it: escapes
// resolved, emphasis stars, footnote labels and line-break tags removed,
// images as image words.
std::string sourceInline(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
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
            bool escapedBefore = i >= 2 && text.substr(i - 2, 2) == "\\*";
            bool lone = (i + 1 >= text.size() || text[i + 1] != '*') && (i == 0 || text[i - 1] != '*' || escapedBefore);
            if (lone && (escapedNext || escapedBefore))
                out += c;
            continue;
        }
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '^') {
            std::size_t close = text.find(']', i);
            if (close != std::string_view::npos &&
                text.substr(i + 2, close - i - 2).find_first_of(" \t[") == std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (c == '!' && i + 1 < text.size() && text[i + 1] == '[') {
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
        if (const std::size_t length = c == '<' ? breakTagLength(text, i) : 0) {
            out += ' ';
            i += length - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Length of a list number or letter at the start: "1.", "10)", "01", "a)", "bb)".
std::size_t labelLength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && i < 3 && isDigit(text[i]))
        ++i;
    if (i == 0)
        while (i < text.size() && i < 3 && text::isLower(text[i]) && text[i] == text[0])
            ++i;
    else if (i + 1 < text.size() && text::isLower(text[i]) && text[i + 1] == '.')
        ++i;  // "2a." between "2." and "3."
    if (i == 0 || i >= text.size())
        return 0;
    if (text[i] == '.' || text[i] == ')')
        ++i;
    else
        return 0;
    if (i < text.size() && text[i] != ' ')
        return 0;
    if (!isDigit(text[0]) && text[i - 1] != ')')
        return 0;
    // "a) text" with one blank is running text; pandoc writes "a)  text".
    if (!isDigit(text[0]) && i == 2 && text.substr(i, 2) != "  ")
        return 0;
    return i;
}

// Where the text begins: the front matter is data, not text.
std::size_t afterFrontMatter(const std::vector<std::string_view>& lines) {
    std::size_t i = 0;
    while (i < lines.size() && trim(lines[i]) != "---")
        ++i;
    if (i >= lines.size())
        return 0;
    ++i;
    while (i < lines.size() && trim(lines[i]) != "---")
        ++i;
    return i + 1;
}

// Footnote labels of a note's definition.
std::string_view withoutNoteLabels(std::string_view rest) {
    while (startsWith(rest, "[^")) {
        std::size_t close = rest.find("]:");
        if (close == std::string_view::npos)
            break;
        rest = trim(rest.substr(close + 2));
    }
    return rest;
}

bool isRule(std::string_view rest) {
    return rest.find_first_not_of('-') == std::string_view::npos ||
           rest.find_first_not_of('=') == std::string_view::npos;
}

// "## Title ##" without its hashes.
std::string_view withoutHashes(std::string_view rest) {
    std::size_t hashes = 0;
    while (hashes < rest.size() && rest[hashes] == '#')
        ++hashes;
    if (hashes <= 6 && (hashes == rest.size() || rest[hashes] == ' ')) {
        rest = trim(rest.substr(hashes));
        std::size_t end = rest.size();
        while (end > 0 && rest[end - 1] == '#')
            --end;
        if (end < rest.size() && (end == 0 || rest[end - 1] == ' '))
            rest = trim(rest.substr(0, end));
    }
    return rest;
}

// Takes the bullets and the stars of a list table off `rest`, with `content`
// where the text then starts; a dash with one blank after it, or alone, is a
// dash of the text. True when there were any.
bool withoutBullets(std::string_view line, std::string_view& rest, std::size_t& content) {
    bool marked = false;
    while (!rest.empty()) {
        char c = rest[0];
        std::size_t spaces = 0;
        while (1 + spaces < rest.size() && rest[1 + spaces] == ' ')
            ++spaces;
        bool bullet = c == '*' ? (rest.size() == 1 || spaces >= 1) : (c == '-' || c == '+') && spaces >= 2;
        if (!bullet)
            break;
        marked = true;
        content = line.size() - rest.size() + 1 + spaces;
        rest = rest.substr(1 + spaces);
    }
    return marked;
}

// The start of a line for its list number: empty emphasis does not hide a
// number ("1.**** Radiologie").
std::string numberPart(std::string_view rest) {
    std::string plain;
    for (std::size_t k = 0; k < rest.size() && k < 24;) {
        std::size_t run = 0;
        while (k + run < rest.size() && rest[k + run] == '*')
            ++run;
        if (run < 4)
            plain.append(rest.substr(k, std::max<std::size_t>(run, 1)));
        k += std::max<std::size_t>(run, 1);
    }
    return plain;
}

// The source read line by line; a line's meaning depends on the lines
// around it (paragraphs, notes, definition lists, wrapped headings).
class SourceReader {
public:
    explicit SourceReader(std::string_view markdown) : m_lines(splitLines(markdown)) {}

    FidelityText read() {
        for (m_i = afterFrontMatter(m_lines); m_i < m_lines.size(); ++m_i)
            readLine(m_lines[m_i]);
        return std::move(m_result);
    }

private:
    void readLine(std::string_view line);
    std::string headingText(std::string_view rest);
    std::string bodyText(std::string_view line, std::size_t indent, std::string_view rest, std::size_t& content);

    std::vector<std::string_view> m_lines;
    std::size_t m_i = 0;
    bool m_blankBefore = true;
    bool m_inNote = false;  // a footnote's text, shown wherever it is cited: its numbers are not in order
    std::size_t m_previousContent = 0;
    std::string m_lastTerm;
    FidelityText m_result;
};

void SourceReader::readLine(std::string_view line) {
    if (isBlankLine(line)) {
        m_blankBefore = true;
        return;
    }
    std::size_t indent = indentOf(line);
    if (startsWith(line, "[^") && line.find("]:") != std::string_view::npos) {
        m_inNote = true;
    } else if (indent == 0 && m_inNote) {
        // The text goes on after a note, which the page shows apart.
        m_inNote = false;
        m_blankBefore = true;
    }
    std::string_view rest = withoutNoteLabels(trim(line.substr(indent)));
    if (rest.empty())
        return;
    std::size_t content = indent;
    std::string text;
    if (rest[0] == '#') {
        text = headingText(rest);
    } else if (isRule(rest)) {
        m_blankBefore = true;
        return;  // a rule: it ends the paragraph above
    } else {
        text = bodyText(line, indent, rest, content);
    }
    m_blankBefore = false;
    m_previousContent = content;
    addWords(text, m_result.words);
    m_result.literal += text;
    m_result.literal += '\n';
}

std::string SourceReader::headingText(std::string_view rest) {
    std::string text = sourceInline(withoutPlaceholder(withoutHashes(rest)));
    // pandoc wraps a long heading onto the lines below.
    while (m_i + 1 < m_lines.size() && !isBlankLine(m_lines[m_i + 1]) && trim(m_lines[m_i + 1])[0] != '#' &&
           !startsWith(m_lines[m_i + 1], "[^")) {
        std::string_view more = trim(m_lines[++m_i]);
        if (endsWith(text, "\\"))
            text.pop_back();
        text += ' ';
        text += sourceInline(more);
    }
    m_result.headings.push_back(collapseWhitespace(text));
    return text;
}

std::string SourceReader::bodyText(std::string_view line, std::size_t indent, std::string_view rest,
                                   std::size_t& content) {
    std::string text;
    if (rest[0] == ':' && (rest.size() == 1 || rest[1] == ' ')) {
        rest = trim(rest.substr(1));
        if (m_lastTerm == "Ausfertigungsdatum")
            text = germanDate(rest);
    } else if (indent == 0 && m_i + 1 < m_lines.size() && startsWith(m_lines[m_i + 1], ":")) {
        m_lastTerm = std::string(rest);
    }
    bool marked = withoutBullets(line, rest, content);
    // A heading in a table's cell: its hashes are syntax too.
    if (marked && startsWith(rest, "#")) {
        std::size_t hashes = rest.find_first_not_of('#');
        if (hashes != std::string_view::npos && hashes <= 6 && rest[hashes] == ' ')
            rest = trim(rest.substr(hashes));
    }
    if (!marked && !m_inNote && (m_blankBefore || indent < m_previousContent)) {
        std::string plain = numberPart(rest);
        if (std::size_t label = labelLength(plain); label > 0) {
            m_result.labels.emplace_back(plain.substr(0, label));
            content = indent + 4;
        }
    }
    if (text.empty())
        text = sourceInline(rest);
    return text;
}

}  // namespace

FidelityText sourceFidelityText(std::string_view markdown) { return SourceReader(markdown).read(); }

}  // namespace normaris::import

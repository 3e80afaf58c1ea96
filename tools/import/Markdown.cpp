#include "tools/import/Markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cstring>

#include "tools/import/MarkdownMarks.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

// Gives 0 when `at` is the end of the text, so a caller may ask for the blanks behind a label
// without checking first that anything follows it.
std::size_t spacesAt(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] == ' ')
        ++n;
    return n;
}

// "a)", "bb)", "ccc)": one letter, or the same letter repeated.
std::size_t letterLabelLength(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && n < 3 && isLower(text[n]) && text[n] == text[0])
        ++n;
    if (n == 0 || n >= text.size() || text[n] != ')')
        return 0;
    return n + 1;
}

// A list mark at the start of `rest`: bullet, number ("27.", "1)", "01.")
// or letter ("a)  ", "aa) "; "a) " with one blank is running text).
struct ListMark {
    enum Kind { None, Bullet, Number, Letter } kind = None;
    std::size_t label = 0;  // bytes of the number or letter with its "." or ")"
    std::size_t width = 0;  // bytes up to the item's text
};

ListMark listMarkAt(std::string_view rest) {
    ListMark mark;
    if (rest.empty())
        return mark;
    if ((rest[0] == '*' || rest[0] == '-' || rest[0] == '+') && (rest.size() == 1 || rest[1] == ' ')) {
        mark.kind = ListMark::Bullet;
        mark.label = 1;
        mark.width = 1 + spacesAt(rest, 1);
        return mark;
    }
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 9 && isDigit(rest[digits]))
        ++digits;
    // "2a.", "2b.": items put in between later, numbered as the list's own.
    if (digits > 0 && digits + 1 < rest.size() && isLower(rest[digits]) && rest[digits + 1] == '.')
        ++digits;
    if (digits > 0 && digits < rest.size() && (rest[digits] == '.' || rest[digits] == ')') &&
        (digits + 1 == rest.size() || rest[digits + 1] == ' ')) {
        mark.kind = ListMark::Number;
        mark.label = digits + 1;
        mark.width = mark.label + spacesAt(rest, mark.label);
        return mark;
    }
    if (std::size_t letter = letterLabelLength(rest); letter > 0) {
        // pandoc puts the text four columns in: "a)  Text", "aa) Text".
        std::size_t spaces = spacesAt(rest, letter);
        if ((spaces >= 2 || (letter >= 3 && spaces == 1)) && letter + spaces < rest.size()) {
            mark.kind = ListMark::Letter;
            mark.label = letter;
            mark.width = letter + spaces;
        }
    }
    return mark;
}

// A line of nothing but "-" or "=".
bool ruleLine(std::string_view rest, char& kind) {
    // `kind` may be set even when the answer is false, as for "-a", so it counts only after a true
    // result. One character is enough here; the caller decides by length what becomes a rule.
    if (rest.empty() || (rest[0] != '-' && rest[0] != '='))
        return false;
    kind = rest[0];
    return rest.find_first_not_of(kind) == std::string_view::npos;
}

// Follows the CommonMark rule: one to six hashes and then a blank or the end of the line. "#5" and
// seven hashes are therefore text.
bool atxHeading(std::string_view rest) {
    std::size_t hashes = 0;
    while (hashes < rest.size() && rest[hashes] == '#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && (hashes == rest.size() || rest[hashes] == ' ');
}

// The start of a table row in pandoc's list form: "*", four or more blanks,
// "*" and the first cell's text. `text` is set to where that text begins.
bool rowStart(std::string_view rest, std::size_t& text) {
    // For "*    *   Text" the gap is 4, the second star is at 5 and `text` becomes 9. A row whose
    // first cell is empty ends at the second star, which makes six characters the shortest row;
    // `text` is then the length of the line.
    if (rest.size() < 6 || rest[0] != '*')
        return false;
    std::size_t gap = spacesAt(rest, 1);
    if (gap < 4 || 1 + gap >= rest.size() || rest[1 + gap] != '*')
        return false;
    std::size_t after = 2 + gap;
    if (after < rest.size() && rest[after] != ' ' && rest.substr(after, 2) != "[^")
        return false;
    text = after + spacesAt(rest, after);
    return true;
}

// A cell of a row: "*" alone or "*" and its text.
bool cellStart(std::string_view rest, std::size_t& text) {
    // pandoc writes a cell that starts with a footnote mark as "*[^label]".
    if (rest.empty() || rest[0] != '*' || (rest.size() > 1 && rest[1] != ' ' && rest.substr(1, 2) != "[^"))
        return false;
    text = 1 + spacesAt(rest, 1);
    return true;
}

// Runs of four or more stars, never emphasis, taken out.
std::string withoutStarRuns(std::string_view text) {
    // Works on whole runs, so "*****" goes as one piece while "***" is copied unchanged. A run
    // behind a backslash is kept, since its first star is meant as a character.
    std::string out;
    if (text.find("****") == std::string_view::npos)
        return std::string(text);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = 0;
        while (i + run < text.size() && text[i + run] == '*')
            ++run;
        if (run >= 4 && (i == 0 || text[i - 1] != '\\')) {
            i += run;
        } else if (run > 0) {
            out.append(text.substr(i, run));
            i += run;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool onlyNoteMark(std::string_view text) {
    text = trim(text);
    // The first "]" must also be the last character, so "[^a][^b]" and "[^a] Text" do not count.
    // startsWith() comes first and keeps back() from being called on an empty view.
    return startsWith(text, "[^") && text.back() == ']' && text.find(']') == text.size() - 1;
}

}  // namespace

// Inline rewriting of one line of text: footnote marks, empty emphasis
// ("**", "****" standing alone) dropped, and underscores escaped: pandoc writes emphasis with
// stars, so an underscore is a blank to be filled in, never emphasis.
void rewriteInline(std::string_view line, std::string& out, FootnoteMarks& marks) {
    // `start` is the first byte not yet copied. Each rewrite copies up to the current character,
    // writes its replacement and moves `start` past the source of it; everything else goes out in
    // one piece, the last at the end.
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\') {
            if (i + 1 < line.size() && line[i + 1] == '*') {
                // Only an escaped star is replaced. With any other escape, `start` stays put, so
                // backslash and character are copied as they are; an underscore already written as
                // "\_" is thus not escaped twice, and text may pass through here a second time
                // unchanged.
                out.append(line.substr(start, i - start));
                out.append(literalStar);
                start = i + 2;
            }
            ++i;
            continue;
        }
        if (c == '_') {
            out.append(line.substr(start, i - start));
            out += "\\_";
            start = i + 1;
            continue;
        }
        if (c == '*') {
            std::size_t run = 1;
            while (i + run < line.size() && line[i + run] == '*')
                ++run;
            // Four stars are never emphasis, two alone neither.
            bool alone = (i == 0 || line[i - 1] == ' ') && (i + run == line.size() || line[i + run] == ' ');
            if (run >= 4 || (run >= 2 && alone)) {
                out.append(line.substr(start, i - start));
                start = i + run;
            }
            // The whole run is stepped over, kept or not, or its later stars would be measured
            // again as a shorter run.
            i += run - 1;
            continue;
        }
        if (c != '[' || i + 1 >= line.size() || line[i + 1] != '^')
            continue;
        std::size_t close = line.find(']', i);
        if (close == std::string_view::npos)
            break;
        std::string_view label = line.substr(i + 2, close - i - 2);
        // A bracket with an empty label, or one holding a blank, a tab or another "[", is no
        // footnote and stays in the text. Nothing has been copied yet at this point, so `start`
        // still covers it.
        if (label.empty() || label.find_first_of(" \t[") != std::string_view::npos)
            continue;
        out.append(line.substr(start, i - start));
        // "**3.**[^a]": the mark goes inside the emphasis, where md4c still
        // sees the stars close it.
        std::size_t stars = 0;
        while (stars < out.size() && out[out.size() - 1 - stars] == '*')
            ++stars;
        // Stars behind a blank open emphasis and do not close it, so the mark must stay behind
        // them. More than three are not taken for closing stars at all.
        if (stars > 3 || (stars > 0 && stars < out.size() && out[out.size() - 1 - stars] == ' '))
            stars = 0;
        // For "**3.**[^a]" two stars are taken off "**3.**", the note is added and the stars put
        // back, giving "**3.", note, "**". Otherwise the closing stars would stand between a full
        // stop and a private-use character, which is not punctuation, and CommonMark would not let
        // them close.
        std::string closing(stars, '*');
        out.resize(out.size() - stars);
        out.append(noteOpen);
        out += std::to_string(marks.number(std::string(label)));
        out.append(noteClose);
        out += closing;
        start = close + 1;
        i = close;
    }
    out.append(line.substr(start));
}

namespace {

// A second pair of stars inside means that only parts are bold, so "**a** und **b**" is refused.
// The size check keeps a bare "****" from passing as bold text.
bool boldOnly(std::string_view text) {
    text = trim(text);
    return text.size() > 4 && startsWith(text, "**") && endsWith(text, "**") &&
           text.substr(2, text.size() - 4).find("**") == std::string_view::npos;
}

}  // namespace

// "1 | 2 | 3", "1. | 2.", "Spalte 1 | Spalte 2": a row that numbers the columns.
bool numbersColumns(const std::vector<ListTable::Cell>& row) {
    if (row.size() < 2)
        return false;
    for (std::size_t c = 0; c < row.size(); ++c) {
        std::string_view text = row[c].size() == 1 ? trim(row[c][0]) : std::string_view();
        std::string expected = std::to_string(c + 1);
        if (text != expected && text != expected + "." && text != "Spalte " + expected)
            return false;
    }
    return true;
}

namespace {

// Header rows: those down to a row that numbers the columns ("1 | 2 | 3"),
// or a first row in bold throughout. Anything else reads as data.
std::size_t headerRowsOf(const std::vector<std::vector<ListTable::Cell>>& rows) {
    auto single = [](const ListTable::Cell& cell) { return cell.size() == 1 ? trim(cell[0]) : std::string_view(); };
    for (std::size_t r = 1; r < rows.size() && r < 4; ++r) {
        if (numbersColumns(rows[r]))
            return r + 1;
    }
    if (rows.size() >= 2 && rows[0].size() >= 2) {
        bool bold = true;
        bool any = false;
        for (const ListTable::Cell& cell : rows[0]) {
            std::string_view text = single(cell);
            if (text.empty() && cell.empty())
                continue;
            any = true;
            bold = bold && boldOnly(text);
        }
        if (any && bold)
            return 1;
    }
    return 0;
}

class Preparer {
public:
    Preparer(FootnoteMarks& marks, std::vector<ListTable>& tables) : m_marks(marks), m_tables(tables) {}

    // Lines of running text: lists, rules, tables.
    void blocks(const std::vector<std::string_view>& lines, std::string& out) {
        bool blankBefore = true;
        std::size_t previousContent = 0;
        std::size_t i = 0;
        while (i < lines.size()) {
            std::string_view line = lines[i];
            if (isBlankLine(line)) {
                // One blank line: md4c ends a list item at two, pandoc
                // goes on with the item's text after any number of them.
                if (!blankBefore)
                    out += '\n';
                blankBefore = true;
                ++i;
                continue;
            }
            const std::size_t indent = indentOf(line);
            // "1.**** Radiologie": what the stars leave is what counts.
            std::string stripped = withoutStarRuns(line.substr(indent));
            std::string_view rest = stripped;
            std::size_t text = 0;
            // The table reads the lines as written; a row that only the
            // stars' removal made would be read by nobody, again and again.
            if (rowStart(line.substr(indent), text)) {
                if (!blankBefore)
                    out += '\n';
                i = table(lines, i, indent, out);
                blankBefore = true;
                continue;
            }
            char rule = 0;
            if (trim(rest) == "+") {
                out.append(indent, ' ');
                out += "\\+\n";
                blankBefore = false;
                previousContent = indent;
                ++i;
                continue;
            }
            if (ruleLine(trim(rest), rule)) {
                // Never the underline of a heading, nor an empty list item.
                if (trim(rest).size() >= 3) {
                    if (!blankBefore)
                        out += '\n';
                    out.append(indent, ' ');
                    out.append(blockOpen);
                    out += 'R';
                    out += rule;
                    out.append(blockClose);
                    out += "\n\n";
                    blankBefore = true;
                } else {
                    out.append(indent, ' ');
                    out += '\\';
                    out.append(trim(rest));
                    out += '\n';
                    blankBefore = false;
                }
                previousContent = indent;
                ++i;
                continue;
            }
            if (atxHeading(rest)) {
                // A heading inside a list item; long ones wrap.
                out.append(indent, ' ');
                std::string heading(trim(rest));
                while (i + 1 < lines.size() && !isBlankLine(lines[i + 1]) && !atxHeading(trim(lines[i + 1]))) {
                    heading += ' ';
                    heading += trim(lines[++i]);
                }
                rewriteInline(heading, out, m_marks);
                out += '\n';
                blankBefore = false;
                previousContent = indent;
                ++i;
                continue;
            }
            out.append(indent, ' ');
            std::size_t content = indent;
            ListMark mark = listMarkAt(rest);
            if (mark.kind != ListMark::None && !blankBefore && indent >= previousContent) {
                // A wrapped line that starts like a list item is text.
                if (mark.kind == ListMark::Bullet) {
                    out += '\\';
                } else if (mark.kind == ListMark::Number) {
                    out.append(rest.substr(0, mark.label - 1));
                    out += '\\';
                    rest.remove_prefix(mark.label - 1);
                }
                mark.kind = ListMark::None;
            }
            // An item's text may begin with a further item ("-   1.  Text").
            while (mark.kind != ListMark::None) {
                if (mark.kind == ListMark::Bullet) {
                    out.append(rest.substr(0, mark.width));
                } else {
                    out += labelBullet;
                    out += "   ";
                    out.append(labelOpen);
                    out.append(rest.substr(0, mark.label));
                    out.append(labelClose);
                    out += ' ';
                }
                content += mark.kind == ListMark::Bullet ? mark.width : 4;
                rest.remove_prefix(mark.width);
                mark = listMarkAt(rest);
                // A number after a bullet is text: "*   17. Juni" is a date.
                if (mark.kind == ListMark::Number) {
                    out.append(rest.substr(0, mark.label - 1));
                    out += '\\';
                    rest.remove_prefix(mark.label - 1);
                    mark.kind = ListMark::None;
                }
            }
            // "> 2" is a comparison.
            if (!rest.empty() && rest[0] == '>')
                out += '\\';
            rewriteInline(rest, out, m_marks);
            out += '\n';
            blankBefore = false;
            previousContent = content;
            ++i;
        }
    }

private:
    // Takes the table that starts at lines[i] (a row at `indent`) and writes
    // its mark; returns the line after it.
    std::size_t table(const std::vector<std::string_view>& lines, std::size_t i, std::size_t indent, std::string& out) {
        // Cells after the first stand four columns right of the row's star. Lines are sorted into
        // rows and cells by their indent alone; their text is not looked at until cell() gets
        // them.
        const std::size_t cellIndent = indent + 4;
        std::vector<std::vector<std::vector<std::string_view>>> rows;  // rows, cells, lines
        while (i < lines.size()) {
            std::string_view line = lines[i];
            if (isBlankLine(line)) {
                // A blank line is kept inside the current cell, where it separates paragraphs. It
                // does not end the table, because rows and cells may be set apart by blank lines;
                // those left at the end of a cell are dropped in cell().
                if (!rows.empty() && !rows.back().empty())
                    rows.back().back().push_back({});
                ++i;
                continue;
            }
            std::size_t at = indentOf(line);
            std::size_t text = 0;
            if (at == indent && rowStart(line.substr(at), text)) {
                rows.emplace_back();
                rows.back().emplace_back();
                if (at + text < line.size())
                    rows.back().back().push_back(line.substr(at + text));
            } else if (at == cellIndent && !rows.empty() && cellStart(line.substr(at), text)) {
                rows.back().emplace_back();
                if (at + text < line.size())
                    rows.back().back().push_back(line.substr(at + text));
            } else if (at > cellIndent && !rows.empty()) {
                // At most eight columns past the row's star are removed, the place where cell text
                // begins. Deeper indent stays, so that a table inside the cell still has its rows
                // and cells at different columns.
                rows.back().back().push_back(line.substr(std::min(at, cellIndent + 4)));
            } else if (!rows.empty() && !rows.back().back().empty() && onlyNoteMark(rows.back().back().back())) {
                // After "*[^label]" pandoc goes on with the cell's text at
                // any indent.
                rows.back().back().push_back(trim(line));
            } else {
                break;
            }
            ++i;
        }
        ListTable result;
        for (const auto& row : rows) {
            std::vector<ListTable::Cell> cells;
            for (const auto& cellLines : row)
                cells.push_back(cell(cellLines));
            result.rows.push_back(std::move(cells));
        }
        result.headerRows = headerRowsOf(result.rows);
        // The index is taken after the cells are built, because cell() may add inner tables to
        // m_tables first. One table inside another gives the inner index 0 and the outer 1.
        // `result` is a local for the same reason: growing the vector could move its entries.
        std::size_t index = m_tables.size();
        m_tables.push_back(std::move(result));
        out.append(indent, ' ');
        out += tableMark(index);
        out += "\n\n";
        return i;
    }

    static std::string tableMark(std::size_t index) {
        std::string mark(blockOpen);
        mark += 'T';
        mark += std::to_string(index);
        mark.append(blockClose);
        return mark;
    }

    // A cell's lines: paragraphs of text, and tables inside it.
    ListTable::Cell cell(const std::vector<std::string_view>& lines) {
        ListTable::Cell paragraphs;
        std::string paragraph;
        auto end = [&] {
            if (!trim(paragraph).empty())
                paragraphs.push_back(std::move(paragraph));
            paragraph.clear();
        };
        std::size_t i = 0;
        while (i < lines.size()) {
            std::string_view line = lines[i];
            if (isBlankLine(line)) {
                end();
                ++i;
                continue;
            }
            std::size_t at = indentOf(line);
            std::size_t text = 0;
            if (rowStart(line.substr(at), text)) {
                end();
                std::string mark;
                i = table(lines, i, at, mark);
                paragraphs.push_back(std::string(trim(mark)));
                continue;
            }
            if (!paragraph.empty())
                paragraph += '\n';
            std::string_view words = trim(line);
            // A heading in a cell is shown as the cell's text.
            // A heading of nothing but its marks ("###") is an empty cell.
            if (atxHeading(words)) {
                const std::size_t start = words.find_first_not_of('#');
                words = start == std::string_view::npos ? std::string_view() : trim(words.substr(start));
            }
            // A backslash at the end is pandoc's line break.
            bool lineBreak = endsWith(words, "\\") && !endsWith(words, "\\\\");
            rewriteInline(lineBreak ? words.substr(0, words.size() - 1) : words, paragraph, m_marks);
            if (lineBreak)
                paragraph += " <BR />";
            ++i;
        }
        end();
        return paragraphs;
    }

    FootnoteMarks& m_marks;
    std::vector<ListTable>& m_tables;
};

}  // namespace

// A label's number is its position plus one, in order of first use: "a", "b", "a", "c" give 1, 2,
// 1, 3. Passing the same object to several preparations carries the numbering on, and equal labels
// in them share a number.
int FootnoteMarks::number(const std::string& label) {
    auto it = std::find(labels.begin(), labels.end(), label);
    if (it != labels.end())
        return static_cast<int>(it - labels.begin()) + 1;
    labels.push_back(label);
    return static_cast<int>(labels.size());
}

// The reserve leaves a sixteenth more than the source for escapes and marks, to save most
// reallocations; it is no limit. The text refers to the tables by index, so their order must not
// change afterwards.
PreparedMarkdown prepareMarkdown(std::string_view markdown, FootnoteMarks& marks) {
    PreparedMarkdown prepared;
    prepared.text.reserve(markdown.size() + markdown.size() / 16);
    Preparer preparer(marks, prepared.tables);
    preparer.blocks(splitLines(markdown), prepared.text);
    return prepared;
}

std::size_t breakTagLength(std::string_view text, std::size_t at) {
    if (text.size() - std::min(at, text.size()) < 4 || text[at] != '<' || text::toLower(text[at + 1]) != 'b' ||
        text::toLower(text[at + 2]) != 'r')
        return 0;
    std::size_t p = at + 3;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    if (p == at + 3 && text[p] == '>')
        return p + 1 - at;
    if (p + 1 < text.size() && text[p] == '/' && text[p + 1] == '>')
        return p + 2 - at;
    return 0;
}

}  // namespace normaris::import

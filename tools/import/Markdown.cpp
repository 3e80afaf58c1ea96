#include "tools/import/Markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cstring>

#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

// From this many columns on a table is too wide for a page of text.
constexpr std::size_t wideTableColumns = 7;

// Private-use characters that carry marks through md4c as text.
constexpr std::string_view noteOpen = "\xEE\x80\x80";   // U+E000 number U+E001
constexpr std::string_view noteClose = "\xEE\x80\x81";
constexpr std::string_view labelOpen = "\xEE\x80\x82";  // U+E002 "27." U+E003
constexpr std::string_view labelClose = "\xEE\x80\x83";
constexpr std::string_view blockOpen = "\xEE\x80\x84";  // U+E004 "T3" (table), "R-" / "R=" (rule) U+E005
constexpr std::string_view blockClose = "\xEE\x80\x85";
// An escaped star ("\*"), so that a star md4c hands back as text is known
// to be written in the source, and a pair of them to be emphasis left over.
constexpr std::string_view literalStar = "\xEE\x80\x86";

// Bullet character the numbered and lettered lists are rewritten to; the
// corpus uses * and - for its bullets.
constexpr char labelBullet = '+';

std::size_t indentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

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
    if (rest.empty() || (rest[0] != '-' && rest[0] != '='))
        return false;
    kind = rest[0];
    return rest.find_first_not_of(kind) == std::string_view::npos;
}

bool atxHeading(std::string_view rest) {
    std::size_t hashes = 0;
    while (hashes < rest.size() && rest[hashes] == '#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && (hashes == rest.size() || rest[hashes] == ' ');
}

// The start of a table row in pandoc's list form: "*", four or more blanks,
// "*" and the first cell's text. `text` is set to where that text begins.
bool rowStart(std::string_view rest, std::size_t& text) {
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
    return startsWith(text, "[^") && text.back() == ']' && text.find(']') == text.size() - 1;
}

// Inline rewriting of one line of text: footnote marks, empty emphasis
// ("**", "****" standing alone) dropped, and underscores escaped: pandoc writes emphasis with
// stars, so an underscore is a blank to be filled in, never emphasis.
void rewriteInline(std::string_view line, std::string& out, FootnoteMarks& marks) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\') {
            if (i + 1 < line.size() && line[i + 1] == '*') {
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
            i += run - 1;
            continue;
        }
        if (c != '[' || i + 1 >= line.size() || line[i + 1] != '^')
            continue;
        std::size_t close = line.find(']', i);
        if (close == std::string_view::npos)
            break;
        std::string_view label = line.substr(i + 2, close - i - 2);
        if (label.empty() || label.find_first_of(" \t[") != std::string_view::npos)
            continue;
        out.append(line.substr(start, i - start));
        // "**3.**[^a]": the mark goes inside the emphasis, where md4c still
        // sees the stars close it.
        std::size_t stars = 0;
        while (stars < out.size() && out[out.size() - 1 - stars] == '*')
            ++stars;
        if (stars > 3 || (stars > 0 && stars < out.size() && out[out.size() - 1 - stars] == ' '))
            stars = 0;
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

bool boldOnly(std::string_view text) {
    text = trim(text);
    return text.size() > 4 && startsWith(text, "**") && endsWith(text, "**") &&
           text.substr(2, text.size() - 4).find("**") == std::string_view::npos;
}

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
        const std::size_t cellIndent = indent + 4;
        std::vector<std::vector<std::vector<std::string_view>>> rows;  // rows, cells, lines
        while (i < lines.size()) {
            std::string_view line = lines[i];
            if (isBlankLine(line)) {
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

// ------------------------------------------------------------------ renderer

class Renderer {
public:
    Renderer(MarkdownHooks& hooks, std::string& out, int headingShift, bool inlineOnly,
             const std::vector<ListTable>* tables = nullptr)
        : m_hooks(hooks), m_out(out), m_headingShift(headingShift), m_inlineOnly(inlineOnly), m_tables(tables) {}

    void run(std::string_view markdown) {
        MD_PARSER parser{};
        parser.abi_version = 0;
        parser.flags = markdownParserFlags();
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->enterBlock(type, detail);
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->leaveBlock(type, detail);
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->enterSpan(type, detail);
        };
        parser.leave_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->leaveSpan(type, detail);
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            return static_cast<Renderer*>(self)->text(type, std::string_view(text, size));
        };
        md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, this);
        flush();
    }

private:
    void write(std::string_view html) {
        flush();
        m_out.append(html);
    }

    // Pending text goes out through the hooks, with the marks turned into HTML.
    void flush() {
        if (m_text.empty())
            return;
        std::string& out = m_out;
        std::string_view text = m_text;
        std::size_t start = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
                // Stars of emphasis md4c could not pair: markup, not text.
                m_hooks.writeText(text.substr(start, i - start), out);
                while (i < text.size() && text[i] == '*')
                    ++i;
                start = i;
                continue;
            }
            if (c == '\xEE' && i + 2 < text.size() && text.substr(i, 3) == literalStar) {
                m_hooks.writeText(text.substr(start, i - start), out);
                out += '*';
                i += 3;
                start = i;
                continue;
            }
            if (c == '\xEE' && i + 2 < text.size()) {
                std::string_view here = text.substr(i, 3);
                std::string_view close = here == noteOpen ? noteClose : here == labelOpen ? labelClose : "";
                std::size_t end = close.empty() ? std::string_view::npos : text.find(close, i + 3);
                if (end != std::string_view::npos) {
                    m_hooks.writeText(text.substr(start, i - start), out);
                    std::string_view inner = text.substr(i + 3, end - i - 3);
                    if (here == noteOpen) {
                        out += "<sup class=\"fn\">";
                        appendEscaped(out, inner);
                        out += ")</sup>";
                    } else {
                        out += "<span class=\"nr\">";
                        appendEscaped(out, inner);
                        out += "</span>";
                    }
                    i = end + 3;
                    start = i;
                    continue;
                }
            } else if (c == '<') {
                std::size_t close = text.find('>', i);
                if (close != std::string_view::npos && close - i <= 8) {
                    std::string tag = asciiLower(collapseWhitespace(text.substr(i, close - i + 1)));
                    if (tag == "<br />" || tag == "<br/>" || tag == "<br>") {
                        m_hooks.writeText(text.substr(start, i - start), out);
                        out += "<br>";
                        i = close + 1;
                        start = i;
                        continue;
                    }
                }
            }
            ++i;
        }
        m_hooks.writeText(text.substr(start), out);
        m_text.clear();
    }

    int enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            write("<blockquote>");
            break;
        case MD_BLOCK_UL: {
            bool labelled = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->mark == labelBullet;
            m_lists.push_back(labelled);
            m_hooks.beginList();
            write(labelled ? "<ol class=\"gliederung\">\n" : "<ul>\n");
            break;
        }
        case MD_BLOCK_OL: {
            auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
            m_lists.push_back(false);
            m_hooks.beginList();
            write(ol->start != 1 ? "<ol start=\"" + std::to_string(ol->start) + "\">" : std::string("<ol>"));
            break;
        }
        case MD_BLOCK_LI:
            m_hooks.beginBlock();
            write("<li>");
            break;
        case MD_BLOCK_HR:
            write("<hr>");
            break;
        case MD_BLOCK_H: {
            auto* h = static_cast<MD_BLOCK_H_DETAIL*>(detail);
            if (m_inlineOnly)
                break;
            m_hooks.beginBlock();
            int level = std::min(6, static_cast<int>(h->level) + m_headingShift);
            write("<h" + std::to_string(level) + ">");
            break;
        }
        case MD_BLOCK_CODE:
            write("<pre>");
            break;
        case MD_BLOCK_HTML:
            break;
        case MD_BLOCK_P:
            m_hooks.beginBlock();
            write("<p>");
            m_paragraphStart = m_out.size();
            break;
        case MD_BLOCK_TABLE:
            write("<table class=\"tabelle\">");
            break;
        case MD_BLOCK_THEAD: write("<thead>"); break;
        case MD_BLOCK_TBODY: write("<tbody>"); break;
        case MD_BLOCK_TR: write("<tr>"); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            auto* cell = static_cast<MD_BLOCK_TD_DETAIL*>(detail);
            m_hooks.beginBlock();
            std::string tag = type == MD_BLOCK_TH ? "<th" : "<td";
            switch (cell->align) {
            case MD_ALIGN_LEFT: tag += " style=\"text-align:left\""; break;
            case MD_ALIGN_CENTER: tag += " style=\"text-align:center\""; break;
            case MD_ALIGN_RIGHT: tag += " style=\"text-align:right\""; break;
            default: break;
            }
            write(tag + ">");
            break;
        }
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE: write("</blockquote>"); break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL: {
            bool labelled = !m_lists.empty() && m_lists.back();
            if (!m_lists.empty())
                m_lists.pop_back();
            m_hooks.endList();
            write(labelled || type == MD_BLOCK_OL ? "</ol>" : "</ul>");
            break;
        }
        case MD_BLOCK_LI: write("</li>"); break;
        case MD_BLOCK_HR: break;
        case MD_BLOCK_H: {
            if (m_inlineOnly) {
                flush();
                break;
            }
            auto* h = static_cast<MD_BLOCK_H_DETAIL*>(detail);
            int level = std::min(6, static_cast<int>(h->level) + m_headingShift);
            write("</h" + std::to_string(level) + ">");
            break;
        }
        case MD_BLOCK_CODE: write("</pre>"); break;
        case MD_BLOCK_HTML: flush(); break;
        case MD_BLOCK_P:
            if (blockMark())
                return 0;
            write("</p>");
            break;
        case MD_BLOCK_TABLE: write("</table>"); break;
        case MD_BLOCK_THEAD: write("</thead>"); break;
        case MD_BLOCK_TBODY: write("</tbody>"); break;
        case MD_BLOCK_TR: write("</tr>"); break;
        case MD_BLOCK_TH: write("</th>"); break;
        case MD_BLOCK_TD: write("</td>"); break;
        }
        if (type == MD_BLOCK_P || type == MD_BLOCK_H || type == MD_BLOCK_LI || type == MD_BLOCK_QUOTE ||
            type == MD_BLOCK_TR || type == MD_BLOCK_TABLE || type == MD_BLOCK_UL || type == MD_BLOCK_OL)
            m_out += '\n';
        return 0;
    }

    // A paragraph that is only the mark of a table or a rule becomes that
    // table or rule in place of the paragraph.
    bool blockMark() {
        std::string_view text = trim(m_text);
        if (m_out.size() != m_paragraphStart || !startsWith(text, blockOpen) || !endsWith(text, blockClose) ||
            text.size() < blockOpen.size() + blockClose.size() + 2)
            return false;
        std::string_view inner = text.substr(blockOpen.size(), text.size() - blockOpen.size() - blockClose.size());
        std::string html;
        if (inner == "R-") {
            html = "<hr class=\"linie\">\n";
        } else if (inner == "R=") {
            html = "<hr class=\"linie doppelt\">\n";
        } else if (inner[0] == 'T' && m_tables) {
            std::size_t index = 0;
            for (char c : inner.substr(1)) {
                if (!isDigit(c) || index > m_tables->size())
                    return false;
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            if (index >= m_tables->size())
                return false;
            writeTable((*m_tables)[index], html);
        } else {
            return false;
        }
        m_text.clear();
        m_out.resize(m_paragraphStart - 3);  // the "<p>"
        m_out += html;
        return true;
    }

    void writeTable(const ListTable& table, std::string& html) {
        std::size_t columns = 0;
        for (const auto& row : table.rows)
            columns = std::max(columns, row.size());
        // Wider than a page: see div.breit in the style sheet.
        const bool wide = columns >= wideTableColumns;
        if (wide)
            html += "<div class=\"breit\">";
        html += "<table class=\"liste\">\n";
        // The source lost the cells that span rows and columns. In the head
        // (down to the first row of full width), a short row below the first
        // row of several cells lacks the cells on its left that the rows above
        // span down: it keeps to the right, over the columns it heads. A row
        // that numbers the columns starts at the left, its first number over
        // the columns the converter split.
        std::size_t firstSeveral = table.rows.size();
        std::size_t firstFull = table.rows.size();
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            if (firstSeveral == table.rows.size() && table.rows[r].size() >= 2)
                firstSeveral = r;
            if (table.rows[r].size() == columns) {
                firstFull = r;
                break;
            }
        }
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& row = table.rows[r];
            const bool header = r < table.headerRows;
            const bool head = r > firstSeveral && r < firstFull && row.size() >= 2 && row.size() < columns;
            const bool numbering = head && numbersColumns(row);
            html += "<tr>";
            if (head && !numbering)
                for (std::size_t c = row.size(); c < columns; ++c)
                    html += header ? "<th></th>" : "<td></td>";
            for (std::size_t c = 0; c < row.size(); ++c) {
                // The last cell of a short row spans the columns left.
                std::size_t span = c + 1 == row.size() ? columns - row.size() + 1 : 1;
                if (head)
                    span = numbering && c == 0 ? columns - row.size() + 1 : 1;
                html += header ? "<th" : "<td";
                if (span > 1)
                    html += " colspan=\"" + std::to_string(span) + "\"";
                html += '>';
                writeCell(row[c], html);
                html += header ? "</th>" : "</td>";
            }
            html += "</tr>\n";
        }
        html += "</table>\n";
        if (wide)
            html += "</div>\n";
    }

    void writeCell(const ListTable::Cell& cell, std::string& html) {
        for (const std::string& paragraph : cell) {
            std::string_view text = paragraph;
            bool nested = startsWith(text, blockOpen);
            if (nested && text.size() > 4 && text[blockOpen.size()] == 'T') {
                std::size_t index = 0;
                for (char c : text.substr(blockOpen.size() + 1, text.size() - blockOpen.size() - 1 - blockClose.size()))
                    index = isDigit(c) && index <= m_tables->size() ? index * 10 + static_cast<std::size_t>(c - '0')
                                                                     : m_tables->size();
                if (index < m_tables->size()) {
                    writeTable((*m_tables)[index], html);
                    continue;
                }
            }
            if (cell.size() > 1)
                html += "<p>";
            m_hooks.beginCell();
            renderInline(text, m_hooks, html);
            if (cell.size() > 1)
                html += "</p>";
        }
    }

    int enterSpan(MD_SPANTYPE type, void* detail) {
        if (m_imageDepth > 0) {
            if (type == MD_SPAN_IMG)
                ++m_imageDepth;
            return 0;
        }
        switch (type) {
        case MD_SPAN_EM: write("<em>"); break;
        case MD_SPAN_STRONG: write("<strong>"); break;
        case MD_SPAN_A:
            // Not a link in these texts: written back as it stood.
            m_text += '[';
            m_linkTargets.emplace_back(static_cast<MD_SPAN_A_DETAIL*>(detail)->href.text,
                                       static_cast<MD_SPAN_A_DETAIL*>(detail)->href.size);
            break;
        case MD_SPAN_IMG: {
            auto* image = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
            m_imageSource.assign(image->src.text, image->src.size);
            m_imageAlt.clear();
            m_imageDepth = 1;
            break;
        }
        case MD_SPAN_CODE: write("<code>"); break;
        case MD_SPAN_DEL: write("<del>"); break;
        case MD_SPAN_U: write("<u>"); break;
        default: break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type, void*) {
        if (m_imageDepth > 0) {
            if (type != MD_SPAN_IMG || --m_imageDepth > 0)
                return 0;
            std::string source = m_hooks.imageSource(m_imageSource);
            if (!source.empty()) {
                write("<img src=\"" + escaped(source) + "\" alt=\"" + escaped(collapseWhitespace(m_imageAlt)) + "\">");
            } else {
                // The reader sees that something is missing, and what.
                write("<span class=\"bildfehlt\">[Bild fehlt: " + escaped(trim(m_imageSource)) + "]</span>");
            }
            return 0;
        }
        switch (type) {
        case MD_SPAN_EM: write("</em>"); break;
        case MD_SPAN_STRONG: write("</strong>"); break;
        case MD_SPAN_A:
            m_text += "](";
            if (!m_linkTargets.empty()) {
                m_text += m_linkTargets.back();
                m_linkTargets.pop_back();
            }
            m_text += ')';
            break;
        case MD_SPAN_CODE: write("</code>"); break;
        case MD_SPAN_DEL: write("</del>"); break;
        case MD_SPAN_U: write("</u>"); break;
        default: break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, std::string_view text) {
        if (m_imageDepth > 0) {
            if (type != MD_TEXT_BR && type != MD_TEXT_SOFTBR)
                m_imageAlt.append(text);
            else
                m_imageAlt += ' ';
            return 0;
        }
        switch (type) {
        case MD_TEXT_NORMAL:
            m_text.append(text);
            break;
        case MD_TEXT_SOFTBR:
            m_text += '\n';
            break;
        case MD_TEXT_BR:
            write("<br>\n");
            break;
        case MD_TEXT_NULLCHAR:
            m_text += "\xEF\xBF\xBD";
            break;
        case MD_TEXT_ENTITY:
            write(text);
            break;
        case MD_TEXT_CODE:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
            flush();
            appendEscaped(m_out, text);
            break;
        }
        return 0;
    }

    MarkdownHooks& m_hooks;
    std::string& m_out;
    int m_headingShift;
    bool m_inlineOnly;
    const std::vector<ListTable>* m_tables;
    std::string m_text;
    std::vector<bool> m_lists;  // true: a list of numbers or letters written as text
    std::size_t m_paragraphStart = 0;
    std::vector<std::string> m_linkTargets;
    std::string m_imageSource;
    std::string m_imageAlt;
    int m_imageDepth = 0;
};

}  // namespace

void MarkdownHooks::writeText(std::string_view text, std::string& out) { appendEscaped(out, text); }

std::string MarkdownHooks::imageSource(std::string_view) { return {}; }

int FootnoteMarks::number(const std::string& label) {
    auto it = std::find(labels.begin(), labels.end(), label);
    if (it != labels.end())
        return static_cast<int>(it - labels.begin()) + 1;
    labels.push_back(label);
    return static_cast<int>(labels.size());
}

unsigned markdownParserFlags() {
    // No raw HTML: angle brackets in laws are text. No indented code: pandoc
    // indents continuation lines, never code.
    return MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_NOINDENTEDCODEBLOCKS;
}

PreparedMarkdown prepareMarkdown(std::string_view markdown, FootnoteMarks& marks) {
    PreparedMarkdown prepared;
    prepared.text.reserve(markdown.size() + markdown.size() / 16);
    Preparer preparer(marks, prepared.tables);
    preparer.blocks(splitLines(markdown), prepared.text);
    return prepared;
}

void renderMarkdown(const PreparedMarkdown& markdown, MarkdownHooks& hooks, std::string& out, int headingShift) {
    Renderer renderer(hooks, out, headingShift, false, &markdown.tables);
    renderer.run(markdown.text);
}

void renderInline(std::string_view markdown, MarkdownHooks& hooks, std::string& out) {
    // As an ATX heading, so "1. Teil" is not taken for a list; a "#" at the
    // end would be read as the heading's closing sequence.
    std::string line = "# ";
    FootnoteMarks none;
    rewriteInline(collapseWhitespace(markdown), line, none);
    if (line.back() == '#')
        line.insert(line.size() - 1, "\\");
    Renderer renderer(hooks, out, 0, true);
    renderer.run(line);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
}

}  // namespace normaris::import

/*
 * Renders Markdown to HTML by letting md4c parse it and appending to the caller's string from
 * md4c's callbacks. Plain text collects in one buffer and tags go straight to the output. Each tag
 * first empties that buffer, so text and markup keep their order. Emptying it hands the text to
 * the hooks piece by piece and turns private marks for notes, labels and stars into HTML. A
 * paragraph holding just a mark becomes a rule or a prepared table, whose cells are rendered by a
 * new inline renderer with state of its own.
 */
#include "tools/import/Markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cstring>

#include "tools/import/MarkdownMarks.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

// Holds the hooks, the output and the tables by reference or pointer, so they must outlive it. It
// is built for a single run: list, image and link state start empty and are not reset.
class Renderer {
public:
    Renderer(MarkdownHooks& hooks, std::string& out, int headingShift, bool inlineOnly,
             const std::vector<ListTable>* tables = nullptr)
        : m_hooks(hooks), m_out(out), m_headingShift(headingShift), m_inlineOnly(inlineOnly), m_tables(tables) {}

    // md4c takes plain C function pointers, so each lambda captures nothing and gets the object
    // back through the user data pointer. The callbacks return 0, which tells md4c to go on;
    // another value would stop the parse. The last flush sends out text that no closing tag has
    // pushed out.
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
    // Flushing first keeps the order: for "a" followed by emphasis, "a" must reach the output
    // before "<em>". Code that appends to m_out directly while text may be pending has to flush as
    // well.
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
        // start marks the first byte not yet handed out and i the byte being looked at. Each
        // branch that finds a mark writes the text before it, writes its own HTML, and sets start
        // behind the mark. "a**b" thus gives "a", drops the stars and goes on with "b"; a single
        // star stays text.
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
            // Marks are three bytes long and begin with this byte, hence the length check and the
            // steps of 3. The star goes out directly, so two of these marks in a row give "**" and
            // are not dropped as leftover emphasis.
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
                // With no known opening mark, or no closing mark after it, end stays npos, and the
                // bytes are left in the text like other characters.
                std::size_t end = close.empty() ? std::string_view::npos : text.find(close, i + 3);
                if (end != std::string_view::npos) {
                    m_hooks.writeText(text.substr(start, i - start), out);
                    std::string_view inner = text.substr(i + 3, end - i - 3);
                    if (here == noteOpen) {
                        // The content of a note or label is escaped here and does not pass through
                        // writeText, so a hook does not see it. A note "1" becomes "1)" in
                        // superscript.
                        out += "<sup class=\"fn\">";
                        appendHtmlEscaped(out, inner);
                        out += ")</sup>";
                    } else {
                        out += "<span class=\"nr\">";
                        appendHtmlEscaped(out, inner);
                        out += "</span>";
                    }
                    i = end + 3;
                    start = i;
                    continue;
                }
            } else if (const std::size_t length = c == '<' ? breakTagLength(text, i) : 0) {
                // The parser runs with raw HTML off, so a break tag arrives as ordinary text and
                // would be escaped if it were not caught here.
                m_hooks.writeText(text.substr(start, i - start), out);
                out += "<br>";
                i += length;
                start = i;
                continue;
            }
            ++i;
        }
        m_hooks.writeText(text.substr(start), out);
        // The views used above point into m_text, so it may be cleared only after the last piece
        // is written.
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
            // Each list pushes one entry and leaveBlock pops one, so after a nested list the outer
            // one still closes with the tag it was opened with.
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
            // renderInline wraps its text in a heading just to get it parsed, so that heading gets
            // no tag and does not count as a block for the hooks.
            if (m_inlineOnly)
                break;
            m_hooks.beginBlock();
            // HTML has no heading below h6: level 5 with a shift of 2 gives h6. The closing tag
            // repeats this sum and must be changed with it.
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
            // Taken right after "<p>" is written. If the output is still this long at the end of
            // the paragraph, everything in it is still pending in m_text, which blockMark relies
            // on.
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
            // The table or rule brings its own line end and has removed the "<p>", so both the
            // closing tag and the newline below are skipped.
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
        // The mark must be the whole paragraph apart from blanks around it, with no markup written
        // before it. At least two bytes must stand between open and close, so reading inner[0] is
        // within bounds.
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
            // Reads the table's number, so "T12" gives 12, counted from 0. The check against the
            // table count comes before the multiplication, so a long row of digits ends the loop
            // before the number can overflow. On failure the paragraph is kept and its text
            // written as usual.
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
        // The mark has to leave m_text, or the next write would send it out as text after the
        // table.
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
        // Both start at the row count, meaning not found. As columns is the longest row's size, a
        // table with rows does have a full one.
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
            // With 4 columns and rows of 3, 2 and 4 cells, the middle row is such a head row: it
            // gets two empty cells on its left, then its own two. If it numbers the columns, its
            // first cell spans 4 - 2 + 1 = 3 instead. The first row is not one, so its last cell
            // spans 2.
            const bool head = r > firstSeveral && r < firstFull && row.size() >= 2 && row.size() < columns;
            const bool numbering = head && numbersColumns(row);
            html += "<tr>";
            if (head && !numbering)
                for (std::size_t c = row.size(); c < columns; ++c)
                    html += header ? "<th></th>" : "<td></td>";
            for (std::size_t c = 0; c < row.size(); ++c) {
                // The last cell of a short row spans the columns left.
                std::size_t span = c + 1 == row.size() ? columns - row.size() + 1 : 1;
                // Without numbering the empty cells already fill the row, so a span on the last
                // cell would make it too wide.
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

    // Uses m_tables without a check. It is reached through writeTable, which blockMark calls only
    // when there are tables.
    void writeCell(const ListTable::Cell& cell, std::string& html) {
        for (const std::string& paragraph : cell) {
            std::string_view text = paragraph;
            bool nested = startsWith(text, blockOpen);
            if (nested && text.size() > 4 && text[blockOpen.size()] == 'T') {
                std::size_t index = 0;
                // A character that is no digit sets index to the table count, and later digits
                // cannot bring it below that again. The paragraph is then rendered as inline text.
                for (char c : text.substr(blockOpen.size() + 1, text.size() - blockOpen.size() - 1 - blockClose.size()))
                    index = isDigit(c) && index <= m_tables->size() ? index * 10 + static_cast<std::size_t>(c - '0')
                                                                     : m_tables->size();
                if (index < m_tables->size()) {
                    writeTable((*m_tables)[index], html);
                    continue;
                }
            }
            // A lone paragraph stands directly in its cell; several need "<p>" to stay apart. A
            // nested table counts as one of them.
            if (cell.size() > 1)
                html += "<p>";
            m_hooks.beginCell();
            renderInline(text, m_hooks, html);
            if (cell.size() > 1)
                html += "</p>";
        }
    }

    int enterSpan(MD_SPANTYPE type, void* detail) {
        // Inside an image the content is alternative text, which cannot hold tags, so spans write
        // nothing. Nested images are counted to find the end of the outer one.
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
            // Kept until leaveSpan, which writes it behind the link's text. The brackets go into
            // m_text, not through write, so the hooks see them as part of the running text.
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
            // The depth drops only for an image, as the first test stops the second. "![a ![b](y)
            // c](x)" goes 1, 2, 1, 0 and gives one image with source x and text "a b c".
            if (type != MD_SPAN_IMG || --m_imageDepth > 0)
                return 0;
            // An empty answer means there is no image to show. The default hook gives just that,
            // so without an override each image becomes the notice below.
            std::string source = m_hooks.imageSource(m_imageSource);
            if (!source.empty()) {
                write("<img src=\"" + htmlEscaped(source) + "\" alt=\"" + htmlEscaped(collapseWhitespace(m_imageAlt)) +
                      "\">");
            } else {
                // The reader sees that something is missing, and what.
                write("<span class=\"bildfehlt\">[Bild fehlt: " + htmlEscaped(trim(m_imageSource)) + "]</span>");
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
            // md4c may deliver one run of text in several pieces. They are joined here so that a
            // mark, or a phrase a hook looks for, is not cut in two.
            m_text.append(text);
            break;
        case MD_TEXT_SOFTBR:
            m_text += '\n';
            break;
        case MD_TEXT_BR:
            write("<br>\n");
            break;
        case MD_TEXT_NULLCHAR:
            // The replacement character U+FFFD in UTF-8, which CommonMark asks for in place of a
            // null character.
            m_text += "\xEF\xBF\xBD";
            break;
        case MD_TEXT_ENTITY:
            // An entity such as "&amp;" is HTML already; escaping it would show its source to the
            // reader.
            write(text);
            break;
        case MD_TEXT_CODE:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
            // Code is escaped but goes past the hooks and the handling of marks, so "**" in it
            // stays. It does not use write, so pending text must be flushed first.
            flush();
            appendHtmlEscaped(m_out, text);
            break;
        }
        return 0;
    }

    MarkdownHooks& m_hooks;
    std::string& m_out;
    int m_headingShift;
    bool m_inlineOnly;
    // Null when rendering inline text, where blockMark then takes no table mark.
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

// What a hook appends goes into the page as it is, so an override has to do its own escaping.
void MarkdownHooks::writeText(std::string_view text, std::string& out) { appendHtmlEscaped(out, text); }

std::string MarkdownHooks::imageSource(std::string_view) { return {}; }

unsigned markdownParserFlags() {
    // No raw HTML: angle brackets in laws are text. No indented code: pandoc
    // indents continuation lines, never code.
    return MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_NOINDENTEDCODEBLOCKS;
}

// The table marks in the text are indexes into the tables of the same PreparedMarkdown, so the two
// must be passed on together. The HTML is appended to what out already holds.
void renderMarkdown(const PreparedMarkdown& markdown, MarkdownHooks& hooks, std::string& out, int headingShift) {
    Renderer renderer(hooks, out, headingShift, false, &markdown.tables);
    renderer.run(markdown.text);
}

void renderInline(std::string_view markdown, MarkdownHooks& hooks, std::string& out) {
    // As an ATX heading, so "1. Teil" is not taken for a list; a "#" at the
    // end would be read as the heading's closing sequence.
    std::string line = "# ";
    FootnoteMarks none;
    // A heading ends with its line, so line breaks in the text must be collapsed first or the rest
    // would be parsed as a new block.
    rewriteInline(collapseWhitespace(markdown), line, none);
    // "Nr. #" becomes "# Nr. \#", and the reader still sees the "#".
    if (line.back() == '#')
        line.insert(line.size() - 1, "\\");
    Renderer renderer(hooks, out, 0, true);
    renderer.run(line);
    // leaveBlock ends the wrapping heading with a newline, which would otherwise stand inside the
    // caller's cell or tag. Newlines that out ended with before the call go too if nothing was
    // written after them.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
}

}  // namespace normaris::import

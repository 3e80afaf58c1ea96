#include "tools/import/Markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cstring>

#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

// Private-use characters that carry marks through md4c as text.
constexpr std::string_view noteOpen = "\xEE\x80\x80";   // U+E000 number U+E001
constexpr std::string_view noteClose = "\xEE\x80\x81";
constexpr std::string_view labelOpen = "\xEE\x80\x82";  // U+E002 "a)" U+E003
constexpr std::string_view labelClose = "\xEE\x80\x83";

// Bullet character the lettered lists are rewritten to; the corpus uses * and
// - for its bullets.
constexpr char letteredBullet = '+';

bool isLowerAscii(char c) { return c >= 'a' && c <= 'z'; }

// "a)", "bb)", "ccc)": one letter, or the same letter repeated.
std::size_t letterLabelLength(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && n < 3 && isLowerAscii(text[n]) && text[n] == text[0])
        ++n;
    if (n == 0 || n >= text.size() || text[n] != ')')
        return 0;
    return n + 1;
}

void rewriteLine(std::string_view line, std::string& out, FootnoteMarks& marks) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ')
        ++indent;
    std::string_view rest = line.substr(indent);

    std::size_t gap = 0;
    while (startsWith(rest, "*") && 1 + gap < rest.size() && rest[1 + gap] == ' ')
        ++gap;
    if (gap >= 4 && 1 + gap < rest.size() && rest[1 + gap] == '*' &&
        (rest.size() == gap + 2 || rest[gap + 2] == ' ')) {
        // pandoc's "*    *" starts a row whose cells are the inner items, at
        // four more columns than the row; the first cell is put there too.
        out.append(line.substr(0, indent));
        out += "*   *";
        line = rest.substr(gap + 2);
    } else if (std::size_t label = letterLabelLength(rest); label > 0) {
        std::size_t spaces = 0;
        while (label + spaces < rest.size() && rest[label + spaces] == ' ')
            ++spaces;
        if (spaces >= 2 && label + spaces < rest.size()) {
            // About the same width, so the item's continuation lines still
            // belong to it.
            std::size_t width = label + spaces;
            out.append(line.substr(0, indent));
            out += letteredBullet;
            out.append(std::min<std::size_t>(width - 1, 4), ' ');
            out.append(labelOpen);
            out.append(rest.substr(0, label));
            out.append(labelClose);
            out += ' ';
            line = rest.substr(width);
        }
    }

    // "> 2" at the start of a line or list item is a comparison in these texts,
    // not a block quote.
    {
        std::size_t at = 0;
        while (at < line.size() && line[at] == ' ')
            ++at;
        std::size_t marker = at;
        if (marker < line.size() && (line[marker] == '*' || line[marker] == '-' || line[marker] == '+')) {
            ++marker;
        } else {
            while (marker < line.size() && line[marker] >= '0' && line[marker] <= '9')
                ++marker;
            if (marker > at && marker < line.size() && (line[marker] == '.' || line[marker] == ')'))
                ++marker;
            else
                marker = at;
        }
        if (marker > at && marker < line.size() && line[marker] == ' ') {
            while (marker < line.size() && line[marker] == ' ')
                ++marker;
            at = marker;
        }
        if (at + 1 < line.size() && line[at] == '>') {
            std::size_t next = at + 1;
            while (next < line.size() && line[next] == ' ')
                ++next;
            if (next < line.size() && ((line[next] >= '0' && line[next] <= '9') || line[next] == '+' || line[next] == '-')) {
                out.append(line.substr(0, at));
                out += '\\';
                line = line.substr(at);
            }
        }
    }

    // Footnote marks.
    std::size_t start = 0;
    while (true) {
        std::size_t mark = line.find("[^", start);
        if (mark == std::string_view::npos)
            break;
        std::size_t close = line.find(']', mark);
        if (close == std::string_view::npos)
            break;
        std::string_view label = line.substr(mark + 2, close - mark - 2);
        if (label.empty() || label.find_first_of(" \t[") != std::string_view::npos) {
            out.append(line.substr(start, mark + 2 - start));
            start = mark + 2;
            continue;
        }
        out.append(line.substr(start, mark - start));
        out.append(noteOpen);
        out += std::to_string(marks.number(std::string(label)));
        out.append(noteClose);
        start = close + 1;
    }
    out.append(line.substr(start));
}

// ------------------------------------------------------------------ renderer

struct ListItem {
    std::size_t start = 0;         // offset of the item's content in the list buffer
    int innerLists = 0;            // lists directly inside the item
    std::size_t innerBytes = 0;    // bytes those lists took
    std::vector<std::string> cells;  // items of the inner list, if it is the only content
};

// A bullet list being written; it may turn out to be a table.
struct ListFrame {
    std::string buffer;
    std::vector<ListItem> items;
    std::vector<std::string> itemHtml;
    bool tableCandidate = false;
    bool lettered = false;
    bool inItem = false;
};

class Renderer {
public:
    Renderer(MarkdownHooks& hooks, std::string& out, int headingShift, bool inlineOnly)
        : m_hooks(hooks), m_out(out), m_headingShift(headingShift), m_inlineOnly(inlineOnly) {}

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
        // Frames left open by a parse error: keep their text.
        while (!m_frames.empty()) {
            std::string rest = std::move(m_frames.back().buffer);
            m_frames.pop_back();
            target() += rest;
        }
    }

private:
    std::string& target() { return m_frames.empty() ? m_out : m_frames.back().buffer; }

    void write(std::string_view html) {
        flush();
        target().append(html);
    }

    // Pending text goes out through the hooks, with the marks turned into HTML.
    void flush() {
        if (m_text.empty())
            return;
        std::string& out = target();
        std::string_view text = m_text;
        std::size_t start = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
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

    static std::string attribute(const MD_ATTRIBUTE& attribute) {
        return std::string(attribute.text, attribute.size);
    }

    int enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            write("<blockquote>");
            break;
        case MD_BLOCK_UL: {
            auto* ul = static_cast<MD_BLOCK_UL_DETAIL*>(detail);
            flush();
            ListFrame frame;
            frame.lettered = ul->mark == letteredBullet;
            frame.tableCandidate = ul->mark == '*';
            m_frames.push_back(std::move(frame));
            break;
        }
        case MD_BLOCK_OL: {
            auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
            noteContent();
            if (ol->start != 1)
                write("<ol start=\"" + std::to_string(ol->start) + "\">");
            else
                write("<ol>");
            m_listKinds.push_back(false);
            break;
        }
        case MD_BLOCK_LI:
            if (!m_listKinds.empty() && !m_listKinds.back()) {
                write("<li>");
            } else if (!m_frames.empty()) {
                flush();
                ListFrame& frame = m_frames.back();
                frame.buffer += "<li>";
                ListItem item;
                item.start = frame.buffer.size();
                frame.items.push_back(item);
                frame.inItem = true;
            }
            break;
        case MD_BLOCK_HR:
            noteContent();
            write("<hr>");
            break;
        case MD_BLOCK_H: {
            auto* h = static_cast<MD_BLOCK_H_DETAIL*>(detail);
            if (m_inlineOnly)
                break;
            noteContent();
            int level = std::min(6, static_cast<int>(h->level) + m_headingShift);
            write("<h" + std::to_string(level) + ">");
            break;
        }
        case MD_BLOCK_CODE:
            noteContent();
            write("<pre>");
            break;
        case MD_BLOCK_HTML:
            noteContent();
            break;
        case MD_BLOCK_P:
            noteContent();
            write("<p>");
            break;
        case MD_BLOCK_TABLE:
            noteContent();
            write("<table class=\"tabelle\">");
            break;
        case MD_BLOCK_THEAD: write("<thead>"); break;
        case MD_BLOCK_TBODY: write("<tbody>"); break;
        case MD_BLOCK_TR: write("<tr>"); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            auto* cell = static_cast<MD_BLOCK_TD_DETAIL*>(detail);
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
        if (type == MD_BLOCK_UL)
            m_listKinds.push_back(true);
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void* detail) {
        (void)detail;
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE: write("</blockquote>"); break;
        case MD_BLOCK_UL:
            flush();
            m_listKinds.pop_back();
            closeBulletList();
            break;
        case MD_BLOCK_OL:
            m_listKinds.pop_back();
            write("</ol>");
            break;
        case MD_BLOCK_LI:
            if (!m_listKinds.empty() && !m_listKinds.back()) {
                write("</li>");
            } else if (!m_frames.empty()) {
                flush();
                ListFrame& frame = m_frames.back();
                if (!frame.items.empty())
                    frame.itemHtml.push_back(frame.buffer.substr(frame.items.back().start));
                frame.buffer += "</li>";
                frame.inItem = false;
            }
            break;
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
        case MD_BLOCK_P: write("</p>"); break;
        case MD_BLOCK_TABLE: write("</table>"); break;
        case MD_BLOCK_THEAD: write("</thead>"); break;
        case MD_BLOCK_TBODY: write("</tbody>"); break;
        case MD_BLOCK_TR: write("</tr>"); break;
        case MD_BLOCK_TH: write("</th>"); break;
        case MD_BLOCK_TD: write("</td>"); break;
        }
        if (type == MD_BLOCK_P || type == MD_BLOCK_H || type == MD_BLOCK_LI || type == MD_BLOCK_QUOTE ||
            type == MD_BLOCK_TR || type == MD_BLOCK_TABLE)
            target() += '\n';
        return 0;
    }

    // The bullet list ends: a list, or a table when every item was a row.
    void closeBulletList() {
        ListFrame frame = std::move(m_frames.back());
        m_frames.pop_back();
        const std::size_t count = frame.items.size();
        std::vector<bool> row(count, false);
        std::size_t rows = 0;
        for (std::size_t i = 0; frame.tableCandidate && i < count && frame.itemHtml.size() == count; ++i) {
            const ListItem& item = frame.items[i];
            row[i] = item.innerLists == 1 && item.innerBytes == frame.itemHtml[i].size() && !item.cells.empty();
            rows += row[i] ? 1 : 0;
        }
        // Runs of at least two rows are tables; a stray item between them
        // stays a list item of its own.
        bool table = rows >= 2;
        std::string html;
        if (table) {
            std::size_t i = 0;
            while (i < count) {
                std::size_t end = i;
                while (end < count && row[end] == row[i])
                    ++end;
                if (row[i] && end - i >= 2) {
                    std::size_t columns = 0;
                    for (std::size_t r = i; r < end; ++r)
                        columns = std::max(columns, frame.items[r].cells.size());
                    html += "<table class=\"liste\">\n";
                    for (std::size_t r = i; r < end; ++r) {
                        const ListItem& item = frame.items[r];
                        html += "<tr>";
                        for (std::size_t c = 0; c < item.cells.size(); ++c) {
                            std::size_t span = c + 1 == item.cells.size() ? columns - item.cells.size() + 1 : 1;
                            html += span > 1 ? "<td colspan=\"" + std::to_string(span) + "\">" : "<td>";
                            html += trim(item.cells[c]);
                            html += "</td>";
                        }
                        html += "</tr>\n";
                    }
                    html += "</table>\n";
                } else {
                    html += "<ul>\n";
                    for (std::size_t r = i; r < end; ++r)
                        html += "<li>" + frame.itemHtml[r] + "</li>\n";
                    html += "</ul>\n";
                }
                i = end;
            }
        } else {
            html += frame.lettered ? "<ol class=\"gliederung\">\n" : "<ul>\n";
            html += frame.buffer;
            html += frame.lettered ? "</ol>" : "</ul>";
        }
        std::string& out = target();
        if (!m_frames.empty() && m_frames.back().inItem && !m_frames.back().items.empty()) {
            ListItem& parent = m_frames.back().items.back();
            ++parent.innerLists;
            parent.innerBytes += html.size();
            if (!table && !frame.lettered)
                parent.cells = std::move(frame.itemHtml);
            else
                parent.cells.clear();
        }
        out += html;
    }

    // Anything but a list inside a list item means the item is not a row.
    void noteContent() {
        if (!m_frames.empty() && m_frames.back().inItem && !m_frames.back().items.empty())
            m_frames.back().items.back().innerLists += 100;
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
            m_linkTargets.push_back(attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
            break;
        case MD_SPAN_IMG:
            m_imageSource = attribute(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
            m_imageAlt.clear();
            m_imageDepth = 1;
            break;
        case MD_SPAN_CODE: write("<code>"); break;
        case MD_SPAN_DEL: write("<del>"); break;
        case MD_SPAN_U: write("<u>"); break;
        default: break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type, void* detail) {
        (void)detail;
        if (m_imageDepth > 0) {
            if (type != MD_SPAN_IMG || --m_imageDepth > 0)
                return 0;
            std::string source = m_hooks.imageSource(m_imageSource);
            if (!source.empty()) {
                noteContent();
                write("<img src=\"" + escaped(source) + "\" alt=\"" + escaped(collapseWhitespace(m_imageAlt)) + "\">");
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
            noteTextContent(text);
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
            noteTextContent(text);
            write(text);
            break;
        case MD_TEXT_CODE:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
            noteTextContent(text);
            flush();
            appendEscaped(target(), text);
            break;
        }
        return 0;
    }

    void noteTextContent(std::string_view text) {
        if (!trim(text).empty())
            noteContent();
    }

    MarkdownHooks& m_hooks;
    std::string& m_out;
    int m_headingShift;
    bool m_inlineOnly;
    std::string m_text;
    std::vector<ListFrame> m_frames;
    std::vector<bool> m_listKinds;  // true: bullet list (framed), false: ordered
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

std::string prepareMarkdown(std::string_view markdown, FootnoteMarks& marks) {
    std::string out;
    out.reserve(markdown.size() + markdown.size() / 16);
    std::size_t start = 0;
    while (start < markdown.size()) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos)
            end = markdown.size();
        std::string_view line = markdown.substr(start, end - start);
        // Fast path: nothing to rewrite on most lines.
        if (line.find("[^") == std::string_view::npos && line.find(')') == std::string_view::npos &&
            line.find("*    ") == std::string_view::npos && line.find('>') == std::string_view::npos)
            out.append(line);
        else
            rewriteLine(line, out, marks);
        out += '\n';
        start = end + 1;
    }
    return out;
}

void renderMarkdown(std::string_view markdown, MarkdownHooks& hooks, std::string& out, int headingShift) {
    Renderer renderer(hooks, out, headingShift, false);
    renderer.run(markdown);
}

void renderInline(std::string_view markdown, MarkdownHooks& hooks, std::string& out) {
    // As an ATX heading, so "1. Teil" is not taken for a list.
    std::string line = "# ";
    line += collapseWhitespace(markdown);
    Renderer renderer(hooks, out, 0, true);
    renderer.run(line);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
}

}  // namespace normaris::import

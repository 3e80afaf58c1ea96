#pragma once

// Markdown of the statutes to HTML fragments, with md4c as the parser.
//
// The corpus is pandoc-style Markdown, and what it means is not always what
// CommonMark reads in it. Before md4c sees a block, prepareMarkdown settles
// it line by line:
//  - a list number or letter ("27.", "01", "1)", "a)", "bb)") is shown as
//    written: items become <ol class="gliederung"> with the number as text,
//    so nothing is renumbered after "10. bis 26. (weggefallen)";
//  - a wrapped line that starts with a number, a dash or a plus is text, not
//    a list item ("... S.\n1) geändert worden ist");
//  - a line of "----" or "====" is a rule, never the underline of a heading;
//  - pandoc writes tables as lists of lists ("*    *   cell" rows, "    *"
//    cells): they are taken out as tables whose cells are text, never lists;
//  - footnote marks [^label] become numbered marks; the notes themselves are
//    taken out by the file parser and shown below the topic;
//  - "> 2" at the start of a line is a comparison, not a block quote, and an
//    empty "****" is nothing.
// In the text, angle brackets are text ("<angepasst auf 180 Euro>"), except
// <BR />; raw HTML is never passed through. Markdown links are not links in
// these texts ("[1-(...)propan-2-yl](methyl)" is a chemical name), so they
// stay text as written.

#include <string>
#include <string_view>
#include <vector>

namespace normaris::import {

class MarkdownHooks {
public:
    virtual ~MarkdownHooks() = default;
    // Writes text (no markup in it) as HTML; the importer links citations here.
    virtual void writeText(std::string_view text, std::string& out);
    // The src to use for an image reference, or empty when the image is
    // missing (a placeholder naming it is shown instead).
    virtual std::string imageSource(std::string_view reference);
    // The next writeText begins a table's cell.
    virtual void beginCell() {}
    // A paragraph, item, heading or cell begins; a list begins or ends.
    virtual void beginBlock() {}
    virtual void beginList() {}
    virtual void endList() {}
};

// Footnote marks of one topic, numbered in the order of their first use.
struct FootnoteMarks {
    std::vector<std::string> labels;
    int number(const std::string& label);
};

// A table written as a list of lists. Each cell holds paragraphs of inline
// Markdown (already prepared); a paragraph may be the mark of a table inside
// the cell.
struct ListTable {
    using Cell = std::vector<std::string>;
    std::vector<std::vector<Cell>> rows;
    std::size_t headerRows = 0;
};

struct PreparedMarkdown {
    std::string text;
    std::vector<ListTable> tables;  // referred to by marks in the text
};

// Rewrites pandoc-isms into what the renderer below understands (see above).
PreparedMarkdown prepareMarkdown(std::string_view markdown, FootnoteMarks& marks);

// Appends the HTML of a block of Markdown. Headings inside it are shifted
// down by `headingShift` levels (at most h6).
void renderMarkdown(const PreparedMarkdown& markdown, MarkdownHooks& hooks, std::string& out, int headingShift = 2);

// Appends the HTML of one line of inline Markdown (a heading's text), without
// a surrounding block element.
void renderInline(std::string_view markdown, MarkdownHooks& hooks, std::string& out);

// The md4c flags the importer parses with.
unsigned markdownParserFlags();

// The length of a line break the source writes as HTML at text[at] ("<br>",
// "<br/>", "<br />", in any case), or 0 where none starts there.
std::size_t breakTagLength(std::string_view text, std::size_t at);

}  // namespace normaris::import

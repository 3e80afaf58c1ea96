#pragma once

// Markdown of the statutes to HTML fragments, with md4c as the parser.
//
// The corpus is pandoc-style Markdown; what CommonMark lacks is done here:
//  - lettered lists ("a)  ", "bb)  ") become <ol class="gliederung"> with the
//    letters kept as written;
//  - footnote marks [^label] become numbered marks; the notes themselves are
//    taken out by the file parser and shown below the topic;
//  - pandoc writes tables as lists of lists ("*    *   cell" rows): a bullet
//    list whose every item holds nothing but one inner list is a table;
//  - angle brackets are text ("<angepasst auf 180 Euro>"), except <BR />;
//    raw HTML is never passed through;
//  - Markdown links are not links in these texts ("[1-(...)propan-2-yl]
//    (methyl)" is a chemical name), so they stay text as written.
// Pipe tables come from md4c's table extension.

#include <string>
#include <string_view>
#include <vector>

namespace normaris::import {

class MarkdownHooks {
public:
    virtual ~MarkdownHooks() = default;
    // Writes text (no markup in it) as HTML; the importer links citations here.
    virtual void writeText(std::string_view text, std::string& out);
    // The src to use for an image reference, or empty to leave the image out.
    virtual std::string imageSource(std::string_view reference);
};

// Footnote marks of one topic, numbered in the order of their first use.
struct FootnoteMarks {
    std::vector<std::string> labels;
    int number(const std::string& label);
};

// Rewrites pandoc-isms into what the renderer below understands (see above).
std::string prepareMarkdown(std::string_view markdown, FootnoteMarks& marks);

// Appends the HTML of a block of Markdown. Headings inside it are shifted
// down by `headingShift` levels (at most h6).
void renderMarkdown(std::string_view markdown, MarkdownHooks& hooks, std::string& out, int headingShift = 2);

// Appends the HTML of one line of inline Markdown (a heading's text), without
// a surrounding block element.
void renderInline(std::string_view markdown, MarkdownHooks& hooks, std::string& out);

// The md4c flags the importer parses with.
unsigned markdownParserFlags();

}  // namespace normaris::import

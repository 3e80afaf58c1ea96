#pragma once

// One statute's index.md, taken apart into its front matter, the metadata
// below the title, the text before the first heading, its headings with the
// Markdown below each, and its footnotes.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/Designation.h"

namespace normaris::import {

// A file that is not a statute in the expected form.
class StatuteFormatError : public std::runtime_error {
public:
    StatuteFormatError(int line, const std::string& text) : std::runtime_error(text), m_line(line) {}
    int line() const { return m_line; }

private:
    int m_line;
};

struct MetadataEntry {
    std::string term;   // "Ausfertigungsdatum", "Fundstelle", ...
    std::string value;  // Markdown, lines joined by blanks
};

struct Section {
    int level = 2;       // heading level as written (2 to 6)
    int parent = -1;     // enclosing section, -1 for the statute itself
    int depth = 1;       // 1 for the statute's top-level sections
    std::string heading; // heading text as written (Markdown)
    std::string title;   // the same as plain text
    Designation designation;
    int line = 0;        // line of the heading (1-based)
    int bodyLine = 0;    // first line of the body
    std::string body;    // Markdown below the heading
};

struct Footnote {
    std::string label;   // "F806469_7.3_01_..." (without [^ ])
    std::string text;    // Markdown, continuation indent removed
    int line = 0;
    int section = -1;    // where it was defined; -1 in the text before the first heading
};

struct StatuteFile {
    std::string slug;
    std::string abbreviation;  // jurabk
    std::string title;
    std::vector<MetadataEntry> metadata;
    std::string preamble;      // Markdown between metadata and first heading
    int preambleLine = 0;
    std::vector<Section> sections;
    std::vector<Footnote> footnotes;

    const MetadataEntry* find(std::string_view term) const;
};

// Takes the file apart. Without `bodies` the Markdown of the preamble, the
// sections and the footnotes is left empty (enough to learn ids and titles).
// Throws StatuteFormatError when there is no front matter block.
StatuteFile parseStatuteFile(std::string_view text, bool bodies = true);

// The annex (Anlage, Anhang) a section stands in, itself included; -1 for
// the main text.
int annexOf(const StatuteFile& file, int section);

// Keys of the sections that a citation of the statute can name: a
// paragraph or article inside an annex is the annex's own (a reproduced
// agreement's "§ 5"), never the statute's, so its key is left empty.
std::vector<std::string> citableKeys(const StatuteFile& file);
// True for the kinds of key an annex may number anew (paragraphs, articles).
bool annexLocalKind(const std::string& key);

// A heading as the page shows it: the "(XXXX)" the source has where a
// heading has no number left out; a heading of nothing else is "Text".
std::string withoutPlaceholder(std::string_view heading);

// Heading or title Markdown as plain text: emphasis, escapes and footnote
// marks removed, line breaks as blanks.
std::string plainInline(std::string_view markdown);

}  // namespace normaris::import

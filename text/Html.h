#pragma once

// The one reader of HTML for the builder, the importer's checks and the
// help contents: character references and tags, tolerant of what real pages
// hold (unquoted values, stray "<", unterminated tags and comments). It is
// no validator: it reads what a browser would read in the common cases and
// never fails.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace normaris::text {

enum class EntityMode {
    Exact,      // every reference as the character it names
    PlainText,  // for words and plain text: a no-break space as a blank, a soft hyphen as nothing
};

// Decodes character references (&amp; &auml; &#228; &#xE4; ...) to UTF-8.
// Unknown names, and references without their ";", stay as written; a
// number that names no character (0, a surrogate, beyond U+10FFFF) becomes
// U+FFFD, as browsers show it.
std::string decodeEntities(std::string_view text, EntityMode mode = EntityMode::Exact);

// The same for the one reference at text[at] ('&'), appended to out: where
// the text goes on behind it, or `at` where none starts there (out as it was).
std::size_t decodeEntityAt(std::string_view text, std::size_t at, std::string& out,
                           EntityMode mode = EntityMode::Exact);

struct HtmlAttribute {
    std::string name;   // lower case
    std::string value;  // as written, references not decoded; empty for a bare name
};

struct HtmlTag {
    std::string name;          // lower case, without the "/" of a closing tag
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name ... />
    bool terminated = true;    // false when the text ended before its ">"
    std::vector<HtmlAttribute> attributes;

    // The value of the first attribute of that name (lower case), or nullptr.
    const std::string* find(std::string_view attributeName) const;
    // The same, empty where it is missing.
    std::string attribute(std::string_view attributeName) const;
};

// Reads a fragment token by token. Comments, <!...> declarations and <?...>
// instructions are passed over; a "<" that opens no tag is text. After a
// <script> or <style> start tag, everything up to its closing tag comes as
// one RawText token.
class HtmlReader {
public:
    enum class Token { Text, Tag, RawText, End };

    explicit HtmlReader(std::string_view html) : m_html(html) {}

    Token next();

    // The token as written, references not decoded; for a tag from its "<"
    // to behind its ">".
    std::string_view text() const { return m_html.substr(m_begin, m_end - m_begin); }
    // Tag: the tag read last.
    const HtmlTag& tag() const { return m_tag; }
    // Where the current token starts and ends in the fragment.
    std::size_t begin() const { return m_begin; }
    std::size_t end() const { return m_end; }
    // The line (1-based) on which the current token starts.
    int line() const;

    // Goes on reading at `at` (forward only), as for an element passed over whole.
    void skipTo(std::size_t at);

private:
    void readTag(std::size_t at);

    std::string_view m_html;
    std::size_t m_pos = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    HtmlTag m_tag;
    bool m_rawTextNext = false;
    mutable int m_line = 1;
    mutable std::size_t m_lineCounted = 0;
};

}  // namespace normaris::text

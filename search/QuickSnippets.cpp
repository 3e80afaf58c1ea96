/*
 * Prepares topic text for result lists: plainText() reduces a fragment to running text, and
 * makeSnippet() cuts a window of words from such text and returns it as escaped HTML. Words are
 * found in a single-byte copy of the text, and each piece is turned back into UTF-8 before it is
 * escaped.
 */
#include "search/QuickSearchImpl.h"

#include "search/ResultLines.h"
#include "text/Encoding.h"
#include "text/Html.h"

namespace search::quick {

using normaris::text::appendHtmlEscaped;
using normaris::text::decodeEntityAt;
using normaris::text::EntityMode;
using normaris::text::HtmlReader;

// Plain text of a topic fragment (UTF-8): its body without the header line
// and heading, tags dropped, character references decoded.
std::string plainText(std::string_view html)
{
    // A fragment without this element is read from its start.
    const std::size_t body = html.find("<div id=\"nsb\"");
    if (body != std::string_view::npos)
        html = html.substr(body);
    std::string out;
    out.reserve(html.size());
    // A blank is only noted here and written ahead of the next character, so a run of tags and
    // white space gives one blank and none at the start.
    bool space = false;
    HtmlReader reader(html);
    for (HtmlReader::Token token; (token = reader.next()) != HtmlReader::Token::End;) {
        if (token != HtmlReader::Token::Text) {
            space = true;  // a tag, or what a script or style element holds
            continue;
        }
        const std::string_view text = reader.text();
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '&') {
                // The pending blank is written on trial, since it must stand before whatever the
                // reference decodes to.
                const std::size_t before = out.size();
                const bool blank = space && !out.empty();
                if (blank)
                    out += ' ';
                const std::size_t next = decodeEntityAt(text, i, out, EntityMode::PlainText);
                if (next != i) {
                    // A soft hyphen decodes to nothing and leaves the blank pending.
                    if (out.size() == before + (blank ? 1 : 0))
                        out.resize(before);
                    else
                        space = false;
                    // The loop's own increment then lands on the first character after the
                    // reference.
                    i = next - 1;
                    continue;
                }
                // No reference after all: the trial blank is withdrawn, and the code below writes
                // it again together with the ampersand.
                out.resize(before);
            }
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                space = true;
                continue;
            }
            if (space && !out.empty())
                out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

bool startsWithAny(const std::string& lowerWord, const std::vector<std::string>& marks)
{
    // An empty mark is skipped, as it would match every word.
    for (const std::string& m : marks)
        if (!m.empty() && lowerWord.compare(0, m.size(), m) == 0)
            return true;
    return false;
}

// About 30 words around the first marked word, marked words in <b>.
std::string makeSnippet(const std::string& utf8Text, const std::vector<std::string>& marks)
{
    std::string text = utf8Text;
    Utf8ToAnsi(text);
    struct Token {
        std::size_t begin, end;
        bool marked;
    };
    std::vector<Token> tokens;
    std::size_t first = std::string::npos;
    forEachWord(text, [&](std::size_t begin, std::size_t end) {
        const bool marked = startsWithAny(lowerText(std::string_view(text).substr(begin, end - begin)), marks);
        if (marked && first == std::string::npos)
            first = tokens.size();
        tokens.push_back({begin, end, marked});
    });
    if (tokens.empty())
        return std::string();
    // Up to 8 words precede the first marked one: with first = 20 and 100 words, the window is 12
    // up to but not including 44. Without a marked word it starts at 0.
    const std::size_t from = first == std::string::npos || first < 8 ? 0 : first - 8;
    const std::size_t to = std::min(tokens.size(), from + 32);
    std::string out;
    if (from > 0)
        out += "… ";
    std::size_t pos = tokens[from].begin;
    for (std::size_t k = from; k < to; ++k) {
        appendHtmlEscaped(out, utf8(text.substr(pos, tokens[k].begin - pos)));
        const std::string word = utf8(text.substr(tokens[k].begin, tokens[k].end - tokens[k].begin));
        if (tokens[k].marked) {
            out += "<b>";
            appendHtmlEscaped(out, word);
            out += "</b>";
        } else {
            appendHtmlEscaped(out, word);
        }
        pos = tokens[k].end;
    }
    // Punctuation after the last word shown is kept up to the next word, less trailing blanks.
    const std::size_t tail = to < tokens.size() ? tokens[to].begin : text.size();
    std::string rest = text.substr(pos, tail - pos);
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    appendHtmlEscaped(out, utf8(rest));
    if (to < tokens.size())
        out += " …";
    return out;
}

}  // namespace search::quick

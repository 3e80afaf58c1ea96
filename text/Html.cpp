/*
 * Decodes character references and splits HTML into text, tag and raw text tokens without building
 * a tree. decodeEntities copies plain stretches and hands each "&" it meets to decodeEntityAt,
 * which looks up the name or computes the number. HtmlReader::next moves m_pos forward through the
 * fragment and sets m_begin and m_end around the token; for a tag it calls readTag, which refills
 * m_tag and decides whether raw text follows. The reader holds only a view, so the HTML must
 * outlive it.
 */
#include "text/Html.h"

#include <algorithm>
#include <iterator>

#include "text/Ascii.h"
#include "text/Encoding.h"

namespace normaris::text {

namespace {

struct Entity {
    const char* name;
    char32_t codePoint;
};

// The named references that legal texts and help contents actually use;
// sorted by name.
constexpr Entity entities[] = {
    {"AElig", 0xC6},   {"Aacute", 0xC1}, {"Agrave", 0xC0}, {"Auml", 0xC4},   {"Ccedil", 0xC7},
    {"Eacute", 0xC9},  {"Egrave", 0xC8}, {"Ouml", 0xD6},   {"Uuml", 0xDC},   {"aacute", 0xE1},
    {"aelig", 0xE6},   {"agrave", 0xE0}, {"amp", 0x26},    {"apos", 0x27},   {"auml", 0xE4},
    {"bdquo", 0x201E}, {"bull", 0x2022}, {"ccedil", 0xE7}, {"copy", 0xA9},   {"deg", 0xB0},
    {"eacute", 0xE9},  {"egrave", 0xE8}, {"euro", 0x20AC}, {"frac12", 0xBD}, {"gt", 0x3E},
    {"hellip", 0x2026}, {"laquo", 0xAB}, {"ldquo", 0x201C}, {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 0x3C},      {"mdash", 0x2014}, {"micro", 0xB5}, {"middot", 0xB7}, {"nbsp", 0xA0},
    {"ndash", 0x2013}, {"ouml", 0xF6},   {"para", 0xB6},   {"quot", 0x22},   {"raquo", 0xBB},
    {"rdquo", 0x201D}, {"reg", 0xAE},    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
    {"sect", 0xA7},    {"shy", 0xAD},    {"sup2", 0xB2},   {"sup3", 0xB3},   {"szlig", 0xDF},
    {"times", 0xD7},   {"trade", 0x2122}, {"uuml", 0xFC},
};

// A binary search, so new entries must go in at their sorted place by byte value, capitals before
// small letters. Names match case-sensitively, which keeps "Auml" and "auml" apart.
const Entity* findEntity(std::string_view name)
{
    const auto* it = std::lower_bound(std::begin(entities), std::end(entities), name,
                                      [](const Entity& e, std::string_view n) { return std::string_view(e.name) < n; });
    if (it != std::end(entities) && std::string_view(it->name) == name)
        return it;
    return nullptr;
}

// The longest reference read, "&" and ";" included: "&#x0010FFFF;" and
// every name of the table fit.
constexpr std::size_t maxReference = 13;

// The code point of "#228" or "#xE4", U+FFFD for one that names no
// character; false where the body is no number.
bool numericReference(std::string_view body, char32_t& codePoint)
{
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    unsigned long value = 0;
    for (const char c : digits) {
        const int digit = hex ? hexDigitValue(c) : (isDigit(c) ? c - '0' : -1);
        if (digit < 0)
            return false;
        // Stops growing once past U+10FFFF, so a 32-bit value cannot overflow: "9999999999" stays
        // at 9999999 and ends as U+FFFD. The loop still runs on, to reject a later character that
        // is no digit.
        if (value <= 0x10FFFF)
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    const bool character = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    codePoint = character ? static_cast<char32_t>(value) : 0xFFFD;
    return true;
}

}  // namespace

std::size_t decodeEntityAt(std::string_view text, std::size_t at, std::string& out, EntityMode mode)
{
    const std::size_t semi = text.find(';', at + 1);
    // Without this limit, a bare "&" would take everything up to some distant ";" as its name.
    if (semi == std::string_view::npos || semi - at >= maxReference)
        return at;
    const std::string_view body = text.substr(at + 1, semi - at - 1);
    char32_t codePoint = 0;
    if (!body.empty() && body[0] == '#') {
        if (!numericReference(body, codePoint))
            return at;
    } else if (const Entity* entity = findEntity(body)) {
        codePoint = entity->codePoint;
    } else {
        return at;
    }
    // In plain text a soft hyphen appends nothing but still counts as read, so the return value,
    // not the growth of out, tells whether a reference was decoded.
    if (mode == EntityMode::PlainText && codePoint == 0xA0)
        out += ' ';
    else if (mode != EntityMode::PlainText || codePoint != 0xAD)
        appendUtf8(out, codePoint);
    return semi + 1;
}

std::string decodeEntities(std::string_view text, EntityMode mode)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t next = decodeEntityAt(text, amp, out, mode);
        if (next == amp)
            out += '&';
        // Goes on behind the reference, so its result is not decoded again: "&amp;lt;" becomes
        // "&lt;". After a lone "&" only that one character is passed.
        i = next == amp ? amp + 1 : next;
    }
    return out;
}

// The pointer leads into attributes; for the reader's own tag it is good only until the next tag
// is read.
const std::string* HtmlTag::find(std::string_view attributeName) const
{
    for (const HtmlAttribute& attribute : attributes)
        if (attribute.name == attributeName)
            return &attribute.value;
    return nullptr;
}

std::string HtmlTag::attribute(std::string_view attributeName) const
{
    const std::string* value = find(attributeName);
    return value ? *value : std::string();
}

namespace {

bool isNameChar(char c) { return isAlnum(c) || c == '-' || c == ':'; }

// A "<" opens markup where a comment, a declaration or a tag name follows;
// any other "<" is text.
bool opensMarkup(std::string_view html, std::size_t lt)
{
    if (html.compare(lt, 4, "<!--") == 0)
        return true;
    std::size_t p = lt + 1;
    if (p < html.size() && html[p] == '/')
        ++p;
    return p < html.size() && (isAlpha(html[p]) || html[p] == '!' || html[p] == '?');
}

}  // namespace

HtmlReader::Token HtmlReader::next()
{
    const std::size_t n = m_html.size();
    // Set by readTag after a script or style start tag. Only "</" with that name ends the raw
    // text, so "<b>" inside a script is no tag. An empty element gives no RawText token; the loop
    // below reads its closing tag at once.
    if (m_rawTextNext) {
        m_rawTextNext = false;
        const std::string closeTag = "</" + m_tag.name;
        std::size_t end = m_pos;
        while ((end = m_html.find("</", end)) != std::string_view::npos &&
               !startsWithNoCase(m_html.substr(end), closeTag))
            end += 2;
        if (end == std::string_view::npos)
            end = n;
        if (end > m_pos) {
            m_begin = m_pos;
            m_end = m_pos = end;
            return Token::RawText;
        }
    }
    while (m_pos < n) {
        std::size_t lt = m_pos;
        while ((lt = m_html.find('<', lt)) != std::string_view::npos && !opensMarkup(m_html, lt))
            ++lt;
        if (lt == std::string_view::npos)
            lt = n;
        // The text goes out first, and the next call finds the markup at m_pos. Past this point lt
        // is a real "<", because lt == n would have returned here.
        if (lt > m_pos) {
            m_begin = m_pos;
            m_end = m_pos = lt;
            return Token::Text;
        }
        if (m_html.compare(lt, 4, "<!--") == 0) {
            // An unterminated comment swallows the rest. Text on both sides of a comment comes as
            // two Text tokens.
            const std::size_t close = m_html.find("-->", lt + 4);
            m_pos = close == std::string_view::npos ? n : close + 3;
            continue;
        }
        const std::size_t p = m_html[lt + 1] == '/' ? lt + 2 : lt + 1;
        if (m_html[p] == '!' || m_html[p] == '?') {
            const std::size_t close = m_html.find('>', p);
            m_pos = close == std::string_view::npos ? n : close + 1;
            continue;
        }
        readTag(lt);
        return Token::Tag;
    }
    // An empty token at the end; further calls return End again.
    m_begin = m_end = n;
    return Token::End;
}

// Expects lt at a "<" that opensMarkup accepted as a tag. m_tag is reused, so callers must copy
// what they need before the next tag.
void HtmlReader::readTag(std::size_t lt)
{
    const std::string_view html = m_html;
    const std::size_t n = html.size();
    HtmlTag& tag = m_tag;
    tag.attributes.clear();
    tag.selfClosing = false;
    std::size_t p = lt + 1;
    tag.closing = html[p] == '/';
    if (tag.closing)
        ++p;
    const std::size_t nameStart = p;
    while (p < n && isNameChar(html[p]))
        ++p;
    tag.name = asciiLower(html.substr(nameStart, p - nameStart));
    while (p < n && html[p] != '>') {
        const char c = html[p];
        if (isSpace(c) || c == '/') {
            // Only a "/" directly before the end of the tag counts: a blank or an attribute after
            // it resets the flag.
            tag.selfClosing = c == '/';
            ++p;
            continue;
        }
        tag.selfClosing = false;
        const std::size_t attributeStart = p;
        while (p < n && !isSpace(html[p]) && html[p] != '=' && html[p] != '>' && html[p] != '/')
            ++p;
        // A stray "=" where a name should start is stepped over; otherwise the loop would never
        // advance.
        if (p == attributeStart) {
            ++p;
            continue;
        }
        HtmlAttribute attribute{asciiLower(html.substr(attributeStart, p - attributeStart)), {}};
        // Blanks may stand around the "=". If none follows, the name is bare and its value stays
        // empty.
        while (p < n && isSpace(html[p]))
            ++p;
        if (p < n && html[p] == '=') {
            ++p;
            while (p < n && isSpace(html[p]))
                ++p;
            if (p < n && (html[p] == '"' || html[p] == '\'')) {
                const char quote = html[p++];
                std::size_t close = html.find(quote, p);
                // With the closing quote missing, the value takes the rest of the text and the tag
                // ends up unterminated.
                if (close == std::string_view::npos)
                    close = n;
                attribute.value = html.substr(p, close - p);
                p = close < n ? close + 1 : n;
            } else {
                const std::size_t valueStart = p;
                // A "/" belongs to an unquoted value: <a href=x/> gives "x/" and is not
                // self-closing.
                while (p < n && !isSpace(html[p]) && html[p] != '>')
                    ++p;
                attribute.value = html.substr(valueStart, p - valueStart);
            }
        }
        tag.attributes.push_back(std::move(attribute));
    }
    // The loop stops at ">" or at the end of the text, so p < n means the ">" was found.
    tag.terminated = p < n;
    m_begin = lt;
    m_end = m_pos = p < n ? p + 1 : n;
    m_rawTextNext = !tag.closing && (tag.name == "script" || tag.name == "style");
}

// A position behind m_pos is ignored and one past the end is cut to the size. The current token
// and tag stay readable. Clearing the flag keeps next() from taking the text at the new position
// as script or style content.
void HtmlReader::skipTo(std::size_t at)
{
    m_pos = std::min(std::max(at, m_pos), m_html.size());
    m_rawTextNext = false;
}

// Counts only the line feeds since the last call, so asking for each token costs one pass in all.
// This relies on m_begin never moving back, which the forward-only skipTo preserves.
int HtmlReader::line() const
{
    m_line += static_cast<int>(std::count(m_html.begin() + static_cast<std::ptrdiff_t>(m_lineCounted),
                                          m_html.begin() + static_cast<std::ptrdiff_t>(m_begin), '\n'));
    m_lineCounted = m_begin;
    return m_line;
}

}  // namespace normaris::text

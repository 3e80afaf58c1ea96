/*
 * Cuts, tests and normalises UTF-8 text byte by byte. The functions that split or trim return
 * views into the caller's text, so that text must outlive them; those that change characters build
 * a new string. Blanks are mostly judged by isBlank, which knows four ASCII characters, so a
 * no-break space counts as part of a word. Multi-byte characters are handled only where they
 * matter: umlauts when testing or changing case, character boundaries when shortening, and full
 * decoding when fitting text to Windows-1252.
 */
#include "tools/import/TextUtil.h"

#include "text/Encoding.h"

#include <cstdint>

namespace normaris::import {

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // The bound is begin, not 0, so a text of blanks alone ends as an empty view instead of
    // running past its start.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// An empty line counts as blank too.
bool isBlankLine(std::string_view line) {
    for (char c : line)
        if (!isBlank(c))
            return false;
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A final line break opens no further line: "a\n\nb\n" gives "a", "" and "b", and an empty
    // text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool capitalised(std::string_view word) {
    // Ä, Ö and Ü take two bytes in UTF-8, so they are compared as prefixes rather than as one
    // char.
    return !word.empty() && ((word[0] >= 'A' && word[0] <= 'Z') || startsWith(word, "\xC3\x84") ||
                             startsWith(word, "\xC3\x96") || startsWith(word, "\xC3\x9C"));
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        // Blanks at the end of the text leave i equal to start; without this test they would add
        // an empty word.
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first, as the subtraction would wrap around for a suffix longer than
    // the text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string germanLower(std::string_view text) {
    std::string out = asciiLower(text);
    // Ä Ö Ü are C3 84, C3 96, C3 9C; their small forms C3 A4, C3 B6, C3 BC.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) == 0xC3) {
            unsigned char next = static_cast<unsigned char>(out[i + 1]);
            if (next == 0x84 || next == 0x96 || next == 0x9C)
                out[i + 1] = static_cast<char>(next + 0x20);
            // Steps over the second byte of the pair, so that it is not taken for a lead byte.
            ++i;
        }
    }
    return out;
}

std::size_t indentOf(std::string_view line) {
    std::size_t n = 0;
    // Counts spaces only; a tab ends the indent, although isBlank accepts it.
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

std::string collapseWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (char c : text) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        // The blank is written only once a further character follows, which drops blanks at both
        // ends without a separate trim.
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string shortened(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    // The search includes position maxBytes itself, so a word ending exactly at the limit is kept:
    // "Abgabe von Waren" with 10 gives "Abgabe von…". The ellipsis comes on top of the limit and
    // adds three bytes.
    std::size_t cut = text.rfind(' ', maxBytes);
    // A blank in the first half would lose too much text. With a limit of 20 and the last blank at
    // 6, the cut falls inside the word at 20, moved back over continuation bytes so that no
    // character is split.
    if (cut == std::string_view::npos || cut < maxBytes / 2) {
        cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::string out(trim(text.substr(0, cut)));
    while (!out.empty() && (out.back() == ',' || out.back() == ';' || out.back() == ':'))
        out.pop_back();
    return out + "\xE2\x80\xA6";
}

namespace {

// Code points above U+00FF that Windows-1252 holds.
bool inWindows1252(char32_t cp) {
    switch (cp) {
    case 0x20AC: case 0x201A: case 0x0192: case 0x201E: case 0x2026: case 0x2020: case 0x2021:
    case 0x02C6: case 0x2030: case 0x0160: case 0x2039: case 0x0152: case 0x017D: case 0x2018:
    case 0x2019: case 0x201C: case 0x201D: case 0x2022: case 0x2013: case 0x2014: case 0x02DC:
    case 0x2122: case 0x0161: case 0x203A: case 0x0153: case 0x017E: case 0x0178:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string fitWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        std::size_t length;
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            length = 4;
        } else {
            // Skips one byte and tries again at the next. A sequence cut off by the end of the
            // text lands here as well, and its remaining continuation bytes are dropped one by
            // one.
            ++i;  // malformed byte
            continue;
        }
        i += length;
        // Line breaks are control characters too and vanish without a blank in their place; only
        // the tab stays.
        if (cp < 0x20 && cp != '\t')
            continue;
        // Code points up to 0xFF outside the range 0x80 to 0x9F pass unchanged. The non-breaking
        // hyphen E2 80 91 decodes to 0x2011, is not in the table and becomes "-", while the en
        // dash 0x2013 is in it and stays.
        if ((cp >= 0x80 && cp < 0xA0) || (cp > 0xFF && !inWindows1252(cp))) {
            if (cp == 0x2010 || cp == 0x2011 || cp == 0x2012 || cp == 0x2212 || cp == 0x2015)
                out += '-';
            else if ((cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F)
                out += ' ';
            else if (cp == 0x201B || cp == 0x2032)
                out += '\'';
            else if (cp == 0x201F || cp == 0x2033)
                out += '"';
            continue;
        }
        // The result is still UTF-8; only its repertoire is limited to Windows-1252.
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace normaris::import

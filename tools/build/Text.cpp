/*
 * Decodes, checks and converts UTF-8 strictly. One decoder serves both validation and splitting
 * into code points, so the two agree on what is malformed; they differ only in that validation
 * stops at the first bad byte while splitting replaces it and goes on.
 */
#include "tools/build/Text.h"

#include "text/Encoding.h"

namespace normaris::build {

namespace {

// Length of the sequence starting at text[i] and its code point; 0 when malformed.
std::size_t decodeOne(const std::string& text, std::size_t i, char32_t& cp) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C2 A7 starts as 2 and becomes (2 << 6) | 0x27 =
        // 0xA7, the sign §.
        cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by length. It rejects overlong forms:
    // C0 80 decodes to 0, below the 0x80 that two bytes require. Surrogates and values above
    // 0x10FFFF are rejected too.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::size_t firstInvalidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = decodeOne(text, i, cp);
        if (n == 0)
            return i;
        i += n;
    }
    return std::string::npos;
}

bool isValidUtf8(const std::string& text) { return firstInvalidUtf8(text) == std::string::npos; }

std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = decodeOne(text, i, cp);
        if (n == 0) {
            points.push_back(0xFFFD);
            // Advancing a single byte lets decoding resume at the next valid sequence.
            ++i;
        } else {
            points.push_back(cp);
            i += n;
        }
    }
    return points;
}

std::string fromCodePoints(const std::vector<char32_t>& points) {
    std::string out;
    out.reserve(points.size());
    for (char32_t cp : points)
        appendUtf8(out, cp);
    return out;
}

bool toWindows1252(const std::string& utf8, std::string& out) {
    if (!isValidUtf8(utf8))
        return false;
    out = utf8;
    Utf8ToAnsi(out);
    // Characters the code page lacks come back as '?'.
    std::string back = out;
    // Converting back and comparing exposes any replaced character, while a genuine '?' in the
    // text survives the round trip.
    AnsiToUtf8(back);
    return back == utf8;
}

}  // namespace normaris::build

/*
 * Converts text between Windows-1252 and UTF-8 and decodes percent escapes. The way from
 * Windows-1252 goes byte by byte through ansiCodePoint and appendUtf8. The way back is one loop,
 * appendConverted, which copies ASCII runs, shortcuts Latin-1 pairs and sends the rest through
 * decodeUtf8 and toAnsi. kHigh serves both directions, indexed one way and searched by value the
 * other, so the two mappings cannot drift apart.
 */
#include "text/Encoding.h"

#include <cstdint>
#include <cstring>

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252. The five undefined
// ones map to the C1 controls of the same value, as Windows itself does.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The inverse of ansiCodePoint. U+20AC is found at index 0 of kHigh and gives 0x80. U+FFFD from
// decodeUtf8 is not in the table, so malformed input ends as '?' too.
char toAnsi(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input yields
// U+FFFD for one byte.
char32_t decodeUtf8(const char* text, std::size_t size, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    // The last byte of the sequence would be at i + extra. Only the lead is consumed, so a cut-off
    // E2 82 yields U+FFFD twice.
    if (i + extra >= size) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + k);
        // Skipping the lead alone keeps what follows it: C3 41 gives U+FFFD and then "A".
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past Unicode and surrogates. C0 AF would decode to 0x2F,
    // below the minimum 0x80 for two bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

// Copies the ASCII run at text[i] to `to`, eight bytes tested at a time;
// returns where the run ends.
std::size_t copyAscii(const char* text, std::size_t i, std::size_t length, char*& to)
{
    std::size_t ascii = i;
    // The mask tests the top bit of all eight bytes at once, whatever the byte order. The loop
    // below then finds the exact end within the last block.
    for (std::uint64_t word; ascii + 8 <= length; ascii += 8) {
        std::memcpy(&word, text + ascii, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (ascii < length && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    std::memcpy(to, text + i, ascii - i);
    to += ascii - i;
    return ascii;
}

// A Latin-1 letter or sign (ä, ß, §) at text[i]: one byte in Windows-1252,
// at the same code point.
bool isLatin1Pair(const char* text, std::size_t i, std::size_t length)
{
    // C2 80 to C2 9F are left out because Windows-1252 uses those byte values for other
    // characters. A lead at the very end gets 0 as next, fails the continuation test and goes to
    // decodeUtf8.
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < length ? static_cast<unsigned char>(text[i + 1]) : 0;
    return (lead == 0xC3 || (lead == 0xC2 && next >= 0xA0)) && (next & 0xC0) == 0x80;
}

}  // namespace

char32_t ansiCodePoint(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

// Encodes cp without checking it, so callers pass a valid code point. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AnsiToUtf8(std::string& text)
{
    if (text.empty())
        return;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, ansiCodePoint(b));
    }
    text.swap(out);
}

namespace {

// UTF-8 to Windows-1252, or (back) there and back to UTF-8 again, which
// keeps a character or makes it one '?'. Written in place: the result is
// never longer than the UTF-8 text.
void appendConverted(std::string& out, const char* text, std::size_t length, bool back)
{
    // Grown to the upper bound once, so that the raw pointers stay valid during the loop, and cut
    // to the written length at the end. text must not point into out, since resize may move the
    // buffer.
    const std::size_t start = out.size();
    out.resize(start + length);
    char* const first = out.data() + start;
    char* to = first;
    for (std::size_t i = 0; i < length;) {
        i = copyAscii(text, i, length, to);
        if (i >= length)
            break;
        if (isLatin1Pair(text, i, length)) {
            if (back) {
                *to++ = text[i];
                *to++ = text[i + 1];
            } else {
                *to++ = static_cast<char>(((text[i] & 0x03) << 6) | (text[i + 1] & 0x3F));
            }
            i += 2;
            continue;
        }
        const std::size_t from = i;
        const char ansi = toAnsi(decodeUtf8(text, length, i));
        // A real question mark is ASCII and was already taken by copyAscii, so '?' here can only
        // mean a character that has no Windows-1252 byte or a malformed one.
        if (!back || ansi == '?') {
            *to++ = ansi;
        } else {
            std::memcpy(to, text + from, i - from);
            to += i - from;
        }
    }
    out.resize(start + static_cast<std::size_t>(to - first));
}

}  // namespace

void appendUtf8AsAnsi(std::string& out, const char* text, std::size_t length)
{
    appendConverted(out, text, length, false);
}

void appendUtf8ThroughAnsi(std::string& out, const char* text, std::size_t length)
{
    appendConverted(out, text, length, true);
}

void Utf8ToAnsi(std::string& text)
{
    if (text.empty())
        return;
    std::string out;
    appendUtf8AsAnsi(out, text.data(), text.size());
    text.swap(out);
}

// A null pointer counts as empty text.
std::string ansi(const char* utf8Text)
{
    std::string text(utf8Text ? utf8Text : "");
    Utf8ToAnsi(text);
    return text;
}

std::string utf8(const std::string& ansiText)
{
    std::string text(ansiText);
    AnsiToUtf8(text);
    return text;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One pass over the input, so decoded bytes are not read again: "%2541" becomes "%41".
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be valid before anything is consumed. "%E4" gives 14 * 16 + 4
        // = 0xE4; in "%4G" the low digit is -1, so "%" is copied and "4G" follows as plain text.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

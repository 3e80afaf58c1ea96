#include "text/SortKey.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "text/Ascii.h"
#include "text/Encoding.h"

namespace normaris::text {

namespace {

// Accents, in the order in which they sort after the plain letter.
enum Accent : unsigned char {
    None = 0x02,
    Acute,
    Grave,
    Circumflex,
    Caron,
    Ring,
    Diaeresis,
    Tilde,
    Stroke,
    Cedilla,
    Ligature,
    Sharp,  // ß: after ss, on its first s
};

// Primary bytes: 0x01 ends the primary level, symbols follow from 0x02,
// then numbers, superscripts and fractions, letters.
constexpr unsigned char levelEnd = 0x01;
constexpr unsigned char symbolBase = 0x02;
constexpr unsigned char numberMark = 0xB0;
constexpr unsigned char fractionBase = 0xB1;
constexpr unsigned char letterBase = 0xC0;

// Letters in alphabetical order; ƒ follows f, þ and µ follow z.
constexpr const char16_t* letters = u"abcdef\u0192ghijklmnopqrstuvwxyz\u00fe\u00b5";

// Symbols in the collation's order; a blank and a no-break space are one.
constexpr const char16_t* symbols =
    u" _-\u2013\u2014,;:!\u00a1?\u00bf.\u2026\u00b7'\u2018\u2019\u201a\u2039\u203a\"\u201c\u201d\u201e\u00ab\u00bb"
    u"()[]{}\u00a7\u00b6@*/\\&#%\u2030\u2020\u2021\u2022`\u00b4\u02dc^\u00af\u00a8\u00b8\u02c6\u00b0\u00a9\u00ae"
    u"+\u00b1\u00f7\u00d7<=>\u00ac|\u00a6~\u00a4\u00a2$\u00a3\u00a5\u20ac";

constexpr const char16_t* fractions = u"\u00b9\u00bd\u00bc\u00b2\u00b3\u00be";

struct Weight {
    enum Kind : unsigned char { Ignored, Symbol, Digit, Fraction, Letter } kind = Ignored;
    unsigned char primary = 0;     // symbol, fraction or letter rank; digit value
    unsigned char accent = None;
    unsigned char second = 0;      // second letter of an expansion (ß, æ, œ, ™), else 0
};

int indexOf(const char16_t* list, char16_t c)
{
    for (int i = 0; list[i]; ++i)
        if (list[i] == c)
            return i;
    return -1;
}

Weight letter(char base, Accent accent = None, char second = 0)
{
    Weight w;
    w.kind = Weight::Letter;
    w.primary = static_cast<unsigned char>(indexOf(letters, static_cast<char16_t>(base)));
    w.accent = accent;
    w.second = second ? static_cast<unsigned char>(indexOf(letters, static_cast<char16_t>(second)) + 1) : 0;
    return w;
}

// Accented letters of Windows-1252, folded to lower case.
struct Accented {
    char16_t c;
    char base;
    Accent accent;
};
constexpr Accented accented[] = {
    {u'\u00e0', 'a', Grave},      {u'\u00e1', 'a', Acute},      {u'\u00e2', 'a', Circumflex},
    {u'\u00e3', 'a', Tilde},      {u'\u00e4', 'a', Diaeresis},  {u'\u00e5', 'a', Ring},
    {u'\u00e7', 'c', Cedilla},    {u'\u00f0', 'd', Stroke},     {u'\u00e8', 'e', Grave},
    {u'\u00e9', 'e', Acute},      {u'\u00ea', 'e', Circumflex}, {u'\u00eb', 'e', Diaeresis},
    {u'\u00ec', 'i', Grave},      {u'\u00ed', 'i', Acute},      {u'\u00ee', 'i', Circumflex},
    {u'\u00ef', 'i', Diaeresis},  {u'\u00f1', 'n', Tilde},      {u'\u00f2', 'o', Grave},
    {u'\u00f3', 'o', Acute},      {u'\u00f4', 'o', Circumflex}, {u'\u00f5', 'o', Tilde},
    {u'\u00f6', 'o', Diaeresis},  {u'\u00f8', 'o', Stroke},     {u'\u00f9', 'u', Grave},
    {u'\u00fa', 'u', Acute},      {u'\u00fb', 'u', Circumflex}, {u'\u00fc', 'u', Diaeresis},
    {u'\u00fd', 'y', Acute},      {u'\u00ff', 'y', Diaeresis},  {u'\u0161', 's', Caron},
    {u'\u017e', 'z', Caron},      {u'\u00aa', 'a', None},       {u'\u00ba', 'o', None},
};

char16_t lower(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    switch (c) {
    case 0x0160: return 0x0161;  // Š
    case 0x017D: return 0x017E;  // Ž
    case 0x0152: return 0x0153;  // Œ
    case 0x0178: return 0x00FF;  // Ÿ
    default: return c;
    }
}

Weight weigh(char16_t original)
{
    const char16_t c = lower(original);
    Weight w;
    if (c >= u'0' && c <= u'9') {
        w.kind = Weight::Digit;
        w.primary = static_cast<unsigned char>(c - u'0');
        return w;
    }
    if (c >= u'a' && c <= u'z')
        return letter(static_cast<char>(c));
    for (const Accented& a : accented)
        if (a.c == c)
            return letter(a.base, a.accent);
    switch (c) {
    case 0x00DF: return letter('s', Sharp, 's');     // ß
    case 0x00E6: return letter('a', Ligature, 'e');  // æ
    case 0x0153: return letter('o', Ligature, 'e');  // œ
    case 0x2122: return letter('t', None, 'm');      // ™
    case 0x0192: case 0x00FE: case 0x00B5: {
        w.kind = Weight::Letter;
        w.primary = static_cast<unsigned char>(indexOf(letters, c));
        return w;
    }
    default: break;
    }
    if (c == 0x00A0 || (c >= 0x09 && c <= 0x0D))
        return weigh(u' ');
    if (const int rank = indexOf(fractions, c); rank >= 0) {
        w.kind = Weight::Fraction;
        w.primary = static_cast<unsigned char>(rank);
        return w;
    }
    if (const int rank = indexOf(symbols, c); rank >= 0) {
        w.kind = Weight::Symbol;
        w.primary = static_cast<unsigned char>(rank);
        return w;
    }
    // Controls and the soft hyphen count for nothing.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x00AD)
        return w;
    // Anything else: after the known symbols, before the digits.
    w.kind = Weight::Symbol;
    w.primary = static_cast<unsigned char>(indexOf(symbols, u'\u20ac') + 1);
    return w;
}

// What one byte of program text contributes to a key.
struct ByteWeight {
    enum Kind : unsigned char { Skip, One, Two, Digit } kind = Skip;
    unsigned char primary[2] = {0, 0};
    unsigned char accent[2] = {None, None};
};

ByteWeight weighByte(unsigned char byte)
{
    const Weight w = weigh(static_cast<char16_t>(ansiCodePoint(byte)));
    ByteWeight b;
    switch (w.kind) {
    case Weight::Ignored: b.kind = ByteWeight::Skip; break;
    case Weight::Digit: b.kind = ByteWeight::Digit; break;
    case Weight::Symbol:
        b.kind = ByteWeight::One;
        b.primary[0] = static_cast<unsigned char>(symbolBase + w.primary);
        break;
    case Weight::Fraction:
        b.kind = ByteWeight::One;
        b.primary[0] = static_cast<unsigned char>(fractionBase + w.primary);
        break;
    case Weight::Letter:
        b.kind = w.second ? ByteWeight::Two : ByteWeight::One;
        b.primary[0] = static_cast<unsigned char>(letterBase + w.primary);
        b.accent[0] = w.accent;
        if (w.second) {
            b.primary[1] = static_cast<unsigned char>(letterBase + w.second - 1);
            b.accent[1] = w.accent == Ligature ? Ligature : None;
        }
        break;
    }
    return b;
}

// What one byte of program text writes into a primary key: up to two bytes
// (unused ones zero) and their count, or a count of `digit` for digits, which
// go by the number they are part of. Four bytes, read with one load.
struct Primaries {
    unsigned char bytes[2];
    unsigned char count;
    unsigned char unused;
};
static_assert(sizeof(Primaries) == 4);
constexpr unsigned char digit = 0xFF;

// In `fast`, the bytes that need a closer look: zero, digits and all but
// ASCII.
constexpr unsigned char slow = 0xFE;

struct Tables {
    std::array<ByteWeight, 256> weights;
    std::array<Primaries, 256> primaries;
    std::array<Primaries, 256> fast;
};

Tables makeTables()
{
    Tables t;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const ByteWeight w = weighByte(static_cast<unsigned char>(byte));
        t.weights[byte] = w;
        Primaries& p = t.primaries[byte];
        switch (w.kind) {
        case ByteWeight::Skip: p = {{0, 0}, 0, 0}; break;
        case ByteWeight::One: p = {{w.primary[0], 0}, 1, 0}; break;
        case ByteWeight::Two: p = {{w.primary[0], w.primary[1]}, 2, 0}; break;
        case ByteWeight::Digit: p = {{0, 0}, digit, 0}; break;
        }
        t.fast[byte] = byte == 0 || byte >= 0x80 || w.kind == ByteWeight::Digit ? Primaries{{0, 0}, slow, 0} : p;
    }
    return t;
}

const Tables& tables()
{
    static const Tables t = makeTables();
    return t;
}

// End of a run of digits starting at i.
std::size_t digitsEnd(const unsigned char* bytes, std::size_t length, std::size_t i)
{
    while (i < length && isDigit(bytes[i]))
        ++i;
    return i;
}

// Writing a primary key into a buffer of fixed size, as far as it goes:
// each step takes the write position and the end of the buffer and returns
// the new position. Positions are plain pointers, so that the loops keep
// them in registers.
unsigned char* put(unsigned char* out, const unsigned char* end, unsigned char byte)
{
    if (out < end)
        *out++ = byte;
    return out;
}

// A number by its value: the count of its digits without leading zeros,
// then the digits.
unsigned char* putNumber(unsigned char* out, const unsigned char* end, const unsigned char* digits,
                         std::size_t count)
{
    while (count > 1 && *digits == '0') {
        ++digits;
        --count;
    }
    out = put(out, end, numberMark);
    out = put(out, end, static_cast<unsigned char>(count < 0xFF ? count : 0xFF));
    for (std::size_t i = 0; i < count && out < end; ++i)
        *out++ = digits[i];
    return out;
}

// One byte of program text; a digit here is a number of its own.
unsigned char* putCharacter(unsigned char* out, const unsigned char* end, unsigned char byte, const Tables& t)
{
    const Primaries p = t.primaries[byte];
    if (p.count == digit)
        return putNumber(out, end, &byte, 1);
    for (unsigned i = 0; i < p.count; ++i)
        out = put(out, end, p.bytes[i]);
    return out;
}

// The primary key of program text, as far as it fits between out and end.
unsigned char* putPrimaryKey(unsigned char* out, const unsigned char* end, const unsigned char* text,
                             std::size_t length)
{
    const Tables& t = tables();
    for (std::size_t i = 0; i < length && out < end;) {
        if (isDigit(text[i])) {
            const std::size_t stop = digitsEnd(text, length, i);
            out = putNumber(out, end, text + i, stop - i);
            i = stop;
        } else {
            out = putCharacter(out, end, text[i++], t);
        }
    }
    return out;
}

void appendPrimaryKey(const char* text, std::size_t length, std::string& key)
{
    // At most three bytes a character (a one-digit number).
    if (length > (SIZE_MAX - key.size()) / 3)
        throw std::length_error("text too long for a sort key");
    const std::size_t before = key.size();
    key.resize(before + 3 * length);
    auto* const start = reinterpret_cast<unsigned char*>(key.data() + before);
    const unsigned char* const end =
        putPrimaryKey(start, start + 3 * length, reinterpret_cast<const unsigned char*>(text), length);
    key.resize(before + static_cast<std::size_t>(end - start));
}

void appendAccentKey(const char* text, std::size_t length, std::string& key)
{
    const std::array<ByteWeight, 256>& table = tables().weights;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        const ByteWeight& w = table[bytes[i]];
        switch (w.kind) {
        case ByteWeight::Skip: ++i; break;
        case ByteWeight::One: key += static_cast<char>(w.accent[0]); ++i; break;
        case ByteWeight::Two:
            key += static_cast<char>(w.accent[0]);
            key += static_cast<char>(w.accent[1]);
            ++i;
            break;
        case ByteWeight::Digit:
            key += static_cast<char>(None);
            i = digitsEnd(bytes, length, i);
            break;
        }
    }
}

// The key of one UTF-8 sequence other than ASCII and Latin-1 pairs, up to
// the next byte that can start one, converted as the whole text would be.
// Returns the new positions in the UTF-8 and the key.
std::pair<const unsigned char*, unsigned char*> putSequence(const unsigned char* in, const unsigned char* inEnd,
                                                            unsigned char* out, const unsigned char* end)
{
    const auto* stop = in + 1;
    while (stop != inEnd && (*stop & 0xC0) == 0x80)
        ++stop;
    std::string text;
    appendUtf8AsAnsi(text, reinterpret_cast<const char*>(in), static_cast<std::size_t>(stop - in));
    out = putPrimaryKey(out, end, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return {stop, out};
}

}  // namespace

void appendSortKey(const char* text, std::size_t length, std::string& key)
{
    appendPrimaryKey(text, length, key);
    key += static_cast<char>(levelEnd);
    appendAccentKey(text, length, key);
}

void utf8KeyBeginning(const char* utf8, std::size_t length, unsigned char* key)
{
    const Tables& t = tables();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8);
    const auto* const inEnd = in + length;
    // Two bytes are written for every character while the key has room, so
    // the buffer has room for one more.
    unsigned char buffer[keyBeginningBytes + 1] = {};
    unsigned char* out = buffer;
    const unsigned char* const end = buffer + keyBeginningBytes;
    while (out < end) {
        unsigned char c = *in;
        Primaries p = t.fast[c];
        if (p.count == slow) {
            if (c == 0)
                break;
            if (isDigit(c)) {
                const auto* const digits = in;
                while (isDigit(*in))
                    ++in;
                out = putNumber(out, end, digits, static_cast<std::size_t>(in - digits));
                continue;
            }
            // Latin-1 letters and signs (ä, ß, §) are one byte in
            // Windows-1252; anything else goes one sequence at a time.
            if (inEnd - in < 2 || !(c == 0xC3 || (c == 0xC2 && in[1] >= 0xA0)) || (in[1] & 0xC0) != 0x80) {
                std::tie(in, out) = putSequence(in, inEnd, out, end);
                continue;
            }
            c = static_cast<unsigned char>(((c & 0x03) << 6) | (in[1] & 0x3F));
            p = t.primaries[c];
            ++in;
        }
        out[0] = p.bytes[0];
        out[1] = p.bytes[1];
        out += p.count;
        ++in;
    }
    std::memcpy(key, buffer, keyBeginningBytes);
}

}  // namespace normaris::text

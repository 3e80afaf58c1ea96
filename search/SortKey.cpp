#include "search/SortKey.h"

#include <array>

#include "store/Encoding.h"

namespace search {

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
    case 0x00DF: return letter('s', None, 's');      // ß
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

const std::array<ByteWeight, 256>& byteWeights()
{
    static const std::array<ByteWeight, 256> table = [] {
        std::array<ByteWeight, 256> t{};
        for (int byte = 0; byte < 256; ++byte) {
            const Weight w = weigh(static_cast<char16_t>(ansiCodePoint(static_cast<unsigned char>(byte))));
            ByteWeight& b = t[static_cast<std::size_t>(byte)];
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
        }
        return t;
    }();
    return table;
}

// End of a run of digits starting at i.
std::size_t digitsEnd(const unsigned char* bytes, std::size_t length, std::size_t i)
{
    while (i < length && bytes[i] >= '0' && bytes[i] <= '9')
        ++i;
    return i;
}

}  // namespace

void appendPrimaryKey(const char* text, std::size_t length, std::string& key)
{
    const std::array<ByteWeight, 256>& table = byteWeights();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // At most three bytes a character (a one-digit number), written in place.
    const std::size_t before = key.size();
    key.resize(before + 3 * length);
    char* const start = key.data() + before;
    char* out = start;
    for (std::size_t i = 0; i < length;) {
        const ByteWeight& w = table[bytes[i]];
        if (w.kind == ByteWeight::One) {
            *out++ = static_cast<char>(w.primary[0]);
            ++i;
        } else if (w.kind == ByteWeight::Digit) {
            // A number by its value: the count of its digits without leading
            // zeros, then the digits.
            const std::size_t end = digitsEnd(bytes, length, i);
            while (i + 1 < end && bytes[i] == '0')
                ++i;
            const std::size_t digits = end - i;
            *out++ = static_cast<char>(numberMark);
            *out++ = static_cast<char>(digits < 0xFF ? digits : 0xFF);
            for (; i < end; ++i)
                *out++ = static_cast<char>(bytes[i]);
        } else {
            if (w.kind == ByteWeight::Two) {
                *out++ = static_cast<char>(w.primary[0]);
                *out++ = static_cast<char>(w.primary[1]);
            }
            ++i;
        }
    }
    key.resize(before + static_cast<std::size_t>(out - start));
}

void appendAccentKey(const char* text, std::size_t length, std::string& key)
{
    const std::array<ByteWeight, 256>& table = byteWeights();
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

void appendSortKey(const char* text, std::size_t length, std::string& key)
{
    appendPrimaryKey(text, length, key);
    key += static_cast<char>(levelEnd);
    appendAccentKey(text, length, key);
}

}  // namespace search

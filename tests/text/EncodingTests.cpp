// Program text (Windows-1252) against UTF-8, and percent decoding.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/Encoding.h"

namespace {

TEST(Encoding, Windows1252RoundTrips)
{
    std::string empty;
    AnsiToUtf8(empty);
    EXPECT_EQ(empty, "");

    const std::string utf8Text = "Größe € „Zitat“ – Ärger ß œ";
    std::string text = utf8Text;
    Utf8ToAnsi(text);
    // The literal is split after \xDF because the "e" would otherwise be read as another hex
    // digit.
    EXPECT_EQ(text, "Gr\xF6\xDF" "e \x80 \x84Zitat\x93 \x96 \xC4rger \xDF \x9C");
    AnsiToUtf8(text);
    EXPECT_EQ(text, utf8Text);

    // Characters the code page lacks, and malformed input, become '?'.
    const std::pair<const char*, const char*> lossy[] = {
        {"Ω ≤ 5", "? ? 5"}, {"\xE2\x82", "??"}, {"a\xFF" "b", "a?b"}, {"😀", "?"},
    };
    // Malformed input costs one '?' per byte, so the cut-off \xE2\x82 gives two, while the
    // well-formed four bytes of the emoji give one.
    for (const auto& [in, out] : lossy) {
        std::string s = in;
        Utf8ToAnsi(s);
        EXPECT_EQ(s, out) << in;
    }
}

// The shortcut through program text reads as the two conversions do.
TEST(Encoding, ThroughAnsiAsBothConversions)
{
    // Besides plain and accented text these hold C1 code points (\xC2\x81), a lone lead byte, an
    // overlong form (\xC0\xAF) and an encoded surrogate (\xED\xA0\x80).
    const char* const texts[] = {
        "", "plain ASCII text, longer than eight bytes", "Größe € „Zitat“ – Ärger ß œ", "§ 5 BetrSichV",
        "Ω ≤ 5", "\xE2\x82", "a\xFF" "b", "😀 und 😀", "\xC2\x81 \xC2\x80 \xC2\x9F \xC2\xA0", "\xC3", "\xC0\xAF",
        "\xED\xA0\x80", "ends in \xC3\xA4", "\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA6",
    };
    for (const char* text : texts) {
        std::string expected = text;
        Utf8ToAnsi(expected);
        AnsiToUtf8(expected);
        // The text already there must survive, as the function appends.
        std::string shown = "vorher|";
        appendUtf8ThroughAnsi(shown, text, std::strlen(text));
        EXPECT_EQ(shown, "vorher|" + expected) << text;
    }
}

TEST(Encoding, PercentDecodedWherePercentIsFollowedByTwoHexDigits)
{
    // In "%%41" the first percent is followed by "%4", which is no hex pair, so it stays and the
    // second one decodes to "A". The "%00" case needs a counted string, since a literal would end
    // at the zero byte.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"ohne", "ohne"},
        {"%C3%A4%c3%b6", "äö"},
        {"a%20b%2F", "a b/"},
        {"%00", std::string(1, '\0')},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%%41", "%A"},
        {"%G1%1G", "%G1%1G"},
        {"%41", "A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(percentDecoded(in), out) << in;
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('f'), 15);
    EXPECT_EQ(hexDigitValue('F'), 15);
    EXPECT_EQ(hexDigitValue('g'), -1);
    EXPECT_EQ(hexDigitValue('\xC3'), -1);
}

}  // namespace

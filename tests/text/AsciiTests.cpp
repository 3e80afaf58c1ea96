// ASCII case folding: markup and scheme names match in any case, bytes
// above 127 (UTF-8 or Windows-1252 letters) never match an ASCII letter.

#include <gtest/gtest.h>

#include <string_view>

#include "text/Ascii.h"

namespace {

using namespace normaris::text;

TEST(Ascii, CaseFoldingTouchesAsciiLettersOnly)
{
    struct Case {
        std::string_view text, affix;
        bool starts, ends, equals;
    };
    const Case cases[] = {
        {"NORMARIS://topic/x", "normaris:", true, false, false},
        {"Datei.HTM", ".htm", false, true, false},
        {"PDF", "pdf", true, true, true},
        {"pd", "pdf", false, false, false},
        {"", "", true, true, true},
        {"\xC4rger", "\xE4rger", false, false, false},  // Ä and ä in Windows-1252
        {"\xC3\x84", "\xC3\xA4", false, false, false},  // the same in UTF-8
        {"[x", "{x", false, false, false},              // '[' + 32 is '{', no letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startsWithNoCase(c.text, c.affix), c.starts) << c.text;
        EXPECT_EQ(endsWithNoCase(c.text, c.affix), c.ends) << c.text;
        EXPECT_EQ(equalsNoCase(c.text, c.affix), c.equals) << c.text;
    }
    EXPECT_EQ(asciiLower("GeSeTz \xC4 \xC3\x84 [Z]"), "gesetz \xC4 \xC3\x84 [z]");
    EXPECT_TRUE(isSpace('\f') && isSpace('\v') && !isSpace('\xA0'));
    EXPECT_TRUE(isDigit('7') && !isDigit('\xB2') && isAlnum('z') && !isAlpha('\xE4'));
}

}  // namespace

// The plain text the quick search cuts its snippets from.

#include <gtest/gtest.h>

#include <string>

#include "search/QuickSearchImpl.h"

namespace {

// Headings, scripts and styles vanish together with their text. A paragraph or line break becomes
// a blank, and blanks in a row shrink to one: "<p>a</p><p>b</p>c<br>d" gives "a b c d".
TEST(SnippetText, BodyWithoutTagsAndWithReferencesDecoded)
{
    struct Case {
        const char* html;
        const char* text;
    };
    // A soft hyphen disappears, so "a &shy; b" leaves two blanks that become one. Unknown or
    // unterminated references stay as written.
    const Case cases[] = {
        {"", ""},
        {"<h1>BGB § 1</h1><div id=\"nsb\"><p>Die Rechtsfähigkeit</p></div>", "Die Rechtsfähigkeit"},
        {"<p>a</p><p>b</p>c<br>d", "a b c d"},
        {" a \n\t b\r\n", "a b"},
        {"&amp; &lt;b&gt; &quot;x&quot;", "& <b> \"x\""},
        {"a&nbsp;b&#160;c", "a b c"},
        {"&auml;&sect;&#xE4;", "ä§ä"},
        {"Bundes&shy;gesetz, a &shy; b", "Bundesgesetz, a b"},
        {"AT&T &unbekannt; &amp", "AT&T &unbekannt; &amp"},
        {"<p>a</p><script>x = '<p>b</p>';</script><style>p { }</style><p>c</p>", "a c"},
        {"<a href=\"x\" title=\"1 > 0\">Link</a>", "Link"},
        {"a <b", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search::quick::plainText(c.html), c.text) << c.html;
}

}  // namespace

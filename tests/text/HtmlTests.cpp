// Character references and the tag reader, as the builder, the importer's
// checks and the help contents rely on them.

#include <gtest/gtest.h>

#include <string>

#include "text/Html.h"

namespace {

using normaris::text::decodeEntities;
using normaris::text::EntityMode;
using normaris::text::HtmlReader;

TEST(Entities, DecodedAsBrowsersShowThem)
{
    struct Case {
        const char* in;
        const char* exact;
        const char* plain;  // EntityMode::PlainText
    };
    const Case cases[] = {
        {"", "", ""},
        {"ohne Verweise", "ohne Verweise", "ohne Verweise"},
        {"&auml;&Ouml;&szlig; &sect; 5", "äÖß § 5", "äÖß § 5"},
        {"a&amp;amp;b", "a&amp;b", "a&amp;b"},
        {"&lt;b&gt; &quot;x&quot; &apos;", "<b> \"x\" '", "<b> \"x\" '"},
        {"&#228;&#xE4;&#XE4;&#x20AC;", "äää€", "äää€"},
        {"&#x1F600;", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // The no-break space and the soft hyphen, by name and by number.
        {"a&nbsp;b&#160;c", "a\xC2\xA0" "b\xC2\xA0" "c", "a b c"},
        {"Bundes&shy;gesetz&#173;", "Bundes\xC2\xAD" "gesetz\xC2\xAD", "Bundesgesetz"},
        // Numbers that name no character.
        {"&#0;|&#xD800;|&#x110000;|&#1114112;|&#9999999999;", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD",
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        // What is no reference stays as written.
        {"&unbekannt; &amp &#; &#x; &#12a; & ; AT&T", "&unbekannt; &amp &#; &#x; &#12a; & ; AT&T",
         "&unbekannt; &amp &#; &#x; &#12a; & ; AT&T"},
        {"&#x00000000041;", "&#x00000000041;", "&#x00000000041;"},
        {"&amp", "&amp", "&amp"},
        {"&AMP; &Auml", "&AMP; &Auml", "&AMP; &Auml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeEntities(c.in), c.exact) << c.in;
        EXPECT_EQ(decodeEntities(c.in, EntityMode::PlainText), c.plain) << c.in;
    }
}

// Each token as one line: T[text], R[raw text], or <name a=v ...> with
// "/" for closing, "/>" for self-closing, "..." for unterminated, @line.
std::string tokens(const std::string& html)
{
    HtmlReader reader(html);
    std::string out;
    for (HtmlReader::Token token; (token = reader.next()) != HtmlReader::Token::End;) {
        if (token == HtmlReader::Token::Text) {
            out += "T[" + std::string(reader.text()) + "]";
        } else if (token == HtmlReader::Token::RawText) {
            out += "R[" + std::string(reader.text()) + "]";
        } else {
            const auto& tag = reader.tag();
            out += tag.closing ? "</" : "<";
            out += tag.name;
            for (const auto& attribute : tag.attributes)
                out += " " + attribute.name + "=" + attribute.value;
            out += tag.selfClosing ? "/>" : ">";
            if (!tag.terminated)
                out += "...";
            if (reader.line() > 1)
                out += "@" + std::to_string(reader.line());
        }
        out += "|";
    }
    return out;
}

TEST(HtmlReader, TokensOfFragments)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"nur Text", "T[nur Text]|"},
        {"<p>Ge<b>setz</b></p>", "<p>|T[Ge]|<b>|T[setz]|</b>|</p>|"},
        // Attributes with and without quotes, names in any case, bare names.
        {"<A HREF=\"x.htm\" Class='a b' id=n1 checked>", "<a href=x.htm class=a b id=n1 checked=>|"},
        {"<a href = \"x y\"title=t>", "<a href=x y title=t>|"},
        {"<img src=bild.png/><br/><br />", "<img src=bild.png/>|<br/>|<br/>|"},
        {"<a href=x&amp;y>", "<a href=x&amp;y>|"},
        {"<param name=\"Name\" value=\"a > b\">", "<param name=Name value=a > b>|"},
        {"<o:p></o:p><my-tag>", "<o:p>|</o:p>|<my-tag>|"},
        // Comments, declarations and instructions are passed over.
        {"a<!-- <a href=\"no\"> -->b", "T[a]|T[b]|"},
        {"<!DOCTYPE html><?xml version=\"1.0\"?><p>", "<p>|"},
        {"a<!-- nie zu Ende <p>", "T[a]|"},
        // A "<" that opens no tag is text.
        {"a < b <= c <3 <", "T[a < b <= c <3 <]|"},
        {"x</ y", "T[x</ y]|"},
        // Unterminated tags and values end with the fragment.
        {"<a href=\"x.htm", "<a href=x.htm>...|"},
        {"text<p class=a", "T[text]|<p class=a>...|"},
        {"<a href='x>y</a>", "<a href=x>y</a>>...|"},
        // Script and style contents are raw text, whatever they hold.
        {"<script>if (a<b) x='</p>';</SCRIPT>n", "<script>|R[if (a<b) x='</p>';]|</script>|T[n]|"},
        {"<style>p{}</style><style></style>", "<style>|R[p{}]|</style>|<style>|</style>|"},
        {"<script>nie zu Ende", "<script>|R[nie zu Ende]|"},
        // The line of each tag.
        {"<p>\n<a\nhref=x>\n\n</a>", "<p>|T[\n]|<a href=x>@2|T[\n\n]|</a>@5|"},
    };
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(tokens(html), expected) << html;
}

TEST(HtmlReader, AttributeLookUpTakesTheFirstOfAName)
{
    HtmlReader reader("<object TYPE=\"text/sitemap\" type=other>");
    ASSERT_EQ(reader.next(), HtmlReader::Token::Tag);
    EXPECT_EQ(reader.tag().attribute("type"), "text/sitemap");
    EXPECT_EQ(reader.tag().find("name"), nullptr);
    EXPECT_EQ(reader.tag().attribute("name"), "");
    EXPECT_EQ(reader.begin(), 0u);
    EXPECT_EQ(reader.end(), 39u);
    EXPECT_EQ(reader.next(), HtmlReader::Token::End);
    EXPECT_EQ(reader.next(), HtmlReader::Token::End);
}

// An element passed over whole: reading goes on behind it, never back.
TEST(HtmlReader, SkipsToWhereTheCallerSays)
{
    const std::string html = "<p class=kopfzeile>Kopf</p><p>Text";
    HtmlReader reader(html);
    ASSERT_EQ(reader.next(), HtmlReader::Token::Tag);
    EXPECT_EQ(reader.text(), "<p class=kopfzeile>");
    reader.skipTo(html.find("</p>") + 4);
    ASSERT_EQ(reader.next(), HtmlReader::Token::Tag);
    EXPECT_EQ(reader.begin(), html.find("<p>"));
    reader.skipTo(0);
    ASSERT_EQ(reader.next(), HtmlReader::Token::Text);
    EXPECT_EQ(reader.text(), "Text");
    reader.skipTo(html.size() + 10);
    EXPECT_EQ(reader.next(), HtmlReader::Token::End);
}

}  // namespace

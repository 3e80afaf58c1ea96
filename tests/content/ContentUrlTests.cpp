/*
 * Checks how content URLs are split into kind, argument and popup flag, how two of them compare,
 * and what the builder functions return. A table drives the parser with accepted and rejected
 * text; the later tests construct single URLs and read them back through the same accessors.
 * Rejection shows as an InvalidUrlException, which carries the offending text and can come from
 * the constructor or from a builder.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/ContentUrl.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

namespace {

// In a row with valid set to false, kind, argument and popup are filler that the test does not
// read.
struct UrlCase {
    const char* text;
    bool valid;
    UrlKind kind;
    const char* argument;
    bool popup;
};

// Scheme and host match in any case, while the argument keeps its own. On a topic the text from
// the last question mark on is cut off, and it sets the flag only if it is exactly popup, in any
// case: abc?x?POPUP gives abc?x with the flag, abc?popup?x gives abc?popup without it. A leading
// pdf or execute is taken off the topic argument and picks the kind. The pall, images and res rows
// with a question mark are rejected.
const UrlCase urlCases[] = {
    {"normaris://topic/abc", true, UrlKind::Topic, "abc", false},
    {"NORMARIS://Topic/abc?popup", true, UrlKind::Topic, "abc", true},
    {"normaris://topic/abc?x?POPUP", true, UrlKind::Topic, "abc?x", true},
    {"normaris://topic/pdfGuide", true, UrlKind::Pdf, "Guide", false},
    {"normaris://topic/executeANNOTATE", true, UrlKind::Execute, "ANNOTATE", false},
    {"normaris://pall/abc", true, UrlKind::PrintAll, "abc", false},
    {"normaris://images/x1.gif", true, UrlKind::Image, "x1.gif", false},
    {"normaris://res/common.css", true, UrlKind::Resource, "common.css", false},
    {"normaris://topic/", true, UrlKind::Topic, "", false},
    {"normaris://topic/abc?Popup", true, UrlKind::Topic, "abc", true},
    {"normaris://topic/abc?popups", true, UrlKind::Topic, "abc", false},
    {"normaris://topic/abc?popup#x", true, UrlKind::Topic, "abc", false},
    {"normaris://topic/abc?popup=1", true, UrlKind::Topic, "abc", false},
    {"normaris://topic/abc?popup?x", true, UrlKind::Topic, "abc?popup", false},
    {"normaris://topic/PDFx", true, UrlKind::Pdf, "x", false},
    {"normaris://topic/EXECUTEcalc", true, UrlKind::Execute, "calc", false},
    {"normaris://topic/pdf", true, UrlKind::Pdf, "", false},
    {"normaris://topic/pdfA?popup", true, UrlKind::Pdf, "A", true},
    {"normaris://topic/a%20b", true, UrlKind::Topic, "a%20b", false},
    {"normaris://topic/ a ", true, UrlKind::Topic, " a ", false},
    {"normaris://pall/", true, UrlKind::PrintAll, "", false},
    {"normaris://images/", true, UrlKind::Image, "", false},
    {"normaris://res/a.css?v", false, UrlKind::Topic, "", false},
    {"normaris://res/a.css?", false, UrlKind::Topic, "", false},
    {"normaris://pall/abc?popup", false, UrlKind::Topic, "", false},
    {"normaris://images/x.gif?1", false, UrlKind::Topic, "", false},
    {"file:///c:/x", false, UrlKind::Topic, "", false},
    {"normaris://topicx", false, UrlKind::Topic, "", false},
    {"normaris://topic", false, UrlKind::Topic, "", false},
    {"normaris:/topic/abc", false, UrlKind::Topic, "", false},
    {"", false, UrlKind::Topic, "", false},
    {" normaris://topic/abc", false, UrlKind::Topic, "", false},
};

TEST(ContentUrl, ParsesTheTable)
{
    for (const UrlCase& c : urlCases) {
        SCOPED_TRACE(c.text);
        if (!c.valid) {
            try {
                CContentUrl url(c.text);
                // Reached only when the constructor accepted the text, so a missing exception
                // fails the row.
                ADD_FAILURE() << "parsed as valid";
            } catch (const InvalidUrlException& e) {
                EXPECT_EQ(e.url(), c.text);
                EXPECT_EQ(e.message(), ansi("Ungültige URL"));
            }
            continue;
        }
        const CContentUrl url(c.text);
        EXPECT_EQ(url.GetKind(), c.kind);
        EXPECT_EQ(url.GetArgument(), c.argument);
        EXPECT_EQ(url.IsPopup(), c.popup);
        EXPECT_EQ(url.GetText(), c.text);
    }
}

TEST(ContentUrl, KeepsEightBitTextAsGiven)
{
    // "Übersicht" in Windows-1252; bytes above 127 never fold.
    const std::string id = ansi("Übersicht");
    const CContentUrl url("normaris://topic/" + id);
    EXPECT_EQ(url.GetArgument(), id);
    // Pins down what ansi produced: the single byte 0xDC for Ü, not the two bytes of UTF-8.
    EXPECT_EQ(std::string(1, '\xDC'), id.substr(0, 1));
    // 0xD0 is not "p" in any case.
    EXPECT_EQ(CContentUrl("normaris://topic/\xD0" "df").GetKind(), UrlKind::Topic);
}

TEST(ContentUrl, ComparesKindPopupAndArgument)
{
    const CContentUrl base("normaris://topic/abc");
    EXPECT_EQ(base, CContentUrl("normaris://TOPIC/abc"));
    // The query that parsing drops does not count, although the two texts differ.
    EXPECT_EQ(base, CContentUrl("normaris://topic/abc?x"));
    EXPECT_NE(base, CContentUrl("normaris://topic/ABC"));
    EXPECT_NE(base, CContentUrl("normaris://topic/abc?popup"));
    EXPECT_NE(base, CContentUrl("normaris://pall/abc"));
    // The EXPECT_NE lines show != true for different URLs; this shows it false for equal ones.
    EXPECT_FALSE(base != CContentUrl("normaris://Topic/abc"));
    // Copies compare equal and keep the text.
    const CContentUrl copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(copy.GetText(), "normaris://topic/abc");
}

TEST(ContentUrl, BuildsTopicAndPrintAllUrls)
{
    const CContentUrl topic = MakeTopicUrl("a1");
    EXPECT_EQ(topic.GetText(), "normaris://topic/a1");
    EXPECT_EQ(topic.GetKind(), UrlKind::Topic);
    EXPECT_EQ(topic.GetArgument(), "a1");

    // The id goes through the normal parsing rules, so one that starts with pdf comes back as a
    // PDF URL with argument A.
    const CContentUrl pdf = MakeTopicUrl("pdfA");
    EXPECT_EQ(pdf.GetKind(), UrlKind::Pdf);
    EXPECT_EQ(pdf.GetArgument(), "A");

    const CContentUrl all = MakePrintAllUrl("a1");
    EXPECT_EQ(all.GetText(), "normaris://pall/a1");
    EXPECT_EQ(all.GetKind(), UrlKind::PrintAll);
    EXPECT_EQ(all.GetArgument(), "a1");

    EXPECT_THROW(MakePrintAllUrl("a?b"), InvalidUrlException);
}

}  // namespace

/*
 * Compares complete HTML pages, byte for byte, with frames spelled out here, and checks the growth
 * of the buffer type. The page writers take a database, a topic id and a sink, and the tests
 * collect the sink's output in a string. Most page tests share one open database, so a note saved
 * on "alpha" has to be removed before the next test. Failure cases also pin down how much output
 * has already reached the sink when the exception leaves a writer.
 */
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>

#include "content/PageAssembly.h"
#include "content/PageBuffer.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "tests/content/ContentFixture.h"

namespace {

// The frames, written out independently of the code that produces them.
std::string topicHead(const std::string& title)
{
    // The title is inserted between the tags without any escaping, and the body tag ends with a
    // newline, which the popup frame lacks. Mixed tag case such as "<script" closed by "</SCRIPT>"
    // is part of the expected bytes, so tidying it here would fail the comparison.
    return "<html>\n"
           "<head>\n"
           "<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
           "<title>" + title + "</title>\n"
           "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
           "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
           "<link href=\"normaris://res/nsa.css\" rel=\"stylesheet\" type=\"text/css\" media=\"screen\">\n"
           "<script src=\"normaris://res/common.js\" language=\"javascript\" type=\"text/javascript\"></script>\n"
           "<script type=\"text/javascript\" language=\"JavaScript1.2\" TITLE=\"BSSC Special Effects\" src=\"normaris://res/ehlpdhtm.js\" name=\"EHELP_DHTM\"></SCRIPT>\n"
           "</head>\n"
           "<BODY OnResize=\"resize();\" onbeforeprint=\"resetResize();\" onafterprint=\"resize();\" >\n";
}

// Unlike the topic frame, this one has an empty title, fewer links and no newline after the body
// tag, so the topic's HTML follows directly on the same line.
const std::string popupHead =
    "<html>\n"
    "<head>\n"
    "<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
    "<title></title>\n"
    "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<script type=\"text/javascript\" language=\"JavaScript1.2\" TITLE=\"BSSC Special Effects\" src=\"normaris://res/ehlpdhtm.js\" name=\"EHELP_DHTM\"></SCRIPT>\n"
    "</head>\n"
    "<BODY oncontextmenu=\"return false\">";

// The style block hides the body on screen only, so the page shows its content when printed but
// not in a window.
const std::string printAllHead =
    "<html>\n"
    "<head>\n"
    "<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
    "<title></title>\n"
    "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<style type=\"text/css\">\n"
    "@media screen\n"
    "{\n"
    "\tbody {\n"
    "\t\tvisibility: hidden;\n"
    "\t}\n"
    "}\n"
    "</style>\n"
    "</head>\n"
    "<body oncontextmenu=\"return false\">\n";

// Expected between the frame and the topic's own HTML, and only when the topic has a non-empty
// annotation.
const std::string marker =
    "<div id=\"clip\"><a href=\"executeANNOTATE\"><img src=\"res://normaris.exe/clip.png\" alt=\"Clip\" "
    "border=\"0\"></a></div>\n";
// Follows every topic of a print-all page, the last one included, so it is a terminator rather
// than something placed between topics.
const std::string sep = "<p><hr/></p>";

// The two escaped bytes are a UTF-8 "ü", matching the charset that the page frames declare.
const std::string alphaHtml = "<h1>Alpha</h1>\n<p>\xC3\xBC</p>";

// Opens the library once for the whole suite. The tests therefore see each other's changes to it
// unless these are undone.
class PageAssembly : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new ContentDatabase(contentfixture::libraryPath()); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    // Runs after each test, also after one with failed expectations, so that a leftover note on
    // "alpha" cannot add the marker to a later test's page.
    void TearDown() override { db->deleteAnnotation("alpha"); }

    static ContentDatabase* db;
};

ContentDatabase* PageAssembly::db = nullptr;

// An empty note counts as no annotation, but a single space is enough for the marker: the rule is
// about length, not about visible text. Each row sets or deletes the note first, since the rows
// share one database.
TEST_F(PageAssembly, TopicPageFollowsTheAnnotation)
{
    struct Case {
        const char* note;  // nullptr: no annotation row
        bool marked;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {" ", true}, {"Meine Notiz\nzweite Zeile", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note ? c.note : "(none)");
        if (c.note)
            db->saveAnnotation("alpha", c.note);
        else
            db->deleteAnnotation("alpha");
        std::string page;
        StringSink sink(page);
        WriteTopicPage(*db, "alpha", sink);
        // The title goes in unescaped, "%s" included.
        EXPECT_EQ(page, topicHead("Alpha <&> %s") + (c.marked ? marker : "") + alphaHtml + "</body></html>");
    }
}

// A topic with an empty title still gets a page, with an empty title element, rather than an
// error.
TEST_F(PageAssembly, TopicPageWithEmptyTitle)
{
    std::string page;
    StringSink sink(page);
    WriteTopicPage(*db, "gamma", sink);
    EXPECT_EQ(page, topicHead("") + "<p>Gamma</p></body></html>");
}

// The note is saved first so that the missing marker proves something: the same topic shown as a
// normal page would carry it.
TEST_F(PageAssembly, PopupPageHasNoTitleAndNoMarker)
{
    db->saveAnnotation("alpha", "Notiz");
    std::string page;
    StringSink sink(page);
    WritePopupPage(*db, "alpha", sink);
    EXPECT_EQ(page, popupHead + alphaHtml + "</body></html>");
}

// Asking for one topic prints the whole group it belongs to. A topic in two groups brings in both,
// one after the other, and duplicates are kept, which is why "gamma" appears twice in the second
// row.
TEST_F(PageAssembly, PrintAllPageInTopicIdOrder)
{
    struct Case {
        const char* id;
        std::string body;
    };
    const Case cases[] = {
        // zeta (1) before alpha (2) whatever their ids; gamma (3) joined later.
        {"alpha", "<p>Zeta-Text</p>" + sep + alphaHtml + sep + "<p>Gamma</p>" + sep},
        // gamma is in "vo" and "other": both groups, itself twice.
        {"gamma", "<p>Zeta-Text</p>" + sep + alphaHtml + sep + "<p>Gamma</p>" + sep + "<p>Gamma</p>" + sep +
                      "<p><img id=\"pic\" src=\"normaris://images/pic.png\"></p>" + sep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string page;
        StringSink sink(page);
        WritePrintAllPage(*db, c.id, sink);
        // This page ends with a newline after the closing html tag, while the topic and popup
        // pages do not.
        EXPECT_EQ(page, printAllHead + c.body + "</body></html>\n");
    }
}

// An unknown id stops the topic writer before its first byte, because the kept text is empty. The
// popup and print-all writers have already sent their head by then, and nothing takes it back.
// Callers that must not show half a page have to hold the output until the writer returns.
TEST_F(PageAssembly, FailuresKeepWhatWasWritten)
{
    struct Case {
        const char* name;
        // The three writers share this signature, so one loop can drive them all.
        void (*write)(ContentDatabase&, const std::string&, ByteSink&);
        const char* id;
        std::string kept;
    };
    const Case cases[] = {
        {"topic, unknown id", WriteTopicPage, "nope", ""},
        {"popup, unknown id", WritePopupPage, "nope", popupHead},
        {"print-all, unknown id", WritePrintAllPage, "nope", printAllHead},
        {"print-all, in no group", WritePrintAllPage, "lonely", printAllHead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page;
        StringSink sink(page);
        EXPECT_THROW(c.write(*db, c.id, sink), DataNotFoundException);
        EXPECT_EQ(page, c.kept);
    }
}

// Libraries of other publishers keep the FTS3 table beside the topics; the
// pages come out the same from either form.
TEST(PageAssemblyForms, SamePagesFromEitherFullTextTable)
{
    for (normaris::build::FulltextForm form : normaris::build::fulltextForms) {
        SCOPED_TRACE(normaris::build::fulltextFormName(form));
        // A fresh directory for each form keeps the two libraries apart. The database is declared
        // later and so is destroyed, and its file closed, before the directory object goes.
        normaris::test::TempDir dir;
        const std::string path = dir.file("normaris.dat");
        contentfixture::buildLibrary(path, form);
        ContentDatabase db(path);
        std::string topic, popup, printAll, picture;
        StringSink topicSink(topic), popupSink(popup), printAllSink(printAll), pictureSink(picture);
        WriteTopicPage(db, "alpha", topicSink);
        WritePopupPage(db, "alpha", popupSink);
        WritePrintAllPage(db, "alpha", printAllSink);
        db.fetchImage("pic.png", pictureSink);
        EXPECT_EQ(topic, topicHead("Alpha <&> %s") + alphaHtml + "</body></html>");
        EXPECT_EQ(popup, popupHead + alphaHtml + "</body></html>");
        EXPECT_EQ(printAll, printAllHead + "<p>Zeta-Text</p>" + sep + alphaHtml + sep + "<p>Gamma</p>" + sep +
                                "</body></html>\n");
        EXPECT_EQ(picture, contentfixture::tinyPng());
        // The title comes back in Windows-1252, not UTF-8. The literal is split because "b" is a
        // hex digit and would otherwise be read as part of the escape.
        EXPECT_EQ(db.topicTitle("\xDC" "bung"), "\xDC" "bung");
    }
}

// Capacity stays at a multiple of 16384. One byte gives 16384, and 16383 more fill it exactly
// without growth. The next byte makes 16385 and moves it to 32768. Another 40000 make 56385, which
// needs 65536.
TEST(PageBufferTest, GrowsInSteps)
{
    PageBuffer buffer;
    EXPECT_EQ(buffer.capacity(), 0u);
    buffer.append("x", 1);
    EXPECT_EQ(buffer.capacity(), 16384u);
    buffer.append(std::string(16383, 'y'));
    EXPECT_EQ(buffer.capacity(), 16384u);
    buffer.append("z", 1);
    EXPECT_EQ(buffer.capacity(), 32768u);
    buffer.append(std::string(40000, 'w'));
    EXPECT_EQ(buffer.size(), 56385u);
    EXPECT_EQ(buffer.capacity(), 65536u);
    const std::string text = buffer.str();
    EXPECT_EQ(text.substr(0, 1), "x");
    // Index 16384 holds the first byte written after the buffer grew, so this and the neighbouring
    // checks show that old and new content both survived growth.
    EXPECT_EQ(text.substr(16384, 1), "z");
    EXPECT_EQ(text.back(), 'w');
}

// A count that would wrap the size arithmetic is refused, nothing copied.
TEST(PageBufferTest, RefusesCountsThatWrap)
{
    PageBuffer buffer;
    buffer.append("abc", 3);
    // Only one byte stands behind the pointer, so the refusal has to come before any copying;
    // otherwise the copy would read far past it.
    const char byte = 'x';
    // With 3 bytes stored, the largest count wraps the plain sum to 2. The second gives a sum of
    // exactly the maximum, which does not wrap until it is rounded up to a step. The third lands
    // just above the last multiple of the step, so rounding up wraps as well.
    for (std::size_t count : {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() - 3,
                              std::numeric_limits<std::size_t>::max() - PageBuffer::growBytes}) {
        EXPECT_THROW(buffer.append(&byte, count), std::bad_alloc);
        EXPECT_EQ(buffer.str(), "abc");
        // The capacity is still that of the first append, so a refused call leaves the buffer as
        // it was.
        EXPECT_EQ(buffer.capacity(), PageBuffer::growBytes);
    }
}

}  // namespace

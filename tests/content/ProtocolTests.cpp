/*
 * Drives the protocol object the way a host would: Start with a URL and a sink, then Read until
 * the data ends. A recording sink and a recording message box turn the side effects into lists, so
 * a test can compare what was reported, in what order, and whether the user was warned. Expected
 * bodies come from calling the page writers directly on the same database. One group of cases runs
 * against a broken library to reach the database errors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/ContentProtocol.h"
#include "content/PageAssembly.h"
#include "store/ContentDatabase.h"
#include "store/MessageBox.h"
#include "tests/content/ContentFixture.h"
#include "text/Encoding.h"

namespace {

// Turns each report into one string, so that order and arguments are checked by comparing a single
// list. For the result text only null or not null is kept.
struct RecordingSink : ProtocolSink {
    void ReportProgress(std::uint32_t statusCode, const std::string& text) override
    {
        calls.push_back("progress " + std::to_string(statusCode) + " " + text);
    }
    void ReportData(std::uint32_t flags, std::uint64_t progress, std::uint64_t progressMax) override
    {
        calls.push_back("data " + std::to_string(flags) + " " + std::to_string(progress) + " " +
                        std::to_string(progressMax));
    }
    void ReportResult(HRESULT result, std::uint32_t error, const char* text) override
    {
        calls.push_back("result " + std::to_string(result) + " " + std::to_string(error) +
                        (text ? " text" : " null"));
    }
    std::vector<std::string> calls;
};

// Records every box instead of showing it.
class BoxRecorder {
public:
    // The installed function captures this, so the recorder must stay where it is while it is
    // installed. The destructor puts the previous function back before boxes is destroyed.
    BoxRecorder()
    {
        m_previous = setMessageBoxFunction([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return BoxResult::Ok;
        });
    }
    ~BoxRecorder() { setMessageBoxFunction(m_previous); }
    std::vector<MessageBoxRequest> boxes;

private:
    MessageBoxFunction m_previous;
};

std::string drain(CQenPluggableProtocol& protocol)
{
    std::string bytes;
    char chunk[1000];
    std::uint32_t count = 0;
    // The return value alone tells the end of the data. On S_FALSE the count is left as it was, so
    // it must not be used to append anything.
    while (protocol.Read(chunk, sizeof chunk, &count) == S_OK)
        bytes.append(chunk, count);
    return bytes;
}

// Calls one of the page writers directly, which gives the bytes the protocol is expected to serve
// for that id.
std::string assembled(ContentDatabase& db, void (*write)(ContentDatabase&, const std::string&, ByteSink&),
                      const std::string& id)
{
    std::string page;
    StringSink sink(page);
    write(db, id, sink);
    return page;
}

TEST(ContentMimeTypeTest, LooksAtTheEndOfTheWholeUrl)
{
    // The last characters decide, compared without regard to case, and text/html is the fallback.
    // The dot is part of the match: .js is JavaScript, while js and x.json are not. A query
    // belongs to the text, so a.gif?popup no longer ends in .gif.
    const std::pair<const char*, const char*> cases[] = {
        {"normaris://images/a.gif", "image/gif"},
        {"normaris://images/A.GIF", "image/gif"},
        {"normaris://images/a.png", "image/png"},
        {"normaris://images/A.JPG", "image/jpeg"},
        {"normaris://images/a.jpeg", "text/html"},
        {"normaris://images/a", "text/html"},
        {"normaris://res/common.css", "text/css"},
        {"normaris://res/x.js", "text/javascript"},
        {"normaris://res/x.JS", "text/javascript"},
        {"normaris://res/x.json", "text/html"},
        {"normaris://topic/a.gif?popup", "text/html"},
        {"normaris://topic/abc", "text/html"},
        {"normaris://pall/abc", "text/html"},
        {"", "text/html"},
        {"js", "text/html"},
        {".js", "text/javascript"},
    };
    for (const auto& [url, type] : cases)
        EXPECT_EQ(ContentMimeType(url), type) << url;
}

class Protocol : public ::testing::Test {
protected:
    // Both libraries are opened once for the whole suite and shared by its tests, which make their
    // own protocol objects on top.
    static void SetUpTestSuite()
    {
        db = new ContentDatabase(contentfixture::libraryPath());
        broken = new ContentDatabase(contentfixture::brokenLibraryPath());
    }
    static void TearDownTestSuite()
    {
        delete db;
        delete broken;
        db = broken = nullptr;
    }
    static ContentDatabase* db;
    static ContentDatabase* broken;
};

ContentDatabase* Protocol::db = nullptr;
ContentDatabase* Protocol::broken = nullptr;

TEST_F(Protocol, ReadDrainsInSteps)
{
    CQenPluggableProtocol protocol(*db);
    RecordingSink sink;
    ASSERT_EQ(protocol.Start("normaris://res/big.bin", sink), S_OK);
    std::vector<char> buffer(16384);
    // The resource has 40000 bytes: 16384 + 16384 + 7232. The short last step still returns S_OK;
    // S_FALSE comes only with the call after it.
    const std::uint32_t expected[] = {16384, 16384, 7232};
    std::string bytes;
    for (std::uint32_t step : expected) {
        std::uint32_t count = 0;
        ASSERT_EQ(protocol.Read(buffer.data(), 16384, &count), S_OK);
        EXPECT_EQ(count, step);
        bytes.append(buffer.data(), count);
    }
    // The odd starting value shows that Read does not write the count once the data has ended.
    std::uint32_t untouched = 4711;
    EXPECT_EQ(protocol.Read(buffer.data(), 16384, &untouched), S_FALSE);
    EXPECT_EQ(untouched, 4711u);
    EXPECT_EQ(bytes, contentfixture::bigResource());
}

TEST_F(Protocol, ServesEveryKind)
{
    struct Case {
        std::string url;
        std::string mime;
        std::string body;
    };
    const Case cases[] = {
        {"normaris://topic/alpha", "text/html", assembled(*db, WriteTopicPage, "alpha")},
        {"NORMARIS://TOPIC/alpha?Popup", "text/html", assembled(*db, WritePopupPage, "alpha")},
        {"normaris://pall/alpha", "text/html", assembled(*db, WritePrintAllPage, "alpha")},
        {"normaris://images/pic.png", "image/png", contentfixture::tinyPng()},
        {"normaris://res/big.bin", "text/html", contentfixture::bigResource()},
        {ansi("normaris://topic/Übung"), "text/html", assembled(*db, WriteTopicPage, ansi("Übung"))},
        {"normaris://topic/d'Art", "text/html", assembled(*db, WriteTopicPage, "d'Art")},
        // The view diverts these; one that arrives anyway is an empty page.
        {"normaris://topic/executeANNOTATE", "text/html", ""},
        {"normaris://topic/pdfGuide", "text/html", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        BoxRecorder recorder;
        CQenPluggableProtocol protocol(*db);
        RecordingSink sink;
        ASSERT_EQ(protocol.Start(c.url, sink), S_OK);
        const std::string size = std::to_string(c.body.size());
        // Start makes these three calls itself, in this order and before the first Read. The data
        // call carries the body size both as progress and as maximum, because the whole body is
        // announced at once.
        const std::vector<std::string> calls = {"progress 22 " + c.mime, "data 13 " + size + " " + size,
                                                "result 0 0 null"};
        EXPECT_EQ(sink.calls, calls);
        EXPECT_EQ(drain(protocol), c.body);
        EXPECT_TRUE(recorder.boxes.empty());
    }
    // The table only compares the protocol with the writers, so two pages lacking their text would
    // still match. This shows that there is real content behind the umlaut id.
    EXPECT_NE(assembled(*db, WriteTopicPage, ansi("Übung")).find("<p>Umlaut</p>"), std::string::npos);
}

TEST_F(Protocol, FailuresReportNothingAndWarn)
{
    int owner = 0;  // stands for the main window
    struct Case {
        ContentDatabase* database;
        std::string url;
        HRESULT result;
        bool box;
        std::string text;
        std::string caption;
    };
    const std::string notFound = ansi("Die angeforderten Daten konnten nicht gefunden werden");
    const Case cases[] = {
        {db, "normaris://res/a.css?x", INET_E_INVALID_URL, false, "", ""},
        {db, "http://example.org/", INET_E_INVALID_URL, false, "", ""},
        {db, "normaris://topic/nope", INET_E_OBJECT_NOT_FOUND, true, "normaris://topic/nope", notFound},
        {db, "normaris://topic/nope?popup", INET_E_OBJECT_NOT_FOUND, true, "normaris://topic/nope?popup", notFound},
        {db, "normaris://topic/", INET_E_OBJECT_NOT_FOUND, true, "normaris://topic/", notFound},
        {db, "normaris://pall/lonely", INET_E_OBJECT_NOT_FOUND, true, "normaris://pall/lonely", notFound},
        {db, "normaris://images/none.gif", INET_E_OBJECT_NOT_FOUND, true, "normaris://images/none.gif", notFound},
        {db, "normaris://res/none.css", INET_E_OBJECT_NOT_FOUND, true, "normaris://res/none.css", notFound},
        // What the page asked for is shown short, its control characters escaped.
        {db, "normaris://topic/" + std::string(300, 'x'), INET_E_OBJECT_NOT_FOUND, true,
         "normaris://topic/" + std::string(183, 'x') + ansi("…"), notFound},
        {db, "normaris://topic/a\x01\x1b" "b", INET_E_OBJECT_NOT_FOUND, true, "normaris://topic/a\\x01\\x1Bb", notFound},
        {broken, "normaris://images/pic.png", INET_E_DATA_NOT_AVAILABLE, true, ansi("Länge stimmt nicht überein"),
         "Fehler bei Datenbankabfrage"},
        {broken, "normaris://res/big.bin", INET_E_DATA_NOT_AVAILABLE, true, ansi("Länge stimmt nicht überein"),
         "Fehler bei Datenbankabfrage"},
        {broken, "normaris://pall/alpha", INET_E_DATA_NOT_AVAILABLE, true, "SQLITE_ERROR[1]: ", "SQL Fehler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        BoxRecorder recorder;
        CQenPluggableProtocol protocol(*c.database, &owner);
        RecordingSink sink;
        EXPECT_EQ(protocol.Start(c.url, sink), c.result);
        EXPECT_TRUE(sink.calls.empty());
        // Read after a failed Start behaves as it does at the end of the data and leaves the count
        // alone.
        std::uint32_t count = 4711;
        char byte;
        EXPECT_EQ(protocol.Read(&byte, 1, &count), S_FALSE);
        EXPECT_EQ(count, 4711u);
        // Ends the test on a wrong number of boxes, since front() on an empty vector is undefined.
        ASSERT_EQ(recorder.boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            const MessageBoxRequest& box = recorder.boxes.front();
            // SQLite's own error text follows the code in the message.
            EXPECT_EQ(box.text.substr(0, c.text.size()), c.text);
            // Only the SQL row may have more text behind the expected part; the others must match
            // to the last character.
            if (c.caption != "SQL Fehler") {
                EXPECT_EQ(box.text, c.text);
            }
            EXPECT_EQ(box.caption, c.caption);
            EXPECT_EQ(box.icon, BoxIcon::Warning);
            EXPECT_EQ(box.buttons, BoxButtons::Ok);
            EXPECT_EQ(box.owner, &owner);
        }
    }
    // A failed lookup leaves the database usable.
    CQenPluggableProtocol again(*db);
    RecordingSink sink;
    EXPECT_EQ(again.Start("normaris://topic/alpha", sink), S_OK);
}

}  // namespace

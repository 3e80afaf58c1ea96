/*
 * Runs the page command in process and compares what it prints with pages assembled directly from
 * the same library. Successful runs must match byte for byte and leave stderr empty; failing runs
 * must return a nonzero status, print nothing on stdout and name the cause on stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/PageAssembly.h"
#include "content/PageCommand.h"
#include "store/ContentDatabase.h"
#include "tests/content/ContentFixture.h"
#include "text/Encoding.h"

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun page(std::vector<std::string> args)
{
    // The command name takes the place of argv[0]. It goes in before any pointer is taken, because
    // inserting can move the strings that argv points to.
    args.insert(args.begin(), "page");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = pageCommand(static_cast<int>(argv.size()), argv.data());
    CommandRun run{status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    return run;
}

TEST(PageCommand, WritesTheAssembledPages)
{
    const std::string& lib = contentfixture::libraryPath();
    std::string topic, popup, all, umlaut;
    {
        // The block ends the life of the database and the sinks before the command opens the same
        // library itself and before the strings are compared.
        ContentDatabase db(lib);
        StringSink t(topic), p(popup), a(all), u(umlaut);
        WriteTopicPage(db, "alpha", t);
        WritePopupPage(db, "alpha", p);
        WritePrintAllPage(db, "alpha", a);
        WriteTopicPage(db, ansi("Übung"), u);
    }
    struct Case {
        std::vector<std::string> args;
        const std::string& expected;
    };
    // The option may stand before or after the two operands. The last row passes the id in UTF-8,
    // C3 9C for Ü, and expects the page that the Windows-1252 id gives.
    const Case cases[] = {
        {{lib, "alpha"}, topic},
        {{lib, "alpha", "--popup"}, popup},
        {{"--print-all", lib, "alpha"}, all},
        // The terminal speaks UTF-8.
        {{lib, "\xC3\x9C" "bung"}, umlaut},
    };
    for (const Case& c : cases) {
        const CommandRun run = page(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
        EXPECT_EQ(run.err, "");
    }
}

TEST(PageCommand, FailsWithAMessage)
{
    const std::string& lib = contentfixture::libraryPath();
    struct Case {
        std::vector<std::string> args;
        std::string message;  // UTF-8
    };
    const Case cases[] = {
        {{lib, "nope"}, "Angeforderte Daten konnten nicht gefunden werden"},
        {{lib, "lonely", "--print-all"}, "Angeforderte Daten konnten nicht gefunden werden"},
        {{"/nonexistent/x.dat", "alpha"}, "Kann Datei '/nonexistent/x.dat' nicht \xC3\xB6" "ffnen"},
        {{lib}, "Aufruf: normaris-build page"},
        {{lib, "alpha", "--popup", "--print-all"}, "Aufruf: normaris-build page"},
        {{lib, "alpha", "--weird"}, "Aufruf: normaris-build page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CommandRun run = page(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        // Searched as a substring, so text before or after the expected message does not matter.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace

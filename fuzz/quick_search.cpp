// The quick search from the typed text on: what it makes of the text, the
// result page and the suggestions, on both forms of a small library's
// full-text table, with and without the title index. Whatever is typed,
// nothing throws; a search without hits says why; the page is whole.
//
// An input is the typed text, in Windows-1252.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/QuickPage.h"
#include "fuzz/ScratchFolder.h"
#include "search/QuickSearch.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "tests/support/Sql.h"
#include "tests/search/QuickFixture.h"

namespace {

// Aborts so that the fuzzer stops and keeps the input. The detail is printed as a C string, so
// typed text with a zero byte shows only up to it.
[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

struct Libraries {
    std::filesystem::path folder;
    std::vector<std::unique_ptr<CppSQLite3DB>> connections;
    std::vector<std::unique_ptr<search::QuickSearch>> engines;

    // The engines were built on the connections, so they go first, and the connections close
    // before their files are deleted. The error code form of remove_all keeps a failed deletion
    // from throwing out of the destructor.
    ~Libraries()
    {
        engines.clear();
        connections.clear();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void build(Libraries& l)
{
    {
        l.folder = makeScratchFolder();
        int n = 0;
        for (const auto form : normaris::build::fulltextForms) {
            // Two files per form: the first form gets 0.dat with the title table and 1.dat without
            // it, the next 2.dat and 3.dat.
            for (const bool titles : {true, false}) {
                const std::string path = (l.folder / (std::to_string(n++) + ".dat")).string();
                searchtest::buildStatutes(path, form);
                // The table is dropped while the file can still be written; the connection below
                // is read-only.
                if (!titles) {
                    try {
                        normaris::test::Sql(path).exec("DROP TABLE quicktitles");
                    } catch (const normaris::build::SqliteError& error) {
                        fail("fixture", error.what());
                    }
                }
                auto connection = std::make_unique<CppSQLite3DB>();
                connection->open(path.c_str(), SQLITE_OPEN_READONLY);
                l.engines.push_back(std::make_unique<search::QuickSearch>(*connection));
                l.connections.push_back(std::move(connection));
            }
        }
    }
}

Libraries& libraries()
{
    static Libraries libs;
    // Runs on the first call only, for its side effect; later inputs share the same libraries.
    static const bool built = (build(libs), true);
    (void)built;
    return libs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string typed(reinterpret_cast<const char*>(data), size);
    for (const auto& engine : libraries().engines) {
        try {
            const search::QuickResult result = engine->run(typed);
            if (result.hitCount == 0 && result.hint.empty())
                fail("no hits, no hint", typed);
            int shown = 0;
            for (const auto& group : result.groups)
                shown += static_cast<int>(group.hits.size());
            // The page may hold fewer hits than were counted, but not more and not none: of 120
            // hits, 50 shown passes, 121 or 0 fails.
            if (shown > result.hitCount || (result.hitCount > 0 && shown == 0))
                fail("hits shown", typed);
            QuickPageRequest request;
            request.text = typed;
            request.from = "abc.p1";
            std::string page;
            StringSink sink(page);
            WriteQuickPage(*engine, request, sink);
            // The closing tags are 14 characters. The size test comes first because size() - 14
            // would wrap on a shorter page.
            if (page.size() < 14 || page.compare(page.size() - 14, 14, "</body></html>") != 0)
                fail("page", typed);
            // The text must survive the way into an address and back byte for byte, zero bytes
            // included.
            const auto back = parseQuickPageArgument(quickPageArgument(request));
            if (!back || back->text != typed)
                fail("address", typed);
            // The suggestions are not looked at; the call only has to return without throwing.
            engine->suggest(typed);
        } catch (const CppSQLite3Exception& e) {
            fail("SQLite error", typed + ": " + e.message());
        }
    }
    return 0;
}

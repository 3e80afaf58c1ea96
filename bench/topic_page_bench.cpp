// Topic-page assembly against its floor: the same topic lookup and inflate
// done directly with SQLite and zlib, nothing else.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/Ratio.h"
#include "content/ContentProtocol.h"
#include "content/PageAssembly.h"
#include "content/PageBuffer.h"
#include "store/ContentDatabase.h"
#include "tests/support/Sql.h"

namespace {

using normaris::build::Statement;
using normaris::test::Sql;

// One row per text id: column 0 is the compressed topic, column 1 its inflated length. The floor
// benchmarks read both by position, so the order of the selected columns matters.
const char* const topicSql = "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t"
                             " ON t.rowid = i.topicID WHERE i.topic_textID = ?;";

// Cycles through the library's topic ids with one statement compiled before the timed loop, so an
// iteration pays for lookup and inflate but not for SQL parsing.
void BM_TopicPageFloor(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    Sql db(bench::libraryPath(), Sql::Mode::ReadOnly);
    Statement st = db.prepare(topicSql);
    std::vector<unsigned char> out;
    std::size_t next = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // The index wraps round: with 3 ids, iterations 0 to 4 take ids 0, 1, 2, 0, 1. The list
        // must not be empty, since the modulo would then divide by zero.
        const std::string& id = ids[next++ % ids.size()];
        // The single step below leaves the statement on its row, and SQLite refuses a new binding
        // until the statement is reset.
        st.reset();
        st.bind(1, id);
        if (!st.step()) {
            // The benchmark library wants the loop left after SkipWithError, hence the break.
            state.SkipWithError("topic missing");
            break;
        }
        int blobSize = 0;
        // SQLite's column pointers last only until the statement steps or resets, so the blob is
        // inflated within the same iteration.
        const void* blob = st.blob(0, blobSize);
        const auto length = static_cast<int>(st.integer(1));
        // The buffer only grows: after topics of 5000 and 3000 bytes it stays at 5000, and the
        // allocation cost fades over the run.
        if (out.size() < static_cast<std::size_t>(length))
            out.resize(static_cast<std::size_t>(length));
        // uncompress takes the capacity in this variable and overwrites it with the bytes
        // produced, so it has to be set afresh for each topic.
        uLongf produced = static_cast<uLongf>(length);
        uncompress(out.data(), &produced, static_cast<const Bytef*>(blob), static_cast<uLong>(blobSize));
        benchmark::DoNotOptimize(out.data());
        // Counts inflated topic bytes, whereas BM_TopicPage counts the finished page, so the two
        // byte rates do not measure the same output.
        bytes += length;
    }
    state.SetBytesProcessed(bytes);
}

// The floor plus the annotation lookup of every topic page, the statement
// compiled once, on the user database the page assembly reads.
void BM_TopicPageFloorWithAnnotation(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    std::string userStore;
    {
        // Opened only to learn where the user database lies. The inner block destroys it before
        // the two plain connections are opened, and the path survives as a copy.
        ContentDatabase created(bench::libraryPath());
        userStore = created.userStorePath();
    }
    Sql db(bench::libraryPath(), Sql::Mode::ReadOnly);
    Sql user(userStore, Sql::Mode::ReadWrite);
    Statement st = db.prepare(topicSql);
    Statement ann = user.prepare("SELECT * FROM ann WHERE topic_textID = ?");
    std::vector<unsigned char> out;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& id = ids[next++ % ids.size()];
        st.reset();
        st.bind(1, id);
        if (!st.step()) {
            state.SkipWithError("topic missing");
            break;
        }
        const auto length = static_cast<int>(st.integer(1));
        if (out.size() < static_cast<std::size_t>(length))
            out.resize(static_cast<std::size_t>(length));
        uLongf produced = static_cast<uLongf>(length);
        int blobSize = 0;
        const void* blob = st.blob(0, blobSize);
        uncompress(out.data(), &produced, static_cast<const Bytef*>(blob), static_cast<uLong>(blobSize));
        benchmark::DoNotOptimize(out.data());
        ann.reset();
        ann.bind(1, id);
        // The result is kept from being optimised away but not tested: a topic without a note
        // yields no row and is still a valid lookup.
        benchmark::DoNotOptimize(ann.step());
    }
}

// The two lookups of a topic page on their own.
void BM_TopicFetch(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    ContentDatabase db(bench::libraryPath());
    std::size_t next = 0;
    for (auto _ : state) {
        std::string html, title;
        // Both strings are new in each iteration, so their allocation is part of the measured
        // time.
        db.fetchTopic(ids[next++ % ids.size()], html, title);
        benchmark::DoNotOptimize(html.data());
    }
}

void BM_AnnotationLookup(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    ContentDatabase db(bench::libraryPath());
    std::size_t next = 0;
    for (auto _ : state) {
        std::string comment;
        db.loadAnnotation(ids[next++ % ids.size()], comment);
        benchmark::DoNotOptimize(comment.data());
    }
}

void BM_TopicPage(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    ContentDatabase db(bench::libraryPath());
    std::size_t next = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A fresh buffer per page, as every request has its own.
        PageBuffer page;
        WriteTopicPage(db, ids[next++ % ids.size()], page);
        benchmark::DoNotOptimize(page.data());
        bytes += static_cast<std::int64_t>(page.size());
    }
    state.SetBytesProcessed(bytes);
}

// Takes the protocol's callbacks and drops them, so that a request can run without a browser and
// the sink adds next to nothing to the time.
class NullSink : public ProtocolSink {
public:
    void ReportProgress(std::uint32_t, const std::string&) override {}
    void ReportData(std::uint32_t, std::uint64_t, std::uint64_t) override {}
    void ReportResult(HRESULT, std::uint32_t, const char*) override {}
};

// The whole request as the browser glue makes it: parse, assemble, drain.
void BM_TopicRequest(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    ContentDatabase db(bench::libraryPath());
    std::vector<char> out(16384);
    std::size_t next = 0;
    for (auto _ : state) {
        // Protocol and sink are built and destroyed once per request inside the timed loop, while
        // the database stays open across all of them.
        CQenPluggableProtocol protocol(db);
        NullSink sink;
        if (protocol.Start("normaris://topic/" + ids[next++ % ids.size()], sink) != S_OK) {
            state.SkipWithError("request failed");
            break;
        }
        std::uint32_t count = 0;
        // Drains the page in pieces of at most 16384 bytes until Read returns something other than
        // S_OK; a page of 40000 bytes needs at least three calls.
        while (protocol.Read(out.data(), static_cast<std::uint32_t>(out.size()), &count) == S_OK)
            benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_TopicPageFloor)->MinTime(0.5);
BENCHMARK(BM_TopicPageFloorWithAnnotation)->MinTime(0.5);
BENCHMARK(BM_TopicFetch)->MinTime(0.5);
BENCHMARK(BM_AnnotationLookup)->MinTime(0.5);
BENCHMARK(BM_TopicPage)->MinTime(0.5);
BENCHMARK(BM_TopicRequest)->MinTime(0.5);
// The page's own floor reads the annotation too, as every page must; the
// bare topic fetch and inflate is the lower bound beside it.
BENCH_RATIO(BM_TopicPage, BM_TopicPageFloor, 0);
BENCH_RATIO(BM_TopicFetch, BM_TopicPageFloor, 0);
BENCH_RATIO(BM_TopicPage, BM_TopicPageFloorWithAnnotation, 1.3);
BENCH_RATIO(BM_TopicRequest, BM_TopicPageFloor, 0);

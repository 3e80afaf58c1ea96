// Topic-page assembly against its floor: the same topic lookup and inflate
// done directly with SQLite and zlib, nothing else.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

namespace {

void BM_TopicPageFloor(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(bench::libraryPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the library");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t"
                       " ON t.rowid = i.topicID WHERE i.topic_textID = ?;",
                       -1, &st, nullptr);
    std::vector<unsigned char> out;
    std::size_t next = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::string& id = ids[next++ % ids.size()];
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW) {
            state.SkipWithError("topic missing");
            break;
        }
        const void* blob = sqlite3_column_blob(st, 0);
        const int blobSize = sqlite3_column_bytes(st, 0);
        const int length = sqlite3_column_int(st, 1);
        if (out.size() < static_cast<std::size_t>(length))
            out.resize(static_cast<std::size_t>(length));
        uLongf produced = static_cast<uLongf>(length);
        uncompress(out.data(), &produced, static_cast<const Bytef*>(blob), static_cast<uLong>(blobSize));
        benchmark::DoNotOptimize(out.data());
        bytes += length;
    }
    state.SetBytesProcessed(bytes);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The floor plus the annotation lookup of every topic page, the statement
// compiled once, on the user database the page assembly reads.
void BM_TopicPageFloorWithAnnotation(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    std::string userStore;
    {
        ContentDatabase created(bench::libraryPath());
        userStore = created.userStorePath();
    }
    sqlite3* db = nullptr;
    sqlite3* user = nullptr;
    if (sqlite3_open_v2(bench::libraryPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(userStore.c_str(), &user, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the databases");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t"
                       " ON t.rowid = i.topicID WHERE i.topic_textID = ?;",
                       -1, &st, nullptr);
    sqlite3_stmt* ann = nullptr;
    sqlite3_prepare_v2(user, "SELECT * FROM ann WHERE topic_textID = ?", -1, &ann, nullptr);
    std::vector<unsigned char> out;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& id = ids[next++ % ids.size()];
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW) {
            state.SkipWithError("topic missing");
            break;
        }
        const int length = sqlite3_column_int(st, 1);
        if (out.size() < static_cast<std::size_t>(length))
            out.resize(static_cast<std::size_t>(length));
        uLongf produced = static_cast<uLongf>(length);
        uncompress(out.data(), &produced, static_cast<const Bytef*>(sqlite3_column_blob(st, 0)),
                   static_cast<uLong>(sqlite3_column_bytes(st, 0)));
        benchmark::DoNotOptimize(out.data());
        sqlite3_reset(ann);
        sqlite3_bind_text(ann, 1, id.c_str(), -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(ann));
    }
    sqlite3_finalize(ann);
    sqlite3_finalize(st);
    sqlite3_close(user);
    sqlite3_close(db);
}

// The two lookups of a topic page on their own.
void BM_TopicFetch(benchmark::State& state)
{
    const std::vector<std::string>& ids = bench::topicIds();
    ContentDatabase db(bench::libraryPath());
    std::size_t next = 0;
    for (auto _ : state) {
        std::string html, title;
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
        CQenPluggableProtocol protocol(db);
        NullSink sink;
        if (protocol.Start("normaris://topic/" + ids[next++ % ids.size()], sink) != S_OK) {
            state.SkipWithError("request failed");
            break;
        }
        std::uint32_t count = 0;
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

// The print-all page of a whole statute (BGB where the library has it, else
// its largest print group) against its floor: the same rows read with the
// SQLite C API and each topic inflated into one buffer, nothing else. Each
// topic is a zlib stream of its own, so the floor is mostly zlib starting
// over some thousand times.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "bench/BenchLibrary.h"
#include "bench/Ratio.h"
#include "content/PageAssembly.h"
#include "content/PageBuffer.h"
#include "store/ContentDatabase.h"

namespace {

const char* const groupSql = "SELECT t.topic, t.length FROM printgroup AS g1"
                             " JOIN topic_ids AS i ON i.topicID = g1.topicID"
                             " JOIN printgroup AS g2 ON g2.printgroup = g1.printgroup"
                             " JOIN topics AS t ON t.rowid = g2.topicID"
                             " WHERE i.topic_textID = ?"
                             " ORDER BY g2.topicID;";

sqlite3* open()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(bench::libraryPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the library");
    return db;
}

// A topic of the statute to print.
const std::string& printedTopic()
{
    static const std::string id = [] {
        sqlite3* db = open();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT i.topic_textID FROM printgroup AS g JOIN topic_ids AS i ON i.topicID = g.topicID "
                           "WHERE i.topic_textID = 'bgb' OR g.printgroup = (SELECT printgroup FROM printgroup "
                           "GROUP BY printgroup ORDER BY COUNT(*) DESC LIMIT 1) "
                           "ORDER BY i.topic_textID = 'bgb' DESC, g.topicID LIMIT 1",
                           -1, &st, nullptr);
        std::string found = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                                                           : "";
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (found.empty())
            throw std::runtime_error("the library has no print groups");
        return found;
    }();
    return id;
}

void BM_PrintGroupFloor(benchmark::State& state)
{
    const std::string& id = printedTopic();
    sqlite3* db = open();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, groupSql, -1, &st, nullptr);
    std::string out;
    std::int64_t topics = 0;
    for (auto _ : state) {
        out.clear();
        topics = 0;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::size_t start = out.size();
            const auto length = static_cast<std::size_t>(sqlite3_column_int(st, 1));
            out.resize(start + length);
            uLongf produced = static_cast<uLongf>(length);
            uncompress(reinterpret_cast<Bytef*>(out.data() + start), &produced,
                       static_cast<const Bytef*>(sqlite3_column_blob(st, 0)),
                       static_cast<uLong>(sqlite3_column_bytes(st, 0)));
            ++topics;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["topics"] = static_cast<double>(topics);
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_PrintGroupPage(benchmark::State& state)
{
    const std::string& id = printedTopic();
    ContentDatabase db(bench::libraryPath());
    std::size_t bytes = 0;
    for (auto _ : state) {
        PageBuffer page;
        WritePrintAllPage(db, id, page);
        benchmark::DoNotOptimize(page.data());
        bytes = page.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

}  // namespace

BENCHMARK(BM_PrintGroupFloor)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PrintGroupPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCH_RATIO(BM_PrintGroupPage, BM_PrintGroupFloor, 0);

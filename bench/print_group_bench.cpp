// The print-all page of a whole statute (BGB where the library has it, else
// its largest print group) against its floor: the same rows read with the
// SQLite C API and each topic inflated into one buffer, nothing else. Each
// topic is a zlib stream of its own, so the floor is mostly zlib starting
// over some thousand times.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/Ratio.h"
#include "content/PageAssembly.h"
#include "content/PageBuffer.h"
#include "store/ContentDatabase.h"
#include "tests/support/Sql.h"

namespace {

const char* const groupSql = "SELECT t.topic, t.length FROM printgroup AS g1"
                             " JOIN topic_ids AS i ON i.topicID = g1.topicID"
                             " JOIN printgroup AS g2 ON g2.printgroup = g1.printgroup"
                             " JOIN topics AS t ON t.rowid = g2.topicID"
                             " WHERE i.topic_textID = ?"
                             " ORDER BY g2.topicID;";

using normaris::test::Sql;

Sql open() { return Sql(bench::libraryPath(), Sql::Mode::ReadOnly); }

// A topic of the statute to print.
const std::string& printedTopic()
{
    static const std::string id = [] {
        const std::vector<std::string> rows =
            open().column("SELECT i.topic_textID FROM printgroup AS g JOIN topic_ids AS i ON i.topicID = g.topicID "
                          "WHERE i.topic_textID = 'bgb' OR g.printgroup = (SELECT printgroup FROM printgroup "
                          "GROUP BY printgroup ORDER BY COUNT(*) DESC LIMIT 1) "
                          "ORDER BY i.topic_textID = 'bgb' DESC, g.topicID LIMIT 1");
        const std::string found = rows.empty() ? "" : rows.front();
        if (found.empty())
            throw std::runtime_error("the library has no print groups");
        return found;
    }();
    return id;
}

void BM_PrintGroupFloor(benchmark::State& state)
{
    const std::string& id = printedTopic();
    Sql db = open();
    normaris::build::Statement st = db.prepare(groupSql);
    std::string out;
    std::int64_t topics = 0;
    for (auto _ : state) {
        out.clear();
        topics = 0;
        st.reset();
        st.bind(1, id);
        while (st.step()) {
            const std::size_t start = out.size();
            const auto length = static_cast<std::size_t>(st.integer(1));
            out.resize(start + length);
            uLongf produced = static_cast<uLongf>(length);
            int size = 0;
            const void* blob = st.blob(0, size);
            uncompress(reinterpret_cast<Bytef*>(out.data() + start), &produced, static_cast<const Bytef*>(blob),
                       static_cast<uLong>(size));
            ++topics;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["topics"] = static_cast<double>(topics);
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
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

// The synopsis of a changed topic against its floor: the same two texts (the
// current and the earlier one) fetched and inflated, nothing compared. Needs
// a library imported with --previous in $NORMARIS_EDITION_LIBRARY
// (bench/edition_bench.sh makes one); without it the benchmarks are skipped.
// The topic is BGB's largest changed paragraph, or the largest changed topic.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "content/PageBuffer.h"
#include "content/Synopsis.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Editions.h"

namespace {

struct EditionLibrary {
    std::unique_ptr<ContentDatabase> db;
    std::string topic;
};

EditionLibrary& library()
{
    static EditionLibrary result = [] {
        EditionLibrary r;
        const char* path = std::getenv("NORMARIS_EDITION_LIBRARY");
        if (!path || !*path)
            return r;
        r.db = std::make_unique<ContentDatabase>(path);
        if (!hasEditionChanges(*r.db))
            return r;
        CppSQLite3Query query = r.db->contentConnection().query(
            "SELECT topic_textID FROM edition_changes WHERE status = 'changed' "
            "ORDER BY topic_textID LIKE 'bgb.p%' DESC, earlier_length DESC LIMIT 1");
        if (!query.atEnd())
            r.topic = query.textValue(0);
        return r;
    }();
    return result;
}

bool ready(benchmark::State& state)
{
    if (library().topic.empty()) {
        state.SkipWithError("NORMARIS_EDITION_LIBRARY: keine Bibliothek mit Änderungen");
        return false;
    }
    state.SetLabel(library().topic);
    return true;
}

void BM_SynopsisFloor(benchmark::State& state)
{
    if (!ready(state))
        return;
    ContentDatabase& db = *library().db;
    for (auto _ : state) {
        std::string current, earlier, title;
        db.fetchTopic(library().topic, current, title);
        fetchEarlierTopic(db, library().topic, earlier, title);
        benchmark::DoNotOptimize(current.data());
        benchmark::DoNotOptimize(earlier.data());
    }
}
BENCHMARK(BM_SynopsisFloor)->Unit(benchmark::kMillisecond);

void BM_SynopsisPage(benchmark::State& state)
{
    if (!ready(state))
        return;
    ContentDatabase& db = *library().db;
    for (auto _ : state) {
        PageBuffer page;
        WriteSynopsisPage(db, library().topic, page);
        benchmark::DoNotOptimize(page.size());
    }
}
BENCHMARK(BM_SynopsisPage)->Unit(benchmark::kMillisecond);

}  // namespace

// The quick search on the large library: suggestions per keystroke (median
// and 95th percentile over the beginnings of everyday words, 1 to 4 letters
// included), and the result page for a word with many hits and for 3-word
// questions, against the plain MATCH of the same words stepped to the end
// (the floor: the candidates alone, without ranking, titles or snippets).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/Ratio.h"
#include "content/QuickPage.h"
#include "search/QuickSearch.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "text/Encoding.h"

namespace {

CppSQLite3DB& connection()
{
    static CppSQLite3DB db;
    if (!db.isOpen())
        db.open(bench::libraryPath().c_str(), SQLITE_OPEN_READONLY);
    return db;
}

search::QuickSearch& engine()
{
    static search::QuickSearch quick(connection());
    return quick;
}

// Every keystroke of these words, as typed.
std::vector<std::string> keystrokes()
{
    std::vector<std::string> out;
    for (const char* word : {"Verjährung", "Betriebssicherheit", "Druckbehälter", "BetrSichV", "Kündigung",
                             "Schadensersatz", "Arbeitszeit", "Gefahrstoffe", "§ 823 BGB", "Strasse"}) {
        const std::string text = ansi(word);
        for (std::size_t n = 1; n <= text.size(); ++n)
            out.push_back(text.substr(0, n));
    }
    return out;
}

void BM_QuickSuggestKeystroke(benchmark::State& state)
{
    const std::vector<std::string> typed = keystrokes();
    std::vector<double> ms;
    for (auto _ : state) {
        for (const std::string& text : typed) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(engine().suggest(text));
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
    state.SetItemsProcessed(static_cast<int64_t>(ms.size()));
}
BENCHMARK(BM_QuickSuggestKeystroke)->Unit(benchmark::kMillisecond);

const char* const queries[] = {"Gesetz", "Prüfung wiederkehrende Druckbehälter", "Schadensersatz unerlaubte Handlung",
                               "Kündigung Arbeitsverhältnis Frist"};

void resultPage(benchmark::State& state, int query)
{
    QuickPageRequest request;
    request.text = ansi(queries[query]);
    int hits = 0;
    for (auto _ : state) {
        std::string page;
        StringSink sink(page);
        WriteQuickPage(engine(), request, sink);
        benchmark::DoNotOptimize(page);
    }
    hits = engine().run(request.text).hitCount;
    state.counters["hits"] = hits;
    state.SetLabel(queries[query]);
}

// The same words and forms, matched and stepped to the end, nothing else.
void resultPageFloor(benchmark::State& state, int query)
{
    const std::string expression = search::quickExpression(search::parseQuickQuery(ansi(queries[query])).terms);
    CppSQLite3Statement st = connection().prepare("SELECT rowid FROM fulltext WHERE fulltext MATCH ?");
    int rows = 0;
    for (auto _ : state) {
        st.reset();
        st.bindText(1, expression);
        rows = 0;
        for (CppSQLite3Query q = st.query(); !q.atEnd(); q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    state.SetLabel(queries[query]);
}

// One function each, as the ratios go by function name.
#define QUICK_PAGE_BENCH(name, query)                                                         \
    void name(benchmark::State& state) { resultPage(state, query); }                          \
    void name##Floor(benchmark::State& state) { resultPageFloor(state, query); }             \
    BENCHMARK(name)->Unit(benchmark::kMillisecond);                                          \
    BENCHMARK(name##Floor)->Unit(benchmark::kMillisecond)

QUICK_PAGE_BENCH(BM_QuickPageManyHits, 0);
QUICK_PAGE_BENCH(BM_QuickPageThreeWordsA, 1);
QUICK_PAGE_BENCH(BM_QuickPageThreeWordsB, 2);
QUICK_PAGE_BENCH(BM_QuickPageThreeWordsC, 3);

}  // namespace

BENCH_RATIO(BM_QuickPageManyHits, BM_QuickPageManyHitsFloor, 1.5);
BENCH_RATIO(BM_QuickPageThreeWordsA, BM_QuickPageThreeWordsAFloor, 1.5);
BENCH_RATIO(BM_QuickPageThreeWordsB, BM_QuickPageThreeWordsBFloor, 1.5);
BENCH_RATIO(BM_QuickPageThreeWordsC, BM_QuickPageThreeWordsCFloor, 1.5);

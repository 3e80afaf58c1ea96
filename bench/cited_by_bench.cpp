// The list of who cites a topic, below every topic page: what it adds to a
// page. Needs a library with the table cited_by (the imported statutes, as
// NORMARIS_BENCH_LIBRARY or build/statutes/normaris.dat); on another library
// the benchmarks report that and skip.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/Ratio.h"
#include "content/CitedBySection.h"
#include "content/PageAssembly.h"
#include "content/PageBuffer.h"
#include "store/ContentDatabase.h"
#include "tests/support/Sql.h"

namespace {

// The most cited topics of the statutes, and those of the issue.
const char* const heavy[] = {"bbig_2005.p4", "owig_1968.p36", "kredwg.p1", "muenzg_2002.p2", "gg.a13",
                             "zpo.p383",     "bgb.p823",      "sgb_5.p5",  "betrsichv_2015.p3"};

// Pages of cited topics (the ones that get a section), heavy ones among them.
const std::vector<std::string>& citedIds()
{
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> result;
        normaris::test::Sql db(bench::libraryPath(), normaris::test::Sql::Mode::ReadOnly);
        try {
            result = db.column("SELECT i.topic_textID FROM cited_by AS c JOIN topic_ids AS i ON i.topicID = c.topicID");
        } catch (const normaris::build::SqliteError&) {
            // a library without the table
        }
        std::shuffle(result.begin(), result.end(), std::mt19937(29));
        return result;
    }();
    return ids;
}

bool skipWithout(benchmark::State& state)
{
    if (!citedIds().empty())
        return false;
    state.SkipWithError("Die Bibliothek hat keine Tabelle cited_by (NORMARIS_BENCH_LIBRARY auf die Bundesgesetze)");
    return true;
}

// The floor of a cited topic's page: its topic and its list read and
// inflated straight with SQLite and zlib, and its annotation looked up.
void BM_CitedPageFloor(benchmark::State& state)
{
    if (skipWithout(state))
        return;
    const std::vector<std::string>& ids = citedIds();
    std::string userStore;
    {
        ContentDatabase created(bench::libraryPath());
        userStore = created.userStorePath();
    }
    using normaris::test::Sql;
    Sql db(bench::libraryPath(), Sql::Mode::ReadOnly);
    Sql user(userStore, Sql::Mode::ReadWrite);
    normaris::build::Statement ann = user.prepare("SELECT * FROM ann WHERE topic_textID = ?");
    normaris::build::Statement topic = db.prepare(
        "SELECT t.topic, t.length FROM topic_ids AS i JOIN topics AS t ON t.rowid = i.topicID "
        "WHERE i.topic_textID = ?");
    normaris::build::Statement list = db.prepare(
        "SELECT c.entries, c.length FROM topic_ids AS i JOIN cited_by AS c ON c.topicID = i.topicID "
        "WHERE i.topic_textID = ?");
    std::vector<unsigned char> out;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& id = ids[next++ % ids.size()];
        for (normaris::build::Statement* st : {&topic, &list}) {
            st->reset();
            st->bind(1, id);
            if (!st->step())
                continue;
            const auto length = static_cast<int>(st->integer(1));
            if (out.size() < static_cast<std::size_t>(length))
                out.resize(static_cast<std::size_t>(length));
            uLongf produced = static_cast<uLongf>(length);
            int size = 0;
            const void* blob = st->blob(0, size);
            uncompress(out.data(), &produced, static_cast<const Bytef*>(blob), static_cast<uLong>(size));
            benchmark::DoNotOptimize(out.data());
        }
        ann.reset();
        ann.bind(1, id);
        benchmark::DoNotOptimize(ann.step());
    }
}

void BM_CitedPage(benchmark::State& state)
{
    if (skipWithout(state))
        return;
    const std::vector<std::string>& ids = citedIds();
    ContentDatabase db(bench::libraryPath());
    std::size_t next = 0;
    for (auto _ : state) {
        PageBuffer page;
        WriteTopicPage(db, ids[next++ % ids.size()], page);
        benchmark::DoNotOptimize(page.data());
    }
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// Percentiles of what the section adds to a page, over every topic of the
// library (most get no section) and, apart, over the most cited ones:
// each page assembled whole, and the section alone on the same topic.
void BM_CitedBySectionPercentiles(benchmark::State& state)
{
    if (skipWithout(state))
        return;
    ContentDatabase db(bench::libraryPath());
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    std::vector<double> page, section, heavyPage, heavySection;
    auto measure = [&](const std::string& id, std::vector<double>& pages, std::vector<double>& sections) {
        PageBuffer whole;
        const Clock::time_point a = Clock::now();
        WriteTopicPage(db, id, whole);
        const Clock::time_point b = Clock::now();
        PageBuffer alone;
        WriteCitedBySection(db, id, alone);
        const Clock::time_point c = Clock::now();
        benchmark::DoNotOptimize(whole.data());
        benchmark::DoNotOptimize(alone.data());
        pages.push_back(micros(b - a));
        sections.push_back(micros(c - b));
    };
    for (auto _ : state) {
        for (const std::string& id : bench::topicIds())
            measure(id, page, section);
        for (int round = 0; round < 50; ++round)
            for (const char* id : heavy)
                measure(id, heavyPage, heavySection);
    }
    std::vector<double> without(page.size());
    for (std::size_t i = 0; i < page.size(); ++i)
        without[i] = page[i] - section[i];
    state.counters["page_p99_us"] = percentile(page, 0.99);
    state.counters["without_p99_us"] = percentile(without, 0.99);
    state.counters["section_p50_us"] = percentile(section, 0.50);
    state.counters["section_p99_us"] = percentile(section, 0.99);
    state.counters["section_max_us"] = percentile(section, 1.0);
    state.counters["heavy_page_p99_us"] = percentile(heavyPage, 0.99);
    state.counters["heavy_section_p99_us"] = percentile(heavySection, 0.99);
    state.counters["heavy_section_max_us"] = percentile(heavySection, 1.0);
}

}  // namespace

BENCHMARK(BM_CitedPageFloor)->MinTime(0.5);
BENCHMARK(BM_CitedPage)->MinTime(0.5);
BENCHMARK(BM_CitedBySectionPercentiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCH_RATIO(BM_CitedPage, BM_CitedPageFloor, 1.5);

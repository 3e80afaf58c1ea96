// Saving a note as the viewer does (rollback journal, synchronous=EXTRA)
// against the same statement under lighter settings. The time goes to the
// disk, not the processor, so these report wall time.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/BenchLibrary.h"
#include "store/ContentDatabase.h"
#include "tests/support/Sql.h"

namespace {

// 9 + 2 + 200 = 211 characters, with a CRLF line end inside.
const std::string comment = "Anmerkung\r\n" + std::string(200, 'x');

std::string userStorePath()
{
    ContentDatabase created(bench::libraryPath());
    return created.userStorePath();
}

void BM_SaveAnnotation(benchmark::State& state)
{
    ContentDatabase db(bench::libraryPath());
    long next = 0;
    // The ids run from bench0 to bench499 and save 501 is bench0 again, so later saves meet ids
    // already written.
    for (auto _ : state)
        db.saveAnnotation("bench" + std::to_string(next++ % 500), comment);
}

// The statement alone on a connection opened with `settings`.
void saveWith(benchmark::State& state, const char* settings)
{
    normaris::test::Sql db(userStorePath(), normaris::test::Sql::Mode::ReadWrite);
    db.exec(settings);
    {
        normaris::build::Statement st = db.prepare("INSERT OR REPLACE INTO ann VALUES(?, ?);");
        long next = 0;
        for (auto _ : state) {
            const std::string id = "bench" + std::to_string(next++ % 500);
            try {
                st.bind(1, id).bind(2, comment).run();
            } catch (const normaris::build::SqliteError& error) {
                state.SkipWithError(error.what());
                break;
            }
        }
    }
    db.exec("PRAGMA journal_mode=DELETE;");
}

void BM_SaveAnnotationFull(benchmark::State& state) { saveWith(state, "PRAGMA synchronous=FULL;"); }
void BM_SaveAnnotationWal(benchmark::State& state)
{
    saveWith(state, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
}
void BM_SaveAnnotationNoSync(benchmark::State& state) { saveWith(state, "PRAGMA synchronous=OFF;"); }

}  // namespace

// With UseRealTime the half second of MinTime is wall time too. Counted in processor time, saves
// that wait for the disk would need far more turns to fill it.
BENCHMARK(BM_SaveAnnotation)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SaveAnnotationFull)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SaveAnnotationWal)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SaveAnnotationNoSync)->UseRealTime()->MinTime(0.5);

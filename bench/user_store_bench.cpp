// Saving a note as the viewer does (rollback journal, synchronous=EXTRA)
// against the same statement under lighter settings. The time goes to the
// disk, not the processor, so these report wall time.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "bench/BenchLibrary.h"
#include "store/ContentDatabase.h"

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
    sqlite3* db = nullptr;
    // The settings must be applied on this very connection: synchronous is not stored in the
    // database, whereas WAL mode is.
    if (sqlite3_open_v2(userStorePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, settings, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the user store");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO ann VALUES(?, ?);", -1, &st, nullptr);
    long next = 0;
    for (auto _ : state) {
        const std::string id = "bench" + std::to_string(next++ % 500);
        sqlite3_reset(st);
        // The id is gone at the end of the turn while the statement still holds its binding, so
        // SQLite has to copy it. The comment text lives as long as the program and is bound
        // without a copy.
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, comment.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    sqlite3_finalize(st);
    // WAL mode would outlast this connection and carry over to the next benchmark, so the store
    // goes back to a rollback journal once the statement is finalized.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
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

// The search on the large library against its floors.
//
// Full text: for every matching mode with one to three terms, AND and OR,
// and a phrase, the store's query stepped to the end beside the floor, the
// same MATCH statement prepared once and stepped with the SQLite C API
// alone. The window's whole path (checks, expression, query, lines, sorting
// the model) against the same floor, for a query of some thousand hits and
// for the 48,000 hits of words ending in "-rung"; and the sorting of those
// hits by the lines' own German keys beside QCollator's sort keys.
//
// Keywords: the dialog's jump to a typed text and one page of 40 rows at the
// start, middle and end of the list, beside the bare counting (from the
// nearer end of the list, as the store counts) and paging statements; and
// opening the keyword dialog until its list has painted.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCollator>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/Ratio.h"
#include "search/SearchRules.h"
#include "search/TopicLineModel.h"
#include "search/WordsDlg.h"
#include "store/ContentDatabase.h"
#include "text/Encoding.h"

namespace {

const char* const matchSql =
    "SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid "
    "WHERE fulltext MATCH ? ";

ContentDatabase& database()
{
    static ContentDatabase db(bench::libraryPath());
    return db;
}

// The floor's own connection.
sqlite3* rawConnection()
{
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(bench::libraryPath().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the library");
        return handle;
    }();
    return db;
}

sqlite3_stmt* rawStatement(const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(rawConnection(), sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(rawConnection()));
    return st;
}

struct Search {
    const char* name;
    const char* query;  // UTF-8, as typed
    int option;         // search::SearchOption
    int modeIndex;
};

const Search searches[] = {
    {"exact1", "Prüfung", search::AllWords, 0},
    {"exact2and", "Prüfung Anlage", search::AllWords, 0},
    {"exact2or", "Prüfung Anlage", search::AnyWord, 0},
    {"exact3and", "Prüfung Anlage Betreiber", search::AllWords, 0},
    {"exact3or", "Prüfung Anlage Betreiber", search::AnyWord, 0},
    {"prefix1", "prüf", search::AllWords, 1},
    {"prefix2and", "prüf anlag", search::AllWords, 1},
    {"prefix2or", "prüf anlag", search::AnyWord, 1},
    {"prefix3or", "prüf anlag betreib", search::AnyWord, 1},
    {"suffix1", "prüfung", search::AllWords, 2},
    {"suffix2and", "prüfung anlage", search::AllWords, 2},
    {"suffix3or", "prüfung anlage betreiber", search::AnyWord, 2},
    {"either1", "prüfung", search::AllWords, 3},
    {"either2and", "prüfung anlage", search::AllWords, 3},
    {"either3or", "druck prüfung sicherheit", search::AnyWord, 3},
    {"phrase", "überwachungsbedürftige Anlagen", search::Phrase, 0},
    {"rung", "rung", search::AllWords, 2},
};

// Names must outlive the run; the ratio table refers to them.
const char* keep(std::string name)
{
    static std::deque<std::string> names;
    names.push_back(std::move(name));
    return names.back().c_str();
}

struct Prepared {
    std::vector<std::string> terms;
    search::SearchPlan plan;
    std::string utf8Expression;
};

Prepared prepare(const Search& s)
{
    Prepared p;
    p.plan = search::planSearch(ansi(s.query), s.option, s.modeIndex, false, p.terms);
    if (p.plan.warning)
        throw std::runtime_error(s.query);
    p.utf8Expression =
        p.plan.useTerms ? search::buildExpression(p.terms, p.plan.modeCode, p.plan.anyWord) : p.plan.expression;
    AnsiToUtf8(p.utf8Expression);
    return p;
}

void fullTextFloor(benchmark::State& state, const Search& s)
{
    const Prepared p = prepare(s);
    sqlite3_stmt* st = rawStatement(matchSql);
    std::int64_t hits = 0;
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, p.utf8Expression.c_str(), -1, SQLITE_STATIC);
        hits = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            ++hits;
        }
    }
    sqlite3_finalize(st);
    state.counters["hits"] = static_cast<double>(hits);
}

void fullTextStore(benchmark::State& state, const Search& s)
{
    const Prepared p = prepare(s);
    ContentDatabase& db = database();
    std::int64_t hits = 0;
    for (auto _ : state) {
        CppSQLite3Query query = p.plan.useTerms ? db.fullTextTermsQuery(p.terms, p.plan.modeCode, p.plan.anyWord)
                                                : db.fullTextQuery(p.plan.expression);
        hits = 0;
        for (; !query.atEnd(); query.next()) {
            benchmark::DoNotOptimize(query.intValue(0, 0));
            benchmark::DoNotOptimize(query.textValue(1, ""));
            ++hits;
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// What one press of "Suchen" does, up to the sorted model.
void searchWindow(benchmark::State& state, const Search& s)
{
    ContentDatabase& db = database();
    const std::string query = ansi(s.query);
    TopicLineModel model;
    ResultLines spare;
    std::vector<std::string> terms;
    for (auto _ : state) {
        const search::SearchPlan plan = search::planSearch(query, s.option, s.modeIndex, false, terms);
        ResultLines lines = std::move(spare);
        lines.clear();
        {
            CppSQLite3Query rows = plan.useTerms ? db.fullTextTermsQuery(terms, plan.modeCode, plan.anyWord)
                                                 : db.fullTextQuery(plan.expression);
            readFullTextRows(rows, lines);
        }
        spare = model.setLines(std::move(lines));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["hits"] = model.rowCount();
}

// The German order of a query's titles (read once) by the lines' own keys
// and by QCollator's sort keys, each with the ties the lines break by text
// and id: what the window's sorting costs either way.
struct Titles {
    std::vector<std::string> utf8;
    std::vector<int> ids;
};

Titles readTitles(const Search& s)
{
    const Prepared p = prepare(s);
    ContentDatabase& db = database();
    CppSQLite3Query rows = p.plan.useTerms ? db.fullTextTermsQuery(p.terms, p.plan.modeCode, p.plan.anyWord)
                                           : db.fullTextQuery(p.plan.expression);
    Titles titles;
    for (; !rows.atEnd(); rows.next()) {
        titles.ids.push_back(rows.intValue(0, 0));
        titles.utf8.emplace_back(rows.textValue(1, ""));
    }
    return titles;
}

void sortOwnKeys(benchmark::State& state, const Search& s)
{
    const Titles titles = readTitles(s);
    ResultLines lines;
    for (auto _ : state) {
        lines.clear();
        for (std::size_t i = 0; i < titles.utf8.size(); ++i)
            lines.addUtf8(titles.utf8[i].data(), titles.utf8[i].size(), titles.ids[i]);
        lines.sort();
        benchmark::DoNotOptimize(lines.id(0));
    }
    state.counters["hits"] = static_cast<double>(titles.ids.size());
}

void sortCollatorKeys(benchmark::State& state, const Search& s)
{
    const Titles titles = readTitles(s);
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Line {
        QCollatorSortKey key;
        std::string text;
        int id;
    };
    std::vector<Line> lines;
    for (auto _ : state) {
        lines.clear();
        for (std::size_t i = 0; i < titles.utf8.size(); ++i) {
            std::string text = titles.utf8[i];
            Utf8ToAnsi(text);
            QCollatorSortKey key = collator.sortKey(toQString(text));
            lines.push_back({std::move(key), std::move(text), titles.ids[i]});
        }
        std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            if (const int c = a.key.compare(b.key))
                return c < 0;
            return std::tie(a.text, a.id) < std::tie(b.text, b.id);
        });
        benchmark::DoNotOptimize(lines.front().id);
    }
    state.counters["hits"] = static_cast<double>(titles.ids.size());
}

// Registers one benchmark of a search and returns its name.
const char* registerSearch(const char* prefix, void (*run)(benchmark::State&, const Search&), const Search& s)
{
    const char* name = keep(std::string(prefix) + s.name);
    benchmark::RegisterBenchmark(name, [run, &s](benchmark::State& state) { run(state, s); })
        ->Unit(benchmark::kMillisecond);
    return name;
}

const int registered = [] {
    for (const Search& s : searches) {
        const char* floor = registerSearch("BM_FullTextFloor_", fullTextFloor, s);
        const char* store = registerSearch("BM_FullText_", fullTextStore, s);
        bench::addRatio(store, floor, 0);
    }
    // The window: a query of some thousand hits, and the 48,000 of "-rung";
    // and their sorting either way.
    for (const Search& s : searches) {
        const std::string name = s.name;
        if (name != "exact1" && name != "rung")
            continue;
        const char* window = registerSearch("BM_SearchWindow_", searchWindow, s);
        bench::addRatio(window, keep("BM_FullTextFloor_" + name), name == "exact1" ? 1.2 : 0);
        const char* own = registerSearch("BM_SortGermanKeys_", sortOwnKeys, s);
        const char* collator = registerSearch("BM_SortCollatorKeys_", sortCollatorKeys, s);
        bench::addRatio(collator, own, 0);
    }
    return 0;
}();

// ------------------------------------------------------------ keywords

QApplication& application()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "normaris_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The keyword at the start, middle or end of the list.
struct Place {
    const char* name;
    double fraction;
};
const Place places[] = {{"start", 0.0}, {"middle", 0.5}, {"end", 1.0}};

int rowAt(const Place& place, int count)
{
    const int row = static_cast<int>(place.fraction * (count - 1));
    return row < 0 ? 0 : row;
}

std::string keywordAt(int row)
{
    sqlite3_stmt* st = rawStatement("SELECT keyword FROM keywords ORDER BY keyword ASC LIMIT ?,1");
    sqlite3_bind_int(st, 1, row);
    std::string text = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    return text;
}

bool haveKeywords(benchmark::State& state, int& count)
{
    count = database().keywordCount();
    if (count > 0)
        return true;
    state.SkipWithError("the library has no keywords");
    return false;
}

// The same count by the cheapest means: from the nearer end of the list.
void keywordJumpFloor(benchmark::State& state, const Place& place)
{
    int count = 0;
    if (!haveKeywords(state, count))
        return;
    const std::string typed = keywordAt(rowAt(place, count)) + "*";
    const bool upper = typed.compare(keywordAt(count / 2)) >= 0;
    sqlite3_stmt* st = rawStatement(upper ? "SELECT COUNT(*) FROM keywords WHERE keyword > ?"
                                          : "SELECT COUNT(*) FROM keywords WHERE keyword <= ?");
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, typed.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(st);
        benchmark::DoNotOptimize(upper ? count - sqlite3_column_int(st, 0) : sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    state.counters["keywords"] = count;
}

// The field's text changes: counting, selecting and scrolling.
void keywordJump(benchmark::State& state, const Place& place)
{
    int count = 0;
    if (!haveKeywords(state, count))
        return;
    application();
    const QString typed = toQString(keywordAt(rowAt(place, count)));
    CKeywordsDlg dialog(database());
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        dialog.field()->setText(typed);
        dialog.OnFieldEdited();
    }
    state.counters["keywords"] = count;
}

void keywordPageFloor(benchmark::State& state, const Place& place)
{
    int count = 0;
    if (!haveKeywords(state, count))
        return;
    const int from = rowAt(place, count);
    sqlite3_stmt* st = rawStatement("SELECT keywordID, keyword FROM keywords ORDER BY keyword ASC LIMIT ?,?");
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, from);
        sqlite3_bind_int(st, 2, CWordsDlg::window);
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
        }
    }
    sqlite3_finalize(st);
}

void keywordPage(benchmark::State& state, const Place& place)
{
    int count = 0;
    if (!haveKeywords(state, count))
        return;
    const int from = rowAt(place, count);
    for (auto _ : state) {
        KeywordCache cache;
        database().loadKeywordRange(cache, from, from + CWordsDlg::window);
        benchmark::DoNotOptimize(cache.size());
    }
}

// From the command to a painted list: count, window, first rows.
void BM_KeywordDialogOpen(benchmark::State& state)
{
    int count = 0;
    if (!haveKeywords(state, count))
        return;
    application();
    for (auto _ : state) {
        CKeywordsDlg dialog(database());
        dialog.show();
        dialog.wordList()->viewport()->repaint();
        benchmark::DoNotOptimize(dialog.cache().size());
    }
    state.counters["keywords"] = count;
}
BENCHMARK(BM_KeywordDialogOpen)->Unit(benchmark::kMillisecond);

const int registeredKeywords = [] {
    for (const Place& place : places) {
        const std::string at = place.name;
        const char* jumpFloor = keep("BM_KeywordJumpFloor_" + at);
        const char* jump = keep("BM_KeywordJump_" + at);
        const char* pageFloor = keep("BM_KeywordPageFloor_" + at);
        const char* page = keep("BM_KeywordPage_" + at);
        benchmark::RegisterBenchmark(jumpFloor, [&place](benchmark::State& s) { keywordJumpFloor(s, place); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(jump, [&place](benchmark::State& s) { keywordJump(s, place); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(pageFloor, [&place](benchmark::State& s) { keywordPageFloor(s, place); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(page, [&place](benchmark::State& s) { keywordPage(s, place); })
            ->Unit(benchmark::kMillisecond);
        bench::addRatio(jump, jumpFloor, 0);
        bench::addRatio(page, pageFloor, 0);
    }
    return 0;
}();

}  // namespace

/*
 * Indexes words for full-text search on a worker thread and hands the finished index to another
 * database. Rows travel from add() through a mutex-guarded queue to run(), which alone uses the
 * staging connection from the thread's start until its join. One condition variable serves both
 * directions: it wakes the thread for new rows or closing, and wakes a blocked add() when the
 * queue is emptied or the thread fails. The required order is add() calls, finish() once, then
 * copyInto() while the object still lives, since the destructor deletes the staging file.
 */
#include "tools/build/LibraryWriterFulltext.h"

#include <climits>
#include <system_error>
#include <utility>
#include <vector>

#include "tools/build/Sqlite.h"

namespace fs = std::filesystem;

namespace normaris::build {

namespace {

// Enough rows ahead to keep the thread busy, few enough to bound memory.
constexpr std::size_t queueLimit = 8u << 20;

std::string sqliteMessage(sqlite3* db) { return std::string("SQLite-Fehler (Volltextindex): ") + sqlite3_errmsg(db); }

}  // namespace

// copyInto() copies shadow tables one for one, so the staging table and the target table must be
// created with the same form.
const char* fulltextTableSql(FulltextForm form) {
    // Diacritics kept: "über" and "uber" are different words to a German reader.
    if (form == FulltextForm::Fts3)
        return "CREATE VIRTUAL TABLE fulltext USING fts3(content, rev, tokenize=unicode61 \"remove_diacritics=0\")";
    return "CREATE VIRTUAL TABLE fulltext USING fts4(content, rev, content=\"\", "
           "tokenize=unicode61 \"remove_diacritics=0\")";
}

FulltextIndexer::FulltextIndexer(fs::path staging, FulltextForm form) : m_staging(std::move(staging)), m_form(form) {
    std::error_code ec;
    fs::remove(m_staging, ec);
    if (sqlite3_open_v2(m_staging.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string message = m_db ? sqliteMessage(m_db) : "SQLite-Fehler (Volltextindex)";
        // A failed open can still return a handle that has to be closed; closing a null one does
        // nothing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        fs::remove(m_staging, ec);
        throw SqliteError(message);
    }
    try {
        // Thrown away on any failure, like the library's own staging file.
        execute(m_db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-32768; PRAGMA secure_delete=OFF;");
        execute(m_db, fulltextTableSql(m_form));
        // One transaction spans all rows until run() commits it, which spares a commit per insert.
        execute(m_db, "BEGIN");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection and file are
        // released here.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        fs::remove(m_staging, ec);
        throw;
    }
    m_thread = std::thread([this] { run(); });
}

FulltextIndexer::~FulltextIndexer() {
    stop();
    if (m_db)
        sqlite3_close_v2(m_db);
    std::error_code ec;
    fs::remove(m_staging, ec);
}

void FulltextIndexer::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        // A non-empty failure makes run() leave at its next check without draining the queue or
        // committing; a batch already taken is still worked through first.
        if (m_failure.empty())
            m_failure = "abgebrochen";
    }
    m_changed.notify_all();
    m_thread.join();
}

void FulltextIndexer::add(long long rowid, std::string words, std::string reversedWords) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The limit is tested before the row is counted, so one row may overshoot it: with 7 MiB
    // queued, a 3 MiB row is still accepted and the next call waits.
    m_changed.wait(lock, [&] { return m_queuedBytes < queueLimit || !m_failure.empty(); });
    if (!m_failure.empty())
        return;
    m_queuedBytes += words.size() + reversedWords.size();
    m_queue.push_back({rowid, std::move(words), std::move(reversedWords)});
    lock.unlock();
    m_changed.notify_all();
}

void FulltextIndexer::run() {
    sqlite3_stmt* insert = nullptr;
    std::string failure;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO fulltext(docid, content, rev) VALUES(?,?,?)", -1, &insert, nullptr) !=
        SQLITE_OK)
        failure = sqliteMessage(m_db);
    std::deque<Row> batch;
    bool closing = false;
    while (failure.empty() && !closing) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_closing; });
            if (!m_failure.empty())
                break;  // stopped from outside
            // Read under the same lock as the swap, so the last batch holds every row queued
            // before finish() set the flag.
            closing = m_closing;
            batch.swap(m_queue);
            // Counts only waiting rows; the batch being written stays in memory on top of them.
            m_queuedBytes = 0;
        }
        m_changed.notify_all();
        for (const Row& row : batch) {
            if (row.words.size() > INT_MAX || row.reversedWords.size() > INT_MAX) {
                failure = "Der Text des Themas " + std::to_string(row.rowid) + " ist zu lang für den Volltextindex";
                break;
            }
            sqlite3_bind_int64(insert, 1, row.rowid);
            // SQLITE_STATIC makes SQLite read the row's own buffers without copying, so the batch
            // must stay unchanged until the step is done.
            sqlite3_bind_text(insert, 2, row.words.data(), static_cast<int>(row.words.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, row.reversedWords.data(), static_cast<int>(row.reversedWords.size()),
                              SQLITE_STATIC);
            int rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE) {
                failure = sqliteMessage(m_db);
                break;
            }
        }
        batch.clear();
    }
    sqlite3_finalize(insert);
    // After stop() closing is still false here, so an abandoned index is not committed or
    // optimized.
    if (failure.empty() && closing) {
        try {
            execute(m_db, "COMMIT");
            // One segment: the fastest to search and the smallest to copy.
            execute(m_db, "INSERT INTO fulltext(fulltext) VALUES('optimize')");
        } catch (const SqliteError& e) {
            failure = e.what();
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!failure.empty() && m_failure.empty())
        m_failure = failure;
    m_queue.clear();
    m_queuedBytes = 0;
    // Wakes an add() blocked on a full queue, which would otherwise wait forever once the thread
    // has ended.
    m_changed.notify_all();
}

void FulltextIndexer::finish() {
    if (!m_thread.joinable())
        throw SqliteError("Der Volltextindex wurde schon abgeschlossen");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    if (!m_failure.empty())
        throw SqliteError(m_failure);
    if (sqlite3_close(m_db) != SQLITE_OK)
        throw SqliteError(sqliteMessage(m_db));
    m_db = nullptr;
}

void FulltextIndexer::copyInto(sqlite3* db) {
    {
        Statement attach(db, "ATTACH DATABASE ? AS fulltext_staging");
        attach.bind(1, m_staging.string()).run();
    }
    try {
        std::vector<std::string> tables;
        {
            // The escaped underscore is literal: fulltext_segdir matches, the virtual table
            // fulltext itself does not.
            Statement names(db, "SELECT name FROM fulltext_staging.sqlite_master WHERE type = 'table' AND "
                                "name LIKE 'fulltext\\_%' ESCAPE '\\' ORDER BY name");
            while (names.step())
                tables.push_back(names.text(0));
        }
        execute(db, "BEGIN");
        for (const std::string& table : tables) {
            // Names of the module's own shadow tables: plain identifiers.
            std::string sql = "INSERT INTO main.\"" + table + "\" SELECT * FROM fulltext_staging.\"" + table + "\"";
            execute(db, sql.c_str());
        }
        execute(db, "COMMIT");
    } catch (...) {
        // Rolled back first, because SQLite refuses to detach a database inside a transaction;
        // results are ignored so that the original exception is the one reported.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DETACH DATABASE fulltext_staging", nullptr, nullptr, nullptr);
        throw;
    }
    execute(db, "DETACH DATABASE fulltext_staging");
}

}  // namespace normaris::build

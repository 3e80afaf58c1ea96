#pragma once

// The writer's full-text table, built on a thread and a connection of its
// own in a staging database beside the library, while the writer fills the
// other tables; its shadow tables are copied into the library at the end.
// Internal to LibraryWriter.

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "tools/build/LibraryWriter.h"

namespace normaris::build {

// The CREATE statement of the table in the given form.
const char* fulltextTableSql(FulltextForm form);

class FulltextIndexer {
public:
    // Creates the staging database (replacing a file of that name) and starts
    // the thread. Throws SqliteError.
    FulltextIndexer(std::filesystem::path staging, FulltextForm form);
    // Stops the thread if it still runs and removes the staging database.
    ~FulltextIndexer();
    FulltextIndexer(const FulltextIndexer&) = delete;
    FulltextIndexer& operator=(const FulltextIndexer&) = delete;

    // Queues one row; waits while much is queued. After a failure of the
    // thread rows are dropped, and finish() reports the failure.
    void add(long long rowid, std::string words, std::string reversedWords);

    // Indexes what is queued, merges the index into one segment and closes
    // the staging database. Throws SqliteError.
    void finish();

    // Copies the finished table into db, where fulltextTableSql made it
    // empty. Runs outside a transaction of db (it attaches the staging
    // database). Throws SqliteError.
    void copyInto(sqlite3* db);

private:
    struct Row {
        long long rowid;
        std::string words;
        std::string reversedWords;
    };

    void run();
    void stop();

    std::filesystem::path m_staging;
    FulltextForm m_form;
    sqlite3* m_db = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Row> m_queue;
    std::size_t m_queuedBytes = 0;
    bool m_closing = false;
    std::string m_failure;  // set by the thread
    std::thread m_thread;
};

}  // namespace normaris::build

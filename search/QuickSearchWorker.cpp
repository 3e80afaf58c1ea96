/*
 * Runs search jobs one at a time on a worker thread that owns both the connection and the engine.
 * submit() queues a job under the mutex and wakes run(), which takes the job, works without the
 * lock and posts the outcome back to this object's thread. Serials tie it together: a job whose
 * serial is no longer the newest counts as replaced in latest-only mode. The destructor sets the
 * closing flag, interrupts what is running and joins.
 */
#include "search/QuickSearchWorker.h"

#include <QMetaObject>

#include <sqlite3.h>

#include "search/QuickSearch.h"
#include "store/CppSQLite3.h"

namespace search {

// The thread is the last member declared, so the mutex, queue and flags exist before run() first
// touches them.
QuickSearchWorker::QuickSearchWorker(std::string path, bool latestOnly, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_latestOnly(latestOnly), m_thread([this] { run(); })
{
}

QuickSearchWorker::~QuickSearchWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_jobs.clear();
        // The mutex keeps the handle valid here: run() clears m_db under the same lock before its
        // connection is destroyed.
        if (m_db && m_running)
            sqlite3_interrupt(m_db->handle());
    }
    m_wake.notify_all();
    m_thread.join();
}

void QuickSearchWorker::submit(Work work, Done done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_latestOnly) {
            m_jobs.clear();
            if (m_db && m_running)
                sqlite3_interrupt(m_db->handle());
        }
        m_jobs.push_back(Job{std::move(work), std::move(done), ++m_serial});
        m_latest = m_serial;
    }
    m_wake.notify_all();
}

int QuickSearchWorker::started() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

int QuickSearchWorker::progress(void* self)
{
    // Non-zero ends the statement as interrupted.
    const auto* worker = static_cast<const QuickSearchWorker*>(self);
    // With job 3 running, a submit() raises m_latest to 4, and 3 != 4 stops the statement.
    return worker->m_current.load() != worker->m_latest.load() || worker->m_closing ? 1 : 0;
}

void QuickSearchWorker::run()
{
    CppSQLite3DB db;
    std::unique_ptr<QuickSearch> engine;
    bool opened = false;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_closing)
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = job.serial;
            m_current = job.serial;
            ++m_started;
        }
        bool ok = false;
        std::string result;
        try {
            if (!opened) {
                // Read-only, and a reader never waits long on a lock.
                db.open(m_path.c_str(), SQLITE_OPEN_READONLY);
                if (m_latestOnly)
                    sqlite3_progress_handler(db.handle(), 1000, &QuickSearchWorker::progress, this);
                engine = std::make_unique<QuickSearch>(db);
                // Published only once the engine exists; a failed opening leaves the flag false,
                // so the next job tries again.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_db = &db;
                opened = true;
            }
            result = job.work(*engine);
            ok = true;
        } catch (...) {
            // An interrupt, a damaged or vanished file: the job fails.
        }
        bool stale = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = 0;
            // Without latest-only mode an older serial is still delivered.
            stale = m_closing || (m_latestOnly && job.serial != m_serial);
        }
        if (stale || !job.done)
            continue;
        Done done = std::move(job.done);
        QMetaObject::invokeMethod(
            this, [done, ok, result] { done(ok, result); }, Qt::QueuedConnection);
    }
    // The engine was built on the connection, so it goes first.
    engine.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_db = nullptr;
    }
}

}  // namespace search

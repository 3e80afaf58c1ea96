#pragma once

// The quick search off the window's thread: a worker thread with a
// read-only connection of its own to the library. Jobs run one after the
// other; in latest-only mode a new job replaces the one waiting and
// interrupts the one running (sqlite3_interrupt, and a progress handler
// that stops every later statement of a replaced job), so typing on never
// waits for a stale query. Results reach the window's thread through the queued
// call of `done`, never while the window waits.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CppSQLite3DB;

namespace search {

class QuickSearch;

class QuickSearchWorker : public QObject {
    Q_OBJECT
public:
    // path: the library file (program text).
    QuickSearchWorker(std::string path, bool latestOnly, QObject* parent = nullptr);
    ~QuickSearchWorker() override;

    // `work` runs on the worker with its engine; its result is handed to
    // `done` on this object's thread. A job that was replaced, interrupted
    // or failed gets done(false, ...) only when it was not replaced.
    using Work = std::function<std::string(QuickSearch& engine)>;
    using Done = std::function<void(bool ok, const std::string& result)>;
    void submit(Work work, Done done);

    // Jobs started so far (tests).
    int started() const;

private:
    struct Job {
        Work work;
        Done done;
        unsigned serial;
    };
    void run();
    static int progress(void* self);

    std::string m_path;
    bool m_latestOnly;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    unsigned m_serial = 0;
    std::atomic<unsigned> m_latest{0};    // serial of the newest job submitted
    std::atomic<unsigned> m_current{0};   // serial of the job running
    unsigned m_running = 0;  // serial of the job running, 0 for none
    int m_started = 0;
    std::atomic<bool> m_closing{false};
    CppSQLite3DB* m_db = nullptr;  // the worker's, while it lives
    std::thread m_thread;
};

}  // namespace search

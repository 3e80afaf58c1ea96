// prefs.dat holds the one thing that cannot be rebuilt: the user's notes.
// A writer killed at random moments, another process holding the lock, and
// the journal settings the file is opened with.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "tests/store/Fixture.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"

using normaris::test::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

// What prefs.dat holds: annotations and bookmarks by text id.
struct Notes {
    std::map<std::string, std::string> annotations;
    std::map<std::string, std::string> bookmarks;
    bool operator==(const Notes&) const = default;
};

enum class Kind { SaveAnnotation, DeleteAnnotation, SaveBookmark, DeleteBookmark };

struct Change {
    Kind kind;
    std::string id;
    std::string text;
};

// The n-th change of the writer: a fixed sequence, so the test can replay
// it to know what the file must hold. Comments of up to a few kilobytes
// keep the file's pages splitting and merging.
Change change(long n)
{
    const std::string number = std::to_string(n);
    const long round = n / 4;
    switch (n % 4) {
    case 0:
        return {Kind::SaveAnnotation, "a" + std::to_string(round % 13),
                "Anmerkung " + number + "\r\n" + std::string(static_cast<std::size_t>(n % 600) * 7, 'x') + "\r\nEnde"};
    case 1: return {Kind::SaveBookmark, "b" + std::to_string(round % 7), "Titel " + number};
    case 2: return {Kind::DeleteBookmark, "b" + std::to_string((round + 3) % 7), ""};
    default:
        return {round % 5 == 0 ? Kind::DeleteAnnotation : Kind::SaveAnnotation, "a" + std::to_string(round % 13),
                "kurz " + number};
    }
}

void apply(Notes& notes, const Change& c)
{
    switch (c.kind) {
    case Kind::SaveAnnotation: notes.annotations[c.id] = c.text; break;
    case Kind::DeleteAnnotation: notes.annotations.erase(c.id); break;
    case Kind::SaveBookmark: notes.bookmarks[c.id] = c.text; break;
    case Kind::DeleteBookmark: notes.bookmarks.erase(c.id); break;
    }
}

void perform(ContentDatabase& db, const Change& c)
{
    switch (c.kind) {
    case Kind::SaveAnnotation: db.saveAnnotation(c.id, c.text); break;
    case Kind::DeleteAnnotation: db.deleteAnnotation(c.id); break;
    case Kind::SaveBookmark: db.saveBookmark(c.id, c.text); break;
    case Kind::DeleteBookmark: db.deleteBookmark(c.id); break;
    }
}

// The child: opens the store the way the viewer does, makes changes from
// `first` on and reports each one on `ackFd` once its call has returned.
[[noreturn]] void runWriter(const std::string& library, long first, int ackFd)
{
    try {
        ContentDatabase db(library);
        for (long n = first;; ++n) {
            perform(db, change(n));
            char line[32];
            const int length = std::snprintf(line, sizeof line, "%ld\n", n);
            if (::write(ackFd, line, static_cast<std::size_t>(length)) != length)
                ::_exit(3);
        }
    } catch (...) {
        ::_exit(2);
    }
}

class Sqlite {
public:
    explicit Sqlite(const std::string& path) : m_sql(path, normaris::test::Sql::Mode::ReadWrite) {}

    // First column of every row, with the second after a tab when there is one.
    std::vector<std::string> rows(const char* sql)
    {
        std::vector<std::string> out;
        normaris::build::Statement st = m_sql.prepare(sql);
        while (st.step()) {
            std::string row = st.text(0);
            if (st.columnCount() > 1)
                row += '\t' + st.text(1);
            out.push_back(row);
        }
        return out;
    }

    std::string value(const char* sql)
    {
        const std::vector<std::string> all = rows(sql);
        return all.empty() ? std::string() : all.front();
    }

    Notes notes()
    {
        Notes notes;
        auto read = [this](const char* table, const char* sql, std::map<std::string, std::string>& into) {
            const std::string query = std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + table + "'";
            if (value(query.c_str()) != "1")
                return;  // killed before the table was made
            for (const std::string& row : rows(sql)) {
                const std::size_t tab = row.find('\t');
                into[row.substr(0, tab)] = row.substr(tab + 1);
            }
        };
        read("ann", "SELECT topic_textID, comment FROM ann", notes.annotations);
        read("bookmarks", "SELECT topic_textID, title FROM bookmarks", notes.bookmarks);
        return notes;
    }

    void exec(const char* sql) { m_sql.exec(sql); }

private:
    normaris::test::Sql m_sql;
};

class Durability : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        fixture::Db(library).schema();
    }

    TempDir dir;
    TempDir home;
    const std::string library = dir.file("normaris.dat");
    const std::string prefs = (home.path() / "Normaris" / "prefs.dat").string();
};

// Another process that takes and gives up the write lock of prefs.dat on
// request. Forked before the test opens any connection of its own.
class Locker {
public:
    explicit Locker(const std::string& path)
    {
        int toChild[2];
        int toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            serve(path, toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_out = toChild[1];
        m_in = toParent[0];
    }
    ~Locker()
    {
        ::close(m_out);
        ::close(m_in);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    void lock() { ask('L'); }
    void unlock() { ask('U'); }
    // Takes the lock and gives it up by itself after 1.5 seconds.
    void lockForAWhile() { ask('W'); }

private:
    [[noreturn]] static void serve(const std::string& path, int in, int out)
    {
        std::optional<normaris::test::HeldLock> lock;
        char command = 0;
        while (::read(in, &command, 1) == 1) {
            if (command == 'L' || command == 'W') {
                try {
                    lock.emplace(path);
                } catch (...) {
                    ::_exit(4);
                }
            }
            if (::write(out, &command, 1) != 1)
                ::_exit(5);
            if (command == 'W')
                ::usleep(1500 * 1000);
            if (command != 'L')
                lock.reset();
        }
        ::_exit(0);
    }

    void ask(char command)
    {
        char reply = 0;
        if (::write(m_out, &command, 1) != 1 || ::read(m_in, &reply, 1) != 1 || reply != command)
            throw std::runtime_error("locker did not answer");
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};

TEST_F(Durability, OpenedWithARollbackJournalSyncedUpToItsUnlink)
{
    {
        ContentDatabase db(library);
        CppSQLite3DB& user = db.userConnection();
        EXPECT_STREQ(user.query("PRAGMA journal_mode").textValue(0), "delete");
        EXPECT_EQ(user.queryInt("PRAGMA synchronous"), 3) << "EXTRA";
    }

    // A file someone switched to WAL is put back, so the Windows version,
    // whose SQLite predates WAL, can still read it; its rows stay.
    {
        Sqlite raw(prefs);
        raw.exec("PRAGMA journal_mode=WAL");
        raw.exec("INSERT INTO bookmarks VALUES('a', 'Anfang')");
    }
    {
        ContentDatabase db(library);
        EXPECT_STREQ(db.userConnection().query("PRAGMA journal_mode").textValue(0), "delete");
    }
    std::ifstream file(prefs, std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    EXPECT_EQ(header[18], 1) << "legacy write version";
    EXPECT_EQ(header[19], 1) << "legacy read version";
    EXPECT_EQ(Sqlite(prefs).value("SELECT title FROM bookmarks WHERE topic_textID = 'a'"), "Anfang");
}

TEST_F(Durability, KilledWriterLeavesAnIntactFileWithEveryAcknowledgedChange)
{
    std::mt19937 random(20260412);
    Notes confirmed;     // the file as of `next`
    long next = 0;       // the first change the next writer makes
    long acknowledged = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            runWriter(library, next, pipeFds[1]);
        }
        ::close(pipeFds[1]);

        // Reads acknowledgements until the kill; those already in the pipe
        // when the writer dies were given before it died and count too.
        long last = next - 1;
        std::string pending;
        auto take = [&](int timeoutMs) {
            pollfd fd{pipeFds[0], POLLIN, 0};
            if (::poll(&fd, 1, timeoutMs) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                return false;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                last = std::stol(pending.substr(0, end));
            return true;
        };
        const auto killAt = Clock::now() + std::chrono::milliseconds(random() % 150);
        while (Clock::now() < killAt)
            take(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now()).count() + 1));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        while (take(0)) {
        }
        ::close(pipeFds[0]);

        // Every acknowledged change is there; the one under way may be too.
        for (long n = next; n <= last; ++n)
            apply(confirmed, change(n));
        acknowledged += last - next + 1;
        next = last + 1;
        if (!std::filesystem::exists(prefs)) {
            ASSERT_EQ(last, -1);
            continue;
        }
        Sqlite check(prefs);
        ASSERT_EQ(check.value("PRAGMA integrity_check"), "ok") << "round " << round;
        const Notes found = check.notes();
        if (found == confirmed)
            continue;
        apply(confirmed, change(next));
        ASSERT_TRUE(found == confirmed) << "round " << round << ": the file lost change " << last
                                        << " or earlier";
        ++next;
    }
    EXPECT_GT(acknowledged, 100) << "the writer hardly ran";
}

TEST_F(Durability, LockedFileIsWaitedForAndAFailedSaveLosesNothing)
{
    { ContentDatabase(library).saveAnnotation("x", "vorher"); }
    Locker other(prefs);
    ContentDatabase db(library);
    auto comment = [&db] {
        std::string text;
        db.loadAnnotation("x", text);
        return text;
    };

    // Held for a second and a half: the save waits and then goes through.
    const auto started = Clock::now();
    other.lockForAWhile();
    db.saveAnnotation("x", "nachher");
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_EQ(comment(), "nachher");

    // Held past the wait (shortened here): the save fails as SQLITE_BUSY,
    // and once the lock is gone the file holds what it held, and saves again.
    normaris::test::setBusyTimeout(db.userConnection().handle(), 200);
    other.lock();
    try {
        db.saveAnnotation("x", "verloren?");
        ADD_FAILURE() << "saved through the lock";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
    }
    other.unlock();
    EXPECT_EQ(comment(), "nachher");
    db.saveAnnotation("x", "wieder");
    EXPECT_EQ(comment(), "wieder");
    EXPECT_EQ(Sqlite(prefs).value("PRAGMA integrity_check"), "ok");
}

}  // namespace

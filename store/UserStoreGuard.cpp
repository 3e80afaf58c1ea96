// prefs.dat is outside input as well: another program may lock it for a
// long time, or delete, replace or damage it while the viewer runs.

#include <sqlite3.h>
#include <sys/stat.h>

#include "store/ContentDatabase.h"
#include "store/Editions.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

namespace {

// How long a page waits for a locked prefs.dat before it goes without its
// annotation marker.
constexpr int pageWaitMs = 200;

// The connection waits only briefly for the lifetime of this object.
class ShortWait {
public:
    ShortWait(CppSQLite3DB& db, int milliseconds) : m_db(db)
    {
        sqlite3_busy_timeout(m_db.handle(), milliseconds);
    }
    ~ShortWait() { sqlite3_busy_timeout(m_db.handle(), m_db.busyTimeout()); }
    ShortWait(const ShortWait&) = delete;
    ShortWait& operator=(const ShortWait&) = delete;

private:
    CppSQLite3DB& m_db;
};

bool isBusy(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isDamage(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

ContentDatabase::PageAnnotation ContentDatabase::annotationForPage(const std::string& textId)
{
    auto later = [&] {
        const std::lock_guard<std::mutex> hold(m_lateMutex);
        m_lateAnnotations.insert(textId);
        return PageAnnotation::Later;
    };
    if (m_userChangeRunning)
        return later();
    if (!m_user.isOpen())
        return PageAnnotation::Unavailable;
    try {
        const ShortWait wait(m_user, pageWaitMs);
        std::string comment;
        loadAnnotation(textId, comment);
        // Another library's note under the same id is not shown here.
        if (comment.empty() || !noteBelongsHere(*this, "ann", textId))
            return PageAnnotation::None;
        return PageAnnotation::Present;
    } catch (const CppSQLite3Exception& e) {
        if (isBusy(e.code()))
            return later();
        return PageAnnotation::Unavailable;
    } catch (...) {
        return PageAnnotation::Unavailable;
    }
}

bool ContentDatabase::lateAnnotationWanted(const std::string& textId)
{
    const std::lock_guard<std::mutex> hold(m_lateMutex);
    return m_lateAnnotations.erase(textId) != 0;
}

bool ContentDatabase::readUserBriefly(const std::function<void()>& read)
{
    if (m_userChangeRunning)
        return false;
    if (!m_user.isOpen()) {
        read();  // reports the closed store as any read does
        return true;
    }
    try {
        const ShortWait wait(m_user, pageWaitMs);
        read();
        return true;
    } catch (const CppSQLite3Exception& e) {
        if (isBusy(e.code()))
            return false;
        throw;
    }
}

void ContentDatabase::ensureUserStore()
{
    if (m_user.isOpen()) {
        // SQLite compares the open file with the one at its path.
        int moved = 0;
        if (sqlite3_file_control(m_user.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
            moved = 1;
        struct stat info {};
        const bool present = ::stat(utf8(m_userStorePath).c_str(), &info) == 0;
        if (!moved && present && info.st_size > 0)
            return;
    }
    // Statements compiled for the old file go with it.
    releaseCachedStatements();
    m_user.close();
    openUserStore();
}

void ContentDatabase::runUserChange(const std::function<void()>& change)
{
    try {
        change();
    } catch (const CppSQLite3Exception& e) {
        if (isDamage(e.code()))
            throw DatabaseException(damagedUserStoreMessage(m_userStorePath));
        throw;
    }
}

/*
 * Holds the current topic with its neighbours and a copy of the user's bookmarks. ReloadBookmarks
 * first tries a brief read; if that gets no answer, readLater starts a thread that waits for the
 * lock on its own connection and then queues a call back to the document's thread. That call
 * repeats ReloadBookmarks, so the thread's rows only prove that the file answers and are never
 * shown. A newer reload or the destructor ends the wait through the shared flag m_lateCancel.
 */
#include "viewer/NormarisDoc.h"

#include <sqlite3.h>

#include <chrono>

#include "app/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Editions.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"

namespace {

// Column 0 is the topic id and column 1 the title; readBookmarks relies on this order.
const char* const bookmarksInTitleOrder = "SELECT topic_textID, title FROM bookmarks ORDER BY title";

void reportUnreadable()
{
    messageBox("Fehler beim Laden der Lesezeichen", "Lesezeichen", BoxIcon::Warning, BoxButtons::Ok,
               GetMainWindowHandle());
}

// Shares ownership of the flag, so the thread can still read it after the document has let go of
// its own pointer.
struct LateWait {
    std::shared_ptr<std::atomic<bool>> cancel;
    std::chrono::steady_clock::time_point until;
};

// Waits for the lock as long as a change would, in short steps so that a
// newer read or closing the window ends the wait.
int waitForLock(void* context, int)
{
    const auto* wait = static_cast<const LateWait*>(context);
    // Returning 0 makes SQLite give up with a busy error, 1 makes it try again. With steps of 25
    // ms a cancel is noticed almost at once.
    if (*wait->cancel || std::chrono::steady_clock::now() >= wait->until)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return 1;
}

// On a read-only connection of its own; false when the file gave no answer.
bool readBookmarks(const std::string& storePath, const LateWait& wait, std::vector<BookmarkItem>& rows)
{
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open_v2(utf8(storePath).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_handler(db, waitForLock, const_cast<LateWait*>(&wait));
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, bookmarksInTitleOrder, -1, &statement, nullptr) == SQLITE_OK) {
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
                auto text = [statement](int column) {
                    // SQLite returns null for a NULL column, which std::string must not be built
                    // from.
                    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    return std::string(value ? value : "");
                };
                rows.push_back(BookmarkItem{text(0), text(1)});
            }
            // Only SQLITE_DONE means the whole table was read; a timeout or an error ends the loop
            // with another code.
            done = step == SQLITE_DONE;
        }
        // Must precede the close, which refuses while a statement is open. Both calls accept null,
        // so they also fit a failed open or prepare.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return done;
}

}  // namespace

CNormarisDoc::CNormarisDoc(QObject* parent) : QObject(parent) {}

// The thread uses this object, and destroying a joinable std::thread would terminate the program.
CNormarisDoc::~CNormarisDoc() { stopLateRead(); }

void CNormarisDoc::SetCurrentTopic(const std::string& textId)
{
    try {
        GetDatabase().fetchNavigation(textId, m_parentTopic, m_nextTopic, m_previousTopic);
    } catch (const DataNotFoundException&) {
        m_parentTopic.clear();
        m_nextTopic.clear();
        m_previousTopic.clear();
    }
    // Set after the lookup, so receivers of the signal see a topic and neighbours that match.
    m_currentTopic = textId;
    emit currentTopicChanged();
}

void CNormarisDoc::ReloadBookmarks()
{
    // A newer read answers for the older one.
    stopLateRead();
    // Declared outside the try block so that the catch can keep what was read before the error.
    std::vector<BookmarkItem> rows;
    try {
        const bool answered = GetDatabase().readUserBriefly([&rows] {
            rows.clear();
            ContentDatabase& db = GetDatabase();
            for (CppSQLite3Query query = db.listBookmarks(); !query.atEnd(); query.next()) {
                const std::string textId = query.textValue(0, "");
                if (noteBelongsHere(db, "bookmark", textId))
                    rows.push_back(BookmarkItem{textId, noteListTitle(db, textId, query.textValue(1, ""))});
            }
        });
        if (!answered) {
            // The menu keeps what it shows until prefs.dat answers.
            readLater();
            return;
        }
    } catch (const CppSQLite3Exception&) {
        m_bookmarks = std::move(rows);
        reportUnreadable();
        emit bookmarksChanged();
        return;
    }
    m_bookmarks = std::move(rows);
    emit bookmarksChanged();
}

void CNormarisDoc::stopLateRead()
{
    // Set before the join, which would otherwise last until the lock is freed or the time runs
    // out.
    if (m_lateCancel)
        *m_lateCancel = true;
    if (m_lateRead.joinable())
        m_lateRead.join();
    m_lateCancel.reset();
}

void CNormarisDoc::readLater()
{
    // Made only to ask for the default busy timeout.
    const CppSQLite3DB defaults;
    // Each read gets a new flag, so a cancelled one stays cancelled when the next begins.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_lateCancel = cancel;
    const LateWait wait{cancel, std::chrono::steady_clock::now() + std::chrono::milliseconds(defaults.busyTimeout())};
    // The path is fetched here, before the thread starts. m_lateRead must not be joinable at this
    // point, which stopLateRead in ReloadBookmarks has ensured.
    m_lateRead = std::thread([this, storePath = GetDatabase().userStorePath(), wait] {
        auto rows = std::make_shared<std::vector<BookmarkItem>>();
        const bool done = readBookmarks(storePath, wait, *rows);
        if (*wait.cancel)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, cancel = wait.cancel, done] {
                // A newer reload may have come between queuing and running this call.
                if (*cancel)
                    return;
                if (!done) {
                    reportUnreadable();
                    return;
                }
                // prefs.dat answers again: read as always, so that only
                // this library's bookmarks, titled as here, are shown.
                ReloadBookmarks();
            },
            Qt::QueuedConnection);
    });
}

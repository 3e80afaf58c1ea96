/*
 * Adds the annotation marker to a page already on display. When a topic page has finished loading
 * and the database reports that its annotation is still wanted, lookUp starts a thread that reads
 * the user store over its own read-only connection. The answer returns as the signal answered, and
 * addMarker then inserts the marker by script if the topic is still current. The threads share one
 * cancel flag with the object, which its destructor sets before joining them.
 */
#include "viewer/LateAnnotation.h"

#include <sqlite3.h>

#include <QWebEnginePage>
#include <QWebEngineScript>

#include <atomic>
#include <chrono>

#include "app/AppFunctions.h"
#include "content/PageAssembly.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"
#include "viewer/ScriptText.h"

namespace {

struct Waiting {
    std::shared_ptr<std::atomic<bool>> cancel;
    std::chrono::steady_clock::time_point until;
};

// Waits for the lock as a change would, in short steps so that closing the
// window ends the wait.
int waitForLock(void* context, int)
{
    // Returning 0 makes SQLite give up with a busy error; any other value makes it try again. The
    // flag is read before every sleep, so a cancelled wait ends after about 25 ms at most.
    const auto* waiting = static_cast<const Waiting*>(context);
    if (*waiting->cancel || std::chrono::steady_clock::now() >= waiting->until)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return 1;
}

// -1: no answer (gone, damaged, still locked), else whether there is one.
int hasAnnotation(const std::string& storePath, const std::string& textId, const Waiting& waiting)
{
    sqlite3* db = nullptr;
    int result = -1;
    if (sqlite3_open_v2(utf8(storePath).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Set before the statement is prepared, since preparing reads the schema and can already
        // meet the lock. SQLite keeps only the pointer, so waiting must live until the connection
        // is closed below.
        sqlite3_busy_handler(db, waitForLock, const_cast<Waiting*>(&waiting));
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT comment FROM ann WHERE topic_textID = ?", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_bind_text(statement, 1, textId.data(), static_cast<int>(textId.size()), SQLITE_TRANSIENT) ==
                SQLITE_OK) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_ROW) {
                const unsigned char* comment = sqlite3_column_text(statement, 0);
                // A row whose comment is NULL or empty counts as no annotation.
                result = comment && *comment ? 1 : 0;
            } else if (step == SQLITE_DONE) {
                result = 0;
            }
        }
        sqlite3_finalize(statement);
    }
    // Reached after a failed open too, as SQLite may hand out a handle even then; closing a null
    // one does nothing.
    sqlite3_close(db);
    return result;
}

}  // namespace

CLateAnnotation::CLateAnnotation(CNormarisView* view)
    : QObject(view), m_view(view), m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    // The signal is emitted on a lookup thread. With this as the receiver, Qt queues the call to
    // the object's own thread, where the page may be touched.
    connect(this, &CLateAnnotation::answered, this, [this](const QString& topicId, bool present) {
        if (present)
            addMarker(topicId);
    });
}

CLateAnnotation::~CLateAnnotation()
{
    *m_cancel = true;
    // The threads use this object and must end before its members go; destroying a thread that is
    // still joinable would also terminate the program.
    for (std::thread& lookup : m_lookups)
        lookup.join();
}

void CLateAnnotation::lookUp(const std::string& storePath, const std::string& textId)
{
    // Finished lookups are joined as new ones come.
    const CppSQLite3DB defaults;
    // The deadline is fixed here, so the time the thread takes to start counts towards it.
    Waiting waiting{m_cancel, std::chrono::steady_clock::now() + std::chrono::milliseconds(defaults.busyTimeout())};
    const QString topic = toQString(textId);
    m_lookups.emplace_back([this, storePath, textId, waiting, topic] {
        const int found = hasAnnotation(storePath, textId, waiting);
        // Without an answer (-1) nothing is emitted and the page stays as it is.
        if (found >= 0 && !*waiting.cancel)
            emit answered(topic, found == 1);
    });
}

void CLateAnnotation::addMarker(const QString& topicId)
{
    // The user may have moved to another topic while the lookup waited for the lock.
    if (toQString(m_view->GetDocument()->m_currentTopic) != topicId)
        return;
    // The test for the element "clip" keeps a page that already has one from getting a second.
    const QString script = QStringLiteral("(function(){if(!document.getElementById('clip')&&document.body)"
                                          "document.body.insertAdjacentHTML('afterbegin',%1);})()")
                               .arg(scriptLiteral(QString::fromUtf8(page::annotationMarker)));
    m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

CLateAnnotation* InstallLateAnnotations(CNormarisView* view)
{
    auto* late = new CLateAnnotation(view);
    // Having late as the context ends the connection when that object is destroyed.
    QObject::connect(view, &CNormarisView::topicPageDone, late, [view, late](const QString& topicId, bool completed) {
        if (!completed)
            return;
        const std::string textId = toProgramText(topicId);
        ContentDatabase& db = GetDatabase();
        if (db.lateAnnotationWanted(textId))
            late->lookUp(db.userStorePath(), textId);
    });
    return late;
}

#include "notes/NotesSupport.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <thread>

#include "app/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"

namespace notes {

namespace {

// After this long, the dialog shows that it waits for prefs.dat.
constexpr int showWaitAfterMs = 300;

// The dialog in front, greyed with a title that says it waits, as long as
// this lives.
class ShownWait {
public:
    ShownWait()
        : m_dialog(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                     : QApplication::activeWindow())
    {
    }
    ~ShownWait()
    {
        if (m_shown) {
            QApplication::restoreOverrideCursor();
            if (m_dialog) {
                m_dialog->setWindowTitle(m_title);
                m_dialog->setEnabled(true);
            }
        }
    }
    ShownWait(const ShownWait&) = delete;
    ShownWait& operator=(const ShownWait&) = delete;

    void show()
    {
        if (m_shown)
            return;
        m_shown = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_dialog) {
            m_title = m_dialog->windowTitle();
            m_dialog->setWindowTitle(m_title + QStringLiteral(" – ") + waitingTitle());
            m_dialog->setEnabled(false);
        }
    }

private:
    QPointer<QWidget> m_dialog;
    QString m_title;
    bool m_shown = false;
};

// A damaged prefs.dat is named in its own words; the rest is reported as
// anything that escapes a command.
void reportFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseException& e) {
        messageBox(e.message(), "Datenbankfehler", BoxIcon::Error, BoxButtons::Ok, GetMainWindowHandle());
    } catch (...) {
        ReportCurrentException();
    }
}

}  // namespace

QString waitingTitle() { return QStringLiteral("wartet auf prefs.dat …"); }

namespace {

// Runs work on a thread of its own: prefs.dat may be locked by another
// program for up to the busy timeout, and the window goes on meanwhile
// (pages, a second start) while pages leave the connection alone. What the
// work throws comes back.
std::exception_ptr runOffThread(const std::function<void()>& work)
{
    ContentDatabase& db = GetDatabase();
    std::exception_ptr failure;
    QEventLoop loop;
    db.setUserChangeRunning(true);
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    ShownWait wait;
    QTimer::singleShot(showWaitAfterMs, &loop, [&wait] { wait.show(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    db.setUserChangeRunning(false);
    return failure;
}

}  // namespace

bool runChange(const std::function<void()>& change)
{
    ContentDatabase& db = GetDatabase();
    try {
        db.ensureUserStore();
    } catch (...) {
        reportFailure(std::current_exception());
        return false;
    }
    if (const std::exception_ptr failure = runOffThread([&] { db.runUserChange(change); })) {
        reportFailure(failure);
        return false;
    }
    return true;
}

void runRead(const std::function<void()>& read)
{
    ContentDatabase& db = GetDatabase();
    if (const std::exception_ptr failure = runOffThread([&] { db.runUserChange(read); }))
        std::rethrow_exception(failure);
}

void openReading(const std::function<QDialog*()>& make)
{
    QDialog* dialog = nullptr;
    try {
        dialog = make();
    } catch (const DataNotFoundException&) {
        throw;
    } catch (const DatabaseException&) {
        reportFailure(std::current_exception());
        return;
    }
    runModal(dialog);
}

int runModal(QDialog* dialog)
{
    // Becomes null if the parent deletes the dialog during exec; deleting null does nothing.
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    delete guard.data();
    return result;
}

}  // namespace notes

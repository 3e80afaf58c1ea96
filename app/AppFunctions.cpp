/*
 * Holds the services the rest of the program reaches through free functions: the open database,
 * the main window, the program's directory, help, and the reporting of exceptions. The state is a
 * few file-level variables that are filled through the setters at the end and read by the
 * functions above them. Errors of every kind pass through ReportException, which turns an
 * exception into a message box. Texts are kept in the program's own encoding and converted where
 * UTF-8 or Qt strings are needed.
 */
#include "app/AppFunctions.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <vector>

#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"
#include "text/QtText.h"

namespace {

// Not owned here. Whoever registers the database must take it out again before destroying it.
ContentDatabase* g_database = nullptr;
// Becomes null by itself when the window is destroyed, so a late message box gets no dangling
// owner.
QPointer<QWidget> g_mainWindow;
std::string g_moduleDirectoryOverride;
HelpViewer g_helpViewer;

std::string executablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long path without an error and adds no closing zero. A result that fills
        // the buffer may therefore be cut, and is read again with twice the room; 4096 bytes back
        // from 4096 lead to a try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string sqlMessage(const CppSQLite3Exception& e)
{
    std::string detail = e.message();
    Utf8ToAnsi(detail);
    // Large enough for any int: 7 characters before the number, at most 11 for it, the bracket and
    // the closing zero make 20.
    char code[32];
    std::snprintf(code, sizeof code, " (Code %d)", e.code());
    return detail + code;
}

}  // namespace

ContentDatabase& GetDatabase()
{
    // Throws instead of returning null, so callers can use the reference without a check.
    if (!g_database)
        throw DatabaseException(ansi("Die Datenbank ist nicht geöffnet"));
    return *g_database;
}

QWidget* GetMainWindowHandle() { return g_mainWindow.data(); }

std::string GetModuleDirectory()
{
    if (!g_moduleDirectoryOverride.empty())
        return g_moduleDirectoryOverride;
    std::string path = executablePath();
    Utf8ToAnsi(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // For a program directly below the root this is empty, and a caller that appends
    // "/normaris.dat" still gets a proper path.
    return path.substr(0, slash);
}

bool ShellOpen(QWidget* /*owner*/, const std::string& file, const std::string& parameters)
{
    const QString path = toQString(file);
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Only a program is given the parameters; a document or directory goes to the desktop's
    // handler, which takes none. In both cases true means that the start was accepted, not that
    // the other program succeeded.
    if (info.isFile() && info.isExecutable()) {
        const QStringList arguments = QProcess::splitCommand(toQString(parameters));
        return QProcess::startDetached(info.absoluteFilePath(), arguments);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void OpenHelp(QWidget* owner, const std::string& topicName)
{
    const std::string helpFile = utf8(GetModuleDirectory() + "/normaris.chm");
    const std::string page = topicName.empty() ? std::string() : utf8("::/Normaris_rtf/" + topicName + ".htm");
    // The error box comes up both when no viewer is set and when the viewer returns false. An
    // empty page means that no topic was asked for.
    if (g_helpViewer && g_helpViewer(owner, helpFile, page))
        return;
    ReportUnreadableHelpFile(owner);
}

void ReportUnreadableHelpFile(QWidget* owner)
{
    messageBox(ansi("Kann die Hilfedatei normaris.chm nicht öffnen"), "Fehler", BoxIcon::Error, BoxButtons::Ok,
               owner);
}

void PumpPendingMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void ReportException(std::exception_ptr error)
{
    if (!error)
        return;
    void* owner = GetMainWindowHandle();
    auto box = [owner](const std::string& text, const char* caption) {
        messageBox(text, ansi(caption), BoxIcon::Error, BoxButtons::Ok, owner);
    };
    // Most specific kind first.
    try {
        // Rethrowing lets the handlers below sort the exception by type. The first handler that
        // matches wins, so a base class moved above a class derived from it would take over its
        // message.
        std::rethrow_exception(error);
    } catch (const COMException& e) {
        e.report();
    } catch (const CppSQLite3Exception& e) {
        box(sqlMessage(e), "SQL Fehler");
    } catch (const DataNotFoundException&) {
        box(ansi("Angeforderte Daten konnten nicht gefunden werden"), "Daten wurden nicht gefunden");
    } catch (const DatabaseException&) {
        box(ansi("Es ist ein Datenbankfehler aufgetreten"), "Datenbankfehler");
    } catch (const InvalidUrlException& e) {
        box(e.url(), "Ungültige URL");
    } catch (const BaseException&) {
        box(ansi("Eine Exception vom Typ BaseException wurde nicht behandelt"), "BaseException");
    } catch (...) {
        box(ansi("Unbehandelte Ausnahme!"), "Schwerer Fehler");
    }
}

void ReportCurrentException() { ReportException(std::current_exception()); }

void PostExceptionReport(std::exception_ptr error)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ReportException(error);
        return;
    }
    // Runs once control is back in the event loop, outside the code that failed. The captured
    // pointer keeps the exception object alive until then.
    QTimer::singleShot(0, app, [error] { ReportException(error); });
}

void SetApplicationDatabase(ContentDatabase* database) { g_database = database; }

void SetMainWindow(QWidget* window) { g_mainWindow = window; }

void OverrideModuleDirectory(const std::string& directory) { g_moduleDirectoryOverride = directory; }

void SetHelpViewer(HelpViewer viewer) { g_helpViewer = std::move(viewer); }

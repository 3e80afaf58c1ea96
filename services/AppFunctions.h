#pragma once

// Process-wide functions of the viewer. Texts and paths are program text
// (Windows-1252). All of them run on the user-interface thread.

#include <exception>
#include <functional>
#include <string>

class ContentDatabase;
class QWidget;

// The application's content database; valid from start-up until exit.
// Throws DatabaseException when none is open.
ContentDatabase& GetDatabase();
// The main window, or null while there is none. Owner of most boxes.
QWidget* GetMainWindowHandle();
// Folder of the running executable, without a trailing separator.
std::string GetModuleDirectory();
// Opens a document with the desktop's handler, or starts an executable
// program, after checking that the file exists. parameters are handed to a
// program as its arguments. Returns whether the open or start succeeded.
bool ShellOpen(QWidget* owner, const std::string& file, const std::string& parameters);
// Opens normaris.chm beside the program, at its start page for an empty
// topic name, else at Normaris_rtf/<topic>.htm.
void OpenHelp(QWidget* owner, const std::string& topicName);
// The box for a help file that cannot be read, also when that shows only
// after the help window has begun to load it.
void ReportUnreadableHelpFile(QWidget* owner);
// Dispatches the events that are waiting, then returns.
void PumpPendingMessages();

// Shows the box for an exception that escaped a command or event, by its
// kind, owned by the main window. The program goes on afterwards.
void ReportException(std::exception_ptr error);
// ReportException for the exception being handled; call inside a catch.
void ReportCurrentException();
// ReportException from the event loop, for callbacks of the browser that
// must return before a box may be shown.
void PostExceptionReport(std::exception_ptr error);

// Wiring done by the application object (and by tests).
void SetApplicationDatabase(ContentDatabase* database);
void SetMainWindow(QWidget* window);
// Lets tests run the program against a fixture folder; empty restores the
// executable's own folder.
void OverrideModuleDirectory(const std::string& directory);

// The help window: shows a help file (UTF-8 path) at a page inside it
// ("::/Normaris_rtf/x.htm", or empty for its start page); false when the
// file cannot be shown. Until one is installed, help reports the failure.
using HelpViewer = std::function<bool(QWidget* owner, const std::string& helpFile, const std::string& page)>;
void SetHelpViewer(HelpViewer viewer);

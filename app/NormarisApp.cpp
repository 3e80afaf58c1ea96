/*
 * Runs the program from start to end. InitInstance settles whether this is the first instance,
 * opens the database, builds the main window with its commands and shows the first topic; Run then
 * keeps the event loop going, and ExitInstance takes everything down in a fixed order. Exceptions
 * thrown in event handlers are caught in notify and shown as message boxes, so one failed command
 * does not end the program.
 */
#include "app/NormarisApp.h"

#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

#include "app/AboutDlg.h"
#include "app/AppFunctions.h"
#include "app/CommandLine.h"
#include "app/HelpWindow.h"
#include "app/QtMessageBox.h"
#include "app/SingleInstance.h"
#include "app/StartupWait.h"
#include "app/WindowState.h"
#include "desktop/NormarisIcon.h"
#include "notes/EditionNotes.h"
#include "notes/NoteCommands.h"
#include "search/QuickSearchBar.h"
#include "search/SearchCommands.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "store/Settings.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/Commands.h"
#include "viewer/LateAnnotation.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

CNormarisApp::CNormarisApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Normaris"));
    setDesktopFileName(QStringLiteral("normaris"));
    setWindowIcon(normarisIcon());
    setQuitOnLastWindowClosed(true);
    // Set here because InitInstance can already show message boxes before any window exists.
    setMessageBoxFunction(showQtMessageBox);
    SetHelpViewer(ShowHelpWindow);
    // Qt's own texts (standard buttons, the browser's menu) in German where
    // the system has the translations.
    for (const char* name : {"qtbase_de", "qtwebengine_de"}) {
        // Installing a translator does not pass on its ownership: the application object deletes
        // the loaded ones as its children, and one that fails to load is deleted at once.
        auto* translator = new QTranslator(this);
        if (translator->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            installTranslator(translator);
        else
            delete translator;
    }
}

// The window must go while the QApplication base still exists. A second call after a failed start
// does no harm, as each step accepts what is already null.
CNormarisApp::~CNormarisApp() { ExitInstance(); }

bool CNormarisApp::InitInstance(const QStringList& commandLine)
{
    m_handedOver = false;
    // start may stop half-way, so whatever it had set up by then is taken down here.
    const bool started = start(commandLine);
    if (!started)
        ExitInstance();
    return started;
}

bool CNormarisApp::start(const QStringList& commandLine)
{
    // One instance per user; a second start hands over to the first,
    // together with the topic it was asked for.
    std::string topic = requestedTopic(commandLine);
    if (!m_instance)
        m_instance = std::make_unique<SingleInstance>();
    switch (m_instance->start(toQString(topic))) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::HandedOver:
        // Lets the caller tell this false from a failed start: the running instance has taken over
        // the request.
        m_handedOver = true;
        m_instance.reset();
        return false;
    case SingleInstance::Outcome::NoWindow:
        m_instance.reset();
        messageBox(ansi("Eine Instanz von Normaris ist bereits gestartet. Bitte beenden Sie Normaris ggf. durch den "
                        "Taskmanager"),
                   "Normaris", BoxIcon::Warning, BoxButtons::Ok, nullptr);
        return false;
    }

    const std::string path = GetModuleDirectory() + "/normaris.dat";
    try {
        // A database locked by another program is waited for.
        RunWithStartupWait([this, &path] { m_database = std::make_unique<ContentDatabase>(path); });
    } catch (const DatabaseException& e) {
        messageBox(e.message(), "Datenbankfehler", BoxIcon::Error, BoxButtons::Ok, nullptr);
        return false;
    } catch (const CppSQLite3Exception& e) {
        // The engine failed while the tables were checked: the file is
        // unusable all the same, and no event loop runs yet to report it.
        std::string detail = e.message();
        Utf8ToAnsi(detail);
        char code[32];
        std::snprintf(code, sizeof code, " (Code %d)", e.code());
        messageBox(detail + code, "Datenbankfehler", BoxIcon::Error, BoxButtons::Ok, nullptr);
        return false;
    }
    // Must come before the window and the first topic, since GetDatabase throws until then.
    SetApplicationDatabase(m_database.get());

    m_frame = CMainFrame::Create();
    if (!m_frame)
        return false;
    SetMainWindow(m_frame);
    InstallNoteCommands(m_frame);
    InstallSearchCommands(m_frame);
    InstallLateAnnotations(m_frame->GetActiveView());
    InstallQuickSearch(m_frame);
    // With the frame as context the connection ends when the frame does. The false keeps the
    // current page when another start asks for an unknown topic.
    connect(m_instance.get(), &SingleInstance::topicRequested, m_frame, [this](const QString& request) {
        showRequestedTopic(m_frame->GetActiveView(), toProgramText(request), m_frame, false);
    });
    m_frame->SetCommandHandler(cmd::About, [frame = m_frame.data()] {
        CAboutDlg about(frame);
        about.exec();
    });
    // The size to restore to, and all there is without a window manager.
    if (const QScreen* screen = m_frame->screen()) {
        const QRect area = screen->availableGeometry();
        // Leaves a twentieth free on each side: an area of 1920 by 1080 gives margins of 96 and 54
        // and a window of 1728 by 972.
        m_frame->setGeometry(area.adjusted(area.width() / 20, area.height() / 20, -area.width() / 20,
                                           -area.height() / 20));
    }
    ShowMaximizedKept(m_frame);
    CNormarisView* view = m_frame->GetActiveView();
    view->setFocus(Qt::OtherFocusReason);

    // The event loop is not running yet, so notify cannot catch what is thrown here.
    try {
        showRequestedTopic(view, topic, m_frame, true);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
    // After the first page is on its way, not in front of it.
    QTimer::singleShot(0, m_frame, [frame = m_frame.data()] { TellAboutNewEdition(frame); });
    return true;
}

int CNormarisApp::Run()
{
    // exec returns only on a regular quit, and its code ends the loop. After an exception the
    // error is shown and the event loop entered again.
    for (;;) {
        try {
            return exec();
        } catch (...) {
            ReportCurrentException();
        }
    }
}

void CNormarisApp::ExitInstance()
{
    // The order matters. The window goes while the database is still registered, as its parts may
    // use it; then the registered pointer is cleared before the database it points to is
    // destroyed. The instance goes last, so its place is held until the database is closed.
    SetMainWindow(nullptr);
    delete m_frame.data();
    m_frame = nullptr;
    SetApplicationDatabase(nullptr);
    m_database.reset();
    m_instance.reset();
}

// Qt does not support exceptions passing through its event loop, so they are stopped here around
// each delivery. The event then counts as not handled.
bool CNormarisApp::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

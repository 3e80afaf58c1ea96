#include "app/NormarisApp.h"

#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include <cstdio>

#include "app/AppFunctions.h"
#include "app/QtMessageBox.h"
#include "app/SingleInstance.h"
#include "search/SearchCommands.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Encoding.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "store/Settings.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

namespace {

std::string programText(const QString& text)
{
    std::string bytes = text.toStdString();
    Utf8ToAnsi(bytes);
    return bytes;
}

std::string formatted(const char* utf8Format, const std::string& argument)
{
    const std::string pattern = ansi(utf8Format);
    std::string out(pattern.size() + argument.size() + 16, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern.c_str(), argument.c_str());
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// The first argument that is not a switch names the topic to show.
std::string requestedTopic(const QStringList& commandLine)
{
    for (const QString& argument : commandLine) {
        if (!argument.startsWith(QLatin1Char('-')))
            return programText(argument);
    }
    return std::string();
}

}  // namespace

CNormarisApp::CNormarisApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Normaris"));
    setQuitOnLastWindowClosed(true);
    setMessageBoxFunction(showQtMessageBox);
    // Qt's own texts (standard buttons, the browser's menu) in German where
    // the system has the translations.
    for (const char* name : {"qtbase_de", "qtwebengine_de"}) {
        auto* translator = new QTranslator(this);
        if (translator->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            installTranslator(translator);
        else
            delete translator;
    }
}

CNormarisApp::~CNormarisApp() { ExitInstance(); }

bool CNormarisApp::InitInstance(const QStringList& commandLine)
{
    m_handedOver = false;
    const bool started = start(commandLine);
    if (!started)
        ExitInstance();
    return started;
}

bool CNormarisApp::start(const QStringList& commandLine)
{
    // One instance per user; a second start hands over to the first.
    if (!m_instance)
        m_instance = std::make_unique<SingleInstance>();
    switch (m_instance->start()) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::HandedOver:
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
        m_database = std::make_unique<ContentDatabase>(path);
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
    SetApplicationDatabase(m_database.get());

    m_frame = CMainFrame::Create();
    if (!m_frame)
        return false;
    SetMainWindow(m_frame);
    InstallSearchCommands(m_frame);

    std::string topic = requestedTopic(commandLine);
    // The size to restore to, and all there is without a window manager.
    if (const QScreen* screen = m_frame->screen()) {
        const QRect area = screen->availableGeometry();
        m_frame->setGeometry(area.adjusted(area.width() / 20, area.height() / 20, -area.width() / 20,
                                           -area.height() / 20));
    }
    m_frame->showMaximized();
    CNormarisView* view = m_frame->GetActiveView();
    view->setFocus(Qt::OtherFocusReason);

    try {
        if (topic.empty()) {
            topic = startTopicId;
        } else if (!m_database->topicExists(topic)) {
            messageBox(formatted("Das Thema mit der ID '%s' konnte nicht gefunden werden", topic), "Fehler",
                       BoxIcon::Error, BoxButtons::Ok, m_frame.data());
            topic = startTopicId;
        }
        view->NavigateToTopic(topic);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
    return true;
}

int CNormarisApp::Run()
{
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
    SetMainWindow(nullptr);
    delete m_frame.data();
    m_frame = nullptr;
    SetApplicationDatabase(nullptr);
    m_database.reset();
    m_instance.reset();
}

bool CNormarisApp::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

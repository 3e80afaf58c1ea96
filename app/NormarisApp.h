#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "viewer/MainFrame.h"

class ContentDatabase;
class SingleInstance;

// The viewer's application object: starts the program (one instance per
// user), owns the content database and reports every exception that a
// command or event lets escape, after which the program goes on.
class CNormarisApp : public QApplication {
    Q_OBJECT
public:
    CNormarisApp(int& argc, char** argv);
    ~CNormarisApp() override;

    // Start-up with the command line (without the program name). False ends
    // the program; every failure but a running instance taking over has
    // shown its box.
    bool InitInstance(const QStringList& commandLine);
    // The event loop; returns the exit code.
    int Run();
    // Closes the window and the database and gives up the instance lock.
    void ExitInstance();

    bool notify(QObject* receiver, QEvent* event) override;

    ContentDatabase* database() const { return m_database.get(); }
    CMainFrame* mainFrame() const { return m_frame; }
    // The last InitInstance ended because a running instance took over.
    bool handedOver() const { return m_handedOver; }

private:
    bool start(const QStringList& commandLine);

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<ContentDatabase> m_database;
    QPointer<CMainFrame> m_frame;
    bool m_handedOver = false;
};

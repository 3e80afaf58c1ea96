// Start-up of the viewer: each failure with its box, the single instance,
// the first topic, and the report of exceptions that escape while running.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <memory>

#include "app/NormarisApp.h"
#include "app/SingleInstance.h"
#include "content/qt/ContentSchemes.h"
#include "services/AppFunctions.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
using normaris::test::app;

namespace {

// Writes a library of two topics, "start" and "a1", to the given path. The tests rely on both ids:
// "start" is what opens without an argument, "a1" is the id passed on the command line.
void buildLibrary(const std::string& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    // This text reappears in the title of the main window, which the tests expect to be "Normaris
    // - Testbibliothek 7".
    lib.dataVersion = "Testbibliothek 7";
    lib.topics.push_back(fixtureTopic("start", "Inhalt", "<p><a href=\"a1\">A</a></p>"));
    lib.topics.push_back(fixtureTopic("a1", "Erstes", "<p>Erstes Thema</p>"));
    buildFixtureLibrary(lib, path);
}

void execute(const std::string& path, const char* sql) { normaris::test::Sql(path).exec(sql); }

// Another program's write lock on a database file, until released.
using FileLock = normaris::test::HeldLock;

// The text of the start-up's wait window while it is shown, else empty.
QString startupWaitShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("startupWait") && widget->isVisible()) {
            const auto* label = widget->findChild<QLabel*>();
            // The "?" keeps a wait window without a label apart from no wait window at all, so a
            // check for emptiness still notices it.
            return label ? label->text() : QStringLiteral("?");
        }
    }
    return QString();
}

// Looks at top-level widgets, so after a refused start it also catches a wait window or main frame
// that was left open.
bool anyWindowVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            return true;
    return false;
}

// An object whose event handler lets an exception escape.
class Thrower : public QObject {
public:
    // Must be set before a User event arrives, because calling an empty std::function throws
    // std::bad_function_call instead of the exception under test.
    std::function<void()> raise;
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before raise() runs, so an event whose handler throws is included. The test
        // depends on this when it expects 2 after one throwing and one quiet event.
        ++handled;
        raise();
        return true;
    }
};

// The role of an already running viewer: holds the instance lock and shows
// a window with the given title. Runs in a child process.
int runFirstInstance(int argc, char** argv)
{
    QApplication app(argc, argv);
    SingleInstance instance;
    // Leaving here without printing "ready" makes the parent's wait for output fail, so the test
    // stops instead of running against a missing first instance.
    if (instance.start() != SingleInstance::Outcome::First)
        return 2;
    QWidget window;
    // The title is the second argument. main() has checked that it exists, and the platform
    // options stand behind it, so its index stays 2 when QApplication removes them from argv.
    window.setWindowTitle(QString::fromUtf8(argv[2]));
    window.show();
    // Printed after the lock is held and the window is shown, since the parent starts its own
    // instance as soon as it reads this. The flush is needed because stdout is a pipe here and
    // exec() would keep the text in the buffer.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private:

    // One directory serves all tests of the class, which is why init() has to delete the library
    // that an earlier row left in it.
    normaris::test::TempDir m_dir;

private slots:
    // Qt Test runs this before every data row. Each row therefore starts without a library and has
    // to build or damage its own.
    void init()
    {
        OverrideModuleDirectory(m_dir.path().string());
        QFile::remove(QString::fromStdString(m_dir.file("normaris.dat")));
    }

    // Runs after failed rows too, and after starts that InitInstance refused, so ExitInstance is
    // also called when no main window was ever created. The module directory override is dropped
    // so that it does not outlast the row.
    void cleanup()
    {
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    void databaseFailuresEndTheStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "none" << "Kann Datei '%1' nicht öffnen";
        QTest::newRow("not a database") << "garbage" << "Die Datei '%1' ist beschädigt";
        // This message has no %1. The arg() call in the test then leaves the text unchanged, so
        // the same comparison serves all three rows.
        QTest::newRow("missing table")
            << "drop" << "Die Datenbank ist beschädigt (Tabelle navigation nicht gefunden)";
    }

    void databaseFailuresEndTheStart()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const std::string path = m_dir.file("normaris.dat");
        // The "none" row matches neither branch: init() has already removed the file. "garbage"
        // writes 4096 bytes that lack the SQLite header, while "drop" leaves a valid database with
        // one table gone.
        if (damage == "garbage") {
            std::ofstream(path) << std::string(4096, 'x');
        } else if (damage == "drop") {
            buildLibrary(path);
            execute(path, "DROP TABLE navigation;");
        }
        // Has to exist before InitInstance, which shows its box while it runs.
        BoxRecorder boxes;
        QVERIFY(!app()->InitInstance({}));
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, message.arg(QString::fromStdString(path)));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Datenbankfehler"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
        QVERIFY(!boxes.boxes[0].owner);
        QVERIFY(!app()->handedOver());
        QVERIFY(!anyWindowVisible());
        QVERIFY(!app()->database());
    }

    void lockWithoutAnsweringInstanceWarns()
    {
        // With a usable library in place, the held lock is the remaining reason for the start to
        // be refused.
        buildLibrary(m_dir.file("normaris.dat"));
        QLockFile held(SingleInstance::defaultLockPath());
        // A timeout of 0 takes the lock at once or fails. No window belongs to this lock, so the
        // start finds an instance that cannot answer and warns instead of handing over.
        QVERIFY(held.tryLock(0));
        BoxRecorder boxes;
        QVERIFY(!app()->InitInstance({}));
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Eine Instanz von Normaris ist bereits gestartet. Bitte beenden Sie "
                                           "Normaris ggf. durch den Taskmanager"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Normaris"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Warning);
        QVERIFY(!app()->database());
    }

    void lockedDatabaseIsWaitedFor_data()
    {
        QTest::addColumn<bool>("userStore");
        QTest::addColumn<bool>("released");
        QTest::addColumn<QString>("message");
        // The message stays empty because a released lock leads to a successful start, and the
        // test returns before it compares any text.
        QTest::newRow("content database, released") << false << true << "";
        // A file that is only locked is not called damaged: the user might delete it.
        QTest::newRow("content database, locked throughout")
            << false << false << "Die Datei '%1' ist von einem anderen Programm gesperrt";
        QTest::newRow("user database, locked throughout")
            << true << false
            << "Die Datei '%1' (Benutzerdefinierte Einstellungen) ist von einem anderen Programm gesperrt";
    }

    void lockedDatabaseIsWaitedFor()
    {
        QFETCH(bool, userStore);
        QFETCH(bool, released);
        QFETCH(QString, message);
        buildLibrary(m_dir.file("normaris.dat"));
        const QString userFolder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Normaris");
        QVERIFY(QDir().mkpath(userFolder));
        const std::string locked =
            userStore ? (userFolder + QStringLiteral("/prefs.dat")).toStdString() : m_dir.file("normaris.dat");
        // Long enough to be seen waiting, short enough for a test.
        CppSQLite3DB::setDefaultBusyTimeout(2500);
        // Taken after buildLibrary, which has to write to the same file in the content rows. It
        // stays held until the timer releases it or the function ends.
        FileLock lock(locked);

        QString waitText;
        bool busyCursor = false;
        // Fires inside InitInstance, while the start is still waiting. 1200 ms lies well within
        // the busy timeout of 2500 ms, so a release here leaves about 1300 ms for the start to get
        // the database.
        QTimer::singleShot(1200, [&] {
            waitText = startupWaitShown();
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (released)
                lock.release();
        });
        BoxRecorder boxes;
        // The wait is over before a box is shown.
        QString waitAtBox;
        // Passing nullptr is a way to get hold of the recorder's function, which the call returns.
        // The wrapper set next notes the wait window's state first and then passes the request on,
        // so boxes is still filled.
        const MessageBoxFunction record = setMessageBoxFunction(nullptr);
        setMessageBoxFunction([&](const MessageBoxRequest& request) {
            waitAtBox = startupWaitShown();
            return record(request);
        });
        const bool started = app()->InitInstance({});
        // Set before the first check, because a failing check leaves the function at once and the
        // short timeout would carry over to later tests.
        CppSQLite3DB::setDefaultBusyTimeout(60000);

        // Read by the timer during the start. An empty text here means that no wait window was up,
        // or that no events were processed while waiting.
        QCOMPARE(waitText, text("Normaris wird gestartet …"));
        QVERIFY(busyCursor);
        QVERIFY(startupWaitShown().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(started, released);
        if (released) {
            QVERIFY(boxes.boxes.empty());
            QVERIFY(waitForTopic(app()->mainFrame()->GetActiveView(), "start"));
            return;
        }
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, message.arg(QString::fromStdString(locked)));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Datenbankfehler"));
        // Says something only together with the box count above: without a box the wrapper would
        // not have run and the text would be empty as well.
        QVERIFY(waitAtBox.isEmpty());
        QVERIFY(!anyWindowVisible());
    }

    void runningInstanceIsAsked_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("handedOver");
        // The rows fix how a window title is recognised: upper and lower case are equal, as
        // "NORMARIS - x" shows, but the blank before the hyphen is required, so "Normaris-Test" is
        // refused.
        QTest::newRow("viewer window") << "Normaris - Testbibliothek 7" << true;
        QTest::newRow("capital letters") << "NORMARIS - x" << true;
        QTest::newRow("no blank before the hyphen") << "Normaris-Test" << false;
        QTest::newRow("other window") << "Rechner" << false;
    }

    void runningInstanceIsAsked()
    {
        QFETCH(QString, title);
        QFETCH(bool, handedOver);
        buildLibrary(m_dir.file("normaris.dat"));
        QProcess first;
        // Starts this same test program again; main() sees the first argument and takes the role
        // of the running viewer instead of running tests.
        first.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-instance"), title, QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QVERIFY(first.waitForStarted());
        QVERIFY2(first.waitForReadyRead(20000), qPrintable(first.readAllStandardError()));
        QVERIFY(first.readAllStandardOutput().contains("ready"));

        BoxRecorder boxes;
        QVERIFY(!app()->InitInstance({}));
        // InitInstance returns false in both cases. handedOver() tells a start passed to the
        // running viewer from one that ended with a warning.
        QCOMPARE(app()->handedOver(), handedOver);
        if (handedOver) {
            QVERIFY(boxes.boxes.empty());
        } else {
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Normaris"));
        }
        QVERIFY(!anyWindowVisible());
        // The child sits in its event loop and would not end by itself. Waiting for its end keeps
        // it from meeting the next row's first instance.
        first.kill();
        first.waitForFinished();
    }

    void startShowsTheRequestedOrTheStartTopic_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("box");
        QTest::newRow("no argument") << "" << "start" << false;
        QTest::newRow("known id") << "a1" << "a1" << false;
        QTest::newRow("unknown id") << "gibtsnicht" << "start" << true;
    }

    void startShowsTheRequestedOrTheStartTopic()
    {
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        QFETCH(bool, box);
        buildLibrary(m_dir.file("normaris.dat"));
        BoxRecorder boxes;
        // An option precedes the topic id in every row. In the "no argument" row it stands alone,
        // and the start topic without a box shows that it is not taken for an id.
        QStringList commandLine{QStringLiteral("--verbose")};
        if (!argument.isEmpty())
            commandLine << argument;
        QVERIFY(app()->InitInstance(commandLine));
        CMainFrame* frame = app()->mainFrame();
        QVERIFY(frame);
        QCOMPARE(GetMainWindowHandle(), frame);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Normaris - Testbibliothek 7"));
        QVERIFY(frame->isVisible());
        QVERIFY(frame->isMaximized());
        // The page loads asynchronously, so the document's current topic is compared after this
        // wait.
        QVERIFY(waitForTopic(frame->GetActiveView(), shown));
        QCOMPARE(frame->GetDocument()->m_currentTopic, shown.toStdString());
        if (box) {
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].text,
                     QStringLiteral("Das Thema mit der ID '%1' konnte nicht gefunden werden").arg(argument));
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
            QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
            QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(frame));
        } else {
            QVERIFY(boxes.boxes.empty());
        }
    }

    void escapedExceptionsAreReportedByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        // File and line in the text are the two constructor arguments used in the test,
        // ".\NormarisPage" and 58.
        QTest::newRow("COMException") << 0
                                      << "COM error\n\nDatei: .\\NormarisPage\nZeile: 58\n\nBitte melden Sie "
                                         "diesen Fehler an support@klarwerk.example"
                                      << "Fehler";
        QTest::newRow("CppSQLite3Exception") << 1 << "SQLITE_CORRUPT[11]: kaputt (Code 11)" << "SQL Fehler";
        QTest::newRow("DataNotFoundException") << 2 << "Angeforderte Daten konnten nicht gefunden werden"
                                               << "Daten wurden nicht gefunden";
        // The exceptions of this row and the BaseException row are thrown with "eigener Text",
        // which does not appear in the expected box: these kinds are reported with a fixed text.
        QTest::newRow("DatabaseException") << 3 << "Es ist ein Datenbankfehler aufgetreten" << "Datenbankfehler";
        QTest::newRow("InvalidUrlException") << 4 << "normaris://irgendwo" << "Ungültige URL";
        QTest::newRow("BaseException") << 5 << "Eine Exception vom Typ BaseException wurde nicht behandelt"
                                       << "BaseException";
        QTest::newRow("anything else") << 6 << "Unbehandelte Ausnahme!" << "Schwerer Fehler";
    }

    void escapedExceptionsAreReportedByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        // Used twice, as the handler of an event and as that of a menu command, so both paths must
        // give the same text and caption. Kind 6 reaches the default branch with an exception from
        // outside the program's own classes.
        auto raise = [kind] {
            switch (kind) {
            case 0: throw COMException(".\\NormarisPage", 58);
            case 1: throw CppSQLite3Exception(SQLITE_CORRUPT, "kaputt");
            case 2: throw DataNotFoundException();
            case 3: throw DatabaseException("eigener Text");
            case 4: throw InvalidUrlException("normaris://irgendwo");
            case 5: throw BaseException("eigener Text");
            default: throw std::runtime_error("x");
            }
        };

        // From an event handler, through the application's event dispatch.
        {
            BoxRecorder boxes;
            Thrower thrower;
            thrower.raise = raise;
            QEvent event(QEvent::User);
            // Delivers the event before returning, so the box is already recorded on the next
            // line. The exception must be caught on the way, or it would escape into the test.
            QCoreApplication::sendEvent(&thrower, &event);
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].text, message);
            QCOMPARE(boxes.boxes[0].caption, caption);
            QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
            QCOMPARE(boxes.boxes[0].buttons, BoxButtons::Ok);
            // The program goes on: the next event is handled as usual.
            thrower.raise = [] {};
            // Allocated with new because the event queue takes ownership of posted events, unlike
            // sendEvent above, which works with one on the stack.
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            QTRY_COMPARE(thrower.handled, 2);
            QCOMPARE(boxes.boxes.size(), 1u);
        }

        // From a command of the window, chosen in its menu.
        buildLibrary(m_dir.file("normaris.dat"));
        QVERIFY(app()->InitInstance({}));
        CMainFrame* frame = app()->mainFrame();
        QVERIFY(waitForTopic(frame->GetActiveView(), "start"));
        // Replaces the command's handler with the throwing one, so the exception starts where a
        // real command would run.
        frame->SetCommandHandler(cmd::Keywords, raise);
        QAction* item = nullptr;
        for (QAction* action : frame->menuBar()->findChildren<QAction*>())
            if (CMainFrame::commandIdOf(action) == cmd::Keywords)
                item = action;
        QVERIFY(item);
        // Brings the enabled state up to date for the topic now shown. Triggering a disabled item
        // might run nothing, and the missing box would then look like a missing report.
        frame->UpdateCommandUI();
        QVERIFY(item->isEnabled());
        BoxRecorder boxes;
        item->trigger();
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, message);
        QCOMPARE(boxes.boxes[0].caption, caption);
        // Still running: the next command works.
        frame->OnCommand(cmd::ShowTopicId);
        // ShowTopicId answers with a box of its own holding the current topic's id, hence the
        // second entry with the text "start".
        QCOMPARE(boxes.boxes.size(), 2u);
        QCOMPARE(boxes.boxes[1].text, QStringLiteral("start"));
    }
};

int main(int argc, char** argv)
{
    // Checked before the test runner sees the arguments, since the child must not run the tests
    // itself. Requiring more than two arguments guarantees that the title in argv[2] is there.
    if (argc > 2 && std::string(argv[1]) == "--first-instance")
        return runFirstInstance(argc, argv);  // shares the parent's private runtime folder
    return viewertest::runWindowTests<StartupTest>(argc, argv);
}

#include "StartupTest.moc"

// prefs.dat broken under the bookmark and annotation dialogs of the running
// viewer: read-only, locked by another program, on a full disk, replaced or
// overwritten by a damaged file. Every change the dialogs make is refused
// with one report, the dialogs keep what was typed, nothing stored is lost,
// and where the fault can be lifted the same buttons finish the work.

#include <unistd.h>

#include <QApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/NormarisApp.h"
#include "app/SingleInstance.h"
#include "content/qt/ContentSchemes.h"
#include "notes/Ann.h"
#include "notes/BookmarkDlg.h"
#include "notes/BookmarkListDlg.h"
#include "notes/NotesSupport.h"
#include "services/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "tests/notes/WhenShown.h"
#include "tests/support/BrokenFiles.h"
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
using notestest::WhenShown;
namespace fs = std::filesystem;

namespace {

const QStringList storedAtFirst = {"ann a Meine Notiz", "ann b Zweite Notiz", "bookmark a Eins", "bookmark b Zwei"};

// What a prefs.dat file holds, read past the program: "ann id comment" and
// "bookmark id title", sorted; or the SQLite error.
QStringList storedIn(const std::string& path)
{
    QStringList out;
    try {
        normaris::test::Sql db(path, normaris::test::Sql::Mode::ReadOnly);
        for (const char* sql : {"SELECT 'ann', topic_textID, comment FROM ann",
                                "SELECT 'bookmark', topic_textID, title FROM bookmarks"})
            for (const std::vector<std::string>& row : db.rows(sql)) {
                QStringList fields;
                for (const std::string& field : row)
                    fields << QString::fromLatin1(field.c_str());
                out << fields.join(' ');
            }
    } catch (const std::exception& error) {
        out = QStringList{QString::fromUtf8(error.what())};
    }
    out.sort();
    return out;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string textFile = [] {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Lesezeichen und Anmerkungen, als Text gespeichert. Zeile " + std::to_string(i) + "\n";
    return text;
}();

}  // namespace

class BrokenPrefsTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;
    CNormarisDoc* m_doc = nullptr;

    static fs::path folder() { return normaris::test::isolateHome() / ".local/share/Normaris"; }
    static std::string prefs() { return (folder() / "prefs.dat").string(); }

    bool start()
    {
        if (!normaris::test::startProgram(m_frame, m_view))
            return false;
        m_doc = m_frame->GetDocument();
        return true;
    }

    void stop()
    {
        app()->ExitInstance();
        m_frame = nullptr;
        m_view = nullptr;
        m_doc = nullptr;
    }

private slots:
    void initTestCase()
    {
        normaris::test::useProgramFolder(m_root.path(), [](const fs::path& library) {
            using namespace normaris::build;
            FixtureLibrary lib;
            lib.topics = {
                fixtureTopic("start", "Inhalt", "<p>Start</p>"),
                fixtureTopic("a", "Erstes Thema", "<p>Seite A</p>"),
                fixtureTopic("b", "Zweites Thema", "<p>Seite B</p>"),
            };
            buildFixtureLibrary(lib, library);
        });
        // The wait for a lock is 60 s; the test need not sit through it.
        CppSQLite3DB::setDefaultBusyTimeout(300);
    }

    void cleanupTestCase()
    {
        CppSQLite3DB::setDefaultBusyTimeout(60000);
        OverrideModuleDirectory(std::string());
    }

    void init()
    {
        std::error_code ec;
        fs::permissions(folder(), fs::perms::owner_all, ec);
        fs::remove_all(folder(), ec);
        QVERIFY(start());
        ContentDatabase& db = GetDatabase();
        db.saveBookmark("a", "Eins");
        db.saveBookmark("b", "Zwei");
        db.saveAnnotation("a", "Meine Notiz");
        db.saveAnnotation("b", "Zweite Notiz");
        m_doc->ReloadBookmarks();
    }

    void cleanup()
    {
        stop();
        std::error_code ec;
        fs::permissions(folder(), fs::perms::owner_all, ec);
    }

    void changesAreRefusedAndNothingIsLost_data()
    {
        QTest::addColumn<QString>("damage");
        // The texts under "SQL Fehler" for saving a bookmark, deleting one,
        // deleting all, saving an annotation and deleting one.
        QTest::addColumn<QStringList>("changes");
        // Where the notes cannot be read either: the reports of the
        // annotation and bookmark dialogs (caption: text), which then do not open. Empty:
        // they open. Pages always open, without their marker.
        QTest::addColumn<QStringList>("opening");
        QTest::addColumn<QString>("afterwards");  // lifted: "again", "restart"; "stays"
        const QString readOnly = "SQLITE_READONLY[8]: attempt to write a readonly database (Code 8)";
        const QString locked = "SQLITE_BUSY[5]: database is locked (Code 5)";
        const QString damaged = QString::fromStdString(utf8(damagedUserStoreMessage(ansi(prefs().c_str()))));
        const auto five = [](const QString& text) { return QStringList(5, text); };
        QTest::newRow("read-only file") << "read-only file" << five(readOnly) << QStringList() << "restart";
        QTest::newRow("read-only folder") << "read-only folder" << five(readOnly) << QStringList() << "again";
        const QString lockedBox = "SQL Fehler: " + locked;
        QTest::newRow("locked by another program") << "locked" << five(locked) << QStringList{lockedBox, lockedBox}
                                                   << "again";
        QTest::newRow("full disk") << "full disk" << five("SQLITE_IOERR[10]: disk I/O error (Code 10)")
                                   << QStringList() << "again";
        // The file at the path is opened again and found damaged; the dialogs
        // that read it first name it, as the changes do.
        const QString damagedBox = "Datenbankfehler: " + damaged;
        QTest::newRow("replaced by a text file")
            << "replaced" << five(damaged) << QStringList{damagedBox, damagedBox} << "stays";
        QTest::newRow("overwritten by a text file")
            << "overwritten" << five(damaged) << QStringList{damagedBox, damagedBox} << "stays";
    }

    void changesAreRefusedAndNothingIsLost()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, opening);
        QFETCH(QString, afterwards);
        const bool readable = opening.isEmpty();

        std::unique_ptr<normaris::test::PermissionsEnforced> enforced;
        if (damage.startsWith("read-only"))
            enforced = std::make_unique<normaris::test::PermissionsEnforced>();
        if (damage == "read-only file") {
            // Met at the start: a file carried over from a read-only medium.
            stop();
            fs::permissions(prefs(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            QVERIFY(start());
        }

        // The user is at work in every dialog when the file breaks.
        CBookmarkDlg add("start", m_doc);
        add.show();
        QTest::keyClicks(add.titleField(), "Neuer Titel");
        CBookmarkListDlg list(m_doc);
        list.show();
        list.list()->setCurrentRow(0);
        CAnn note("a", m_view);
        note.show();
        QTest::keyClicks(note.commentField(), " und mehr");
        CAnn gone("b", m_view);
        gone.show();

        std::unique_ptr<normaris::test::HeldLock> lock;
        std::unique_ptr<normaris::test::FullDisk> full;
        const std::string original = (folder() / "prefs.dat.vorher").string();
        if (damage == "read-only folder") {
            fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
        } else if (damage == "locked") {
            lock = std::make_unique<normaris::test::HeldLock>(prefs());
        } else if (damage == "full disk") {
            // Not a byte more for any file: the journal cannot even start.
            full = std::make_unique<normaris::test::FullDisk>(0);
        } else if (damage == "replaced") {
            // A copy tool puts another file in its place; the program keeps
            // the one it opened, kept here under a second name.
            QCOMPARE(::link(prefs().c_str(), original.c_str()), 0);
            std::ofstream(prefs() + ".neu", std::ios::binary) << textFile;
            fs::rename(prefs() + ".neu", prefs());
        } else if (damage == "overwritten") {
            std::ofstream(prefs(), std::ios::binary | std::ios::in) << textFile;
        } else if (damage == "cut") {
            fs::resize_file(prefs(), 0);
        }
        const std::string damaged = bytesOf(prefs());

        BoxRecorder boxes;
        boxes.answer = BoxResult::Yes;
        add.okButton()->click();
        list.deleteButton()->click();
        list.deleteAllButton()->click();
        note.okButton()->click();
        gone.deleteButton()->click();
        QStringList shown;
        for (const RecordedBox& box : boxes.boxes) {
            if (box.caption == QLatin1String("SQL Fehler") || box.caption == QLatin1String("Datenbankfehler")) {
                QCOMPARE(box.icon, BoxIcon::Error);
                shown << box.text;
            } else {
                shown << box.caption;
            }
        }
        QCOMPARE(shown, (QStringList{changes[0], text("Lesezeichen löschen"), changes[1],
                                     QStringLiteral("Alle Lesezeichen löschen"), changes[2], changes[3], changes[4]}));

        // Every dialog is still open with what it held.
        QVERIFY(add.isVisible() && list.isVisible() && note.isVisible() && gone.isVisible());
        QCOMPARE(add.titleField()->text(), QStringLiteral("Neuer Titel"));
        QCOMPARE(list.list()->count(), 2);
        QCOMPARE(note.commentField()->toPlainText(), QStringLiteral("Meine Notiz und mehr"));
        QCOMPARE(m_doc->m_bookmarks.size(), std::size_t(2));

        // The browser's shared memory lives in files too, and a disk full
        // for this whole process would starve it, as a full home folder
        // does not; nothing below writes.
        full.reset();

        // Opened now, a page shows (without its marker where the notes
        // cannot be read), and the dialogs that read the notes first either
        // show them or report the error instead.
        {
            BoxRecorder later;
            m_view->NavigateToTopic("a");
            QVERIFY(waitForTopic(m_view, "a"));
            QVERIFY(later.boxes.empty());
            WhenShown<CAnn> annotation([](CAnn* dialog) {
                QCOMPARE(dialog->commentField()->toPlainText(), QStringLiteral("Meine Notiz"));
            });
            WhenShown<CBookmarkListDlg> bookmarks(
                [](CBookmarkListDlg* dialog) { QCOMPARE(dialog->list()->count(), 2); });
            m_frame->OnCommand(cmd::Annotate);
            m_frame->OnCommand(cmd::DeleteBookmarks);
            QCOMPARE(annotation.shown, readable ? 1 : 0);
            QCOMPARE(bookmarks.shown, readable ? 1 : 0);
            QStringList reports;
            for (const RecordedBox& box : later.boxes)
                reports << box.caption + ": " + box.text;
            QCOMPARE(reports, opening);
        }

        // Nothing was written into whatever lies there now.
        QVERIFY(fs::is_regular_file(prefs()) && bytesOf(prefs()) == damaged);

        lock.reset();
        enforced.reset();
        fs::permissions(folder(), fs::perms::owner_all);
        if (afterwards == "stays") {
            // The program's own file, under its second name, is intact.
            if (damage == "replaced")
                QCOMPARE(storedIn(original), storedAtFirst);
            return;
        }
        QCOMPARE(storedIn(prefs()), storedAtFirst);
        if (afterwards == "restart") {
            add.reject();
            list.reject();
            note.reject();
            gone.reject();
            stop();
            QVERIFY(start());
            CBookmarkDlg again("start", m_doc);
            again.okButton()->click();
            QCOMPARE(again.result(), int(QDialog::Accepted));
            QCOMPARE(m_doc->m_bookmarks.size(), std::size_t(3));
            return;
        }
        // Lifted, the same buttons finish the work.
        add.okButton()->click();
        note.okButton()->click();
        gone.deleteButton()->click();
        QVERIFY(!add.isVisible() && !note.isVisible() && !gone.isVisible());
        QCOMPARE(storedIn(prefs()),
                 (QStringList{"ann a Meine Notiz und mehr", "bookmark a Eins", "bookmark b Zwei",
                              "bookmark start Neuer Titel"}));
        QCOMPARE(m_doc->m_bookmarks.size(), std::size_t(3));
    }

    // Another program holds prefs.dat locked: pages show at once and get
    // their marker once the file answers; a save waits off the window's
    // thread, its dialog says so, and a second start is still served.
    void lockedFileHoldsUpNeitherPagesNorASecondStart()
    {
        stop();
        CppSQLite3DB::setDefaultBusyTimeout(30000);
        QVERIFY(start());
        auto holdLock = [] {
            auto holder = std::make_unique<QProcess>();
            holder->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--hold-lock"), QString::fromStdString(prefs())});
            if (!holder->waitForReadyRead(10000) || !holder->readLine().startsWith("locked"))
                holder.reset();
            return holder;
        };
        auto holder = holdLock();
        QVERIFY(holder);
        auto hasMarker = [this] {
            return runScript(m_view->page(), QStringLiteral("!!document.getElementById('clip')")).toBool();
        };
        m_view->NavigateToTopic("a");
        QVERIFY(waitForTopic(m_view, "a"));
        // Shown while the lock is still held, without the marker.
        QCOMPARE(holder->state(), QProcess::Running);
        QVERIFY(!hasMarker());
        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(hasMarker(), 10000);

        holder = holdLock();
        QVERIFY(holder);
        CBookmarkDlg add("start", m_doc);
        add.setWindowModality(Qt::ApplicationModal);  // as when it runs
        add.show();
        QTest::keyClicks(add.titleField(), "Neuer Titel");
        const QString title = add.windowTitle();
        QString titleWhileWaiting;
        bool enabledWhileWaiting = true;
        QByteArray reply;
        QLocalSocket second;
        QTimer::singleShot(1500, &add, [&] {
            titleWhileWaiting = add.windowTitle();
            enabledWhileWaiting = add.isEnabled();
            connect(&second, &QLocalSocket::readyRead, &second, [&] {
                reply += second.readAll();
                holder->closeWriteChannel();
            });
            second.connectToServer(SingleInstance::defaultServerPath());
            second.write("show b\n");
        });
        BoxRecorder boxes;
        add.okButton()->click();
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(titleWhileWaiting, title + QStringLiteral(" – ") + notes::waitingTitle());
        QVERIFY(!enabledWhileWaiting);
        QCOMPARE(reply, QByteArray("1\n"));
        QVERIFY(!add.isVisible());
        QCOMPARE(add.windowTitle(), title);
        QVERIFY(storedIn(prefs()).contains(QStringLiteral("bookmark start Neuer Titel")));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(m_doc->m_currentTopic), QStringLiteral("b"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(holder->state(), QProcess::NotRunning, 10000);

        // A dialog that reads the notes first waits the same way.
        holder = holdLock();
        QVERIFY(holder);
        bool servedWhileReading = false;
        QTimer::singleShot(1000, m_frame, [&] {
            servedWhileReading = true;
            holder->closeWriteChannel();
        });
        WhenShown<CAnn> annotation([](CAnn* dialog) {
            QCOMPARE(dialog->commentField()->toPlainText(), QStringLiteral("Zweite Notiz"));
        });
        m_frame->OnCommand(cmd::Annotate);
        QVERIFY(servedWhileReading);
        QTRY_COMPARE(annotation.shown, 1);
        QVERIFY(boxes.boxes.empty());
        CppSQLite3DB::setDefaultBusyTimeout(300);
        QTRY_COMPARE_WITH_TIMEOUT(holder->state(), QProcess::NotRunning, 10000);
    }

    // The bookmark menu is read again while another program holds prefs.dat
    // locked: it keeps what it shows, the window goes on serving a second
    // start, and the menu follows the file once it answers.
    void lockedFileHoldsUpNeitherTheBookmarkMenuNorASecondStart()
    {
        stop();
        CppSQLite3DB::setDefaultBusyTimeout(30000);
        QVERIFY(start());
        GetDatabase().saveBookmark("start", "Drei");
        auto holder = std::make_unique<QProcess>();
        holder->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--hold-lock"), QString::fromStdString(prefs())});
        QVERIFY(holder->waitForReadyRead(10000) && holder->readLine().startsWith("locked"));
        auto menuTitles = [this] {
            QStringList titles;
            for (const QAction* action : m_frame->bookmarkMenu()->actions())
                titles << action->text();
            return titles.mid(3);
        };
        QCOMPARE(menuTitles(), (QStringList{"Eins", "Zwei"}));

        BoxRecorder boxes;
        m_doc->ReloadBookmarks();
        QCOMPARE(holder->state(), QProcess::Running);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(menuTitles(), (QStringList{"Eins", "Zwei"}));
        QLocalSocket second;
        second.connectToServer(SingleInstance::defaultServerPath());
        second.write("show b\n");
        QTRY_VERIFY_WITH_TIMEOUT(second.bytesAvailable() > 0, 10000);
        QCOMPARE(second.readAll(), QByteArray("1\n"));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(m_doc->m_currentTopic), QStringLiteral("b"), 10000);
        QCOMPARE(holder->state(), QProcess::Running);
        QCOMPARE(menuTitles(), (QStringList{"Eins", "Zwei"}));

        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(menuTitles(), (QStringList{"Drei", "Eins", "Zwei"}), 10000);
        QVERIFY(boxes.boxes.empty());
        CppSQLite3DB::setDefaultBusyTimeout(300);
    }

    void vanishedOrEmptiedFileIsMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut to nothing") << "cut";
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("folder deleted") << "folder deleted";
    }

    // The file is opened again, a new one with its tables, and what the
    // user had typed is saved there.
    void vanishedOrEmptiedFileIsMadeAgain()
    {
        QFETCH(QString, damage);
        CBookmarkDlg add("start", m_doc);
        add.show();
        QTest::keyClicks(add.titleField(), "Neuer Titel");
        CAnn note("a", m_view);
        note.show();
        QTest::keyClicks(note.commentField(), " und mehr");
        if (damage == "cut")
            fs::resize_file(prefs(), 0);
        else if (damage == "deleted")
            fs::remove(prefs());
        else
            fs::remove_all(folder());

        BoxRecorder boxes;
        add.okButton()->click();
        note.okButton()->click();
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!add.isVisible() && !note.isVisible());
        QCOMPARE(storedIn(prefs()), (QStringList{"ann a Meine Notiz und mehr", "bookmark start Neuer Titel"}));
        m_view->NavigateToTopic("a");
        QVERIFY(waitForTopic(m_view, "a"));
        QCOMPARE(runScript(m_view->page(), QStringLiteral("!!document.getElementById('clip')")).toBool(), true);
        QVERIFY(boxes.boxes.empty());
    }
};

int main(int argc, char** argv)
{
    // Another program's lock on prefs.dat, held until standard input ends.
    if (argc == 3 && std::string(argv[1]) == "--hold-lock") {
        normaris::test::HeldLock lock(argv[2]);
        std::puts("locked");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    return viewertest::runWindowTests<BrokenPrefsTest>(argc, argv);
}

#include "BrokenPrefsTest.moc"

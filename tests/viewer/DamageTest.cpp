// The viewer meeting damaged and hostile input: content databases that are
// no files or are broken at start-up, links holding a zero byte, pages full
// of missing images.

#include <QApplication>
#include <QTest>

#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "services/AppFunctions.h"
#include "store/CppSQLite3.h"
#include "tests/support/BrokenFiles.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
using normaris::test::app;
namespace fs = std::filesystem;

namespace {

// More than one, so that a warning for each image would show up as too many boxes.
constexpr int missingImages = 25;

// Writes a sound library whose page "bilder" names images m1.png to m25.png, then deletes their
// rows.
void buildLibrary(const std::string& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    std::string pictures;
    for (int i = 1; i <= missingImages; ++i) {
        const std::string name = "m" + std::to_string(i) + ".png";
        pictures += "<img src=\"normaris://images/" + name + "\">";
        lib.images.push_back({name, "\x89PNG"});
    }
    lib.topics.push_back(normaris::build::fixtureTopic(
        "start", "Inhalt", "<p><a id=\"relative\" href=\"a%00b\">kaputt</a> <a id=\"absolute\" "
        "href=\"normaris://topic/x%00y\">auch</a> <a id=\"a\" href=\"a\">A</a></p>"));
    lib.topics.push_back(normaris::build::fixtureTopic("a", "A", "<p id=\"t\">Seite A</p>"));
    lib.topics.push_back(normaris::build::fixtureTopic("bilder", "Bilder", "<p>" + pictures + "</p>"));
    // The links with %00 on the start page have no valid target and would fail the build.
    lib.options.checkLinks = false;
    buildFixtureLibrary(lib, path);
    // The pictures the page names are gone from this library.
    normaris::test::Sql(path).exec("DELETE FROM images;");
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// starts the program afresh on the same two paths.
class DamageTest : public QObject {
    Q_OBJECT

private:

    normaris::test::TempDir m_dir;
    std::string library() const { return m_dir.file("normaris.dat"); }
    static std::string prefs() { return (normaris::test::isolateHome() / ".local/share/Normaris/prefs.dat").string(); }

    // Builds a good library and starts the program on it; needs the module directory set by
    // init(). Returns null on failure instead of checking itself, because QVERIFY returns without
    // a value and so fits only void functions. Callers check the pointer.
    CNormarisView* start()
    {
        buildLibrary(library());
        if (!app()->InitInstance({}))
            return nullptr;
        CNormarisView* view = app()->mainFrame()->GetActiveView();
        return waitForTopic(view, "start") ? view : nullptr;
    }

private slots:
    void init()
    {
        OverrideModuleDirectory(m_dir.path().string());
        std::error_code ec;
        // A previous row may have left a directory, a fifo or a dangling link under this name;
        // remove_all takes each of them, and a path that does not exist is no error.
        fs::remove_all(library(), ec);
        fs::remove_all(prefs(), ec);
    }

    // Also runs after a failed check and after a start that was refused, so ExitInstance() must
    // cope with both.
    void cleanup()
    {
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    // Fills the table for the test of the same name. In the messages %1 stands for the library's
    // path and %2 for that of prefs.dat; the test puts them in, as the paths are known only at run
    // time.
    void brokenLibraryEndsTheStartWithItsMessage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        const QString cannotOpen = text("Kann Datei '%1' nicht öffnen");
        QTest::newRow("directory") << "directory" << cannotOpen;
        QTest::newRow("fifo") << "fifo" << cannotOpen;
        QTest::newRow("symlink to nowhere") << "dangling" << cannotOpen;
        QTest::newRow("cut after its header") << "cut" << text("Die Datei '%1' ist beschädigt");
        QTest::newRow("locked by another program")
            << "locked" << text("Die Datei '%1' ist von einem anderen Programm gesperrt");
        QTest::newRow("prefs.dat a fifo")
            << "prefs fifo" << text("Kann Datei '%2' (Benutzerdefinierte Einstellungen) nicht erstellen/öffnen");
        QTest::newRow("prefs.dat locked")
            << "prefs locked" << text("Die Datei '%2' (Benutzerdefinierte Einstellungen) ist von einem anderen "
                                      "Programm gesperrt");
    }

    // Each kind of damage must end the start with one error box, in good time and without a main
    // window.
    void brokenLibraryEndsTheStartWithItsMessage()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const std::string path = library();
        // Declared out here so that the lock is held past the branch that takes it, during the
        // whole start.
        std::unique_ptr<normaris::test::HeldLock> lock;
        if (damage == "directory") {
            fs::create_directory(path);
        } else if (damage == "fifo") {
            normaris::test::makeFifo(path);
        } else if (damage == "dangling") {
            normaris::test::makeDanglingLink(path);
        } else {
            // The remaining rows need a sound library first. For the two prefs rows it stays
            // sound, so that the start gets as far as prefs.dat.
            buildLibrary(path);
            // The program has not run since init(), so the folder for prefs.dat may not exist yet.
            fs::create_directories(fs::path(prefs()).parent_path());
            if (damage == "cut")
                normaris::test::cutFile(path, 1024);
            else if (damage == "locked")
                lock = std::make_unique<normaris::test::HeldLock>(path);
            else if (damage == "prefs fifo")
                normaris::test::makeFifo(prefs());
            else
                lock = std::make_unique<normaris::test::HeldLock>(prefs());
        }
        // The wait for a lock is 60 s; the test need not sit through it.
        CppSQLite3DB::setDefaultBusyTimeout(300);
        // Must exist before the start, as the box comes up inside InitInstance().
        BoxRecorder boxes;
        QElapsedTimer timer;
        timer.start();
        const bool started = app()->InitInstance({});
        // Put back before the first check: a failing QVERIFY leaves the function at once, and
        // later tests would then run with the short wait.
        CppSQLite3DB::setDefaultBusyTimeout(60000);
        QVERIFY(!started);
        // Well under the usual 60 s, so a start that ignores the shorter wait is noticed, as is
        // one held up for long by a fifo.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text,
                 message.replace(QLatin1String("%1"), QString::fromStdString(path))
                     .replace(QLatin1String("%2"), QString::fromStdString(prefs())));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Datenbankfehler"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
        QVERIFY(!app()->mainFrame());
    }

    // The relative link is resolved against the page's own address, so both rows expect a full
    // address, with %00 still in its escaped form.
    void zeroByteLinksAreInvalidAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shown");
        QTest::newRow("relative") << "relative" << "normaris://topic/a%00b";
        QTest::newRow("absolute") << "absolute" << "normaris://topic/x%00y";
    }

    void zeroByteLinksAreInvalidAddresses()
    {
        QFETCH(QString, link);
        QFETCH(QString, shown);
        CNormarisView* view = start();
        QVERIFY(view);
        BoxRecorder boxes;
        runScript(view->page(), QStringLiteral("document.getElementById('%1').click(); 0").arg(link));
        QVERIFY(boxes.waitFor(1));
        // waitFor() returns at the first box; this pause gives a second one time to appear before
        // they are counted.
        QTest::qWait(300);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, shown);
        QCOMPARE(boxes.boxes[0].caption, text("Ungültige Adresse"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
        QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(view));
        // The page stays, and works.
        QCOMPARE(view->GetLocationURL(), std::string("normaris://topic/start"));
        QCOMPARE(runScript(view->page(), QStringLiteral("document.getElementById('a') !== null")).toBool(), true);
        runScript(view->page(), QStringLiteral("document.getElementById('a').click(); 0"));
        QVERIFY(waitForTopic(view, "a"));
    }

    // Shows the page twice, and each time 25 failed images may bring only one box.
    void missingImagesWarnOncePerPage()
    {
        CNormarisView* view = start();
        QVERIFY(view);
        for (int load = 1; load <= 2; ++load) {
            // A new recorder for each pass, so the count starts at zero and the second showing
            // must warn again.
            BoxRecorder boxes;
            // The second pass goes to "a" first, so that "bilder" is really left and loaded anew.
            view->NavigateToTopic(load == 1 ? "bilder" : "a");
            if (load == 2) {
                QVERIFY(waitForTopic(view, "a"));
                view->NavigateToTopic("bilder");
            }
            QVERIFY(waitForTopic(view, "bilder"));
            // Gives the other failed images time to report before the boxes are counted.
            QTest::qWait(500);
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].caption, text("Die angeforderten Daten konnten nicht gefunden werden"));
            // Which image fails first is not fixed, so only the common start of the names is
            // compared.
            QVERIFY(boxes.boxes[0].text.startsWith(QLatin1String("normaris://images/m")));
        }
    }
};

int main(int argc, char** argv)
{
    return viewertest::runWindowTests<DamageTest>(argc, argv, closeBrowserChannels);
}

#include "DamageTest.moc"

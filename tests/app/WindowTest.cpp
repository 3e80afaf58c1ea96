// The About box with its two links, and the help window on the normaris.chm
// the build made: start page, the full-text search's page, the contents,
// and the box for a missing or damaged file.

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AboutDlg.h"
#include "app/NormarisApp.h"
#include "app/StaticLink.h"
#include "content/qt/ContentSchemes.h"
#include "helpviewer/HelpWindow.h"
#include "services/AppFunctions.h"
#include "store/Settings.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
using normaris::test::app;
namespace fs = std::filesystem;

namespace {

// Receives what the program hands to the desktop.
class Desktop : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler() finds this slot by its name "open", so renaming it means changing the
    // strings there too.
    void open(const QUrl& url) { urls << url; }
};

// Stands in for the desktop behind the links, and for the beep.
struct FakeShell {
    // Each setter returns the function it replaces, which the destructor puts back, so the
    // replacement lasts as long as this object. The lambdas hold `this`, so the object has to stay
    // where it was made.
    FakeShell()
    {
        m_opener = CStaticLink::setOpener([this](const QString& target) {
            targets << target;
            return answer;
        });
        m_beeper = CStaticLink::setBeeper([this] { ++beeps; });
    }
    ~FakeShell()
    {
        CStaticLink::setOpener(m_opener);
        CStaticLink::setBeeper(m_beeper);
    }
    QStringList targets;
    // What the opener reports, read at each click, so a test can switch it while the box is open;
    // false plays a desktop that cannot open the target.
    bool answer = true;
    int beeps = 0;

private:
    CStaticLink::Opener m_opener;
    CStaticLink::Beeper m_beeper;
};

QColor shownColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Waits until the view shows `path` completely and returns false after `ms` milliseconds. Only the
// path part of the address is compared, and it has to match exactly, with its leading slash.
bool waitForPage(QWebEngineView* view, const QString& path, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // The title comes with the head; the body is there once the document is complete.
        if (view->url().path() == path && !view->title().isEmpty() && view->title() != view->url().toString() &&
            runScript(view->page(), QStringLiteral("document.readyState")).toString() == QLatin1String("complete"))
            return true;
        // Runs the event loop, without which the page would not go on loading.
        QTest::qWait(20);
    }
    return false;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    // Not owned here; taken from the application once it is started in initTestCase().
    CMainFrame* m_frame = nullptr;

    // Runs the About command; `inspect` sees the box while it is open.
    void withAboutBox(const std::function<void(CAboutDlg*)>& inspect)
    {
        bool seen = false;
        // OnCommand() does not return while the modal box is open, so the inspection is queued
        // beforehand and runs in the box's own event loop. QTRY_VERIFY covers the time until the
        // box is up.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<CAboutDlg*>(QApplication::activeModalWidget()));
            auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            // A failed check inside `inspect` returns only from `inspect`, so the box is still
            // closed below.
            inspect(about);
            seen = true;
            // Closes the box; until then OnCommand() would not come back.
            about->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        m_frame->OnCommand(cmd::About);
        // Fails when the command brought up no box, in which case none of the checks in `inspect`
        // have run.
        QVERIFY(seen);
    }

private slots:
    void initTestCase()
    {
        // A folder of its own with a small library but no help file; the help tests point the
        // module directory elsewhere.
        const fs::path program = m_root.path() / "program";
        fs::create_directories(program);
        normaris::build::FixtureLibrary lib;
        lib.topics.push_back(normaris::build::fixtureTopic("start", "Inhalt", "<p>Inhalt</p>"));
        normaris::build::buildFixtureLibrary(lib, program / "normaris.dat");
        OverrideModuleDirectory(program.string());
        QVERIFY(app()->InitInstance({}));
        m_frame = app()->mainFrame();
        // The viewer started here serves all the tests, so they begin only when its start page is
        // shown.
        QVERIFY(waitForTopic(m_frame->GetActiveView(), QStringLiteral("start")));
    }

    void cleanupTestCase()
    {
        // The viewer ends before the module directory it was started on is changed.
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    void aboutBoxTexts()
    {
        // The blank at the end belongs to the text, so the pattern asks for it.
        QVERIFY(CAboutDlg::revisionText().contains(QRegularExpression(QStringLiteral("^Revision: [0-9]+ $"))));
        // The day is padded with a blank below ten, so " 5" and "15" both fit the pattern [
        // 123][0-9].
        QVERIFY2(CAboutDlg::buildDateText().contains(QRegularExpression(
                     QStringLiteral("^Compiliert: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] "
                                    "[0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$"))),
                 qPrintable(CAboutDlg::buildDateText()));
        QVERIFY(m_frame->IsCommandEnabled(cmd::About));
        withAboutBox([](CAboutDlg* about) {
            QCOMPARE(about->windowTitle(), text("Info über Normaris"));
            // Finds a label by its object name. findChild() gives null for an unknown name, so the
            // names here have to agree with those in the dialog.
            auto label = [about](const char* name) {
                return about->findChild<QLabel*>(QString::fromLatin1(name))->text();
            };
            QCOMPARE(label("version"), QStringLiteral("Normaris Version 2.0"));
            QCOMPARE(label("revision"), CAboutDlg::revisionText());
            QCOMPARE(label("buildDate"), CAboutDlg::buildDateText());
            QCOMPARE(label("copyright"), text(copyrightLine));
            QCOMPARE(about->mailLink()->text(), text(supportAddress));
            QCOMPARE(about->mailLink()->target(), QStringLiteral("mailto:") + text(supportAddress));
            QCOMPARE(about->webLink()->text(), text(webAddress));
            // The web link has no target of its own and opens its text instead, as the recorded
            // targets in the next test show; the mail link needs one because of the "mailto:" in
            // front.
            QVERIFY(about->webLink()->target().isEmpty());
            QVERIFY(about->mailLink()->font().underline());
            QCOMPARE(about->mailLink()->cursor().shape(), Qt::ArrowCursor);
        });
    }

    void linksTurnPurpleOnlyWhenOpened()
    {
        // Made before the box opens, so no click in this test reaches the real desktop.
        FakeShell shell;
        withAboutBox([&shell](CAboutDlg* about) {
            CStaticLink* mail = about->mailLink();
            CStaticLink* web = about->webLink();
            QCOMPARE(shownColor(mail), CStaticLink::unvisitedColor);

            // The desktop cannot open it: a beep, and the link stays blue.
            shell.answer = false;
            QTest::mouseClick(web, Qt::LeftButton);
            QCOMPARE(shell.beeps, 1);
            QVERIFY(!web->visited());
            QCOMPARE(shownColor(web), CStaticLink::unvisitedColor);

            shell.answer = true;
            // The same link is clicked again after its failure, which shows that a failed attempt
            // does not disable it.
            QTest::mouseClick(web, Qt::LeftButton);
            QTest::mouseClick(mail, Qt::LeftButton);
            QCOMPARE(shell.beeps, 1);
            QVERIFY(web->visited() && mail->visited());
            QCOMPARE(shownColor(mail), CStaticLink::visitedColor);
            // Written out as a number so that the shade itself is pinned and not just the name of
            // the constant; the blue is pinned the same way below.
            QCOMPARE(shownColor(web), QColor(0x80, 0x00, 0x80));
        });
        // Three entries for three clicks: the failed attempt on the web link is recorded too,
        // hence its address twice.
        QCOMPARE(shell.targets, (QStringList{text(webAddress), text(webAddress),
                                             QStringLiteral("mailto:") + text(supportAddress)}));
        // A new box starts blue again.
        withAboutBox([](CAboutDlg* about) {
            // Visited is a state of the link object and is not carried over to the next box.
            QVERIFY(!about->mailLink()->visited());
            QCOMPARE(shownColor(about->webLink()), QColor(0x00, 0x00, 0xFF));
        });
    }

    void linksReachTheDesktopsHandlers()
    {
        // No FakeShell here: the links go their normal way into QDesktopServices, and only the
        // handlers behind it are replaced.
        Desktop desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "open");
        CStaticLink link;
        link.setText(text(webAddress));
        link.click();
        CStaticLink mail;
        mail.setText(QStringLiteral("x"));
        mail.setTarget(QStringLiteral("mailto:") + text(supportAddress));
        mail.click();
        // The handlers are taken out while `desktop` still exists, since QDesktopServices would
        // otherwise keep pointing at it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(desktop.urls, (QList<QUrl>{QUrl(QStringLiteral("http://") + text(webAddress)),
                                            QUrl(QStringLiteral("mailto:") + text(supportAddress))}));
        // The handlers took both addresses, so both links count as opened.
        QVERIFY(link.visited() && mail.visited());
    }

    void helpOpensAtItsStartPageAndAtTheSearchPage()
    {
        // Points to the folder with the built normaris.chm, which the fixture folder does not
        // have.
        OverrideModuleDirectory(normaris::test::programDir().string());
        BoxRecorder boxes;
        // The toolbar's "NormHelp".
        QToolButton* helpButton = nullptr;
        // The button is found by the command it carries, so its label and its place in the toolbar
        // may change.
        for (QToolButton* button : m_frame->findChildren<QToolButton*>())
            if (CMainFrame::commandIdOf(button) == cmd::Help)
                helpButton = button;
        QVERIFY(helpButton);
        helpButton->click();
        QVERIFY(boxes.boxes.empty());
        CHelpWindow* window = CHelpWindow::existing();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->parentWidget(), static_cast<QWidget*>(m_frame));
        // Read in the reader process while the window goes on.
        QCOMPARE(window->windowTitle(), QStringLiteral("Normaris Hilfe – wird geladen …"));
        // The loading title could be compared directly because no event loop ran since the click;
        // from here on it runs and the reader's result can arrive.
        QTRY_COMPARE(window->windowTitle(), QStringLiteral("Normaris Hilfe"));
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/index.htm")));
        QCOMPARE(window->view()->title(), QStringLiteral("Willkommen bei Normaris"));
        QTreeWidget* contents = window->contentsTree();
        // A lower bound, so that chapters can be added to the help without touching this test.
        QVERIFY(contents->topLevelItemCount() >= 8);
        QCOMPARE(contents->topLevelItem(0)->text(0), QStringLiteral("Willkommen bei Normaris"));
        // The contents follow the page shown: the matching entry is marked without a click.
        QTRY_COMPARE(contents->currentItem(), contents->topLevelItem(0));

        // The full-text window's "Hilfe" opens its own page in the same window.
        OpenHelp(window, "voll");
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/voll.htm")));
        // The second call reuses the open window instead of adding another.
        QCOMPARE(CHelpWindow::existing(), window);
        QCOMPARE(window->view()->title(), QStringLiteral("Volltextsuche"));
        const QString body =
            runScript(window->view()->page(), QStringLiteral("document.body.innerText")).toString();
        QVERIFY(body.contains(QStringLiteral("Expertenmodus (erweiterte Abfragesprache)")));
        QVERIFY(body.contains(QStringLiteral("NEAR")));

        // The contents lead to their pages; Back returns.
        QTreeWidgetItem* printing = contents->findItems(QStringLiteral("Drucken"), Qt::MatchExactly).value(0);
        QVERIFY(printing);
        // The signal is sent directly, so the entry need not be visible or scrolled to as it would
        // for a mouse click.
        emit contents->itemClicked(printing, 0);
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/drucken.htm")));
        QCOMPARE(contents->currentItem(), printing);
        // The page before this one was the search page, so Back has to lead there and not to the
        // start page.
        window->findChild<QToolButton*>(QStringLiteral("helpBack"))->click();
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/voll.htm")));

        // A page the file lacks gets a page of its own.
        QVERIFY(ShowHelpWindow(window, (normaris::test::programDir() / "normaris.chm").string(),
                               "::/Normaris_rtf/gibtsnicht.htm"));
        // The substitute keeps the path that was asked for; the title tells that it is not a page
        // of the file, and no box appears.
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/gibtsnicht.htm")));
        QCOMPARE(window->view()->title(), QStringLiteral("Seite nicht gefunden"));
        QVERIFY(boxes.boxes.empty());
        window->close();
        // The window goes away some time after close(), so this is waited for; `window` must not
        // be used afterwards.
        QTRY_VERIFY(!CHelpWindow::existing());
    }

    // Words are found in the help pages; Esc closes the window, also from
    // the page and from the search field.
    void helpSearchAndEscape()
    {
        OverrideModuleDirectory(normaris::test::programDir().string());
        OpenHelp(m_frame, std::string());
        CHelpWindow* window = CHelpWindow::existing();
        QVERIFY(window);
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/index.htm")));
        // The first line of each hit is the title of its page; what follows the line break is cut
        // off.
        auto names = [window] {
            QStringList out;
            for (int i = 0; i < window->hitList()->count(); ++i)
                out << window->hitList()->item(i)->text().section(QLatin1Char('\n'), 0, 0);
            return out;
        };

        // Typed and Enter: every page that holds all the words, any case.
        QTest::keyClicks(window->searchField(), QStringLiteral("umbenennen lesezeichen"));
        // The words are typed in lower case and not as a phrase, and still only the page that
        // holds both is listed.
        QTest::keyClick(window->searchField(), Qt::Key_Return);
        // Hit list and contents take each other's place: the one is hidden while the other is
        // shown.
        QVERIFY(window->hitList()->isVisible());
        QVERIFY(!window->contentsTree()->isVisible());
        QCOMPARE(names(), QStringList{QStringLiteral("Lesezeichen")});
        emit window->hitList()->itemClicked(window->hitList()->item(0));
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/lesezeichen.htm")));

        window->search(QStringLiteral("Zeichenfolgeohnetreffer"));
        // Without a hit the list holds one line that says so. It has no item flags, so it can be
        // neither selected nor taken for a page.
        QCOMPARE(window->hitList()->count(), 1);
        QVERIFY(window->hitList()->item(0)->text().startsWith(text("Keine Seite der Hilfe enthält")));
        QCOMPARE(window->hitList()->item(0)->flags(), Qt::NoItemFlags);
        window->search(QStringLiteral("Drucken"));
        QVERIFY(names().contains(QStringLiteral("Drucken")));
        // Other pages mention printing as well, which shows that the text is searched and not just
        // the titles.
        QVERIFY(names().size() >= 2);
        // Emptied, the contents come back.
        window->searchField()->clear();
        QVERIFY(window->contentsTree()->isVisible());

        // Keyboard focus needs an active window, so this comes before setFocus().
        window->activateWindow();
        window->searchField()->setFocus();
        QTest::keyClick(window->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!CHelpWindow::existing());

        OpenHelp(m_frame, std::string());
        // Fetched again, because the window from before has been closed and its pointer is no
        // longer valid.
        window = CHelpWindow::existing();
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/index.htm")));
        window->activateWindow();
        window->view()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        // Sent to the widget that really has the focus, since a web view can pass it on to a
        // widget inside it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!CHelpWindow::existing());
    }

    void missingOrDamagedHelpFileIsReported()
    {
        normaris::test::TempDir folder;
        OverrideModuleDirectory(folder.path().string());
        QWidget owner;
        BoxRecorder boxes;
        // The folder is still empty, so this is the case of no file at all.
        OpenHelp(&owner, "voll");
        QVERIFY(boxes.waitFor(1));
        {
            // The block closes the stream, so the whole file is on disk before the help is opened.
            // The content begins with the signature of a CHM file and goes on with 200 bytes of
            // junk.
            std::ofstream garbage(folder.file("normaris.chm"), std::ios::binary);
            garbage << "ITSF" << std::string(200, '\x7f');
        }
        OpenHelp(&owner, std::string());
        QVERIFY(boxes.waitFor(2));
        {
            // Our own help with the LZX window size 0, which chmlib divides by.
            std::ifstream in(normaris::test::programDir() / "normaris.chm", std::ios::binary);
            // Read in binary as a whole, so that every byte but the four changed below stays as
            // built.
            std::string help((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The place is searched for by its signature, as it can move with each build of the
            // help.
            const std::size_t lzxc = help.find("LZXC");
            QVERIFY(lzxc != std::string::npos);
            // Overwrites the four bytes that begin twelve bytes after the start of "LZXC". The
            // length stays the same, so nothing behind them moves.
            help.replace(lzxc + 0x0C, 4, std::string(4, '\0'));
            std::ofstream out(folder.file("normaris.chm"), std::ios::binary | std::ios::trunc);
            out << help;
        }
        OpenHelp(&owner, "voll");
        QVERIFY(boxes.waitFor(3));
        // Leaves time for a surplus box before the number is checked: one for each of the three
        // attempts.
        QTest::qWait(50);
        QCOMPARE(boxes.boxes.size(), 3u);
        // All three cases give the same box, owned by the window that asked for help.
        for (const RecordedBox& box : boxes.boxes) {
            QCOMPARE(box.text, text("Kann die Hilfedatei normaris.chm nicht öffnen"));
            QCOMPARE(box.caption, QStringLiteral("Fehler"));
            QCOMPARE(box.icon, BoxIcon::Error);
            QCOMPARE(box.owner, static_cast<void*>(&owner));
        }
        // After the failed attempts no empty help window may remain.
        QTRY_VERIFY(!CHelpWindow::existing());
        OverrideModuleDirectory(std::string());
    }

    // A reader that is slow, crashes or hands back junk holds up neither
    // the window nor the help already shown.
    void helpIsReadWithoutHoldingUpTheWindow()
    {
        normaris::test::TempDir folder;
        // Writes an executable shell script into the folder and returns its path, to be passed to
        // load() as the reader program.
        auto script = [&](const std::string& name, const std::string& body) {
            const std::string path = folder.file(name);
            // The stream is a temporary and closes at the end of this statement, so the script is
            // complete before it is made executable and run.
            std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            return path;
        };
        const std::string help = (normaris::test::programDir() / "normaris.chm").string();
        // Sleeps for a second and then becomes the real reader with the same arguments, so its
        // result is right but late.
        const std::string slow = script("slow", "sleep 1; exec '" + helpReaderProgram() + "' \"$@\"");
        QWidget owner;
        BoxRecorder boxes;
        CHelpWindow* window = CHelpWindow::instance(&owner);
        window->show();
        window->load(&owner, help, std::string(), slow);
        bool servedWhileLoading = false;
        // Fires after 200 ms, well within the reader's one second of sleep, but only if the event
        // loop is running. Had load() blocked until the reader was done, isLoading() would be
        // false by then.
        QTimer::singleShot(200, window, [&] { servedWhileLoading = window->isLoading(); });
        QVERIFY(window->isLoading());
        QCOMPARE(window->cursor().shape(), Qt::BusyCursor);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 10000);
        QVERIFY(servedWhileLoading);
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/index.htm")));
        QCOMPARE(window->windowTitle(), QStringLiteral("Normaris Hilfe"));

        // Four ways to fail: death by a signal, exit code 1 after some output, a normal end with
        // unusable output, and a program that does not exist because no script was written under
        // that name.
        for (const std::string& reader :
             {script("crash", "kill -SEGV $$"), script("fails", "printf NHB1; exit 1"), script("junk", "printf NHB1xyz"),
              folder.file("missing")}) {
            // Emptied each time, so that waitFor(1) waits for this reader's box and index 0 is
            // that box.
            boxes.boxes.clear();
            window->load(&owner, help, "/Normaris_rtf/voll.htm", reader);
            QVERIFY(boxes.waitFor(1));
            QCOMPARE(boxes.boxes[0].text, text("Kann die Hilfedatei normaris.chm nicht öffnen"));
            QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(&owner));
            // The page shown stays.
            QCOMPARE(CHelpWindow::existing(), window);
            QCOMPARE(window->view()->url().path(), QStringLiteral("/Normaris_rtf/index.htm"));
            QCOMPARE(window->windowTitle(), QStringLiteral("Normaris Hilfe"));
        }
        // A newer request wins over one still being read.
        window->load(&owner, help, "/Normaris_rtf/drucken.htm", slow);
        // Given without a reader of its own, so this request is not slowed down and overtakes the
        // one above.
        window->load(&owner, help, "/Normaris_rtf/voll.htm");
        QVERIFY(waitForPage(window->view(), QStringLiteral("/Normaris_rtf/voll.htm")));
        // Outlasts the slow reader's second, so a late result of the first request would have
        // replaced the page by now.
        QTest::qWait(1500);
        QCOMPARE(window->view()->url().path(), QStringLiteral("/Normaris_rtf/voll.htm"));
        // The one box is that of the last failing reader; dropping the older request is no error
        // and adds none.
        QVERIFY(boxes.boxes.size() == 1);
        window->close();
        QTRY_VERIFY(!CHelpWindow::existing());
    }
};

int main(int argc, char** argv)
{
    // The help scheme's registration is passed as a function for the runner to call, not called
    // here.
    return viewertest::runWindowTests<WindowTest>(argc, argv, registerHelpScheme);
}

#include "WindowTest.moc"

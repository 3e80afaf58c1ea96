// A new edition of the library as the user meets it: the box on the first
// start, the notice above a changed page, the synopsis and back, the list of
// changes from the menu, a bookmark on a dropped topic opening its earlier
// wording.

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/NormarisApp.h"
#include "services/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Editions.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/import/Importer.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"
#include "viewer/Printing.h"

using namespace viewertest;
using normaris::test::app;
namespace fs = std::filesystem;

namespace {

// Writes one statute in two wordings: § 1 is the same in both, § 2 changes "monatlich" to
// "jährlich", and § 3 exists only in the first. The test relies on exactly one changed and one
// dropped paragraph.
void writeEdition(const fs::path& corpus, bool second)
{
    std::string text = "---\nTitle: Verordnung AltV\njurabk: AltV\nslug: altv\n---\n\n# Verordnung AltV (AltV)\n\n"
                       "## § 1 Zweck\n\nDiese Verordnung regelt Anlagen.\n\n";
    text += second ? "## § 2 Pflichten\n\nDer Betreiber hat die Anlage jährlich zu prüfen.\n"
                   : "## § 2 Pflichten\n\nDer Betreiber hat die Anlage monatlich zu prüfen.\n\n"
                     "## § 3 Ausnahmen\n\nAlte Ausnahmen gelten fort.\n";
    normaris::test::writeFile(corpus / "gesetze/a/altv/index.md", text);
}

// Builds a library from one corpus. An empty previous path means there is no edition to compare
// with; the stand text reappears in the notice above changed pages.
void importEdition(const fs::path& corpus, const fs::path& output, const fs::path& previous, const char* stand)
{
    normaris::import::ImportOptions options;
    options.source = corpus;
    options.output = output;
    options.previous = previous;
    options.stand = stand;
    options.threads = 2;
    normaris::import::importStatutes(options);
}

// Polls a script until it gives the wanted text.
bool waitForScript(QWebEnginePage* page, const QString& script, const QString& wanted, int ms = 10000)
{
    // The limit is checked between two runs of the script, so a slow run can exceed it. Scripts
    // passed in should give some value even while the element is missing, as the page may still be
    // loading.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (runScript(page, script).toString() == wanted)
            return true;
        // Keeps the event loop running; the page could not go on loading during a plain sleep.
        QTest::qWait(50);
    }
    return false;
}

}  // namespace

// A single long test, because each step starts from the page, notes or window the step before it
// left behind.
class EditionViewTest : public QObject {
    Q_OBJECT

private:
    // Holds both corpora, both libraries and the printed PDF, and serves as the program's module
    // directory, where the viewer finds normaris.dat.
    normaris::test::TempDir m_dir;

private slots:
    void aNewEditionAsTheUserMeetsIt()
    {
        writeEdition(m_dir.path() / "eins", false);
        writeEdition(m_dir.path() / "zwei", true);
        const fs::path earlier = m_dir.path() / "alt.dat";
        // The order matters: the second import reads the first library as its previous edition.
        importEdition(m_dir.path() / "eins", earlier, {}, "1. Januar 2022");
        importEdition(m_dir.path() / "zwei", m_dir.path() / "normaris.dat", earlier, "1. März 2022");
        {
            // Notes written in the earlier edition.
            ContentDatabase db(earlier.string());
            // One note on the paragraph that will be dropped and one on the paragraph that will
            // change, so each count in the box is 1. They are written through alt.dat, yet the
            // viewer, which opens normaris.dat, must find them.
            db.saveBookmark("altv.p3", "Ausnahmen");
            recordNoteEdition(db, "bookmark", "altv.p3");
            db.saveAnnotation("altv.p2", "monatlich!");
            recordNoteEdition(db, "ann", "altv.p2");
        }
        OverrideModuleDirectory(m_dir.path().string());

        // Set up before the start so as not to miss the box that comes with it.
        BoxRecorder boxes;
        QVERIFY(app()->InitInstance({}));
        CMainFrame* frame = app()->mainFrame();
        CNormarisView* view = frame->GetActiveView();
        QVERIFY(waitForTopic(view, "start"));
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.boxes[0].caption, text("Neue Ausgabe"));
        QVERIFY2(boxes.boxes[0].text.contains(text("1 Ihrer Notizen steht bei Vorschriften, deren Text sich geändert hat")),
                 qPrintable(boxes.boxes[0].text));
        QVERIFY(boxes.boxes[0].text.contains(text("1 Ihrer Notizen steht bei Vorschriften, die in dieser Ausgabe entfallen")));

        // The bookmark of the dropped paragraph stays, marked.
        frame->UpdateCommandUI();
        // Read after UpdateCommandUI(), so that the menu shows the current bookmarks.
        QStringList entries;
        for (QAction* action : frame->bookmarkMenu()->actions())
            entries << action->text();
        QVERIFY2(entries.contains(text("Ausnahmen (in dieser Ausgabe entfallen)")), qPrintable(entries.join('|')));

        view->NavigateToTopic("altv.p2");
        QVERIFY(waitForTopic(view, "altv.p2"));
        const QString notice = runScript(view->page(), "document.querySelector('.ausgabe').textContent").toString();
        QVERIFY2(notice.startsWith(text("Geändert gegenüber der Ausgabe Bundesrecht, Stand 1. Januar 2022")),
                 qPrintable(notice));
        // This sentence depends on the annotation saved above: it was recorded for the earlier
        // edition, and § 2 has changed since.
        QVERIFY(notice.contains(text("Der Text wurde seit Ihrer Anmerkung geändert")));

        // The synopsis, and Back to the page.
        runScript(view->page(), "document.querySelector('.ausgabe a').click()");
        // The comparison goes by words: <del> must hold just "monatlich" and <ins> just
        // "jährlich", not the whole sentence.
        QVERIFY(waitForScript(view->page(), "document.querySelector('del') ? document.querySelector('del').textContent : ''",
                              "monatlich"));
        QCOMPARE(runScript(view->page(), "document.querySelector('ins').textContent").toString(), text("jährlich"));
        // Side by side in a wide window, one below the other in a narrow one.
        const QString cellDisplay = "getComputedStyle(document.querySelector('.synopse td')).display";
        // Leaves a maximised or full-screen state first, in which the size set below might not
        // take effect.
        frame->showNormal();
        frame->resize(1200, 800);
        // Polled because the new width reaches the page only some time after resize().
        QVERIFY(waitForScript(view->page(), cellDisplay, "table-cell"));
        frame->resize(500, 800);
        QVERIFY(waitForScript(view->page(), cellDisplay, "block"));
        // Printing the page calls the library's hideAll() first; the synopsis
        // prints with both wordings.
        QVERIFY(waitForScript(view->page(), "typeof hideAll", "function"));
        const QString pdf = QString::fromStdString((m_dir.path() / "synopse.pdf").string());
        // Stands in for the print dialog: it fills in the settings and returns true, as if the
        // user had confirmed. The path is captured by value, and the earlier function is kept so
        // it can be put back.
        const PrintDialogFunction before = setPrintDialogFunction([pdf](PrintSettings& out, const QString&, QWidget*) {
            out.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                     QPageLayout::Millimeter);
            out.outputFile = pdf;
            return true;
        });
        view->PrintCurrentPage();
        setPrintDialogFunction(before);
        QProcess pdfText;
        // Needs the pdftotext program on the path; "-" sends the text to standard output. It
        // starts right after printing, so the PDF must be complete when PrintCurrentPage()
        // returns.
        pdfText.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(pdfText.waitForFinished(60000));
        const QString printed = QString::fromUtf8(pdfText.readAllStandardOutput());
        QVERIFY2(printed.contains(text("monatlich")) && printed.contains(text("jährlich")), qPrintable(printed));
        QVERIFY(frame->IsCommandEnabled(cmd::Back));
        // The synopsis has its own place in the history, so one step back leads to the paragraph
        // it was opened from.
        frame->OnCommand(cmd::Back);
        QVERIFY(waitForTopic(view, "altv.p2"));

        // The list of the edition's changes from the menu.
        QVERIFY(frame->IsCommandEnabled(cmd::EditionChanges));
        frame->OnCommand(cmd::EditionChanges);
        QVERIFY(waitForScript(view->page(), "document.querySelector('h1') ? document.querySelector('h1').textContent : ''",
                              text("Änderungen dieser Ausgabe")));
        // The user's two notes head it: the changed annotation and the gone bookmark.
        QCOMPARE(runScript(view->page(), "document.querySelector('h2').textContent").toString(),
                 text("Ihre Lesezeichen und Anmerkungen"));
        // Takes the first list on the page, which belongs to the heading about the user's notes
        // just checked.
        QCOMPARE(runScript(view->page(), "document.querySelector('ul').children.length").toInt(), 2);
        // Counted over the whole page, not only in the list of notes.
        QCOMPARE(runScript(view->page(), "document.querySelectorAll('a[href=\"normaris://topic/altv.p3\"]').length").toInt(),
                 2);

        // The dropped paragraph opens in its earlier wording.
        const QList<QAction*> actions = frame->bookmarkMenu()->actions();
        // Compares only the start of the text, since the entry also carries the remark that the
        // topic is gone.
        for (QAction* action : actions)
            if (action->text().startsWith(text("Ausnahmen")))
                action->trigger();
        // The second corpus no longer has § 3, so this wording can only stem from the earlier
        // edition.
        QVERIFY(waitForTopic(view, "altv.p3"));
        QVERIFY(runScript(view->page(), "document.body.textContent").toString().contains(text("Alte Ausnahmen gelten fort.")));
        // Still just the box from the start: opening a dropped topic must not bring up an error.
        QCOMPARE(boxes.boxes.size(), std::size_t{1});

        // The program is ended and started again in the same process, so that the second start
        // finds what the first one stored.
        app()->ExitInstance();
        // Said once: the next start shows no box.
        BoxRecorder again;
        QVERIFY(app()->InitInstance({}));
        QVERIFY(waitForTopic(app()->mainFrame()->GetActiveView(), "start"));
        // Leaves time for a late box, since its absence is what is being tested.
        QTest::qWait(200);
        QCOMPARE(again.boxes.size(), std::size_t{0});
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }
};

int main(int argc, char** argv) { return runWindowTests<EditionViewTest>(argc, argv); }

#include "EditionViewTest.moc"

// Printing: the print command's dialog, the current page and the whole
// regulation printed to PDF (text, footer, order, hideAll), to a printer
// through a stand-in lp, the messages, and the view left as it was. The PDFs
// are read back with pdftotext. Runs on a fixture library; the demo library
// and a statute of the corpus are LibraryPrintTest.cpp's.


#include <QApplication>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "services/AppFunctions.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/PrintTestSupport.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "tools/import/Importer.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"
#include "viewer/Pall.h"
#include "viewer/Printing.h"

using namespace viewertest;
using namespace printtest;
namespace fs = std::filesystem;

namespace {

// Prints topics of one fixture library and judges the result by the PDF, the recorded message
// boxes and the state of the view afterwards. initTestCase builds the library and starts the
// viewer, the slots share that viewer and show the topic they need, and cleanupTestCase stops it.
// A FakePrintDialog supplies the print settings and records what it was asked, while a BoxRecorder
// collects the messages. Slots go either through the frame's command and its CPall dialog or
// straight to PrintCurrentPage(); both return when the print is over, so the file can be read at
// once. main() then runs the library tests in the same process.
normaris::build::TopicRecord member(const std::string& id, const std::string& html, const std::string& group)
{
    normaris::build::TopicRecord t = normaris::build::fixtureTopic(id, "Titel " + id, html);
    t.printGroup = group;
    return t;
}

// The slots look for words and page counts that come from these texts: "Absatz 160 des langen",
// for one, is the end of the last paragraph's opening in the long topic. Changing a text or a loop
// bound here means checking the slots that read it.
void buildLibrary(const fs::path& path)
{
    using namespace normaris::build;
    std::string longText;
    for (int i = 1; i <= 160; ++i)
        longText += "<p>Absatz " + std::to_string(i) +
                    " des langen Themas, lang genug, um die Zeile zu füllen und umzubrechen, damit sich "
                    "die Seiten füllen.</p>";
    // Sections whose lengths step by one line, so that some heading would
    // fall on the last line of a page.
    std::string headings;
    // The filler sentence is repeated 1 + i % 9 times: twice for i = 1, nine times for i = 8, once
    // for i = 9, and then the cycle starts again. The headings thus land at many different heights
    // on the page.
    for (int i = 1; i <= 60; ++i) {
        headings += "<p>";
        for (int line = 0; line < 1 + i % 9; ++line)
            headings += "Fülltext " + std::to_string(i) + " mit Wörtern für eine ganze Zeile im Druck, so lang wie "
                        "eine Zeile auf dem Papier ist und noch etwas mehr. ";
        headings += "</p><h2>Kopfzeile " + std::to_string(i) + "</h2><p>Erster Satz unter Kopfzeile " +
                    std::to_string(i) + ".</p>";
    }
    // Eight columns in a list item: wider than the indented column.
    // The table has a print type of its own, as the statutes' wide ones do.
    std::string wideTable = "<style>@media print { table.klein { font-size: 7.5pt; } }</style>"
                            "<ol><li><p>Eintrag</p><ol><li><table class=\"klein\"><tr>";
    // The column heads and cells are single words without a break, which keeps the columns from
    // getting narrow. Spaltenkopf1 and Zellinhalt8lang, the first and last column, are the words
    // whose positions are measured later.
    for (int c = 1; c <= 8; ++c)
        wideTable += "<th>Spaltenkopf" + std::to_string(c) + "</th>";
    wideTable += "</tr><tr>";
    for (int c = 1; c <= 8; ++c)
        wideTable += "<td>Zellinhalt" + std::to_string(c) + "lang</td>";
    wideTable += "</tr></table></li></ol></li></ol>";
    FixtureLibrary lib;
    // The ids of group "vo" run against the alphabet on purpose: sorted by text id the print would
    // give aa, mm, zz, while topicID order gives zz, aa, mm.
    lib.topics = {
        fixtureTopic("start", "Inhalt", "<p>Inhalt</p>"),
        // Group "vo": topicIDs 2, 3, 4 in this order, whatever the ids say.
        member("zz", "<p id=\"erstes\">Erstes Mitglied</p>", "vo"),
        member("aa", "<p>Zweites Mitglied</p>" + longText, "vo"),
        member("mm", "<p>Drittes Mitglied</p><p id=\"versteckt\">GEHEIMTEXT</p>", "vo"),
        member("solo", "<p>Allein</p>", "allein"),
        fixtureTopic("frei", "Frei", "<p>Keine Gruppe</p>"),
        fixtureTopic("kopf", "Kopf", headings),
        fixtureTopic("tabelle", "Tabelle", wideTable),
        fixtureTopic("mark", "Markiert", "<p>Ein Wort, das markiert ist: Prüfstelle und Prüfstelle.</p>"),
        member("k1", "<p>Kaputt eins</p>", "kaputt"),
        member("k2", "<p>Kaputt zwei</p>", "kaputt"),
    };
    // hideAll of this library hides the element "versteckt".
    lib.resources = {{"ehlpdhtm.js", "function hideAll() { var e = document.getElementById('versteckt');"
                                     " if (e) e.style.display = 'none'; }\n"}};
    buildFixtureLibrary(lib, path);
    // k2 cannot be inflated: the print-all page of its group fails.
    normaris::test::Sql(path).exec("UPDATE topics SET topic = x'00' WHERE topicID ="
                                   " (SELECT topicID FROM topic_ids WHERE topic_textID = 'k2')");
}


}  // namespace

// Qt Test runs the slots in the order they are declared, all on the one m_run. What a slot does to
// the view, such as adding to its history, is still there for the next one, so the slots compare
// the history with a size taken before printing and not with a fixed number.
class PrintTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_run, so the directory outlives the viewer that works on the library inside
    // it.
    normaris::test::TempDir m_root;
    fs::path m_program;
    PrintFixture m_run;

    // The directory is shared by all slots, so a new check needs a file name of its own: a PDF
    // left by another slot could make a print that wrote nothing look like a success.
    QString pdfPath(const char* name) const { return QString::fromStdString(m_root.file(name)); }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the other slots too. pdfinfo and pdftoppm, which later
        // slots start, belong to the same poppler-utils package.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) fehlt");
        m_program = m_root.path() / "program";
        fs::create_directories(m_program);
        buildLibrary(m_program / "normaris.dat");
        QVERIFY(m_run.start(m_program));
    }

    void cleanupTestCase() { m_run.stop(); }

    void currentPageAfterHideAllWithTheFooterOnEveryPage()
    {
        // Two topics are shown so that the history has an entry behind the current one; a print
        // that navigated the view would change its size or its location.
        QVERIFY(m_run.show("aa"));
        QVERIFY(m_run.show("mm"));
        const auto history = m_run.view->history().size();
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("seite.pdf");
        BoxRecorder boxes;
        printWith(m_run.frame, "currentPage");
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(dialog.owners, QList<QWidget*>{m_run.view});
        QCOMPARE(dialog.names, QStringList{QStringLiteral("Titel mm")});

        const PdfText pdf = readPdf(dialog.settings.outputFile);
        QVERIFY(pdf.all().contains(QStringLiteral("Drittes Mitglied")));
        // The text stands in the element that the library's own hideAll() hides, so its absence
        // shows that the script ran before the page was printed.
        QVERIFY(!pdf.all().contains(QStringLiteral("GEHEIMTEXT")));
        QCOMPARE(pdf.footers, pdf.pages.size());
        // Counted over the whole text as well, so that a footer appearing twice on one page is
        // noticed.
        QCOMPARE(pdf.all().count(footer), pdf.pages.size());
        QVERIFY(numbered(pdf, int(pdf.pages.size())));

        // The page is as it was, the window usable again.
        QVERIFY(!m_run.view->m_printing);
        // The frame must be enabled again after printing, or the user could not go on working.
        QVERIFY(m_run.frame->isEnabled());
        QCOMPARE(scriptText(m_run.view->page(),
                            QStringLiteral("String(!!document.getElementById('normarisPrintFrame') ||"
                                           " !!document.getElementById('normarisPrintFooter'))")),
                 QStringLiteral("false"));
        // The topic's markup starts with a paragraph. A container put around the content for
        // printing and left there would be the first element instead.
        QCOMPARE(scriptText(m_run.view->page(), QStringLiteral("document.body.firstElementChild.tagName")),
                 QStringLiteral("P"));
        QCOMPARE(m_run.view->GetLocationURL(), std::string("normaris://topic/mm"));
        QCOMPARE(m_run.view->history().size(), history);
    }

    void longPageKeepsTextClearOfTheFooter()
    {
        QVERIFY(m_run.show("aa"));
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("lang.pdf");
        // Called on the view directly, without the print command's dialog in between.
        m_run.view->PrintCurrentPage();
        const PdfText pdf = readPdf(dialog.settings.outputFile);
        // At least three pages are needed, because the next part prints pages 2 to 3.
        QVERIFY2(pdf.pages.size() >= 3, qPrintable(QString::number(pdf.pages.size())));
        QCOMPARE(pdf.footers, pdf.pages.size());
        QCOMPARE(pdf.textUnderFooter, 0);
        // The last paragraph must be there: nothing is cut off at the end.
        QVERIFY(pdf.all().contains(QStringLiteral("Absatz 160 des langen")));
        QVERIFY(numbered(pdf, int(pdf.pages.size())));

        // Pages 2 to 3 only, landscape: numbered as pages of the whole.
        dialog.settings.outputFile = pdfPath("auszug.pdf");
        // addRange() adds to the ranges already set, so they are emptied first.
        dialog.settings.pages = QPageRanges();
        dialog.settings.pages.addRange(2, 3);
        dialog.settings.layout.setOrientation(QPageLayout::Landscape);
        m_run.view->PrintCurrentPage();
        const PdfText part = readPdf(dialog.settings.outputFile);
        QCOMPARE(part.pages.size(), 2);
        // These words open the topic and so stand on page 1, which the range leaves out.
        QVERIFY(!part.all().contains(QStringLiteral("Zweites Mitglied")));
        QCOMPARE(part.footers, 2);
        dialog.settings.pages = QPageRanges();
        // Landscape breaks the text into a different number of pages than portrait, so the total
        // is taken from a full print in the same layout. If that has 9 pages, the two pages of the
        // extract must be numbered 2 and 3 of 9.
        dialog.settings.outputFile = pdfPath("quer.pdf");
        m_run.view->PrintCurrentPage();
        QVERIFY(numbered(part, int(readPdf(dialog.settings.outputFile).pages.size()), 2));

        // A range behind the last page prints nothing and says why.
        dialog.settings.outputFile = pdfPath("hinten.pdf");
        // The ranges were emptied for the full print, so 50 to 60 is the only one. The long topic
        // in landscape must stay below 50 pages for this check to hold.
        dialog.settings.pages.addRange(50, 60);
        {
            BoxRecorder boxes;
            m_run.view->PrintCurrentPage();
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            // The number of pages in the middle of the message depends on the layout, so only its
            // beginning and end are compared.
            QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("Der Ausdruck hat nur ")) &&
                         boxes.boxes[0].text.endsWith(text(" Seiten; im gewählten Seitenbereich liegt keine davon.")),
                     qPrintable(boxes.boxes[0].text));
            QVERIFY(!QFile::exists(dialog.settings.outputFile));
        }
        // Back to the extract printed earlier, to check its paper size.
        dialog.settings.outputFile = pdfPath("auszug.pdf");
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {dialog.settings.outputFile});
        QVERIFY(info.waitForFinished());
        // pdfinfo gives the width first, in points. The long side of A4 is 297 mm, and 297 * 72 /
        // 25.4 = 841.89, so a size starting with 841 means landscape; portrait would start with
        // 595.
        const QString size = QString::fromUtf8(info.readAllStandardOutput()).section(QStringLiteral("Page size:"), 1, 1);
        QVERIFY2(size.simplified().startsWith(QStringLiteral("841.")), qPrintable(size));
    }

    void wholeRegulationInTopicIdOrderWithoutLeavingThePage()
    {
        // The print starts from the third member of the group, yet it must begin with the first
        // one, zz.
        QVERIFY(m_run.show("zz"));
        QVERIFY(m_run.show("mm"));
        const auto history = m_run.view->history().size();
        const std::string topic = m_run.view->GetDocument()->m_currentTopic;

        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("vorschrift.pdf");
        QString separators;
        bool waiting = false;
        bool progressShown = false;
        // Runs while the print dialog is open, the moment at which the sheet is loaded and can be
        // asked. After the print it is gone, so what it shows has to be copied into the locals
        // here.
        dialog.during = [&] {
            // The dialog waits with its buttons off; the sheet holds the group.
            auto* pall = qobject_cast<CPall*>(QApplication::activeModalWidget());
            waiting = pall && pall->waitLabel()->isVisible() && !pall->currentPageButton()->isEnabled() &&
                      !pall->wholeRegulationButton()->isEnabled() && !pall->cancelButton()->isEnabled();
            if (pall && pall->progressBar()->isVisible() && pall->waitLabel()->text().contains("geladen"))
                progressShown = true;
            auto* sheet = m_run.view->findChild<QWebEnginePage*>(QStringLiteral("printAllPage"));
            if (sheet)
                separators = scriptText(sheet, QStringLiteral("String(document.getElementsByTagName('hr').length)"));
        };
        BoxRecorder boxes;
        QStringList steps;
        QTimer watch;
        // The CPall is created inside printWith(), which returns only when it is closed, so there
        // is nothing to connect to beforehand. The timer fires in the dialog's own event loop,
        // finds it as the active modal widget, stops itself and connects.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto* pall = qobject_cast<CPall*>(QApplication::activeModalWidget())) {
                watch.stop();
                connect(pall, &CPall::progressShown, this, [&](const QString& step) { steps << step; });
            }
        });
        // One millisecond, so that the connection is made before the first steps are reported.
        watch.start(1);
        printWith(m_run.frame, "wholeRegulation");
        QVERIFY(boxes.boxes.empty());
        QVERIFY(waiting);
        // Loading, laying out (about how many pages), numbering page by page.
        QVERIFY2(!steps.filter(QStringLiteral("Die Vorschrift wird geladen")).isEmpty(), qPrintable(steps.join('|')));
        QVERIFY2(!steps.filter(QRegularExpression(QStringLiteral("^Etwa \\d+ Seiten werden gesetzt"))).isEmpty(),
                 qPrintable(steps.join('|')));
        // Both places of %1 are filled by the single arg(): for a PDF of 12 pages the last step
        // must begin with "Seite 12 von 12".
        QVERIFY2(steps.last().startsWith(QStringLiteral("Seite %1 von %1").arg(readPdf(dialog.settings.outputFile).pages.size())),
                 qPrintable(steps.join('|')));
        // One rule for each of the three topics in group "vo"; their own texts contain none.
        QCOMPARE(separators, QStringLiteral("3"));
        QCOMPARE(dialog.names, QStringList{QStringLiteral("Titel zz")});  // the regulation's first page
        QVERIFY(!QApplication::activeModalWidget());

        const PdfText pdf = readPdf(dialog.settings.outputFile);
        const QString all = pdf.all();
        const auto first = all.indexOf(QStringLiteral("Erstes Mitglied"));
        const auto second = all.indexOf(QStringLiteral("Zweites Mitglied"));
        const auto third = all.indexOf(QStringLiteral("Drittes Mitglied"));
        // The chain also proves that all three were found, since a missing text gives -1 and
        // breaks the rising order.
        QVERIFY(first >= 0 && first < second && second < third);
        QVERIFY(all.contains(QStringLiteral("GEHEIMTEXT")));  // no hideAll for the whole regulation
        QCOMPARE(pdf.footers, pdf.pages.size());
        QCOMPARE(pdf.textUnderFooter, 0);
        QVERIFY(numbered(pdf, int(pdf.pages.size())));
        // The dialog told how far the print was.
        QVERIFY(progressShown);

        // Back on its page, as it was; the sheet is gone.
        QCOMPARE(m_run.view->GetLocationURL(), std::string("normaris://topic/mm"));
        QCOMPARE(m_run.view->GetDocument()->m_currentTopic, topic);
        QCOMPARE(m_run.view->history().size(), history);
        // The sheet is a child of the view, so one that was not deleted would be found here and
        // would pile up with further prints.
        QVERIFY(!m_run.view->findChild<QWebEnginePage*>(QStringLiteral("printAllPage")));
        QVERIFY(m_run.frame->isEnabled());
    }

    // No heading stands last on a page: it goes over with its text.
    void headingsStayWithTheirText()
    {
        QVERIFY(m_run.show("kopf"));
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("kopf.pdf");
        m_run.view->PrintCurrentPage();
        const PdfText pdf = readPdf(dialog.settings.outputFile);
        // Several page ends are needed for the check below to mean anything.
        QVERIFY(pdf.pages.size() >= 4);
        QVERIFY(numbered(pdf, int(pdf.pages.size())));
        for (qsizetype p = 0; p < pdf.pages.size(); ++p) {
            // Blank lines and the footer are dropped, so the last entry is the last line of the
            // topic's text on that page.
            QStringList lines;
            for (const QString& line : pdf.pages[p].split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty() && !line.contains(footer))
                    lines << line.trimmed();
            // The message is built even when the check holds, so it uses value(), which gives an
            // empty string for an empty list where last() must not be called.
            QVERIFY2(!lines.isEmpty() && !lines.last().startsWith(QStringLiteral("Kopfzeile")),
                     qPrintable(QStringLiteral("page %1 ends with %2").arg(p + 1).arg(lines.value(lines.size() - 1))));
        }
        // Moving headings to the next page must not lose any of the sections' text.
        for (int i = 1; i <= 60; ++i)
            QVERIFY(pdf.all().contains(QStringLiteral("Erster Satz unter Kopfzeile %1.").arg(i)));
        // The page is as it was.
        QCOMPARE(scriptText(m_run.view->page(), QStringLiteral("String(document.querySelectorAll('div').length)")),
                 QStringLiteral("0"));
    }

    // A table wider than its indented column takes the paper's width.
    void wideTableUsesThePapersWidth()
    {
        QVERIFY(m_run.show("tabelle"));
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("tabelle.pdf");
        m_run.view->PrintCurrentPage();
        QProcess boxes;
        // With -bbox pdftotext writes a box for each word, in points measured from the top left
        // corner of the page.
        boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), dialog.settings.outputFile, QStringLiteral("-")});
        QVERIFY(boxes.waitForFinished(60000));
        const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
        // Returns both the left and the right edge of the first word that matches in full, or -1
        // for both if there is none. The comparisons below fail on -1, so a missing word is not
        // taken for a good position.
        auto left = [&html](const QString& word) {
            const QRegularExpression e(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>") +
                                       QRegularExpression::escape(word) + QStringLiteral("</word>"));
            const auto m = e.match(html);
            return m.hasMatch() ? std::pair(m.captured(1).toDouble(), m.captured(2).toDouble()) : std::pair(-1.0, -1.0);
        };
        // The margin is 15 mm, which is 15 * 72 / 25.4 = 42.52 points; 595.28 points is the width
        // of A4. The last cell may therefore end at 553.76 at the latest, with one point of
        // tolerance.
        const double margin = 15 * 72 / 25.4, paper = 595.28;
        // The page is not shrunk to fit something too wide: the text keeps
        // its size (a word of the fixture's 10.5 pt type is about 12 pt high).
        const QRegularExpression entryBox(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Eintrag<"));
        const auto entryMatch = entryBox.match(html);
        QVERIFY(entryMatch.hasMatch());
        const double entryHeight = entryMatch.captured(2).toDouble() - entryMatch.captured(1).toDouble();
        QVERIFY2(entryHeight > 10, qPrintable(QString::number(entryHeight)));
        const auto first = left(QStringLiteral("Spaltenkopf1"));
        const auto last = left(QStringLiteral("Zellinhalt8lang"));
        const auto entry = left(QStringLiteral("Eintrag"));
        // "Eintrag" stands in the outer list item, and the table is nested one list deeper.
        // Starting left of that word means the table has left its indented column, and the lower
        // bound keeps it inside the paper's margin.
        QVERIFY2(first.first >= margin - 1 && first.first < entry.first,
                 qPrintable(QStringLiteral("%1 %2").arg(first.first).arg(entry.first)));
        QVERIFY2(last.second > 0 && last.second <= paper - margin + 1, qPrintable(QString::number(last.second)));
        // The screen's table is as it was.
        QCOMPARE(scriptText(m_run.view->page(), QStringLiteral("document.querySelector('table').outerHTML.indexOf('style')")),
                 QStringLiteral("-1"));
    }

    // Search marks show on the screen, not on paper.
    void printedWithoutSearchMarks()
    {
        // The term is added before the topic is shown, and the marks are expected once it is on
        // the screen.
        m_run.view->AddHighlightTerm(ansi("Prüfstelle"));
        QVERIFY(m_run.show("mark"));
        // The topic contains the word twice, so two marked spans are there before the print. The
        // same count at the end shows that printing did not remove them.
        QCOMPARE(scriptText(m_run.view->page(), QStringLiteral("String(document.querySelectorAll('span[style]').length)")),
                 QStringLiteral("2"));
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("mark.pdf");
        m_run.view->PrintCurrentPage();
        QVERIFY(readPdf(dialog.settings.outputFile).all().contains(text("Prüfstelle und Prüfstelle")));
        QProcess render;
        // Extracted text carries no colour, so page 1 is rendered to an image. 40 dpi is enough to
        // find coloured areas and keeps the pixel loop short.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                                                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                  dialog.settings.outputFile, pdfPath("mark")});
        QVERIFY(render.waitForFinished(60000));
        // pdftoppm adds the page number to the given prefix. The name ends in -1 only while the
        // PDF has fewer than ten pages; longer ones get padded numbers.
        QImage page(pdfPath("mark-1.ppm"));
        QVERIFY(!page.isNull());
        int blue = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Black text and its smoothed grey edges have equal channels, and no grey is above
                // 100 and below 60 at once, so only really blue pixels are counted.
                if (c.blue() > 100 && c.red() < 60 && c.green() < 60)
                    ++blue;
            }
        QCOMPARE(blue, 0);
        // Still marked on the screen.
        QCOMPARE(scriptText(m_run.view->page(), QStringLiteral("String(document.querySelectorAll('span[style]').length)")),
                 QStringLiteral("2"));
    }

    void regulationOfOneTopicOrNoneIsRefused()
    {
        // "solo" is the only member of its group and "frei" has no group; both must end in the
        // same message.
        for (const char* id : {"solo", "frei"}) {
            QVERIFY(m_run.show(id));
            FakePrintDialog dialog;
            BoxRecorder boxes;
            CPall* shown = nullptr;
            // Set up before the command, because OnCommand() does not return until the dialog is
            // closed.
            whenPallShows([&shown](CPall* pall) {
                shown = pall;
                pall->wholeRegulationButton()->click();
            });
            m_run.frame->OnCommand(cmd::Print);
            // The refusal comes before the print dialog would be opened.
            QVERIFY(dialog.names.isEmpty());
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].text, oneTopicMessage);
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
            QCOMPARE(boxes.boxes[0].icon, BoxIcon::Information);
            // The message must belong to the CPall, not to the frame behind it. The pointer is
            // compared only as an address, as the dialog need not exist any more.
            QVERIFY(boxes.boxes[0].owner && boxes.boxes[0].owner == static_cast<void*>(shown));
            QCOMPARE(m_run.view->GetLocationURL(), "normaris://topic/" + std::string(id));
        }
    }

    void cancellingReturnsAtOnce()
    {
        QVERIFY(m_run.show("mm"));
        FakePrintDialog dialog;
        dialog.accept = false;
        dialog.settings.outputFile = pdfPath("nie.pdf");
        BoxRecorder boxes;
        printWith(m_run.frame, "currentPage");
        printWith(m_run.frame, "wholeRegulation");
        // Both ways reached the print dialog, and both were turned down there.
        QCOMPARE(dialog.names.size(), 2);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!QFile::exists(dialog.settings.outputFile));
        QVERIFY(m_run.frame->isEnabled());
        QCOMPARE(m_run.view->GetLocationURL(), std::string("normaris://topic/mm"));

        // Cancel in the print command's own dialog: nothing at all.
        whenPallShows([](CPall* pall) { pall->cancelButton()->click(); });
        m_run.frame->OnCommand(cmd::Print);
        // Still two: this time the print dialog was not opened at all.
        QCOMPARE(dialog.names.size(), 2);
    }

    void printerGetsThePdfThroughLp()
    {
        QVERIFY(m_run.show("zz"));
        normaris::test::TempDir bin;
        const QString spool = QString::fromStdString(bin.file("spool"));
        QFile script(QString::fromStdString(bin.file("lp")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                     "for last; do :; done\n"
                     "if [ -f \"$dir/fail\" ]; then echo 'lp: Der Drucker existiert nicht.' >&2; exit 1; fi\n"
                     "cp \"$last\" \"$dir/spool\"\n");
        script.close();
        // Without the execute bit the script would not be found as a program on the PATH.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // Put in front, so this lp is found before an installed one, while the old entries still
        // supply dirname, cp and pdftotext.
        qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ':' + path);

        FakePrintDialog dialog;
        dialog.settings.printer = QStringLiteral("Testdrucker");
        dialog.settings.copies = 2;
        dialog.settings.duplex = QPrinter::DuplexLongSide;
        BoxRecorder boxes;
        m_run.view->PrintCurrentPage();
        QVERIFY(boxes.boxes.empty());
        QFile args(QString::fromStdString(bin.file("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList given = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Printer, copies, collation and duplex are compared in their exact order; the paper size
        // may stand anywhere after them.
        QCOMPARE(given.mid(0, 8), (QStringList{"-d", "Testdrucker", "-n", "2", "-o", "collate=true", "-o",
                                                "sides=two-sided-long-edge"}));
        QVERIFY(given.contains(QStringLiteral("media=A4")));
        QVERIFY(readPdf(spool).all().contains(QStringLiteral("Erstes Mitglied")));

        // A refusing lp is reported with what it said.
        QFile(QString::fromStdString(bin.file("fail"))).open(QIODevice::WriteOnly);
        // Opening the file for writing was enough to create it, and its existence makes the script
        // refuse from now on.
        m_run.view->PrintCurrentPage();
        QCOMPARE(boxes.boxes.size(), 1u);
        QVERIFY(boxes.boxes[0].text.startsWith(
            text("Der Druckauftrag konnte nicht an den Drucker übergeben werden 'Testdrucker'.")));
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("Der Drucker existiert nicht.")));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);

        // Without lp there is nobody to give the job to.
        qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
        // The PATH now holds this directory alone, so with the script removed an installed lp
        // cannot step in.
        QFile::remove(QString::fromStdString(bin.file("lp")));
        m_run.view->PrintCurrentPage();
        // Restored before the checks: a failing QCOMPARE leaves the slot at once, and later slots
        // need the PATH to find the PDF tools.
        qputenv("PATH", path);
        // The recorder has been there since the first print, so this box comes on top of the one
        // from the refusal.
        QCOMPARE(boxes.boxes.size(), 2u);
        QVERIFY(boxes.boxes[1].text.contains(QStringLiteral("lp")));
        QVERIFY(m_run.frame->isEnabled());
    }

    void unwritableFileIsReported()
    {
        QVERIFY(m_run.show("zz"));
        FakePrintDialog dialog;
        // Neither directory of this path exists, and printing is not expected to create them.
        dialog.settings.outputFile = pdfPath("fehlt/ordner/x.pdf");
        BoxRecorder boxes;
        m_run.view->PrintCurrentPage();
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden.")
                                          .arg(dialog.settings.outputFile));
    }

    void settingsComeFromThePrintDialogsPrinter()
    {
        // No dialog is involved: the printer is filled by hand as a print dialog would leave it,
        // and only the translation into PrintSettings is checked.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath("ziel.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        // The order is left, top, right, bottom. Only the top margin of 30 mm is large enough to
        // stay; the zeros become 15 on the left and right and 12 at the bottom.
        printer.setPageMargins(QMarginsF(0, 30, 0, 0), QPageLayout::Millimeter);
        printer.setFromTo(2, 4);
        printer.setCopyCount(3);
        const PrintSettings settings = printSettingsOf(printer);
        QCOMPARE(settings.outputFile, pdfPath("ziel.pdf"));
        // With output to a file there must be no printer name as well.
        QVERIFY(settings.printer.isEmpty());
        QCOMPARE(settings.layout.pageSize().id(), QPageSize::A5);
        QCOMPARE(settings.layout.orientation(), QPageLayout::Landscape);
        // Margins below what a printer can print are raised, larger ones stay.
        QCOMPARE(settings.layout.margins(QPageLayout::Millimeter), QMarginsF(15, 30, 15, 12));
        QCOMPARE(settings.pages.toString(), QStringLiteral("2-4"));
        QCOMPARE(settings.copies, 3);
    }

    void printAllPageThatFailsToLoadIsReported()
    {
        // k1 itself is intact and can be shown; its group fails because of k2.
        QVERIFY(m_run.show("k1"));
        FakePrintDialog dialog;
        BoxRecorder boxes;
        printWith(m_run.frame, "wholeRegulation");
        // Loading comes before the print dialog, so the user is not asked for settings of a print
        // that cannot happen.
        QVERIFY(dialog.names.isEmpty());
        QVERIFY(!boxes.boxes.empty());
        // There may be more than one box, and the last one is the report looked at here.
        QCOMPARE(boxes.boxes.back().caption, QStringLiteral("Fehler in Normaris"));
        // The address names the topic the print was started from, not the member that is broken.
        QVERIFY(boxes.boxes.back().text.contains(QStringLiteral("URL: normaris://pall/k1 ")));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_run.view->GetLocationURL(), std::string("normaris://topic/k1"));
        QVERIFY(m_run.frame->isEnabled());
    }
};


// The order matters: the home directory is isolated before the application object could read
// settings from it, and Qt wants shared OpenGL contexts and custom WebEngine schemes set up before
// that object exists. The second suite runs even if the first one fails, and the sum of failures
// is 0 only when both pass.
int main(int argc, char** argv)
{
    normaris::test::isolateHome();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    CNormarisApp app(argc, argv);
    viewertest::answerBoxesUnseen();
    PrintTest print;
    int failures = QTest::qExec(&print, argc, argv);
    failures += printtest::runLibraryPrintTests(argc, argv);
    return failures;
}

#include "PrintTest.moc"

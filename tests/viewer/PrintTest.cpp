// Printing: the print command's dialog, the current page and the whole
// regulation printed to PDF (text, footer, order, hideAll), to a printer
// through a stand-in lp, the messages, and the view left as it was. The PDFs
// are read back with pdftotext. Runs on a fixture library, the demo library
// and a statute of the corpus.

#include <sqlite3.h>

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
#include "tests/support/TestEnv.h"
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
namespace fs = std::filesystem;

namespace {

const QString footer = QStringLiteral("NORMARIS - Klarwerk");
const QString oneTopicMessage =
    text("Diese Vorschrift besteht nur aus der aktuellen Seite. Bitte wählen Sie die Option \"Aktuelle Seite\".");

CNormarisApp* app() { return static_cast<CNormarisApp*>(QCoreApplication::instance()); }

// A PDF read back: its text per page, and whether text runs under the footer.
struct PdfText {
    QStringList pages;
    int footers = 0;          // pages whose lowest line is the footer
    int textUnderFooter = 0;  // words at or below the footer's top
    QStringList numbers;      // per page: the words beside the footer ("Seite 1 von 3")
    QList<double> numberOffsets;  // how far the number's line lies from the footer's

    QString all() const { return pages.join(QLatin1Char('\n')); }
};

PdfText readPdf(const QString& path)
{
    PdfText result;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        return result;
    result.pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!result.pages.isEmpty() && result.pages.last().trimmed().isEmpty())
        result.pages.removeLast();

    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!boxes.waitForFinished(60000))
        return result;
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    static const QRegularExpression pageExpression(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordExpression(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    struct Word {
        double left, top, bottom;
        QString text;
        double right;
    };
    QList<QList<Word>> pages;
    for (auto page = pageExpression.globalMatch(html); page.hasNext();) {
        const QString content = page.next().captured(1);
        QList<Word> words;
        for (auto word = wordExpression.globalMatch(content); word.hasNext();) {
            const auto match = word.next();
            words.append({match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(4).toDouble(),
                          match.captured(5), match.captured(3).toDouble()});
        }
        pages.append(words);
    }
    // The first line of a page may leave a clipped sliver of a tall letter
    // ("Ä") at the foot of the page before; pdftotext reads it as a word.
    auto sliverOfNextPage = [&](qsizetype page, const Word& word) {
        if (page + 1 >= pages.size())
            return false;
        for (const Word& next : pages[page + 1])
            if (next.top < 60 && std::abs(next.left - word.left) < 0.5 && next.text.startsWith(word.text))
                return true;
        return false;
    };
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<Word>& words = pages[p];
        double footerTop = -1;
        for (const Word& word : words)
            if (word.text == QLatin1String("Klarwerk"))
                footerTop = std::max(footerTop, word.top);
        if (footerTop < 0) {
            result.numbers << QString();
            continue;
        }
        // The page number shares the footer's line, on the right.
        QStringList number;
        double numberTop = 0;
        for (const Word& word : words) {
            if (word.left > 200 && std::abs(word.top - footerTop) < 3) {
                number << word.text;
                numberTop = word.top;
            }
        }
        result.numbers << number.join(QLatin1Char(' '));
        result.numberOffsets << (number.isEmpty() ? 99.0 : std::abs(numberTop - footerTop));
        bool lowest = true;
        for (const Word& word : words) {
            if (word.text == QLatin1String("NORMARIS") || word.text == QLatin1String("-") ||
                word.text == QLatin1String("Klarwerk") || sliverOfNextPage(p, word) ||
                (word.left > 200 && std::abs(word.top - footerTop) < 3))
                continue;
            if (word.bottom > footerTop) {
                lowest = false;
                ++result.textUnderFooter;
            }
        }
        if (lowest)
            ++result.footers;
    }
    return result;
}

// Every page carries "Seite N von M" on the footer's line, N counted over
// the document (first: the number of the first page in the file).
bool numbered(const PdfText& pdf, int total, int first = 1)
{
    for (qsizetype i = 0; i < pdf.pages.size(); ++i) {
        const QString expected = QStringLiteral("Seite %1 von %2").arg(first + i).arg(total);
        if (i >= pdf.numbers.size() || pdf.numbers[i] != expected || pdf.numberOffsets[i] > 1.5) {
            qWarning() << "page" << i + 1 << pdf.numbers.value(i) << "expected" << expected;
            return false;
        }
    }
    return !pdf.pages.isEmpty();
}

// Stands in for the print dialog: records its calls and answers with the
// settings the test chose.
struct FakePrintDialog {
    FakePrintDialog()
    {
        settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                      QPageLayout::Millimeter);
        m_previous = setPrintDialogFunction([this](PrintSettings& out, const QString& name, QWidget* owner) {
            names << name;
            owners << owner;
            if (during)
                during();
            out = settings;
            return accept;
        });
    }
    ~FakePrintDialog() { setPrintDialogFunction(m_previous); }

    PrintSettings settings;
    bool accept = true;
    std::function<void()> during;
    QStringList names;
    QList<QWidget*> owners;

private:
    PrintDialogFunction m_previous;
};

// Runs `act` on the print command's dialog once it is up.
void whenPallShows(std::function<void(CPall*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<CPall*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start(10);
}

// The print command with one of the dialog's buttons.
void printWith(CMainFrame* frame, const char* button)
{
    whenPallShows([button](CPall* dialog) {
        QPushButton* which = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY(which);
        QVERIFY(dialog->waitLabel()->isHidden());
        which->click();
    });
    frame->OnCommand(cmd::Print);
}

QString scriptText(QWebEnginePage* page, const QString& script) { return runScript(page, script).toString(); }

normaris::build::TopicRecord member(const std::string& id, const std::string& html, const std::string& group)
{
    normaris::build::TopicRecord t = normaris::build::fixtureTopic(id, "Titel " + id, html);
    t.printGroup = group;
    return t;
}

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
    for (int c = 1; c <= 8; ++c)
        wideTable += "<th>Spaltenkopf" + std::to_string(c) + "</th>";
    wideTable += "</tr><tr>";
    for (int c = 1; c <= 8; ++c)
        wideTable += "<td>Zellinhalt" + std::to_string(c) + "lang</td>";
    wideTable += "</tr></table></li></ol></li></ol>";
    FixtureLibrary lib;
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
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "UPDATE topics SET topic = x'00' WHERE topicID ="
                     " (SELECT topicID FROM topic_ids WHERE topic_textID = 'k2')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A print run on the library the program was started with.
class PrintFixture {
public:
    bool start(const fs::path& program)
    {
        OverrideModuleDirectory(program.string());
        if (!app()->InitInstance({}))
            return false;
        frame = app()->mainFrame();
        view = frame->GetActiveView();
        return waitForTopic(view, QStringLiteral("start"));
    }
    void stop()
    {
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }
    bool show(const std::string& id)
    {
        view->NavigateToTopic(id);
        return waitForTopic(view, QString::fromStdString(id));
    }

    CMainFrame* frame = nullptr;
    CNormarisView* view = nullptr;
};

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    fs::path m_program;
    PrintFixture m_run;

    QString pdfPath(const char* name) const { return QString::fromStdString(m_root.file(name)); }

private slots:
    void initTestCase()
    {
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
        QVERIFY(!pdf.all().contains(QStringLiteral("GEHEIMTEXT")));
        QCOMPARE(pdf.footers, pdf.pages.size());
        QCOMPARE(pdf.all().count(footer), pdf.pages.size());
        QVERIFY(numbered(pdf, int(pdf.pages.size())));

        // The page is as it was, the window usable again.
        QVERIFY(!m_run.view->m_printing);
        QVERIFY(m_run.frame->isEnabled());
        QCOMPARE(scriptText(m_run.view->page(),
                            QStringLiteral("String(!!document.getElementById('normarisPrintFrame') ||"
                                           " !!document.getElementById('normarisPrintFooter'))")),
                 QStringLiteral("false"));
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
        m_run.view->PrintCurrentPage();
        const PdfText pdf = readPdf(dialog.settings.outputFile);
        QVERIFY2(pdf.pages.size() >= 3, qPrintable(QString::number(pdf.pages.size())));
        QCOMPARE(pdf.footers, pdf.pages.size());
        QCOMPARE(pdf.textUnderFooter, 0);
        QVERIFY(pdf.all().contains(QStringLiteral("Absatz 160 des langen")));
        QVERIFY(numbered(pdf, int(pdf.pages.size())));

        // Pages 2 to 3 only, landscape: numbered as pages of the whole.
        dialog.settings.outputFile = pdfPath("auszug.pdf");
        dialog.settings.pages = QPageRanges();
        dialog.settings.pages.addRange(2, 3);
        dialog.settings.layout.setOrientation(QPageLayout::Landscape);
        m_run.view->PrintCurrentPage();
        const PdfText part = readPdf(dialog.settings.outputFile);
        QCOMPARE(part.pages.size(), 2);
        QVERIFY(!part.all().contains(QStringLiteral("Zweites Mitglied")));
        QCOMPARE(part.footers, 2);
        dialog.settings.pages = QPageRanges();
        dialog.settings.outputFile = pdfPath("quer.pdf");
        m_run.view->PrintCurrentPage();
        QVERIFY(numbered(part, int(readPdf(dialog.settings.outputFile).pages.size()), 2));

        // A range behind the last page prints nothing and says why.
        dialog.settings.outputFile = pdfPath("hinten.pdf");
        dialog.settings.pages.addRange(50, 60);
        {
            BoxRecorder boxes;
            m_run.view->PrintCurrentPage();
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("Der Ausdruck hat nur ")) &&
                         boxes.boxes[0].text.endsWith(text(" Seiten; im gewählten Seitenbereich liegt keine davon.")),
                     qPrintable(boxes.boxes[0].text));
            QVERIFY(!QFile::exists(dialog.settings.outputFile));
        }
        dialog.settings.outputFile = pdfPath("auszug.pdf");
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {dialog.settings.outputFile});
        QVERIFY(info.waitForFinished());
        const QString size = QString::fromUtf8(info.readAllStandardOutput()).section(QStringLiteral("Page size:"), 1, 1);
        QVERIFY2(size.simplified().startsWith(QStringLiteral("841.")), qPrintable(size));
    }

    void wholeRegulationInTopicIdOrderWithoutLeavingThePage()
    {
        QVERIFY(m_run.show("zz"));
        QVERIFY(m_run.show("mm"));
        const auto history = m_run.view->history().size();
        const std::string topic = m_run.view->GetDocument()->m_currentTopic;

        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("vorschrift.pdf");
        QString separators;
        bool waiting = false;
        bool progressShown = false;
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
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto* pall = qobject_cast<CPall*>(QApplication::activeModalWidget())) {
                watch.stop();
                connect(pall, &CPall::progressShown, this, [&](const QString& step) { steps << step; });
            }
        });
        watch.start(1);
        printWith(m_run.frame, "wholeRegulation");
        QVERIFY(boxes.boxes.empty());
        QVERIFY(waiting);
        // Loading, laying out (about how many pages), numbering page by page.
        QVERIFY2(!steps.filter(QStringLiteral("Die Vorschrift wird geladen")).isEmpty(), qPrintable(steps.join('|')));
        QVERIFY2(!steps.filter(QRegularExpression(QStringLiteral("^Etwa \\d+ Seiten werden gesetzt"))).isEmpty(),
                 qPrintable(steps.join('|')));
        QVERIFY2(steps.last().startsWith(QStringLiteral("Seite %1 von %1").arg(readPdf(dialog.settings.outputFile).pages.size())),
                 qPrintable(steps.join('|')));
        QCOMPARE(separators, QStringLiteral("3"));
        QCOMPARE(dialog.names, QStringList{QStringLiteral("Titel zz")});  // the regulation's first page
        QVERIFY(!QApplication::activeModalWidget());

        const PdfText pdf = readPdf(dialog.settings.outputFile);
        const QString all = pdf.all();
        const auto first = all.indexOf(QStringLiteral("Erstes Mitglied"));
        const auto second = all.indexOf(QStringLiteral("Zweites Mitglied"));
        const auto third = all.indexOf(QStringLiteral("Drittes Mitglied"));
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
        QVERIFY(pdf.pages.size() >= 4);
        QVERIFY(numbered(pdf, int(pdf.pages.size())));
        for (qsizetype p = 0; p < pdf.pages.size(); ++p) {
            QStringList lines;
            for (const QString& line : pdf.pages[p].split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty() && !line.contains(footer))
                    lines << line.trimmed();
            QVERIFY2(!lines.isEmpty() && !lines.last().startsWith(QStringLiteral("Kopfzeile")),
                     qPrintable(QStringLiteral("page %1 ends with %2").arg(p + 1).arg(lines.value(lines.size() - 1))));
        }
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
        boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), dialog.settings.outputFile, QStringLiteral("-")});
        QVERIFY(boxes.waitForFinished(60000));
        const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
        auto left = [&html](const QString& word) {
            const QRegularExpression e(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>") +
                                       QRegularExpression::escape(word) + QStringLiteral("</word>"));
            const auto m = e.match(html);
            return m.hasMatch() ? std::pair(m.captured(1).toDouble(), m.captured(2).toDouble()) : std::pair(-1.0, -1.0);
        };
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
        m_run.view->AddHighlightTerm(ansi("Prüfstelle"));
        QVERIFY(m_run.show("mark"));
        QCOMPARE(scriptText(m_run.view->page(), QStringLiteral("String(document.querySelectorAll('span[style]').length)")),
                 QStringLiteral("2"));
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("mark.pdf");
        m_run.view->PrintCurrentPage();
        QVERIFY(readPdf(dialog.settings.outputFile).all().contains(text("Prüfstelle und Prüfstelle")));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                                                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                  dialog.settings.outputFile, pdfPath("mark")});
        QVERIFY(render.waitForFinished(60000));
        QImage page(pdfPath("mark-1.ppm"));
        QVERIFY(!page.isNull());
        int blue = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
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
        for (const char* id : {"solo", "frei"}) {
            QVERIFY(m_run.show(id));
            FakePrintDialog dialog;
            BoxRecorder boxes;
            CPall* shown = nullptr;
            whenPallShows([&shown](CPall* pall) {
                shown = pall;
                pall->wholeRegulationButton()->click();
            });
            m_run.frame->OnCommand(cmd::Print);
            QVERIFY(dialog.names.isEmpty());
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].text, oneTopicMessage);
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
            QCOMPARE(boxes.boxes[0].icon, BoxIcon::Information);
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
        QCOMPARE(dialog.names.size(), 2);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!QFile::exists(dialog.settings.outputFile));
        QVERIFY(m_run.frame->isEnabled());
        QCOMPARE(m_run.view->GetLocationURL(), std::string("normaris://topic/mm"));

        // Cancel in the print command's own dialog: nothing at all.
        whenPallShows([](CPall* pall) { pall->cancelButton()->click(); });
        m_run.frame->OnCommand(cmd::Print);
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
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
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
        QCOMPARE(given.mid(0, 8), (QStringList{"-d", "Testdrucker", "-n", "2", "-o", "collate=true", "-o",
                                                "sides=two-sided-long-edge"}));
        QVERIFY(given.contains(QStringLiteral("media=A4")));
        QVERIFY(readPdf(spool).all().contains(QStringLiteral("Erstes Mitglied")));

        // A refusing lp is reported with what it said.
        QFile(QString::fromStdString(bin.file("fail"))).open(QIODevice::WriteOnly);
        m_run.view->PrintCurrentPage();
        QCOMPARE(boxes.boxes.size(), 1u);
        QVERIFY(boxes.boxes[0].text.startsWith(
            text("Der Druckauftrag konnte nicht an den Drucker übergeben werden 'Testdrucker'.")));
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("Der Drucker existiert nicht.")));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);

        // Without lp there is nobody to give the job to.
        qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
        QFile::remove(QString::fromStdString(bin.file("lp")));
        m_run.view->PrintCurrentPage();
        qputenv("PATH", path);
        QCOMPARE(boxes.boxes.size(), 2u);
        QVERIFY(boxes.boxes[1].text.contains(QStringLiteral("lp")));
        QVERIFY(m_run.frame->isEnabled());
    }

    void unwritableFileIsReported()
    {
        QVERIFY(m_run.show("zz"));
        FakePrintDialog dialog;
        dialog.settings.outputFile = pdfPath("fehlt/ordner/x.pdf");
        BoxRecorder boxes;
        m_run.view->PrintCurrentPage();
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden.")
                                          .arg(dialog.settings.outputFile));
    }

    void settingsComeFromThePrintDialogsPrinter()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath("ziel.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(0, 30, 0, 0), QPageLayout::Millimeter);
        printer.setFromTo(2, 4);
        printer.setCopyCount(3);
        const PrintSettings settings = printSettingsOf(printer);
        QCOMPARE(settings.outputFile, pdfPath("ziel.pdf"));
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
        QVERIFY(m_run.show("k1"));
        FakePrintDialog dialog;
        BoxRecorder boxes;
        printWith(m_run.frame, "wholeRegulation");
        QVERIFY(dialog.names.isEmpty());
        QVERIFY(!boxes.boxes.empty());
        QCOMPARE(boxes.boxes.back().caption, QStringLiteral("Fehler in Normaris"));
        QVERIFY(boxes.boxes.back().text.contains(QStringLiteral("URL: normaris://pall/k1 ")));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_run.view->GetLocationURL(), std::string("normaris://topic/k1"));
        QVERIFY(m_run.frame->isEnabled());
    }
};

// The demo library of the build and a statute of the corpus.
class LibraryPrintTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;

    // Prints the whole regulation of a topic: the PDF's text, the number of
    // separators and the headings of the page that was printed, in order.
    struct Printed {
        PdfText pdf;
        int separators = 0;
        QStringList headings;
    };
    Printed printWhole(PrintFixture& run, const std::string& topic)
    {
        Printed printed;
        if (!run.show(topic))
            return printed;
        FakePrintDialog dialog;
        dialog.settings.outputFile = QString::fromStdString(m_root.file(topic + ".pdf"));
        dialog.during = [&] {
            auto* sheet = run.view->findChild<QWebEnginePage*>(QStringLiteral("printAllPage"));
            if (!sheet)
                return;
            printed.separators = scriptText(sheet, QStringLiteral("String(document.getElementsByTagName('hr').length)"))
                                     .toInt();
            printed.headings = runScript(sheet, QStringLiteral("Array.from(document.querySelectorAll('h1'),"
                                                               " h => Array.from(h.childNodes, n => n.textContent).join(' '))"))
                                   .toStringList();
        };
        BoxRecorder boxes;
        printWith(run.frame, "wholeRegulation");
        if (!boxes.boxes.empty())
            qWarning("box: %s", qPrintable(boxes.boxes[0].text));
        printed.pdf = readPdf(dialog.settings.outputFile);
        return printed;
    }

    static int groupSize(const fs::path& library, const std::string& topic)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return -1;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT COUNT(*) FROM printgroup g1 JOIN topic_ids i ON i.topicID = g1.topicID"
                           " JOIN printgroup g2 ON g2.printgroup = g1.printgroup JOIN topics t ON"
                           " t.topicID = g2.topicID WHERE i.topic_textID = ?",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, topic.c_str(), -1, SQLITE_TRANSIENT);
        const int count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return count;
    }

    // Every topic printed, its heading found in the PDF in the page's order,
    // the footer on every page and clear of the text.
    static void checkWhole(const Printed& printed, int topics)
    {
        QCOMPARE(printed.separators, topics);
        QVERIFY(printed.headings.size() >= topics / 2);
        QVERIFY(!printed.pdf.pages.isEmpty());
        QCOMPARE(printed.pdf.footers, printed.pdf.pages.size());
        QCOMPARE(printed.pdf.textUnderFooter, 0);
        QVERIFY(numbered(printed.pdf, int(printed.pdf.pages.size())));
        // Words broken at the end of a line are joined again.
        static const QRegularExpression broken(QStringLiteral("-\\s*\\n\\s*"));
        const QString all = printed.pdf.all().replace(broken, QString()).simplified();
        qsizetype at = 0;
        for (const QString& heading : printed.headings) {
            const QString start = heading.simplified().section(QLatin1Char(' '), 0, 1).remove(QLatin1Char('-'));
            const qsizetype found = all.indexOf(start, at);
            QVERIFY2(found >= 0, qPrintable(start));
            at = found + start.size();
        }
    }

private slots:
    void demoLibrary()
    {
        const fs::path program = normaris::test::programDir();
        QVERIFY(fs::exists(program / "normaris.dat"));
        PrintFixture run;
        QVERIFY(run.start(program));
        const Printed printed = printWhole(run, "mdgv-2");
        run.stop();
        const int topics = groupSize(program / "normaris.dat", "mdgv-2");
        QVERIFY(topics > 5);
        checkWhole(printed, topics);
    }

    void statuteOfTheCorpus()
    {
        const fs::path archive = NORMARIS_CORPUS_ARCHIVE;
        const fs::path unpacked = NORMARIS_CORPUS_UNPACK_DIR;
        const std::string statute = "gesetze/b/betrsichv_2015";
        fs::path source = m_root.path() / "korpus";
        // From the archive where it is: the corpus test may be unpacking the
        // whole of it into the build folder at this very moment.
        if (fs::exists(archive)) {
            fs::create_directories(source);
            const std::string command =
                "tar -xJf '" + archive.string() + "' -C '" + source.string() + "' " + statute;
            QCOMPARE(std::system(command.c_str()), 0);
        } else if (fs::exists(unpacked / statute / "index.md")) {
            fs::create_directories(source / "gesetze" / "b");
            fs::copy(unpacked / statute, source / statute, fs::copy_options::recursive);
        } else {
            QSKIP("Der Korpus fehlt");
        }
        const fs::path program = m_root.path() / "gesetze";
        fs::create_directories(program);
        normaris::import::ImportOptions options;
        options.source = source;
        options.output = program / "normaris.dat";
        options.threads = 2;
        normaris::import::importStatutes(options);

        PrintFixture run;
        QVERIFY(run.start(program));
        const Printed printed = printWhole(run, "betrsichv_2015.p3");
        run.stop();
        const int topics = groupSize(program / "normaris.dat", "betrsichv_2015.p3");
        QVERIFY(topics > 20);
        QVERIFY(printed.pdf.pages.size() > 10);
        checkWhole(printed, topics);
    }
};

int main(int argc, char** argv)
{
    normaris::test::isolateHome();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    CNormarisApp app(argc, argv);
    viewertest::answerBoxesUnseen();
    PrintTest print;
    LibraryPrintTest libraries;
    int failures = QTest::qExec(&print, argc, argv);
    failures += QTest::qExec(&libraries, argc, argv);
    return failures;
}

#include "PrintTest.moc"

// Printing whole regulations of real libraries: the demo library of the
// build and a statute of the corpus, read back with pdftotext.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWebEnginePage>

#include <filesystem>
#include <string>

#include "tests/support/Corpus.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/PrintTestSupport.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/import/Importer.h"

using namespace printtest;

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
        return static_cast<int>(normaris::test::Sql(library, normaris::test::Sql::Mode::ReadOnly)
                                    .integer("SELECT COUNT(*) FROM printgroup g1 JOIN topic_ids i ON i.topicID ="
                                             " g1.topicID JOIN printgroup g2 ON g2.printgroup = g1.printgroup"
                                             " JOIN topics t ON t.topicID = g2.topicID WHERE i.topic_textID = ?",
                                             {topic}));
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
            const std::string failure = normaris::test::unpackFromCorpus(archive, source, statute);
            QVERIFY2(failure.empty(), failure.c_str());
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

int printtest::runLibraryPrintTests(int argc, char** argv)
{
    LibraryPrintTest libraries;
    return QTest::qExec(&libraries, argc, argv);
}

#include "LibraryPrintTest.moc"

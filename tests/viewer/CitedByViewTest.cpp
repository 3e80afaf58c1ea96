// The list of who cites a topic, as the reader meets it in the viewer: an
// entry opens the citing page at the citation; the find bar reaches a list
// folded away; a printout shows the list as the screen does.

#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/NormarisApp.h"
#include "services/AppFunctions.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"
#include "viewer/Printing.h"

using namespace viewertest;
using normaris::test::app;
namespace fs = std::filesystem;

namespace {

// "lang" links to "ziel" at its top and, far below, cites it again; twelve
// short pages cite "ziel" too, so its list is folded after ten.
void buildLibrary(const fs::path& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.options.citedBy = true;
    lib.topics.push_back(fixtureTopic("start", "Inhalt", "<p>Inhalt</p>"));
    lib.topics.push_back(fixtureTopic("ziel", "Ziel", "<p>Die Vorschrift.</p>"));
    std::string html = "<p><a id=\"oben\" href=\"ziel\">Ziel</a></p>";
    for (int i = 0; i < 150; ++i)
        html += "<p>Absatz " + std::to_string(i) + "</p>";
    html += "<p>Es gilt <a id=\"zitat\" href=\"ziel?popup\" class=\"popup\">\xC2\xA7 1</a> entsprechend.</p>";
    for (int i = 0; i < 50; ++i)
        html += "<p>Absatz " + std::to_string(i) + "</p>";
    lib.topics.push_back(fixtureTopic("lang", "Lang", html));
    for (int i = 0; i < 12; ++i)
        lib.topics.push_back(fixtureTopic("k" + std::to_string(i), "Kurz " + std::to_string(i),
                                          "<p>Nach <a href=\"ziel\">Ziel</a> Seltenwort" + std::to_string(i) + ".</p>"));
    buildFixtureLibrary(lib, path);
}

}  // namespace

class CitedByViewTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;

    QVariant js(const QString& script) { return runScript(m_view->page(), script); }

private slots:
    void initTestCase()
    {
        normaris::test::useProgramFolder(m_root.path(), buildLibrary);
        QVERIFY(normaris::test::startProgram(m_frame, m_view));
    }

    void cleanupTestCase() { normaris::test::stopProgram(); }

    void entryOpensTheCitingPageAtTheCitation()
    {
        // The outlined links of the page.
        const QString marked = QStringLiteral(
            "Array.prototype.filter.call(document.links, function (a) { return a.style.outline !== ''; })"
            ".map(function (a) { return a.id; }).join('|')");
        m_view->NavigateToTopic("ziel");
        QVERIFY(waitForTopic(m_view, "ziel"));
        QCOMPARE(js("document.querySelector('#verweise h2').textContent").toString(),
                 QStringLiteral("Verweise auf diese Vorschrift (13)"));
        // "lang" lists its first link, at the top; the entry leads to the one
        // far below only for its second.
        QCOMPARE(js("document.querySelector('#verweise a[href*=\"lang\"]').getAttribute('href')").toString(),
                 QStringLiteral("normaris://topic/lang?verweis=1-ziel"));
        js("var a = document.querySelector('#verweise a[href*=\"lang\"]');"
           "a.setAttribute('href', 'normaris://topic/lang?verweis=2-ziel'); a.click(); 0");
        QVERIFY(waitForTopic(m_view, "lang"));
        QTRY_COMPARE(js(marked).toString(), QStringLiteral("zitat"));
        QVERIFY(js("window.scrollY").toInt() > 500);
        QVERIFY(js("var r = document.getElementById('zitat').getBoundingClientRect();"
                   " r.top >= 0 && r.bottom <= window.innerHeight")
                    .toBool());
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("ziel"));

        // Its first link: the top of the page.
        m_view->page()->load(QUrl(QStringLiteral("normaris://topic/lang?verweis=1-ziel")));
        QVERIFY(waitForTopic(m_view, "lang"));
        QTRY_COMPARE(js(marked).toString(), QStringLiteral("oben"));
    }

    void listFoldsAfterTenAndTheFindBarOpensIt()
    {
        m_view->NavigateToTopic("ziel");
        QVERIFY(waitForTopic(m_view, "ziel"));
        QCOMPARE(js("document.querySelectorAll('#verweise li').length").toInt(), 13);
        QCOMPARE(js("document.querySelector('#verweise details').open").toBool(), false);
        // The fold's line as shown: what opening it does.
        const QString shown = QStringLiteral(
            "Array.prototype.filter.call(document.querySelectorAll('#verweise summary span'),"
            " function (s) { return getComputedStyle(s).display !== 'none'; })"
            ".map(function (s) { return s.textContent; }).join('|')");
        QCOMPARE(js(shown).toString(), QStringLiteral("alle 13 anzeigen"));
        js("document.querySelector('#verweise details').open = true; 0");
        QCOMPARE(js(shown).toString(), QStringLiteral("weniger anzeigen"));
        js("document.querySelector('#verweise details').open = false; 0");
        // An entry behind the fold holds the word; finding it opens the fold.
        QVERIFY(js("document.querySelector('#verweise details').textContent.indexOf('Seltenwort11') >= 0").toBool());
        m_view->page()->findText(QStringLiteral("Seltenwort11"));
        QTRY_COMPARE(js("document.querySelector('#verweise details').open").toBool(), true);
    }

    void printoutShowsTheListAsOnScreen()
    {
        m_view->NavigateToTopic("ziel");
        QVERIFY(waitForTopic(m_view, "ziel"));
        PrintSettings settings;
        settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                      QPageLayout::Millimeter);
        settings.outputFile = QString::fromStdString((m_root.path() / "verweise.pdf").string());
        const PrintDialogFunction previous = setPrintDialogFunction([&settings](PrintSettings& out, const QString&, QWidget*) {
            out = settings;
            return true;
        });
        auto printed = [&] {
            m_view->PrintCurrentPage();
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {settings.outputFile, QStringLiteral("-")});
            text.waitForFinished(60000);
            return QString::fromUtf8(text.readAllStandardOutput());
        };
        // Folded: the first ten and how many more, no button.
        QString pdf = printed();
        QVERIFY2(pdf.contains(QStringLiteral("Verweise auf diese Vorschrift (13)")), qPrintable(pdf));
        QVERIFY2(pdf.contains(QStringLiteral("\u2026 und 3 weitere")), qPrintable(pdf));
        QVERIFY(!pdf.contains(QStringLiteral("anzeigen")));
        QVERIFY(!pdf.contains(QStringLiteral("Kurz 11")));
        // Opened: all of them.
        js("document.querySelector('#verweise details').open = true; 0");
        pdf = printed();
        QVERIFY2(pdf.contains(QStringLiteral("Kurz 11")), qPrintable(pdf));
        QVERIFY(!pdf.contains(QStringLiteral("weitere")));
        QVERIFY(!pdf.contains(QStringLiteral("anzeigen")));
        setPrintDialogFunction(previous);
    }
};

int main(int argc, char** argv)
{
    return viewertest::runWindowTests<CitedByViewTest>(argc, argv);
}

#include "CitedByViewTest.moc"

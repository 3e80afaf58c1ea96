// The quick search in the running viewer: the toolbar field and its keys,
// suggestions from the worker, the result page in the view (history, marks
// on the opened hit), and the worker's cancelling of stale jobs.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <atomic>
#include <filesystem>

#include "app/AppFunctions.h"
#include "app/NormarisApp.h"
#include "content/QuickPage.h"
#include "search/QuickSearch.h"
#include "search/QuickSearchBar.h"
#include "search/QuickSearchWorker.h"
#include "store/ContentDatabase.h"
#include "tests/search/QuickFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "text/Encoding.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
namespace fs = std::filesystem;

// Qt Test runs the private slots in the order they are declared, all on one running viewer. The
// state carries over: enterOpensTheResultPage counts on the page "abc" that
// suggestionsComeFromTheWorker left open.
class QuickWindowTest : public QObject {
    Q_OBJECT
private:
    normaris::test::TempDir m_root;
    // These three belong to the running application; initTestCase looks them up once.
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;
    CQuickSearchField* m_field = nullptr;
    std::string m_library;

    // The cast holds only if the application object is a CNormarisApp, which the start in main has
    // to provide.
    CNormarisApp* app() { return static_cast<CNormarisApp*>(QCoreApplication::instance()); }
    // Reads the live document, so marks set after loading are included.
    QString body() { return runScript(m_view->page(), QStringLiteral("document.body.innerHTML")).toString(); }
    bool showsResultPage()
    {
        // A result page has no id in the library; its address argument, such as "suche/1/r/...",
        // stands as the current topic.
        return isQuickPageArgument(m_frame->GetDocument()->m_currentTopic);
    }

private slots:
    void initTestCase()
    {
        // The library has to be in place and the module directory redirected before InitInstance,
        // which opens the library from there.
        const fs::path program = m_root.path() / "program";
        fs::create_directories(program);
        m_library = (program / "normaris.dat").string();
        searchtest::buildStatutes(m_library);
        OverrideModuleDirectory(program.string());
        QVERIFY(app()->InitInstance({}));
        m_frame = app()->mainFrame();
        m_view = m_frame->GetActiveView();
        QVERIFY(waitForTopic(m_view, "start"));
        m_field = m_frame->toolBar()->findChild<CQuickSearchField*>(QStringLiteral("quickSearch"));
        QVERIFY(m_field);
        m_frame->activateWindow();
        // Focus and key checks need an active window, so nothing else starts before that.
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
    }

    void cleanupTestCase()
    {
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    void fieldIsReachedByTheUsualKeys()
    {
        QCOMPARE(m_field->placeholderText(), text("Suchen: Begriff, Paragraph oder Vorschrift"));
        for (const QKeyCombination key : {QKeyCombination(Qt::ControlModifier, Qt::Key_K),
                                          QKeyCombination(Qt::ControlModifier, Qt::Key_L),
                                          QKeyCombination(Qt::Key_F6)}) {
            // The focus is taken away in each round; otherwise the success of one key would pass
            // for the next.
            m_view->setFocus();
            QTRY_VERIFY(m_frame->focusWidget() != m_field);
            // The key goes to the frame, not to the field, since it has to work from elsewhere in
            // the window.
            QTest::keyClick(m_frame, key.key(), key.keyboardModifiers());
            QTRY_VERIFY2(m_frame->focusWidget() == m_field, qPrintable(QKeySequence(key).toString()));
        }
    }

    void suggestionsComeFromTheWorker()
    {
        m_field->setFocus();
        m_field->clear();
        // Set up before the typing, so that no signal is missed.
        QSignalSpy shown(m_field, &CQuickSearchField::suggestionsShown);
        QTest::keyClicks(m_field, QStringLiteral("AB"));
        QTRY_VERIFY(!shown.isEmpty());
        // The signal carries the text it answers and the number of suggestions. The last one
        // counts, as "A" may have been answered before "AB".
        QCOMPARE(shown.last().at(0).toString(), QStringLiteral("AB"));
        QVERIFY(shown.last().at(1).toInt() > 0);
        const QAbstractItemModel* model = m_field->suggestions()->model();
        QCOMPARE(model->index(0, 0).data().toString(), text("ABC – Gesetz über Anlagen"));
        QVERIFY(m_field->suggestions()->popup()->isVisible());
        // Choosing it opens the statute, and the page has the keys.
        m_field->suggestions()->popup()->setCurrentIndex(model->index(0, 0));
        // The open popup takes the keys, so Return is sent there and not to the field.
        QTest::keyClick(m_field->suggestions()->popup(), Qt::Key_Return);
        QVERIFY(waitForTopic(m_view, "abc"));
        QTRY_VERIFY(m_frame->focusWidget() != m_field);
    }

    void enterOpensTheResultPage()
    {
        // Taken before the search, to show below that a result page adds exactly one entry.
        const std::size_t history = m_view->history().size();
        m_field->setFocus();
        m_field->setText(text("wiederkehrende Prüfung"));
        QTest::keyClick(m_field, Qt::Key_Return);
        QTRY_VERIFY(showsResultPage());
        // The address and the content are waited for separately, as the topic may change before
        // its body is there.
        QTRY_VERIFY(body().contains(QStringLiteral("normaris://topic/abc.p2")));
        const QString page = body();
        QVERIFY(page.contains(text("Treffer")));
        QVERIFY(page.contains(QStringLiteral("<b>")));
        // Started on the statute's own page: the filter is offered.
        QVERIFY(page.contains(text("nur in dieser Vorschrift")));
        // The link of the filter leads to page 1, with abc both as the scope and as the page the
        // search came from.
        QVERIFY(page.contains(QStringLiteral("normaris://topic/suche/1/r/abc/abc/")));
        QCOMPARE(m_view->history().size(), history + 1);

        // Opening a hit marks the words on it.
        runScript(m_view->page(), QStringLiteral("document.querySelector('a[href=\"normaris://topic/abc.p2\"]').click(); 0"));
        QVERIFY(waitForTopic(m_view, "abc.p2"));
        // The colour of the marks; it shows that the searched words came along with the click.
        QTRY_VERIFY(body().contains(QStringLiteral("background-color: darkblue")));
        // And Back returns to the result page.
        m_view->OnBack();
        QTRY_VERIFY(showsResultPage());
    }

    void nothingTypedIsRefused()
    {
        for (const char* typed : {"\"(*", "Zzyzxwort", "§"}) {
            // The view shows a result page already when a round begins, so its kind alone proves
            // nothing. Each text has its own address, and the change of topic shows that the new
            // page has arrived.
            const std::string before = m_frame->GetDocument()->m_currentTopic;
            m_field->setFocus();
            m_field->setText(text(typed));
            QTest::keyClick(m_field, Qt::Key_Return);
            // The new page loaded, not the result page shown before.
            QTRY_VERIFY(showsResultPage() && m_frame->GetDocument()->m_currentTopic != before);
            QTRY_VERIFY2(body().contains(text("Keine Treffer")), typed);
        }
    }

    // Typing on replaces and interrupts what the worker does: only the
    // newest job is answered.
    void staleJobsAreDropped()
    {
        search::QuickSearchWorker worker(ansi(m_library.c_str()), true);
        std::atomic<int> running{0};
        QStringList answered;
        // The jobs are handed in back to back without a return to the event loop, so most of them
        // are out of date almost at once.
        for (int i = 0; i < 30; ++i) {
            const QString typed = QStringLiteral("Pr%1").arg(i);
            worker.submit(
                [&running](search::QuickSearch& engine) {
                    ++running;
                    return std::to_string(engine.run(ansi("Prüfung")).hitCount);
                },
                [&answered, typed](bool ok, const std::string&) {
                    // Only successful answers are listed, and just the last of the 30 may appear.
                    if (ok)
                        answered << typed;
                });
        }
        QTRY_COMPARE(answered, QStringList{QStringLiteral("Pr29")});
        // Leaves time for a late answer of a stale job, which would then show up in the list.
        QTest::qWait(100);
        QCOMPARE(answered, QStringList{QStringLiteral("Pr29")});
        // Fewer starts than jobs: some were replaced while they still waited, not just
        // interrupted.
        QVERIFY(worker.started() < 30);

        // A job interrupted while it runs is not answered; the next one is.
        search::QuickSearchWorker slow(ansi(m_library.c_str()), true);
        bool firstAnswered = false;
        // Atomic because the job sets it on the worker's side while the test reads it here.
        std::atomic<bool> inside{false};
        slow.submit(
            [&inside](search::QuickSearch& engine) {
                inside = true;
                // One statement that runs until it is interrupted.
                engine.connection().queryInt(
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c");
                return std::string();
            },
            [&firstAnswered](bool, const std::string&) { firstAnswered = true; });
        // The second job must meet a running one; handed in earlier, it might just replace a job
        // that had not begun.
        QTRY_VERIFY(inside.load());
        bool secondOk = false;
        slow.submit([](search::QuickSearch&) { return std::string("fertig"); },
                    [&secondOk](bool ok, const std::string& result) { secondOk = ok && result == "fertig"; });
        QTRY_VERIFY(secondOk);
        // The first callback ignores `ok`, so this rules out a report of failure as well as one of
        // success.
        QVERIFY(!firstAnswered);
    }
};

int main(int argc, char** argv)
{
    return viewertest::runWindowTests<QuickWindowTest>(argc, argv);
}

#include "QuickWindowTest.moc"

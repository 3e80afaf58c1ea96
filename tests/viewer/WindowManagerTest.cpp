// The viewer under a real window manager: what only shows there. Needs an X
// server with a window manager (e.g. Xvfb with openbox) and skips without
// one, unless NORMARIS_REQUIRE_WM is set, as it is in CI.

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "helpviewer/HelpWindow.h"
#include "notes/Ann.h"
#include "search/FulltextDlg2.h"
#include "search/TopicListDlg.h"
#include "search/WordsDlg.h"
#include "services/AppFunctions.h"
#include "tests/notes/WhenShown.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/Commands.h"
#include "viewer/FindBar.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
using normaris::test::app;

namespace {

xcb_connection_t* x11()
{
    auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x11(), xcb_intern_atom(x11(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The 32-bit values of a window property.
QList<quint32> property(xcb_window_t window, const char* name, xcb_atom_t type)
{
    QList<quint32> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x11(), xcb_get_property(x11(), 0, window, atom(name), type, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool windowManagerRuns()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
    QElapsedTimer timer;
    timer.start();
    // One that was started together with the test may still be coming up.
    while (property(root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty()) {
        if (timer.elapsed() > 10000)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Maximised as the window manager has it: both maximised states set.
bool maximizedByWindowManager(QWidget* window)
{
    const QList<quint32> state = property(window->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM);
    return state.contains(atom("_NET_WM_STATE_MAXIMIZED_VERT")) && state.contains(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// The width of the window with its frame as the window manager has it. Qt's
// own frame geometry can keep the frame margins of before the maximising.
int frameWidthByWindowManager(QWidget* window)
{
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(x11(), xcb_get_geometry(x11(), window->winId()), nullptr);
    int width = reply ? reply->width : 0;
    std::free(reply);
    const QList<quint32> extents = property(window->winId(), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() == 4)
        width += int(extents[0] + extents[1]);
    return width;
}

std::string sourceFile(const char* relative)
{
    QFile file(QStringLiteral(NORMARIS_SOURCE_DIR "/") + QString::fromLatin1(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The demo's statute page with its standing heading, under the library's
// own style sheets and scripts.
void addStatutePage(normaris::build::FixtureLibrary& lib)
{
    for (const char* name : {"normaris.css", "common.css", "nsa.css", "common.js"})
        lib.resources.emplace_back(name, sourceFile((std::string("library/res/") + name).c_str()));
    std::string page = sourceFile("library/topics/320-betrsichv-15.html");
    page.erase(0, page.find("-->") + 3);
    // Its links lead to the fixture's start page.
    for (std::size_t at = 0; (at = page.find("href=\"", at)) != std::string::npos;) {
        at += 6;
        page.replace(at, page.find('"', at) - at, "start");
    }
    std::string more;
    for (int i = 1; i <= 40; ++i)
        more += "<p class=\"absatz\">(" + std::to_string(i) + ") Weiterer Text zum Blättern, Zeile um Zeile.</p>\n";
    page.insert(page.rfind("</div>"), more);
    lib.topics.push_back(normaris::build::fixtureTopic("bs15", "BetrSichV § 15 Prüfung", page));
    lib.topics.back().keywords = {"Inbetriebnahme"};
}

// The share of pixels of the widget, as the screen shows it, that are
// neither near black nor all one colour with the first one.
struct Drawn {
    double light = 0;
    double unlikeFirst = 0;
};
Drawn drawnOnScreen(QWidget* widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    // The screen as the user sees it, not the widget's own drawing.
    const QImage image = widget->screen()
                             ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    Drawn drawn;
    if (image.isNull())
        return drawn;
    const QRgb first = image.pixel(0, 0);
    qint64 light = 0;
    qint64 unlike = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb pixel = image.pixel(x, y);
            light += qGray(pixel) > 64;
            unlike += pixel != first;
        }
    }
    const double total = double((image.height() + 1) / 2) * ((image.width() + 1) / 2);
    drawn.light = light / total;
    drawn.unlikeFirst = unlike / total;
    return drawn;
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_dir;


private slots:
    void initTestCase()
    {
        const char* missing = nullptr;
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11())
            missing = "needs an X server with a window manager (DISPLAY; e.g. Xvfb with openbox)";
        else if (!windowManagerRuns())
            missing = "no window manager runs on this X server (e.g. start openbox)";
        if (missing && qEnvironmentVariableIsSet("NORMARIS_REQUIRE_WM"))
            QFAIL(missing);
        if (missing)
            QSKIP(missing);
        using namespace normaris::build;
        FixtureLibrary lib;
        lib.dataVersion = "Fenster 1";
        lib.topics.push_back(fixtureTopic("start", "Inhalt", "<p><a href=\"a1\">A</a></p>"));
        lib.topics.push_back(fixtureTopic("a1", "Erstes", "<p>Erstes Thema</p>"));
        addStatutePage(lib);
        buildFixtureLibrary(lib, m_dir.file("normaris.dat"));
        OverrideModuleDirectory(m_dir.path().string());
    }

    void cleanupTestCase()
    {
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    void mainWindowStartsMaximizedAndTheUserMayRestoreIt()
    {
        QVERIFY(app()->InitInstance({}));
        CMainFrame* frame = app()->mainFrame();
        QVERIFY(waitForTopic(frame->GetActiveView(), "start"));
        QTRY_VERIFY_WITH_TIMEOUT(maximizedByWindowManager(frame), 5000);
        QTRY_VERIFY(frame->isMaximized());
        QTRY_COMPARE(frameWidthByWindowManager(frame), frame->screen()->availableGeometry().width());
        // Still so once the first pages are shown.
        frame->GetActiveView()->NavigateToTopic("a1");
        QVERIFY(waitForTopic(frame->GetActiveView(), "a1"));
        QTest::qWait(300);
        QVERIFY(maximizedByWindowManager(frame));

        frame->showNormal();
        QTRY_VERIFY(!maximizedByWindowManager(frame));
        QTest::qWait(300);
        QVERIFY(!maximizedByWindowManager(frame));
        QVERIFY(!frame->isMaximized());
        QVERIFY(frameWidthByWindowManager(frame) < frame->screen()->availableGeometry().width());
    }

    // An annotation reloads the page; the reader stays where he was, also
    // at the very top under the standing heading.
    void reloadAfterAnAnnotationKeepsThePlace()
    {
        CMainFrame* frame = app()->mainFrame();
        CNormarisView* view = frame->GetActiveView();
        frame->showMaximized();
        view->NavigateToTopic("bs15");
        QVERIFY(waitForTopic(view, "bs15"));
        auto scrolled = [view] { return runScript(view->page(), "window.scrollY").toDouble(); };
        auto annotate = [&](const QString& comment) {
            notestest::WhenShown<CAnn> watch([&](CAnn* dialog) {
                dialog->commentField()->setPlainText(comment);
                dialog->okButton()->click();
            });
            QSignalSpy done(view, &CNormarisView::topicPageDone);
            frame->OnCommand(cmd::Annotate);
            QCOMPARE(watch.shown, 1);
            QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
            // Late layout and focus changes have had their chance.
            QTest::qWait(400);
        };
        for (int round = 0; round < 6; ++round) {
            runScript(view->page(), "window.scrollTo(0, 0)");
            annotate(round % 2 ? QString() : QStringLiteral("Notiz %1").arg(round));
            QCOMPARE(scrolled(), 0.0);
        }
        // Also when the page is shown larger.
        for (const double zoom : {1.0, 1.5}) {
            view->setZoomFactor(zoom);
            for (int y : {300, 700}) {
                runScript(view->page(), QStringLiteral("window.scrollTo(0, %1)").arg(y));
                QTRY_COMPARE(scrolled(), double(y));
                annotate(QStringLiteral("Notiz bei %1").arg(y));
                QCOMPARE(scrolled(), double(y));
            }
        }
        view->setZoomFactor(1.0);
    }

    // A hit opened by Enter or a double click is for reading: the page has
    // the keys. A single click or the arrow keys keep them in the list.
    void openingAHitGivesThePageTheKeys()
    {
        CMainFrame* frame = app()->mainFrame();
        CNormarisView* view = frame->GetActiveView();
        view->NavigateToTopic("start");
        QVERIFY(waitForTopic(view, "start"));
        frame->OnCommand(cmd::FullTextSearch);
        FulltextDlg2* window = nullptr;
        QTRY_VERIFY((window = frame->findChild<FulltextDlg2*>()) != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->queryField()->setText(QStringLiteral("Text"));
        window->searchButton()->click();
        QListView* hits = window->resultList();
        QVERIFY(hits->model()->rowCount() >= 1);
        auto row = [hits](const char* title) {
            for (int r = 0; r < hits->model()->rowCount(); ++r)
                if (hits->model()->index(r, 0).data().toString().startsWith(QString::fromUtf8(title)))
                    return hits->model()->index(r, 0);
            return QModelIndex();
        };
        const QModelIndex statute = row("BetrSichV");
        QVERIFY(statute.isValid());

        // A single click shows the hit; the list keeps the keys.
        hits->setFocus();
        QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, hits->visualRect(statute).center());
        QVERIFY(waitForTopic(view, "bs15"));
        QTest::qWait(300);
        QVERIFY(window->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hits));
        QTest::keyClick(hits, Qt::Key_Up);
        QTest::qWait(300);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hits));
        QTest::keyClick(hits, Qt::Key_Down);
        QTest::qWait(300);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hits));
        hits->setCurrentIndex(statute);

        // Enter opens it for reading: PgDn scrolls the law.
        QTest::keyClick(hits, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(frame->isActiveWindow(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus() || view->focusProxy() == QApplication::focusWidget(), 5000);
        QTest::qWait(300);
        // The page opens at the first mark of the hit; PgDn goes on from there.
        const double opened = runScript(view->page(), "window.scrollY").toDouble();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(runScript(view->page(), "window.scrollY").toDouble() > opened + 100, 5000);
    }

    // So too after the keyword dialogs: Enter on the topic opens it for reading.
    void keywordSearchGivesThePageTheKeys()
    {
        CMainFrame* frame = app()->mainFrame();
        CNormarisView* view = frame->GetActiveView();
        view->NavigateToTopic("start");
        QVERIFY(waitForTopic(view, "start"));
        frame->activateWindow();
        QTRY_VERIFY(frame->isActiveWindow());
        // The keys were elsewhere before: in the find bar's field.
        frame->findBar()->open();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frame->findBar()->field()));
        int step = 0;
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow())
                return;
            if (auto* words = qobject_cast<CKeywordsDlg*>(modal); words && step == 0) {
                step = 1;
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Inbetrieb"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (auto* topics = qobject_cast<CKeywordTopicsDlg*>(modal); topics && step == 1) {
                step = 2;
                topics->topicList()->setFocus();
                topics->topicList()->setCurrentIndex(topics->topicList()->model()->index(0, 0));
                QTest::keyClick(topics->topicList(), Qt::Key_Return);
            }
        });
        press.start(50);
        frame->OnCommand(cmd::Keywords);
        press.stop();
        QCOMPARE(step, 2);
        QVERIFY(waitForTopic(view, "bs15"));
        QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() == QApplication::focusWidget() || view->hasFocus(), 5000);
        QTest::qWait(300);
        frame->findBar()->close();
        runScript(view->page(), "window.scrollTo(0, 0)");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(runScript(view->page(), "window.scrollY").toDouble() > 100, 5000);
    }

    // The help window's page is drawn on screen as the main window's is:
    // mostly light (the page's background) with text on it.
    void helpPageIsDrawnOnScreenLikeTheMainPage()
    {
        CMainFrame* frame = app()->mainFrame();
        QVERIFY(frame);
        frame->activateWindow();
        QTest::qWait(500);
        const Drawn page = drawnOnScreen(frame->GetActiveView());
        QVERIFY2(page.light > 0.8, qPrintable(QString::number(page.light)));

        OverrideModuleDirectory(normaris::test::programDir().string());
        OpenHelp(frame, std::string());
        OverrideModuleDirectory(m_dir.path().string());
        CHelpWindow* help = CHelpWindow::existing();
        QVERIFY(help);
        QTRY_VERIFY_WITH_TIMEOUT(help->view()->url().path() == QLatin1String("/Normaris_rtf/index.htm") &&
                                     runScript(help->view()->page(), QStringLiteral("document.readyState"))
                                             .toString() == QLatin1String("complete"),
                                 10000);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QTest::qWait(1000);
        const Drawn helpPage = drawnOnScreen(help->view());
        QVERIFY2(helpPage.light > 0.8, qPrintable(QString::number(helpPage.light)));
        QVERIFY2(helpPage.unlikeFirst > 0.01, qPrintable(QString::number(helpPage.unlikeFirst)));
        help->close();
        QTRY_VERIFY(!CHelpWindow::existing());
    }
};

int main(int argc, char** argv)
{
    // Without an X server the test says why it does not run.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return viewertest::runWindowTests<WindowManagerTest>(argc, argv, registerHelpScheme);
}

#include "WindowManagerTest.moc"

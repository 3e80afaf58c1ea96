// The reading size: the ladder, keys, menu, wheel and pinch, its hold on
// every page, popup and start, the help window's own, and that printing,
// the find bar, the annotation marker and the return to a link work at any
// size.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineView>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

#include "app/NormarisApp.h"
#include "helpviewer/HelpWindow.h"
#include "services/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/Commands.h"
#include "viewer/FindBar.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"
#include "viewer/NormarisWebPage.h"
#include "viewer/Printing.h"
#include "viewer/Zoom.h"

#include <QLineEdit>

using namespace viewertest;
using normaris::test::app;
namespace fs = std::filesystem;

namespace {

// Fills the library the tests browse, and is handed to useProgramFolder() as the builder. The page
// "lang" holds 160 numbered paragraphs with the search target after the first 120, so the target
// starts far below the first screen and still has text to scroll past beneath it.
void buildLibrary(const fs::path& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    // A link ahead of "unten", so that a return to "unten" cannot be mistaken for focus on the
    // first link of the page.
    std::string lang = "<p><a id=\"oben\" href=\"b\">Oben</a></p>";
    for (int i = 0; i < 120; ++i)
        lang += "<p>Absatz " + std::to_string(i) + " mit etwas Text, damit die Zeile breit wird.</p>";
    // The word searched for stands once in the whole page, as the find bar test expects exactly
    // one match. The link "unten" shares its paragraph.
    lang += "<p id=\"ziel\">Das Zielwort steht hier. <a id=\"unten\" href=\"b\">Weiter</a></p>";
    for (int i = 120; i < 160; ++i)
        lang += "<p>Absatz " + std::to_string(i) + "</p>";
    // The ids are what show() and waitForTopic() go by. "start" is the page awaited after each
    // program start, and the link "lp" in "a" carries the popup address that the popup test loads
    // into a frame.
    lib.topics = {
        fixtureTopic("start", "Inhalt", "<p><a href=\"a\">A</a></p>"),
        fixtureTopic("a", "Seite A", "<p>Seite A <a id=\"lp\" href=\"d?popup\">Begriff</a></p>"),
        fixtureTopic("b", "Seite B", "<p id=\"t\">Seite B</p>"),
        fixtureTopic("d", "Begriff", "<p id=\"def\">Die Erklärung des Begriffs</p>"),
        fixtureTopic("lang", "Langer Text", lang),
        fixtureTopic("notiz", "Mit Anmerkung", "<p>Eine Seite mit Anmerkung</p>"),
    };
    buildFixtureLibrary(lib, path);
}

QString settingsFile()
{
    // Read from the environment at each call, so the result follows XDG_CONFIG_HOME while a test
    // has it changed.
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Normaris/normaris.conf");
}

// Bytes of a PDF without its dates, which differ from run to run.
QByteArray pdfWithoutDates(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, not a test failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    static const QRegularExpression dates(QStringLiteral("/(CreationDate|ModDate) ?\\([^)]*\\)"));
    // The file's id is a digest of its bytes, dates included.
    static const QRegularExpression id(QStringLiteral("/ID ?\\[<[0-9a-fA-F]*> ?<[0-9a-fA-F]*>\\]"));
    // Latin-1 maps each byte to one character and back, so the binary streams of the PDF come
    // through the text replacement unchanged. Decoding as UTF-8 would alter them.
    return QString::fromLatin1(bytes).remove(dates).remove(id).toLatin1();
}

// Stands in for the print dialog as long as it lives: the constructor installs an answer that
// accepts at once with A4 portrait and an output file, and the destructor puts the previous
// function back. It has to be alive while the print command runs.
struct FakePrintDialog {
    explicit FakePrintDialog(const QString& file)
    {
        PrintSettings settings;
        settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                      QPageLayout::Millimeter);
        settings.outputFile = file;
        // The settings are captured by value because the lambda is called after the constructor's
        // local is gone. They replace all of what the caller passed in, and true stands for an
        // accepted dialog.
        m_previous = setPrintDialogFunction([settings](PrintSettings& out, const QString&, QWidget*) {
            out = settings;
            return true;
        });
    }
    ~FakePrintDialog() { setPrintDialogFunction(m_previous); }

private:
    PrintDialogFunction m_previous;
};

}  // namespace

// The tests share one running program and run in the order they are declared. init() brings the
// size back to 100 before each of them, which is why expected values count from 100. Two sizes are
// checked throughout: percent(), what the view is set to, and rendered(), what the page's scripts
// see, which can follow later.
class ZoomTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    // Valid between start() and stop() only. Each start fetches both pointers anew, and stop()
    // sets them to null.
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;

    // Gives an invalid QVariant when no answer comes in time, which then reads as 0, false or an
    // empty string. Scripts run only for their effect end in "0" so that they return a plain
    // value.
    QVariant js(const QString& script) { return runScript(m_view->page(), script); }
    // Qt WebEngine takes input in a child widget, the view's focus proxy, so keys, wheel and
    // gestures have to go there. It is asked for at each use, and the view itself serves while
    // there is none.
    QWidget* page() { return m_view->focusProxy() ? m_view->focusProxy() : m_view; }
    // Rounded, as factors such as 1.1 have no exact binary form and 1.1 * 100 comes out slightly
    // above 110.
    int percent() { return qRound(m_view->zoomFactor() * 100); }
    // The size the page is laid out at, as its scripts see it.
    int rendered(const QString& window = QStringLiteral("window"))
    {
        // The ratio is the screen's own scale times the zoom, so it equals the percentage on a
        // screen of scale 1. Passing another window expression reads the size inside a frame.
        return qRound(js(window + QStringLiteral(".devicePixelRatio")).toDouble() * 100);
    }

    // Returns false as soon as one step fails. The window has to be active before the tests send
    // keys, and the start page has to be done before they navigate.
    bool start()
    {
        if (!app()->InitInstance({}))
            return false;
        m_frame = app()->mainFrame();
        m_view = m_frame->GetActiveView();
        m_frame->activateWindow();
        return QTest::qWaitForWindowActive(m_frame) && waitForTopic(m_view, "start");
    }

    void stop()
    {
        app()->ExitInstance();
        m_frame = nullptr;
        m_view = nullptr;
    }

    bool show(const char* id)
    {
        // The wait begins after the call, so it counts on topicPageDone coming later from the
        // event loop and not from within NavigateToTopic().
        m_view->NavigateToTopic(id);
        return waitForTopic(m_view, QString::fromLatin1(id));
    }

    // Returns once the page is laid out at the new size, so that what follows does not measure the
    // old layout.
    void setZoom(int percent)
    {
        m_frame->zoom()->setPercent(percent);
        QTRY_COMPARE(rendered(), percent);
    }

    // The angle is in Qt's eighths of a degree, where 120 is one notch of an ordinary wheel and a
    // negative value turns towards the user. sendEvent() delivers at once, so percent() can be
    // checked directly afterwards.
    void wheel(int angle, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(50, 50);
        QWheelEvent event(at, page()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(page(), &event);
    }

    // For a zoom gesture the value is the relative change since the last event, so 0.2 means a
    // fifth larger. Begin and end events carry no value.
    void pinch(Qt::NativeGestureType type, double value = 0)
    {
        const QPointF at(50, 50);
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, page()->mapToGlobal(at),
                                  value, QPointF());
        QApplication::sendEvent(page(), &event);
    }

private slots:
    void initTestCase()
    {
        normaris::test::useProgramFolder(m_root.path(), buildLibrary);
        // Has to happen before start(), so that the first start finds no size kept from elsewhere.
        QFile::remove(settingsFile());
        QVERIFY(start());
    }

    void cleanupTestCase()
    {
        stop();
        OverrideModuleDirectory(std::string());
    }

    void init()
    {
        // The frame is null when a test ended between stop() and start(). Data rows count as tests
        // here, so each row begins at 100 too.
        if (m_frame)
            m_frame->zoom()->setPercent(100);
    }

    void ladderSteps()
    {
        // From any size to the next step up or down, held at the ends.
        const struct {
            int from, up, down;
        } cases[] = {{100, 110, 90}, {50, 67, 50}, {300, 300, 250}, {130, 150, 125}, {20, 50, 50}, {400, 300, 300}};
        // Sizes off the ladder go to the neighbouring step: 130 lies between 125 and 150, so up
        // gives 150 and down 125. Beyond the ends both directions lead back to the end, as 20
        // gives 50 either way.
        for (const auto& c : cases) {
            QCOMPARE(zoom::nextStep(c.from, 1), c.up);
            QCOMPARE(zoom::nextStep(c.from, -1), c.down);
        }
        // 140 is 10 away from 150 but 15 from 125.
        QCOMPARE(zoom::nearestStep(140), 150);
        QCOMPARE(zoom::nearestStep(1000), 300);
        // Zero and negative values count as no size and give 100, while too large ones are held at
        // 300. 130 stays as it is: a valid size need not be a step of the ladder.
        QCOMPARE(zoom::validPercent(0), 100);
        QCOMPARE(zoom::validPercent(-20), 100);
        QCOMPARE(zoom::validPercent(1000), 300);
        QCOMPARE(zoom::validPercent(130), 130);
    }

    void menuEntriesStepTheView()
    {
        // (Their place and texts are in the menu table of the view's test.)
        QMenu* view = nullptr;
        for (QAction* top : m_frame->menuBar()->actions())
            if (top->text() == QStringLiteral("&Ansicht"))
                view = top->menu();
        QVERIFY(view);
        // The entries are taken by position below, so a change in the menu's order or length
        // should show here first.
        QCOMPARE(view->actions().size(), 5);
        QCOMPARE(CMainFrame::commandIdOf(view->actions()[2]), cmd::ZoomIn);

        // The entries step the view and back.
        QAction* in = view->actions()[2];
        QAction* out = view->actions()[3];
        QAction* original = view->actions()[4];
        in->trigger();
        QCOMPARE(percent(), 110);
        in->trigger();
        QCOMPARE(percent(), 125);
        out->trigger();
        QCOMPARE(percent(), 110);
        original->trigger();
        QCOMPARE(percent(), 100);

        // At either end the entry that would go further is disabled.
        m_frame->zoom()->setPercent(300);
        // The entries are enabled or disabled when the menu is about to open. Emitting the signal
        // brings them up to date without opening it.
        emit view->aboutToShow();
        QVERIFY(!in->isEnabled());
        QVERIFY(out->isEnabled());
        m_frame->zoom()->setPercent(50);
        emit view->aboutToShow();
        QVERIFY(in->isEnabled());
        QVERIFY(!out->isEnabled());
        // The command itself, sent past the disabled entry, must also hold at the lower end.
        m_frame->OnCommand(cmd::ZoomOut);
        QCOMPARE(percent(), 50);
    }

    void keysStepTheView()
    {
        QVERIFY(show("a"));
        page()->setFocus();
        QTRY_VERIFY(page()->hasFocus());
        // Each press goes on from the size the one before left, so the order of the rows matters:
        // 100, 110, 125, 150, then back down through 125 and 110.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int expected;
        } presses[] = {
            {Qt::Key_Plus, Qt::ControlModifier, 110},
            {Qt::Key_Equal, Qt::ControlModifier, 125},
            {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 150},
            {Qt::Key_Minus, Qt::ControlModifier, 125},
            {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 110},
            {Qt::Key_0, Qt::ControlModifier, 100},
            {Qt::Key_Minus, Qt::ControlModifier, 90},
            {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, 100},
        };
        for (const auto& press : presses) {
            QTest::keyClick(page(), press.key, press.modifiers);
            QCOMPARE(percent(), press.expected);
        }
        QTRY_COMPARE(rendered(), 100);

        // Also with the keyboard in the find bar.
        m_frame->OnCommand(cmd::FindOnPage);
        QTRY_COMPARE(QApplication::focusWidget(), m_frame->findBar()->field());
        QTest::keyClick(m_frame->findBar()->field(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(percent(), 110);
        QTest::keyClick(m_frame->findBar()->field(), Qt::Key_Escape);
    }

    void wheelWithControlAndPinchStepTheView()
    {
        QVERIFY(show("lang"));
        wheel(120, Qt::ControlModifier);
        QCOMPARE(percent(), 110);
        // A fine-grained wheel steps once its turns add up to a notch.
        wheel(60, Qt::ControlModifier);
        QCOMPARE(percent(), 110);
        wheel(60, Qt::ControlModifier);
        QCOMPARE(percent(), 125);
        // Two notches in one event are two steps, from 125 over 110 to 100.
        wheel(-240, Qt::ControlModifier);
        QCOMPARE(percent(), 100);
        // Without Control the wheel is the page's, for scrolling.
        wheel(-240, Qt::NoModifier);
        // Gives a wrong zoom the time to show before the size is compared.
        QTest::qWait(50);
        QCOMPARE(percent(), 100);

        // A pinch follows the fingers on the ladder's steps.
        pinch(Qt::BeginNativeGesture);
        // A fifth larger than 100 is 120, and the nearest step to that is 125.
        pinch(Qt::ZoomNativeGesture, 0.2);
        QCOMPARE(percent(), 125);
        // The changes multiply: 1.2 * 1.25 is 1.5, which is the step 150.
        pinch(Qt::ZoomNativeGesture, 0.25);
        QCOMPARE(percent(), 150);
        pinch(Qt::EndNativeGesture);
        pinch(Qt::BeginNativeGesture);
        // Forty times 0.9 would take 150 down to about 2, far below the ladder's end.
        for (int i = 0; i < 40; ++i)
            pinch(Qt::ZoomNativeGesture, -0.1);
        QCOMPARE(percent(), 50);
        // The pinch must have been held at 50 and not have run on below it: 50 * 1.4 is 70,
        // nearest to 67. Otherwise the fingers would first have to make up the lost way.
        pinch(Qt::ZoomNativeGesture, 0.4);
        QCOMPARE(percent(), 67);
        pinch(Qt::EndNativeGesture);
        QTRY_COMPARE(rendered(), 67);
    }

    void sizeHoldsForEveryPageAndPopup()
    {
        QVERIFY(show("a"));
        setZoom(150);
        QVERIFY(show("b"));
        QCOMPARE(percent(), 150);
        QCOMPARE(rendered(), 150);
        m_frame->OnCommand(cmd::Back);
        QVERIFY(waitForTopic(m_view, "a"));
        // Compared once, without retrying: by the time the after-load steps end, the page must
        // already have its size.
        QCOMPARE(rendered(), 150);

        // The definition opens in a frame of the page, at the page's size.
        js("var frame = document.createElement('iframe'); frame.id = 'pf'; document.body.appendChild(frame);"
           "frame.src = document.getElementById('lp').href; 0");
        // An expression put in front of further script text, so that the same frame serves for the
        // wait and for rendered().
        const QString popup = QStringLiteral("document.getElementById('pf').contentWindow");
        // Until the definition is loaded the frame holds an empty document, where the element is
        // null.
        QTRY_VERIFY(js(popup + QStringLiteral(".document.getElementById('def') !== null")).toBool());
        QCOMPARE(rendered(popup), 150);
    }

    void sizeIsKeptAcrossStarts_data()
    {
        // A string column, because the settings file holds text and one row is no number at all.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("step") << "150" << 150;
        QTest::newRow("off the ladder") << "130" << 130;
        QTest::newRow("too large") << "1000" << 300;
        QTest::newRow("too small") << "10" << 50;
        QTest::newRow("nonsense") << "gross" << 100;
    }

    void sizeIsKeptAcrossStarts()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // What a step writes is read at the next start.
        m_frame->zoom()->setPercent(175);
        stop();
        {
            // Opened only after stop(), and closed by the block before the next start, so the
            // test's QSettings and the running program do not overlap.
            const QSettings file(settingsFile(), QSettings::IniFormat);
            QCOMPARE(file.value("view/zoom").toInt(), 175);
        }
        QVERIFY(start());
        QCOMPARE(percent(), 175);
        QTRY_COMPARE(rendered(), 175);

        // A file written by hand.
        stop();
        {
            // The destructor at the end of the block writes the value out, so the file is complete
            // when start() reads it.
            QSettings file(settingsFile(), QSettings::IniFormat);
            file.setValue("view/zoom", stored);
        }
        QVERIFY(start());
        QCOMPARE(percent(), expected);
        QTRY_COMPARE(rendered(), expected);
    }

    void unwritableSettingsAreReportedOnce()
    {
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        // A folder that cannot be made: a file stands in its way.
        const QString blocked = QString::fromStdString(m_root.file("kein-ordner"));
        // The temporary stream is closed at the end of the statement, so the blocking file exists
        // before the path beneath it is used.
        std::ofstream(blocked.toStdString()) << "x";
        qputenv("XDG_CONFIG_HOME", (blocked + QStringLiteral("/config")).toLocal8Bit());
        BoxRecorder boxes;
        m_frame->OnCommand(cmd::ZoomIn);
        m_frame->OnCommand(cmd::ZoomIn);
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and later tests need the real folder.
        qputenv("XDG_CONFIG_HOME", config);
        QVERIFY(boxes.waitFor(1));
        // A second box would come from the event loop, so it gets time to appear before the boxes
        // are counted.
        QTest::qWait(50);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.contains(blocked + QStringLiteral("/config/Normaris/normaris.conf")));
        QVERIFY(boxes.boxes[0].text.contains(text("nur bis zum Ende dieser Sitzung")));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
        // The size changed all the same.
        QCOMPARE(percent(), 125);
    }

    void helpWindowHasItsOwnSize()
    {
        // Differs from every size the help window takes below, so a mix-up of the two would show.
        m_frame->zoom()->setPercent(150);
        CHelpWindow* help = CHelpWindow::instance(m_frame);
        QWebEngineView* view = help->view();
        view->setHtml(QStringLiteral("<p>Hilfe</p>"));
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // The help page's input widget appears only after the page has been set up, and the key
        // has to go to it.
        QTRY_VERIFY(view->focusProxy());
        QTest::keyClick(view->focusProxy(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(qRound(view->zoomFactor() * 100), 110);
        const QPointF at(20, 20);
        QWheelEvent event(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view->focusProxy(), &event);
        QCOMPARE(qRound(view->zoomFactor() * 100), 125);
        QCOMPARE(percent(), 150);
        QTRY_COMPARE(qRound(runScript(view->page(), QStringLiteral("window.devicePixelRatio")).toDouble() * 100),
                     125);
        {
            const QSettings file(settingsFile(), QSettings::IniFormat);
            QCOMPARE(file.value("help/zoom").toInt(), 125);
            QCOMPARE(file.value("view/zoom").toInt(), 150);
        }
        // A page put into the view later is shown at the size too.
        auto* other = new QWebEnginePage(view);
        view->setPage(other);
        view->setHtml(QStringLiteral("<p>Andere Seite</p>"));
        QTRY_COMPARE(qRound(runScript(other, QStringLiteral("window.devicePixelRatio")).toDouble() * 100), 125);
        help->close();
        // Without this wait, instance() could hand back the window that is still closing, and the
        // kept size would not be read again.
        QTRY_VERIFY(!CHelpWindow::existing());
        // A new help window starts at its own kept size.
        help = CHelpWindow::instance(m_frame);
        QCOMPARE(qRound(help->view()->zoomFactor() * 100), 125);
        delete help;
    }

    void printingIgnoresTheScreenSize()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) fehlt");
        QVERIFY(show("lang"));
        QStringList files;
        for (const int size : {50, 200}) {
            setZoom(size);
            const QString file = QString::fromStdString(m_root.file("druck-" + std::to_string(size) + ".pdf"));
            FakePrintDialog dialog(file);
            BoxRecorder boxes;
            m_frame->OnCommand(cmd::FilePrint);
            // No box may appear, neither an error nor a question, and the file must be there as
            // soon as the command returns.
            QVERIFY(boxes.boxes.empty());
            QVERIFY(QFile::exists(file));
            files << file;
            // The screen keeps its size.
            QCOMPARE(percent(), size);
            QTRY_COMPARE(rendered(), size);
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {files[0], QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        // Makes sure the page's text was printed at all, as two blank files would also be equal.
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Das Zielwort steht hier.")));
        const QByteArray first = pdfWithoutDates(files[0]);
        QVERIFY(first == pdfWithoutDates(files[1]));
    }

    void findBarMarkerAndReturnWorkAtEverySize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("50") << 50;
        QTest::newRow("200") << 200;
        QTest::newRow("300") << 300;
    }

    void findBarMarkerAndReturnWorkAtEverySize()
    {
        QFETCH(int, size);
        // The rectangle and innerHeight are both in CSS pixels, so the test holds at any size.
        // Asking for scrollY above 0 rules out a page that was never scrolled.
        const QString inView = QStringLiteral(
            "(function() { var r = document.getElementById('%1').getBoundingClientRect();"
            " return window.scrollY > 0 && r.top >= 0 && r.bottom <= window.innerHeight; })()");

        // The find bar finds and brings the match into view. (From another
        // page: the history keeps one entry for a page shown twice running.)
        QVERIFY(show("b"));
        QVERIFY(show("lang"));
        setZoom(size);
        CFindBar* bar = m_frame->findBar();
        m_frame->OnCommand(cmd::FindOnPage);
        bar->field()->setText(QStringLiteral("Zielwort"));
        QTRY_COMPARE(bar->matchCount(), 1);
        QTRY_VERIFY(js(inView.arg("ziel")).toBool());
        QTest::keyClick(bar->field(), Qt::Key_Escape);

        // Back puts the focus on the link followed, in view.
        m_view->setFocus();
        js("document.getElementById('unten').focus(); 0");
        // The program has to have noted the focused link before the click leaves the page, as Back
        // returns to it.
        QTRY_VERIFY(m_view->webPage()->activeLinkIndex() > 0);
        js("document.getElementById('unten').click(); 0");
        QVERIFY(waitForTopic(m_view, "b"));
        m_frame->OnCommand(cmd::Back);
        QVERIFY(waitForTopic(m_view, "lang"));
        QTRY_COMPARE(js("document.activeElement.id").toString(), QStringLiteral("unten"));
        QTRY_VERIFY(js(inView.arg("unten")).toBool());

        // The annotation marker is where a click finds it.
        GetDatabase().saveAnnotation("notiz", "Meine Anmerkung");
        QVERIFY(show("notiz"));
        QCOMPARE(rendered(), size);
        int annotations = 0;
        // Counts in place of the usual handling of the command, so no dialog opens and waits for
        // input.
        m_frame->SetCommandHandler(cmd::Annotate, [&annotations] { ++annotations; });
        const QVariantList box = js("(function() { var r = document.querySelector('#clip img')"
                                    ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2,"
                                    " r.width]; })()")
                                     .toList();
        QCOMPARE(box.size(), 3);
        // An image that is not laid out has no width, and its centre would be no place to click.
        QVERIFY(box[2].toDouble() > 0);
        // The page measures in CSS pixels, the mouse event in widget pixels. At size 200 a marker
        // centred at 30, 40 is clicked at 60, 80.
        const double scale = size / 100.0;
        const QPoint at(qRound(box[0].toDouble() * scale), qRound(box[1].toDouble() * scale));
        QTest::mouseClick(page(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(annotations, 1);
        // The handler refers to the local counter and must not outlive it.
        m_frame->SetCommandHandler(cmd::Annotate, {});
        // The next data row uses the same database and has to start without the annotation.
        GetDatabase().deleteAnnotation("notiz");
    }
};

int main(int argc, char** argv)
{
    return viewertest::runWindowTests<ZoomTest>(argc, argv);
}

#include "ZoomTest.moc"

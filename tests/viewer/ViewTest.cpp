// The viewer on a fixture library: screening of navigations, the history,
// marking search terms, the navigation commands, menus, keys, toolbar and
// the page commands. One program start serves all cases.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "app/AppFunctions.h"
#include "app/NormarisApp.h"
#include "app/QtMessageBox.h"
#include "content/qt/ContentSchemes.h"
#include "store/Exceptions.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"
#include "viewer/Commands.h"
#include "viewer/FindBar.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisPage.h"
#include "viewer/NormarisView.h"
#include "viewer/NormarisWebPage.h"

using namespace viewertest;
namespace fs = std::filesystem;

namespace {

// The opening tag as innerHTML returns it; a different blank or property order would make the
// comparisons fail.
const QString markOpen = QStringLiteral("<span style=\"color: white; background-color: darkblue\">");
const QString markClose = QStringLiteral("</span>");
QString marked(const QString& text) { return markOpen + text + markClose; }

// Makes one topic record with a title built from its id. A level of 0 or more puts it into the
// contents tree under parent; the default of -1 leaves the tree fields as fixtureTopic set them,
// and parent and order go unused.
normaris::build::TopicRecord topic(const std::string& id, const std::string& html, const std::string& parent = "",
                                   int level = -1, int order = 0)
{
    normaris::build::TopicRecord t = normaris::build::fixtureTopic(id, "Thema " + id, html);
    if (level >= 0) {
        t.inContents = true;
        t.parentId = parent;
        t.level = level;
        t.levelOrder = order;
    }
    return t;
}

// A page that scrolls: the one match lies far below the top.
std::string longPage()
{
    // 150 paragraphs precede the match, so reaching it takes a long scroll, and 50 follow it, so
    // the page does not end there.
    std::string html = "<p><a id=\"top\" href=\"nach\">Weiter</a></p>";
    for (int i = 0; i < 150; ++i)
        html += "<p>Absatz " + std::to_string(i) + "</p>";
    html += "<p id=\"ziel\">Das Zielwort steht hier.</p>";
    for (int i = 150; i < 200; ++i)
        html += "<p>Absatz " + std::to_string(i) + "</p>";
    return html;
}

// Writes the library the cases run on. The tree has one root, start, with s1, s2 and s3 below it
// in the order 10, 20, 30. The topics a to d carry links, h1 to h6 hold one marking problem each,
// and lang and nach share the word searched for. Cases count and compare these texts, so a changed
// word here changes expected values below.
void buildLibrary(const fs::path& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.dataVersion = "Test 1";
    lib.topics = {
        topic("start", "<p><a href=\"a\">A</a> <a href=\"s1\">S1</a></p>", "", 0, 1),
        topic("s1", "<p>Abschnitt eins</p>", "start", 1, 10),
        topic("s2", "<p>Abschnitt zwei</p>", "start", 1, 20),
        topic("s3", "<p>Abschnitt drei</p>", "start", 1, 30),
        topic("a",
              "<p>Seite A <a id=\"l1\" href=\"b\">zu B</a> <a id=\"l2\" href=\"c\">zu C</a> "
              "<a id=\"lp\" href=\"d?popup\">Begriff</a></p><p>Treffer eins, Treffer zwei, Treffer drei</p>"),
        topic("b", "<p id=\"t\">Seite B</p>"),
        topic("c", "<p id=\"t\">Seite C</p>"),
        topic("d", "<p>Begriff <a id=\"dl\" href=\"c\" target=\"_top\">zu C</a></p>"),
        topic("h1", "<p id=\"t\">aaaa</p>"),
        topic("h2", "<p id=\"t\">Über über ÜBER Fußgänger</p>"),
        topic("h3", "<p id=\"t\">a b  c</p>"),
        topic("h4", "<p id=\"t\">Druckgeräte</p>"),
        topic("h5", "<p id=\"t\">x &lt;b&gt; y</p>"),
        topic("h6", "<p id=\"t\">zwei\n   Wörter</p><p id=\"u\">zwei</p><p>Wörter</p>"),
        topic("lang", longPage()),
        topic("nach", "<h1 id=\"t\">Zielwort im Titel</h1><p>Noch einmal Zielwort.</p>"),
    };
    // The only PDF in the library, reached through the link "pdfMerkblatt".
    lib.pdfs = {{"Merkblatt", "%PDF-1.4\n%%EOF\n"}};
    buildFixtureLibrary(lib, path);
}

// Receives the documents the program hands to the desktop.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Collects across cases; a case that counts documents has to clear it first.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration on one running program. Topic,
// history, clipboard and find text therefore carry over, and each case begins by putting the view
// where it needs it. Slots ending in _data feed the slot of the same name with rows. The methods
// above the slots are helpers and not cases.
class ViewTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    fs::path m_program;
    // Set by initTestCase() and owned by the program, not by this class.
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;
    OpenedFiles m_opened;

    // The cast is unchecked: the application object has to have been created as a CNormarisApp
    // before any case runs.
    CNormarisApp* app() { return static_cast<CNormarisApp*>(QCoreApplication::instance()); }

    // Loads a topic, waits for it and checks the address. Since the checks return from this helper
    // only, a caller goes on even after a failure here.
    void show(const char* id)
    {
        m_view->NavigateToTopic(id);
        QVERIFY(waitForTopic(m_view, QString::fromLatin1(id)));
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/") + id);
    }

    // Runs a script in the page now loaded and hands back its value. Scripts run only for their
    // effect end in "0", so that their result is a plain number.
    QVariant js(const QString& script) { return runScript(m_view->page(), script); }

    // Follows a URL as a page script would.
    void follow(const QString& url) { js(QStringLiteral("location.href = '%1'; 0").arg(url)); }

    // Index among all elements of the page, counted from 0 for the html element; -1 if the id does
    // not exist. It is the same count as the focusIndex of a history entry.
    int positionOf(const char* id)
    {
        return js(QStringLiteral("Array.prototype.indexOf.call(document.all, document.getElementById('%1'))")
                      .arg(QString::fromLatin1(id)))
            .toInt();
    }

    // Looks for command and key together. Back, for example, is bound to both Z and Alt+Left, so
    // the command alone would not tell which action is meant.
    QAction* accelerator(int id, const QKeySequence& key)
    {
        for (QAction* action : m_frame->accelerators())
            if (CMainFrame::commandIdOf(action) == id && action->shortcut() == key)
                return action;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // The library, the folder override and the file handler all have to be in place before
        // InitInstance(), which starts the program on them.
        m_program = m_root.path() / "program";
        fs::create_directories(m_program);
        buildLibrary(m_program / "normaris.dat");
        OverrideModuleDirectory(m_program.string());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
        QVERIFY(app()->InitInstance({}));
        m_frame = app()->mainFrame();
        m_view = m_frame->GetActiveView();
        // The program opens start by itself; no case has navigated yet.
        QVERIFY(waitForTopic(m_view, "start"));
        m_frame->activateWindow();
        // Without an active window the later checks of focus and typed keys could not succeed.
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
    }

    void cleanupTestCase()
    {
        // Unregisters m_opened before the program is shut down and while the object still exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    // ------------------------------------------------------------ tables

    void menuBarIsAsSpecified()
    {
        // The whole menu bar as one flat list. A menu's title stands without a number; its entries
        // follow as command id and text, with the shortcut behind a tab, and "-" for a separator.
        // One id may occur twice: 32788 is in both the first menu and the navigation menu.
        const QStringList expected = {
            "&Datei",       "32788 &Inhalt \tStrg+I", "32790 &Drucken...\tStrg+P", "-", "57665 &Beenden",
            "&Bearbeiten",  "32801 Alles markieren\tStrg+A", "57634 &Kopieren\tStrg+C", "-",
            "32802 &Anmerken...",
            "&Suche",       "32827 &Auf aktueller Seite\tStrg+F", "32792 &Stichworte", "32791 &Volltextsuche", "-",
            "32797 &Gesetze", "32798 &BGBI/LGBI", "-", text("32850 &Änderungen dieser Ausgabe"),
            "&Navigation",  "32788 &Inhalt \tStrg+I", text("32793 &Zurück\tAlt+Links"),
            "32794 &Obere Ebene\tStrg+Oben", "32795 <<\tStrg+Links", "32796 >>\tStrg+Rechts", "-",
            "32838 Aktuelle &Topic-ID anzeigen",
            "&Lesezeichen", text("32839 Hinzufügen..."), text("32829 Löschen..."), "-",
            "&Ansicht",     "59392 &Symbolleiste", "-", text("32880 Vergrößern\tStrg++"), "32881 Verkleinern\tStrg+-",
            text("32882 Originalgröße\tStrg+0"),
            "&Hilfe",       "32800 Hilfe", text("57664 &Info über Normaris..."),
        };
        QStringList actual;
        for (QAction* top : m_frame->menuBar()->actions()) {
            actual << top->text();
            // Each title is expected to have a menu; its entries are read one level deep.
            for (QAction* item : top->menu()->actions())
                actual << (item->isSeparator() ? QStringLiteral("-")
                                               : QString::number(CMainFrame::commandIdOf(item)) + ' ' + item->text());
        }
        // Compares order as well as content, so a moved entry fails like a changed one.
        QCOMPARE(actual, expected);
        QCOMPARE(m_frame->bookmarkMenu()->title(), QStringLiteral("&Lesezeichen"));
    }

    void contextMenuIsAsSpecified()
    {
        // The ids are those of the menu bar, but the texts are separate: 57634 has no access key
        // or shortcut here, and 32790 has another name.
        const QStringList expected = {"32802 Anmerken...", text("32839 Lesezeichen hinzufügen"), "-",
                                      "32801 Alles markieren", "57634 Kopieren", "-", "32790 Ausdruck..."};
        QStringList actual;
        for (QAction* item : m_frame->contextMenu()->actions())
            actual << (item->isSeparator() ? QStringLiteral("-")
                                           : QString::number(CMainFrame::commandIdOf(item)) + ' ' + item->text());
        QCOMPARE(actual, expected);
    }

    void keyTableIsAsSpecified()
    {
        // Key first, then command id. Several keys may lead to one command, as Ctrl+C and Ctrl+Ins
        // do to 57634, and the order of the table counts.
        const QStringList expected = {
            "F6 57680",         "Z 32793",          "Ctrl+C 57634",    "Ctrl+Ins 57634",   "Ctrl+X 57635",
            "Ctrl+V 57637",     "Ctrl+Z 57643",     "Ctrl+N 57600",    "Ctrl+O 57601",     "Ctrl+S 57603",
            "Ctrl+I 32788",     "Ctrl+Right 32796", "Ctrl+Left 32795", "Ctrl+P 32790",     "Ctrl+Up 32794",
            "Alt+Right 32831",  "Alt+Backspace 57643", "Alt+Left 32793", "Shift+Del 57635", "Shift+Ins 57637",
            "Shift+F6 57681",
        };
        QStringList actual;
        // The portable form gives the English key names whatever the language of the system, so
        // the list holds everywhere.
        for (QAction* action : m_frame->accelerators())
            actual << action->shortcut().toString(QKeySequence::PortableText) + ' ' +
                          QString::number(CMainFrame::commandIdOf(action));
        QCOMPARE(actual, expected);
    }

    void toolbarIsAsSpecified()
    {
        const QStringList expected = {"32788 Inhalt",     "32790 Ausdruck",    "32791 Volltextsuche",
                                      "32792 Stichworte", text("32793 Zurück"), "32794 Obere Ebene",
                                      "32795 <<",         "32796 >>",          "32797 Gesetze",
                                      "32798 BGBI/LGBI",  "32789 Rechner",     "32800 NormHelp",
                                      "57665 Beenden"};
        QStringList buttons;
        QStringList tooltips;
        // The quick-search field and a separator come first.
        const QList<QAction*> all = m_frame->toolBar()->actions();
        // 27 actions: the search field, the separator after it, and 13 buttons with 12 separators
        // between them.
        QCOMPARE(all.size(), 2 * 13 + 1);
        QCOMPARE(m_frame->toolBar()->widgetForAction(all[0])->objectName(), QStringLiteral("quickSearch"));
        QVERIFY(all[1]->isSeparator());
        const QList<QAction*> items = all.mid(2);
        for (int i = 0; i < items.size(); ++i) {
            // Behind the first two actions, buttons stand at even positions and separators at odd
            // ones.
            QCOMPARE(items[i]->isSeparator(), i % 2 == 1);
            if (items[i]->isSeparator())
                continue;
            // The number and the text are read from the widget on the bar and not from the action
            // behind it.
            auto* button = qobject_cast<QToolButton*>(m_frame->toolBar()->widgetForAction(items[i]));
            QVERIFY(button);
            buttons << QString::number(CMainFrame::commandIdOf(button)) + ' ' + button->text();
            // Only tooltips that are set are collected, so the comparison below also shows that no
            // other button has one.
            if (!button->toolTip().isEmpty())
                tooltips << button->toolTip();
        }
        QCOMPARE(buttons, expected);
        QCOMPARE(tooltips, QStringList{"Beenden"});
    }

    void commandStatesFollowThePage()
    {
        // Coming from start gives Back a target, and s2 has a parent and a neighbour on either
        // side, so all navigation commands have something to do.
        show("start");
        m_view->NavigateToTopic("s2");
        QVERIFY(waitForTopic(m_view, "s2"));
        m_frame->UpdateCommandUI();
        // Also returns false if no button carries the id. The loop below finds each navigation
        // button enabled first, so a later false means disabled and not missing.
        auto enabled = [this](int id) {
            for (QToolButton* button : m_frame->toolBar()->findChildren<QToolButton*>())
                if (CMainFrame::commandIdOf(button) == id)
                    return button->isEnabled();
            return false;
        };
        // Every button has its handler; keys without one stay disabled.
        for (int id : {cmd::Contents, cmd::Back, cmd::Up, cmd::Previous, cmd::Next, cmd::Calculator, cmd::Help,
                       cmd::Print, cmd::Exit, cmd::FullTextSearch, cmd::Keywords, cmd::Laws, cmd::LawGazettes})
            QVERIFY2(enabled(id), qPrintable(QString::number(id)));
        QVERIFY(!m_frame->IsCommandEnabled(cmd::AltRight));
        QVERIFY(!m_frame->IsCommandEnabled(cmd::Undo));

        // The view menu shows and hides the toolbar and carries its check.
        QAction* toggle = nullptr;
        for (QAction* action : m_frame->menuBar()->findChildren<QAction*>())
            if (CMainFrame::commandIdOf(action) == cmd::ViewToolbar)
                toggle = action;
        // The toolbar has to be visible at this point, or the two triggers would test the reverse
        // order.
        QVERIFY(toggle && toggle->isChecked());
        toggle->trigger();
        QVERIFY(!m_frame->toolBar()->isVisible());
        QVERIFY(!toggle->isChecked());
        // The second trigger also restores the toolbar for the cases that follow.
        toggle->trigger();
        QVERIFY(m_frame->toolBar()->isVisible());
        QVERIFY(toggle->isChecked());

        show("b");  // outside the contents tree
        m_frame->UpdateCommandUI();
        QVERIFY(!enabled(cmd::Up));
        QVERIFY(!enabled(cmd::Previous));
        QVERIFY(!enabled(cmd::Next));
        // Back depends on the history and not on the tree, so it stays enabled.
        QVERIFY(enabled(cmd::Back));
    }

    // -------------------------------------------------------- navigation

    void navigationCommandsWalkTheTree()
    {
        show("s2");
        CNormarisDoc* doc = m_frame->GetDocument();
        // The neighbours come from the level order: s2 has 20, between s1 with 10 and s3 with 30.
        QCOMPARE(doc->m_parentTopic, std::string("start"));
        QCOMPARE(doc->m_previousTopic, std::string("s1"));
        QCOMPARE(doc->m_nextTopic, std::string("s3"));
        // Starting at s2, the steps lead to s3, back to s2, on to s1, up to start, and Contents
        // then shows start again.
        struct Step {
            int command;
            const char* shown;
        } steps[] = {{cmd::Next, "s3"}, {cmd::Previous, "s2"}, {cmd::Previous, "s1"}, {cmd::Up, "start"},
                     {cmd::Contents, "start"}};
        for (const Step& step : steps) {
            m_frame->OnCommand(step.command);
            QVERIFY2(waitForTopic(m_view, step.shown), step.shown);
        }
        // The root has no parent, and the document has to have dropped the one it held for s1.
        QVERIFY(doc->m_parentTopic.empty());
        // The end of the level: nothing follows s3.
        show("s3");
        QVERIFY(!m_frame->IsCommandEnabled(cmd::Next));
        // Sent although the command is disabled: OnCommand() itself has to leave the page alone.
        m_frame->OnCommand(cmd::Next);
        // A wrong navigation would need a moment to show in the address.
        QTest::qWait(100);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/s3"));
    }

    void historyAddsNoDuplicateAndKeeps99()
    {
        show("a");
        show("b");
        const std::size_t before = m_view->history().size();
        // The front entry is the page left last. The page on display is not in the list, so after
        // a and b the front is a.
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("a"));
        // The same page again: recorded once, not twice.
        show("b");
        show("b");
        // The first repeated load leaves b and records it; the second leaves b again, finds it at
        // the front and adds nothing.
        QCOMPARE(m_view->history().size(), before + 1);
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("b"));

        // Trace with a limit of 99: the first step of the loop records a, the other 99 steps
        // record c, b, c and so on. That makes 100 new entries, one too many, so a drops out and
        // the c of the second step is the oldest.
        show("a");
        for (int i = 1; i <= 100; ++i)
            show(i % 2 ? "c" : "b");
        QCOMPARE(m_view->history().size(), CNormarisView::historyLimit);
        // The page left first ("a") has been dropped; the oldest is the one after it.
        QCOMPARE(m_view->history().back().pageUrl.GetArgument(), std::string("c"));
        // Entries for a from earlier cases have to be gone too, as they were older still.
        for (const CHistoryEntry& entry : m_view->history())
            QVERIFY(entry.pageUrl.GetArgument() != "a");
    }

    void backRestoresTheFocusedLink()
    {
        show("a");
        // Read while a is on display, since the index means nothing on another page. It has to be
        // above 0, which is the html element and also the value for "no link focused".
        const int l2 = positionOf("l2");
        QVERIFY(l2 > 0);
        // A click made by script does not move the focus, so the link is focused explicitly first.
        js("document.getElementById('l2').focus(); document.getElementById('l2').click(); 0");
        QVERIFY(waitForTopic(m_view, "c"));
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("a"));
        // The entry stores which link was left, and Back uses that to find it again.
        QCOMPARE(m_view->history().front().focusIndex, l2);
        // The link belonged to the page left; on the new one nothing has the focus.
        QTRY_COMPARE(CNormarisPage(m_view->webPage()).GetActiveLinkIndex(), 0);

        m_frame->OnCommand(cmd::Back);
        QVERIFY(waitForTopic(m_view, "a"));
        // The focus can be set only once the page is there again, hence the retry.
        QTRY_COMPARE(js("document.activeElement.id").toString(), QStringLiteral("l2"));
    }

    void popupKeepsTheHistoryAndBackFocusesItsLink()
    {
        // Leaving b for a puts a known entry at the front of the history.
        show("b");
        show("a");
        const int lp = positionOf("lp");
        const std::size_t before = m_view->history().size();
        // The size alone would not show a replaced entry once the history is full, so the newest
        // entry is kept for comparison as well.
        const CContentUrl newest = m_view->history().front().pageUrl;
        // As the page script opens a definition: the link is clicked, its
        // topic is shown in a frame of the page.
        js("var link = document.getElementById('lp');"
           "link.addEventListener('click', function (e) { e.preventDefault(); });"
           "link.focus(); link.click();"
           "var frame = document.createElement('iframe'); frame.id = 'pf';"
           "document.body.appendChild(frame); frame.src = link.href; 0");
        // Waits for the link inside the frame, which proves that the definition has loaded. The
        // double negation turns the element into a plain true or false.
        QTRY_VERIFY(js("var f = document.getElementById('pf');"
                       "!!(f && f.contentDocument && f.contentDocument.getElementById('dl'))")
                        .toBool());
        QCOMPARE(m_view->history().size(), before);
        QVERIFY(m_view->history().front().pageUrl == newest);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/a"));

        // A link inside the definition leads the page on.
        js("document.getElementById('pf').contentDocument.getElementById('dl').click(); 0");
        QVERIFY(waitForTopic(m_view, "c"));
        // An earlier case fills the history to its limit; then a new entry pushes out the oldest
        // and the size stays the same.
        QCOMPARE(m_view->history().size(), std::min(before + 1, CNormarisView::historyLimit));
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("a"));
        // The index is that of the definition's link on page a, not of the link clicked inside the
        // frame.
        QCOMPARE(m_view->history().front().focusIndex, lp);

        m_frame->OnCommand(cmd::Back);
        QVERIFY(waitForTopic(m_view, "a"));
        QTRY_COMPARE(js("document.activeElement.id").toString(), QStringLiteral("lp"));
    }

    void linksOutsideTheSchemeAreRefused_data()
    {
        // A script expression for the address, whether a frame loads it
        // rather than a link clicked, and the address as the box shows it
        // (empty: as the page has it).
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("inFrame");
        QTest::addColumn<QString>("shown");
        QTest::newRow("web") << "'https://example.com/x'" << false << "https://example.com/x";
        QTest::newRow("port and query") << "'http://example.com:8080/a?b=1#c'" << false
                                        << "http://example.com:8080/a?b=1#c";
        QTest::newRow("mail") << "'mailto:someone@example.com'" << false << "mailto:someone@example.com";
        // The address of a blob is made up at run time, so the row cannot name it and the case
        // takes it from the page.
        QTest::newRow("blob") << "URL.createObjectURL(new Blob(['x']))" << false << "";
        QTest::newRow("data in a frame") << "'data:text/plain,Hallo'" << true << "data:text/plain,Hallo";
        // The scheme is the program's own; it is the host that differs from "topic".
        QTest::newRow("unknown host") << "'normaris://irgendwo/x'" << false << "normaris://irgendwo/x";
        QTest::newRow("long address") << "'https://example.com/' + 'x'.repeat(5000)" << false
                                      << "https://example.com/" + QString(180, QLatin1Char('x')) + QStringLiteral("…");
    }

    void linksOutsideTheSchemeAreRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, inFrame);
        QFETCH(QString, shown);
        // Topic b has to be on display still when the case ends, which shows that the refused
        // address replaced nothing.
        show("b");
        const std::size_t before = m_view->history().size();
        // In place before the link is followed, so that the box is caught however early it comes.
        BoxRecorder boxes;
        // Keeps the address in the page for the scripts below and returns it as text for the row
        // that expects it unchanged.
        const QString written = js(QStringLiteral("window.lastAddress = %1").arg(address)).toString();
        if (shown.isEmpty())
            shown = written;
        if (inFrame) {
            js(QStringLiteral("var f = document.createElement('iframe'); f.src = window.lastAddress;"
                              " document.body.appendChild(f); 0"));
        } else {
            // Clicked by the user: some schemes are followed only then.
            js(QStringLiteral("var a = document.createElement('a'); a.href = window.lastAddress;"
                              " a.textContent = 'hier'; a.style = 'position: fixed; left: 0; top: 0;"
                              " width: 200px; height: 60px; display: block; z-index: 9';"
                              " document.body.appendChild(a); 0"));
            QWidget* page = m_view->focusProxy() ? m_view->focusProxy() : m_view;
            // The link covers the top left 200 by 60 pixels above all else, so a click at 30, 30
            // hits it whatever the page holds.
            QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        }
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.boxes[0].text, shown);
        QCOMPARE(boxes.boxes[0].caption, text("Ungültige Adresse"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
        QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(m_view));
        // The box comes first; a navigation that went ahead all the same would show only a little
        // later.
        QTest::qWait(100);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        // A refused address also leaves no entry in the history.
        QCOMPARE(m_view->history().size(), before);
    }

    void pdfLinksOpenOnlyThePdfFolder()
    {
        show("b");
        // An existing PDF beside the pdf folder, not in it. The link with "..%2F" names exactly
        // this file, so it is refused for its place and not because the file is missing.
        std::ofstream(m_program / "geheim.pdf") << "%PDF-1.4\n";
        // The prefix is accepted in either letter case. The refused rows are a name without a
        // file, a path out of the folder, and a link with no name at all.
        struct Case {
            const char* link;
            bool opens;
        } cases[] = {{"pdfMerkblatt", true}, {"PDFMerkblatt", true}, {"pdfFehlt", false}, {"pdf..%2Fgeheim", false},
                     {"pdf", false}};
        for (const Case& c : cases) {
            // Documents opened by the previous row must not count for this one.
            m_opened.urls.clear();
            BoxRecorder boxes;
            follow(QStringLiteral("normaris://topic/") + c.link);
            if (c.opens) {
                // The handler receives a local file address made from the program folder, the pdf
                // folder, the name and the ending.
                QTRY_COMPARE(m_opened.urls.size(), 1);
                QCOMPARE(m_opened.urls[0],
                         QUrl::fromLocalFile(QString::fromStdString((m_program / "pdf" / "Merkblatt.pdf").string())));
                QVERIFY(boxes.boxes.empty());
            } else {
                QVERIFY2(boxes.waitFor(1), c.link);
                QCOMPARE(boxes.boxes[0].text, text("Das PDF konnte nicht geöffnet werden"));
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
                // The error box and an opened document exclude each other.
                QVERIFY(m_opened.urls.empty());
            }
            // Such a link is an action and not a page, so the view stays where it was, whether or
            // not it succeeds.
            QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        }
    }

    void executeLinksStartOnlyProgramsBesideTheViewer()
    {
        show("b");
        // Writes a script that leaves a file named after itself plus ".started". The presence of
        // that file tells which program ran, and the owner's execute right makes the script
        // startable.
        auto writeProgram = [](const fs::path& path) {
            std::ofstream(path) << "#!/bin/sh\necho started > \"$0.started\"\n";
            fs::permissions(path, fs::perms::owner_all);
        };
        writeProgram(m_program / "helper");
        // One folder above the program's, at the place "..%2Foutside" points to. It could run, so
        // a refusal is due to where it lies.
        writeProgram(m_root.path() / "outside");
        int annotations = 0;
        // Replaces the command's handler by a counter, so no annotation dialog is needed to see
        // the command arrive.
        m_frame->SetCommandHandler(cmd::Annotate, [&annotations] { ++annotations; });

        struct Case {
            const char* link;
            const char* starts;  // program expected to run, or null for the error box
        } cases[] = {{"executehelper", "helper"},
                     {"executefehlt", nullptr},
                     {"execute..%2Foutside", nullptr},
                     {"executenormaris.dat", nullptr},  // not a program
                     {"executeannotate", nullptr}};     // the command is spelt in capitals
        for (const Case& c : cases) {
            BoxRecorder boxes;
            follow(QStringLiteral("normaris://topic/") + c.link);
            if (c.starts) {
                // The program runs on its own, so its file may appear some time after the link was
                // followed.
                QTRY_VERIFY(fs::exists(m_program / (std::string(c.starts) + ".started")));
                QTest::qWait(50);
                QVERIFY(boxes.boxes.empty());
            } else {
                QVERIFY2(boxes.waitFor(1), c.link);
                QCOMPARE(boxes.boxes[0].text, text("Das Programm konnte nicht ausgeführt werden"));
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
            }
            QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        }
        // The error box alone would not prove that nothing ran; the missing file and the zero
        // count do.
        QVERIFY(!fs::exists(m_root.path() / "outside.started"));
        QCOMPARE(annotations, 0);

        // In capitals, the same word is the command and not a program name, and the counter goes
        // up by one.
        follow("normaris://topic/executeANNOTATE");
        QTRY_COMPARE(annotations, 1);
        // Takes the counter away again, because the lambda refers to a local variable of this
        // case.
        m_frame->SetCommandHandler(cmd::Annotate, {});
    }

    void failedLoadShowsTheNavigationError()
    {
        show("b");
        BoxRecorder boxes;
        // Called directly, since show() expects the topic to appear and this one does not exist.
        m_view->NavigateToTopic("fehlt");
        QVERIFY(boxes.waitFor(2));
        // The protocol's own warning, then the view's report.
        QCOMPARE(boxes.boxes[1].caption, QStringLiteral("Fehler in Normaris"));
        QCOMPARE(boxes.boxes[1].icon, BoxIcon::Error);
        // The code is given twice, in hexadecimal and as a signed 32-bit number: 0x800C0006 is
        // 2148270086, and less 4294967296 that is -2146697210.
        QCOMPARE(boxes.boxes[1].text, QStringLiteral("Es trat ein Fehler beim Laden des Topics auf.\n"
                                                     "Bitte melden Sie den Fehler an support@klarwerk.example.\n"
                                                     "Datei: .\\NormarisView\n"
                                                     "Zeile: ~594\n"
                                                     "HTTP Fehlercode: 0x800C0006 (-2146697210).\n"
                                                     "URL: normaris://topic/fehlt \n"));
        // Address and document both still name b: a failed load must not change what the program
        // takes for the current topic.
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        QCOMPARE(m_frame->GetDocument()->m_currentTopic, std::string("b"));
    }

    // ------------------------------------------------------------ marks

    void termsAreMarked_data()
    {
        // A row holds the topic, the terms in the order they are added, and what the element "t"
        // has to contain afterwards.
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("html");
        // After a mark the search resumes one character further on. Of "aaaa" the first two are
        // marked, the third is skipped, and the single letter that remains cannot match "aa".
        QTest::newRow("one character behind each mark") << "h1" << QStringList{"aa"} << marked("aa") + "aa";
        // Case is ignored for umlauts too, and the page's own spelling is what ends up inside each
        // mark.
        QTest::newRow("any letter case") << "h2" << QStringList{text("über")}
                                         << marked(text("Über")) + " " + marked(text("über")) + " " +
                                                marked(text("ÜBER")) + text(" Fußgänger");
        // The term is in capitals and the match lies in the middle of "Fußgänger"; no word
        // boundary is needed.
        QTest::newRow("inside a word") << "h2" << QStringList{text("GÄNG")}
                                       << text("Über über ÜBER Fuß") + marked(text("gäng")) + "er";
        // The wider gap between b and c gives one mark, the same as the narrower one between a and
        // b.
        QTest::newRow("a blank") << "h3" << QStringList{" "} << "a" + marked(" ;") + "b" + marked(" ;") + "c";
        // The longer term is marked first and the shorter one then inside it, which gives nested
        // spans. The final "e" belongs to neither.
        QTest::newRow("inside an earlier mark")
            << "h4" << QStringList{text("Druckgerät"), text("gerät")}
            << markOpen + "Druck" + marked(text("gerät")) + markClose + "e";
        // "<b>" is found as visible text. The page holds it escaped, and it has to stay escaped
        // inside the mark.
        QTest::newRow("text, not markup") << "h5" << QStringList{"<b>"} << "x " + marked("&lt;b&gt;") + " y";
        // The term has one blank where the source has a line break and three more blanks; the mark
        // keeps them all.
        QTest::newRow("as the text reads") << "h6" << QStringList{text("zwei Wörter")}
                                           << marked(text("zwei\n   Wörter"));
    }

    // Queues the terms, then loads the topic. The order matters: the terms wait in the view and
    // are applied to the next topic page, after which none may be pending.
    void termsAreMarked()
    {
        QFETCH(QString, topic);
        QFETCH(QStringList, terms);
        QFETCH(QString, html);
        for (const QString& term : terms) {
            std::string programText = term.toStdString();
            // The view works in the program's ANSI encoding, so the UTF-8 text of the row is
            // converted in place first.
            Utf8ToAnsi(programText);
            m_view->AddHighlightTerm(programText);
        }
        show(topic.toLatin1().constData());
        QVERIFY(m_view->pendingHighlightTerms().empty());
        QCOMPARE(js("document.getElementById('t').innerHTML").toString(), html);
        if (topic == "h6")  // no match across paragraphs
            QCOMPARE(js("document.getElementById('u').innerHTML").toString(), QStringLiteral("zwei"));
    }

    // A marked word far down the page is scrolled into view.
    void firstMarkIsScrolledIntoView()
    {
        m_view->AddHighlightTerm("Zielwort");
        show("lang");
        // Both edges of the paragraph have to lie inside the window, and an offset above 1000
        // rules out a page that never moved.
        QTRY_VERIFY(js("(function() { var r = document.getElementById('ziel').getBoundingClientRect();"
                       " return window.scrollY > 1000 && r.top >= 0 && r.bottom <= window.innerHeight; })()")
                        .toBool());
        // Without a mark the page starts at its top.
        show("s1");
        // Loaded again by way of another topic. The term was used up the first time, so nothing
        // may pull the page down now.
        show("lang");
        // Waits before checking, because an offset of 0 is also what a page shows just before a
        // late scroll.
        QTest::qWait(100);
        QCOMPARE(js("window.scrollY").toInt(), 0);
    }

    void termsWaitForATopicPage()
    {
        show("b");
        m_view->AddHighlightTerm("Seite");
        // A popup shown at the top level and a page without a body leave them pending.
        m_view->page()->load(contentQUrl("normaris://topic/c?popup"));
        // The popup shows the very word that is pending, so the term is held back because of the
        // kind of page and not for lack of a match.
        QTRY_COMPARE(js("document.body.innerText.trim()").toString(), QStringLiteral("Seite C"));
        QTest::qWait(50);
        QCOMPARE(m_view->pendingHighlightTerms().size(), 1u);
        // Separate from the view's own queue, whose term has to survive this part of the case.
        std::deque<std::string> terms{"x"};
        js("document.documentElement.removeChild(document.body); 0");
        QTRY_VERIFY(js("document.body === null").toBool());
        // The wrapper is used without the view here, to get at the exception it passes to its
        // callback. The result comes later, so the flag is awaited.
        CNormarisPage page(m_view->webPage());
        std::exception_ptr failure;
        bool done = false;
        page.HighlightTerms(terms, [&](std::exception_ptr e) {
            failure = e;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const COMException& e) {
            QCOMPARE(e.line(), 83);
        }
        // The term was not used up by the failed call.
        QCOMPARE(terms.size(), 1u);
        // An ordinary load of c finally marks the word queued at the beginning.
        show("c");
        QVERIFY(m_view->pendingHighlightTerms().empty());
        QCOMPARE(js("document.getElementById('t').innerHTML").toString(), marked("Seite") + " C");
    }

    void pageWrapperReportsWhatItCannotDo()
    {
        show("c");
        QString source;
        // Maps a callback's result to a line: 0 if the pointer is null, otherwise the line the
        // exception carries. The source name is stored only in the second case.
        auto lineOf = [&source](std::exception_ptr failure) {
            try {
                if (failure)
                    std::rethrow_exception(failure);
            } catch (const COMException& e) {
                source = QString::fromStdString(e.file());
                return e.line();
            }
            return 0;
        };
        // The start value -1 cannot be mistaken for a result, so the retries below really wait for
        // both callbacks.
        int missing = -1;
        int present = -1;
        CNormarisPage page(m_view->webPage());
        page.CallScriptFunction("gibtsnicht", [&](std::exception_ptr e) { missing = lineOf(e); });
        page.CallScriptFunction("resize", [&](std::exception_ptr e) { present = lineOf(e); });
        QTRY_COMPARE(missing, 58);
        QTRY_COMPARE(present, 0);
        QCOMPARE(source, QStringLiteral(".\\NormarisPage"));
        try {
            // A wrapper without a page must not come into being: the constructor throws, and QFAIL
            // is skipped.
            CNormarisPage none(nullptr);
            QFAIL("no page");
        } catch (const COMException& e) {
            QCOMPARE(e.line(), 13);
        }
    }

    // ------------------------------------------------------ page commands

    void findBarSearchesAsYouType()
    {
        show("a");
        CFindBar* bar = m_frame->findBar();
        m_frame->OnCommand(cmd::FindOnPage);
        QVERIFY(bar->isVisible());
        // Typing before the field has the focus would not test what a user does, so the focus is
        // awaited.
        QTRY_COMPARE(QApplication::focusWidget(), bar->field());
        QSignalSpy searched(bar, &CFindBar::searched);
        QTest::keyClicks(bar->field(), "Treffer");
        // Three matches are in one paragraph of topic a; the first becomes the active one without
        // a key press.
        QTRY_COMPARE(bar->matchCount(), 3);
        QTRY_COMPARE(bar->activeMatch(), 1);
        QCOMPARE(bar->matchText(), QStringLiteral("1 von 3"));
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QTRY_COMPARE(bar->activeMatch(), 2);
        // Shift turns the direction round, from the second match back to the first.
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(bar->activeMatch(), 1);
        // Adds to the text already typed, giving "Trefferx", for which there is no match.
        QTest::keyClicks(bar->field(), "x");
        QTRY_COMPARE(bar->matchText(), QStringLiteral("Keine Treffer"));

        // A page load leaves the keyboard in the program's field.
        m_view->NavigateToTopic("b");
        QVERIFY(waitForTopic(m_view, "b"));
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), bar->field());

        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->matchCount(), 0);
        QVERIFY(bar->matchText().isEmpty());
    }

    void findBarKeepsThePlaceAndClearsTheMarks()
    {
        CFindBar* bar = m_frame->findBar();
        // Text still selected after the bar is closed would be a leftover of the search.
        const QString selection = QStringLiteral("window.getSelection().toString()");
        const QString scrolled = QStringLiteral("window.scrollY");
        const QString matchInView = QStringLiteral(
            "(function() { var r = document.getElementById('ziel').getBoundingClientRect();"
            " return window.scrollY > 1000 && r.top >= 0 && r.bottom <= window.innerHeight; })()");
        // Runs once with the Escape key and once with the close button, since both ways have to
        // clean up alike.
        for (const bool escape : {true, false}) {
            show("lang");
            QCOMPARE(js(scrolled).toInt(), 0);
            m_frame->OnCommand(cmd::FindOnPage);
            bar->field()->setText(QStringLiteral("Zielwort"));
            QTRY_COMPARE(bar->matchCount(), 1);
            QTRY_VERIFY(js(matchInView).toBool());
            if (escape)
                QTest::keyClick(bar->field(), Qt::Key_Escape);
            else
                bar->findChild<QToolButton*>(QStringLiteral("findClose"))->click();
            QVERIFY(!bar->isVisible());
            // Clearing the marks might move the page or select the match a little later; the pause
            // lets that happen before the checks.
            QTest::qWait(300);
            // The reader stays at the match, and nothing is left marked.
            QVERIFY(js(matchInView).toBool());
            QCOMPARE(js(selection).toString(), QString());

            // The next page, with the term in its heading, starts unmarked.
            m_view->NavigateToTopic("nach");
            QVERIFY(waitForTopic(m_view, "nach"));
            QTest::qWait(300);
            QCOMPARE(js(selection).toString(), QString());
        }

        // A page loaded while the bar is open starts unmarked as well, and
        // the bar's count belongs to the page it was made on.
        show("lang");
        m_frame->OnCommand(cmd::FindOnPage);
        bar->field()->setText(QStringLiteral("Zielwort"));
        QTRY_COMPARE(bar->matchCount(), 1);
        m_view->NavigateToTopic("nach");
        QVERIFY(waitForTopic(m_view, "nach"));
        QTest::qWait(300);
        QCOMPARE(js(selection).toString(), QString());
        // The count is dropped with the page, although the bar stays open and keeps its text.
        QCOMPARE(bar->matchCount(), 0);
        QVERIFY(bar->matchText().isEmpty());
        QVERIFY(bar->isVisible());
        // Enter searches the new page.
        QTest::keyClick(bar->field(), Qt::Key_Return);
        // One match in the heading of nach and one in its paragraph.
        QTRY_COMPARE(bar->matchCount(), 2);
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QTest::qWait(300);
        QCOMPARE(js(selection).toString(), QString());
    }

    void letterZGoesBackButNotInAField()
    {
        show("b");
        show("c");
        // The view may pass its input on to another widget; events sent to the view itself would
        // then miss the page.
        QWidget* page = m_view->focusProxy() ? m_view->focusProxy() : m_view;
        page->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page);
        QTest::keyClick(page, Qt::Key_Z);
        QVERIFY(waitForTopic(m_view, "b"));

        m_frame->OnCommand(cmd::FindOnPage);
        QLineEdit* field = m_frame->findBar()->field();
        // Earlier cases may have left a search term in the field, and the check below expects the
        // letter alone.
        field->clear();
        const std::size_t history = m_view->history().size();
        QTest::keyClick(field, Qt::Key_Z);
        QCOMPARE(field->text(), QStringLiteral("z"));
        QTest::qWait(200);
        // Neither the history nor the address may change, or the letter would have acted as Back
        // while being typed.
        QCOMPARE(m_view->history().size(), history);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        // Closes the bar, so that the steps below start without it.
        QTest::keyClick(field, Qt::Key_Escape);

        // Alt+Left goes back as well; Alt+Right is bound to nothing.
        show("c");
        QVERIFY(accelerator(cmd::AltRight, QKeySequence(Qt::AltModifier | Qt::Key_Right)));
        // The key is in the table but has no handler, so its action has to exist and be disabled.
        QVERIFY(!accelerator(cmd::AltRight, QKeySequence(Qt::AltModifier | Qt::Key_Right))->isEnabled());
        accelerator(cmd::Back, QKeySequence(Qt::AltModifier | Qt::Key_Left))->trigger();
        QVERIFY(waitForTopic(m_view, "b"));
    }

    void copyNeedsASelection()
    {
        show("c");
        // The page reports its selection with a delay, so the command is awaited in both states.
        QTRY_VERIFY(!m_frame->IsCommandEnabled(cmd::Copy));
        m_frame->OnCommand(cmd::SelectAll);
        QTRY_VERIFY(m_frame->IsCommandEnabled(cmd::Copy));
        // Removes older text that could satisfy the check below without any copying.
        QApplication::clipboard()->clear();
        m_frame->OnCommand(cmd::Copy);
        QTRY_VERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Seite C")));
    }

    void topicIdHelpAndCalculator()
    {
        show("c");
        BoxRecorder boxes;
        m_frame->OnCommand(cmd::ShowTopicId);
        m_frame->OnCommand(cmd::Help);
        m_frame->OnCommand(cmd::Calculator);  // none on this machine: nothing to say
        // One box for the topic id and one for the help file; the calculator command adds no
        // third.
        QCOMPARE(boxes.boxes.size(), 2u);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("c"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Aktuelle Topic-ID"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Information);
        QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(m_view));
        QCOMPARE(boxes.boxes[1].text, text("Kann die Hilfedatei normaris.chm nicht öffnen"));
        QCOMPARE(boxes.boxes[1].caption, QStringLiteral("Fehler"));
    }

    void boxesAreAsWideAsTheirCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused address") << text("Ungültige Adresse") << "mailto:x@y.de";
        QTest::newRow("topic id") << "Aktuelle Topic-ID"
                                  << "c";
        // An empty text must not let the box shrink below its caption.
        QTest::newRow("empty topic id") << "Aktuelle Topic-ID"
                                        << "";
        QTest::newRow("not found") << "Daten wurden nicht gefunden"
                                   << "Angeforderte Daten konnten nicht gefunden werden";
        // Here the text is much wider than the caption, which tests the upper bound on the text's
        // side.
        QTest::newRow("long text, short caption")
            << "Fehler" << text("Es trat ein Fehler beim Laden des Topics auf. Bitte melden Sie den Fehler.");
    }

    void boxesAreAsWideAsTheirCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, message);
        // The boxes as the program shows them, each closed as soon as it is up.
        const MessageBoxFunction previous = setMessageBoxFunction(showQtMessageBox);
        int width = 0;
        bool shown = false;
        QTimer closer;
        // The call below blocks while the box is open. The timer keeps firing in the box's event
        // loop, measures the box and closes it, which lets the call return.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // A box that is not up yet has no final width; the next tick looks again.
                if (!box->isVisible())
                    return;
                width = box->width();
                shown = true;
                box->done(QMessageBox::Ok);
            }
        });
        closer.start(20);
        std::string programCaption = caption.toStdString(), programText = message.toStdString();
        Utf8ToAnsi(programCaption);
        Utf8ToAnsi(programText);
        messageBox(programText, programCaption, BoxIcon::Information, BoxButtons::Ok, m_view);
        // Done before any check, since a failing one leaves the method at once and later cases
        // would then open real boxes.
        setMessageBoxFunction(previous);
        QVERIFY(shown);

        // A title bar shows the caption in a bold face beside an icon and
        // three buttons.
        QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        bold.setBold(true);
        // The 80 pixels stand for the icon and the buttons. For a caption of 200 pixels the box
        // must be at least 280 wide, and with a shorter text at most 530.
        const int needed = QFontMetrics(bold).horizontalAdvance(caption) + 80;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
        // No wider than the caption or the text needs.
        QVERIFY(width <= std::max(needed, QFontMetrics(QApplication::font()).horizontalAdvance(message)) + 250);
    }

    void contextMenuIsTheProgramsUnlessCtrlIsHeld()
    {
        show("c");
        QWidget* page = m_view->focusProxy() ? m_view->focusProxy() : m_view;
        const QPoint at(40, 40);
        QTest::mouseClick(page, Qt::RightButton, Qt::NoModifier, at);
        QTRY_COMPARE(QApplication::activePopupWidget(), m_frame->contextMenu());
        // The first menu has to be gone before the second click, or it could be taken for the new
        // popup.
        m_frame->contextMenu()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        QTest::mouseClick(page, Qt::RightButton, Qt::ControlModifier, at);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // With Ctrl held some popup still appears, but not the program's own menu.
        QVERIFY(QApplication::activePopupWidget() != m_frame->contextMenu());
        QApplication::activePopupWidget()->close();
    }
};

// The test class is passed as a type and not as an object, so runWindowTests can create it when it
// is ready to.
int main(int argc, char** argv)
{
    return viewertest::runWindowTests<ViewTest>(argc, argv);
}

#include "ViewTest.moc"

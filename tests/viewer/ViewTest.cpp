// The viewer on a fixture library: screening of navigations, the history,
// the navigation commands, menus, keys and toolbar. Marking search terms
// and the page commands are ViewPageTest.cpp's. One program start serves
// all cases of each.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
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

#include "tests/viewer/ViewFixture.h"
#include "tests/viewer/ViewerTestMain.h"

using namespace viewtest;

class ViewTest : public QObject, public ViewFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(start()); }

    void cleanupTestCase() { stop(); }

    // ------------------------------------------------------------ tables

    void menuBarIsAsSpecified()
    {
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
            for (QAction* item : top->menu()->actions())
                actual << (item->isSeparator() ? QStringLiteral("-")
                                               : QString::number(CMainFrame::commandIdOf(item)) + ' ' + item->text());
        }
        QCOMPARE(actual, expected);
        QCOMPARE(m_frame->bookmarkMenu()->title(), QStringLiteral("&Lesezeichen"));
    }

    void contextMenuIsAsSpecified()
    {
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
        const QStringList expected = {
            "F6 57680",         "Z 32793",          "Ctrl+C 57634",    "Ctrl+Ins 57634",   "Ctrl+X 57635",
            "Ctrl+V 57637",     "Ctrl+Z 57643",     "Ctrl+N 57600",    "Ctrl+O 57601",     "Ctrl+S 57603",
            "Ctrl+I 32788",     "Ctrl+Right 32796", "Ctrl+Left 32795", "Ctrl+P 32790",     "Ctrl+Up 32794",
            "Alt+Right 32831",  "Alt+Backspace 57643", "Alt+Left 32793", "Shift+Del 57635", "Shift+Ins 57637",
            "Shift+F6 57681",
        };
        QStringList actual;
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
        QCOMPARE(all.size(), 2 * 13 + 1);
        QCOMPARE(m_frame->toolBar()->widgetForAction(all[0])->objectName(), QStringLiteral("quickSearch"));
        QVERIFY(all[1]->isSeparator());
        const QList<QAction*> items = all.mid(2);
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->isSeparator(), i % 2 == 1);
            if (items[i]->isSeparator())
                continue;
            auto* button = qobject_cast<QToolButton*>(m_frame->toolBar()->widgetForAction(items[i]));
            QVERIFY(button);
            buttons << QString::number(CMainFrame::commandIdOf(button)) + ' ' + button->text();
            if (!button->toolTip().isEmpty())
                tooltips << button->toolTip();
        }
        QCOMPARE(buttons, expected);
        QCOMPARE(tooltips, QStringList{"Beenden"});
    }

    void commandStatesFollowThePage()
    {
        show("start");
        m_view->NavigateToTopic("s2");
        QVERIFY(waitForTopic(m_view, "s2"));
        m_frame->UpdateCommandUI();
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
        QVERIFY(toggle && toggle->isChecked());
        toggle->trigger();
        QVERIFY(!m_frame->toolBar()->isVisible());
        QVERIFY(!toggle->isChecked());
        toggle->trigger();
        QVERIFY(m_frame->toolBar()->isVisible());
        QVERIFY(toggle->isChecked());

        show("b");  // outside the contents tree
        m_frame->UpdateCommandUI();
        QVERIFY(!enabled(cmd::Up));
        QVERIFY(!enabled(cmd::Previous));
        QVERIFY(!enabled(cmd::Next));
        QVERIFY(enabled(cmd::Back));
    }

    // -------------------------------------------------------- navigation

    void navigationCommandsWalkTheTree()
    {
        show("s2");
        CNormarisDoc* doc = m_frame->GetDocument();
        QCOMPARE(doc->m_parentTopic, std::string("start"));
        QCOMPARE(doc->m_previousTopic, std::string("s1"));
        QCOMPARE(doc->m_nextTopic, std::string("s3"));
        struct Step {
            int command;
            const char* shown;
        } steps[] = {{cmd::Next, "s3"}, {cmd::Previous, "s2"}, {cmd::Previous, "s1"}, {cmd::Up, "start"},
                     {cmd::Contents, "start"}};
        for (const Step& step : steps) {
            m_frame->OnCommand(step.command);
            QVERIFY2(waitForTopic(m_view, step.shown), step.shown);
        }
        QVERIFY(doc->m_parentTopic.empty());
        // The end of the level: nothing follows s3.
        show("s3");
        QVERIFY(!m_frame->IsCommandEnabled(cmd::Next));
        m_frame->OnCommand(cmd::Next);
        QTest::qWait(100);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/s3"));
    }

    void historyAddsNoDuplicateAndKeeps99()
    {
        show("a");
        show("b");
        const std::size_t before = m_view->history().size();
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("a"));
        // The same page again: recorded once, not twice.
        show("b");
        show("b");
        QCOMPARE(m_view->history().size(), before + 1);
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("b"));

        show("a");
        for (int i = 1; i <= 100; ++i)
            show(i % 2 ? "c" : "b");
        QCOMPARE(m_view->history().size(), CNormarisView::historyLimit);
        // The page left first ("a") has been dropped; the oldest is the one after it.
        QCOMPARE(m_view->history().back().pageUrl.GetArgument(), std::string("c"));
        for (const CHistoryEntry& entry : m_view->history())
            QVERIFY(entry.pageUrl.GetArgument() != "a");
    }

    void backRestoresTheFocusedLink()
    {
        show("a");
        const int l2 = positionOf("l2");
        QVERIFY(l2 > 0);
        js("document.getElementById('l2').focus(); document.getElementById('l2').click(); 0");
        QVERIFY(waitForTopic(m_view, "c"));
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("a"));
        QCOMPARE(m_view->history().front().focusIndex, l2);
        // The link belonged to the page left; on the new one nothing has the focus.
        QTRY_COMPARE(CNormarisPage(m_view->webPage()).GetActiveLinkIndex(), 0);

        m_frame->OnCommand(cmd::Back);
        QVERIFY(waitForTopic(m_view, "a"));
        QTRY_COMPARE(js("document.activeElement.id").toString(), QStringLiteral("l2"));
    }

    void popupKeepsTheHistoryAndBackFocusesItsLink()
    {
        show("b");
        show("a");
        const int lp = positionOf("lp");
        const std::size_t before = m_view->history().size();
        const CContentUrl newest = m_view->history().front().pageUrl;
        // As the page script opens a definition: the link is clicked, its
        // topic is shown in a frame of the page.
        js("var link = document.getElementById('lp');"
           "link.addEventListener('click', function (e) { e.preventDefault(); });"
           "link.focus(); link.click();"
           "var frame = document.createElement('iframe'); frame.id = 'pf';"
           "document.body.appendChild(frame); frame.src = link.href; 0");
        QTRY_VERIFY(js("var f = document.getElementById('pf');"
                       "!!(f && f.contentDocument && f.contentDocument.getElementById('dl'))")
                        .toBool());
        QCOMPARE(m_view->history().size(), before);
        QVERIFY(m_view->history().front().pageUrl == newest);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/a"));

        // A link inside the definition leads the page on.
        js("document.getElementById('pf').contentDocument.getElementById('dl').click(); 0");
        QVERIFY(waitForTopic(m_view, "c"));
        QCOMPARE(m_view->history().size(), std::min(before + 1, CNormarisView::historyLimit));
        QCOMPARE(m_view->history().front().pageUrl.GetArgument(), std::string("a"));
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
        QTest::newRow("blob") << "URL.createObjectURL(new Blob(['x']))" << false << "";
        QTest::newRow("data in a frame") << "'data:text/plain,Hallo'" << true << "data:text/plain,Hallo";
        QTest::newRow("unknown host") << "'normaris://irgendwo/x'" << false << "normaris://irgendwo/x";
        QTest::newRow("long address") << "'https://example.com/' + 'x'.repeat(5000)" << false
                                      << "https://example.com/" + QString(180, QLatin1Char('x')) + QStringLiteral("…");
    }

    void linksOutsideTheSchemeAreRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, inFrame);
        QFETCH(QString, shown);
        show("b");
        const std::size_t before = m_view->history().size();
        BoxRecorder boxes;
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
            QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        }
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.boxes[0].text, shown);
        QCOMPARE(boxes.boxes[0].caption, text("Ungültige Adresse"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
        QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(m_view));
        QTest::qWait(100);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        QCOMPARE(m_view->history().size(), before);
    }

    void pdfLinksOpenOnlyThePdfFolder()
    {
        show("b");
        std::ofstream(m_program / "geheim.pdf") << "%PDF-1.4\n";
        struct Case {
            const char* link;
            bool opens;
        } cases[] = {{"pdfMerkblatt", true}, {"PDFMerkblatt", true}, {"pdfFehlt", false}, {"pdf..%2Fgeheim", false},
                     {"pdf", false}};
        for (const Case& c : cases) {
            m_opened.urls.clear();
            BoxRecorder boxes;
            follow(QStringLiteral("normaris://topic/") + c.link);
            if (c.opens) {
                QTRY_COMPARE(m_opened.urls.size(), 1);
                QCOMPARE(m_opened.urls[0],
                         QUrl::fromLocalFile(QString::fromStdString((m_program / "pdf" / "Merkblatt.pdf").string())));
                QVERIFY(boxes.boxes.empty());
            } else {
                QVERIFY2(boxes.waitFor(1), c.link);
                QCOMPARE(boxes.boxes[0].text, text("Das PDF konnte nicht geöffnet werden"));
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
                QVERIFY(m_opened.urls.empty());
            }
            QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        }
    }

    void executeLinksStartOnlyProgramsBesideTheViewer()
    {
        show("b");
        auto writeProgram = [](const fs::path& path) {
            std::ofstream(path) << "#!/bin/sh\necho started > \"$0.started\"\n";
            fs::permissions(path, fs::perms::owner_all);
        };
        writeProgram(m_program / "helper");
        writeProgram(m_root.path() / "outside");
        int annotations = 0;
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
        QVERIFY(!fs::exists(m_root.path() / "outside.started"));
        QCOMPARE(annotations, 0);

        follow("normaris://topic/executeANNOTATE");
        QTRY_COMPARE(annotations, 1);
        m_frame->SetCommandHandler(cmd::Annotate, {});
    }

    void failedLoadShowsTheNavigationError()
    {
        show("b");
        BoxRecorder boxes;
        m_view->NavigateToTopic("fehlt");
        QVERIFY(boxes.waitFor(2));
        // The protocol's own warning, then the view's report.
        QCOMPARE(boxes.boxes[1].caption, QStringLiteral("Fehler in Normaris"));
        QCOMPARE(boxes.boxes[1].icon, BoxIcon::Error);
        QCOMPARE(boxes.boxes[1].text, QStringLiteral("Es trat ein Fehler beim Laden des Topics auf.\n"
                                                     "Bitte melden Sie den Fehler an support@klarwerk.example.\n"
                                                     "Datei: .\\NormarisView\n"
                                                     "Zeile: ~594\n"
                                                     "HTTP Fehlercode: 0x800C0006 (-2146697210).\n"
                                                     "URL: normaris://topic/fehlt \n"));
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        QCOMPARE(m_frame->GetDocument()->m_currentTopic, std::string("b"));
    }
};

int main(int argc, char** argv)
{
    return viewertest::runWindowTests<ViewTest>(argc, argv, nullptr, viewtest::runPageTests);
}

#include "ViewTest.moc"

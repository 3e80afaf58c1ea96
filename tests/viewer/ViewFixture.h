/*
 * Builds a small library of topics in a temporary folder, starts the program on it and gives test
 * classes the means to drive the running view. A class that derives from ViewFixture calls start()
 * before its first case and stop() after its last; between them the frame, the view, the history
 * and the list of opened documents are shared state that carries over from case to case. Helpers
 * load a topic and wait for it, run script in the page, and look up elements and key bindings. The
 * topic texts are part of the contract, since cases count words and compare markup in them.
 */
#pragma once

// The viewer's fixture library and the program started on it, shared by
// the view tests: ViewTest.cpp (tables, navigation) and ViewPageTest.cpp
// (marks, page commands). Each starts the program once for its cases.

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

#include <filesystem>
#include <string>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "services/AppFunctions.h"
#include "services/QtMessageBox.h"
#include "store/Exceptions.h"
#include "tests/support/ProgramWindow.h"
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

namespace viewtest {

using namespace viewertest;
namespace fs = std::filesystem;

// Compared as text with the innerHTML of a page, so spacing and the order of the style properties
// count.
inline const QString markOpen = QStringLiteral("<span style=\"color: white; background-color: darkblue\">");
inline const QString markClose = QStringLiteral("</span>");
inline QString marked(const QString& text) { return markOpen + text + markClose; }

// Makes a topic record. With the default level of -1 the topic stays outside the contents tree and
// parent and order are ignored; level 0 is the root, as for "start".
inline normaris::build::TopicRecord topic(const std::string& id, const std::string& html, const std::string& parent = "",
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
inline std::string longPage()
{
    // Of the 200 numbered paragraphs, 150 stand above the match and 50 below, so the match can be
    // scrolled fully into view.
    std::string html = "<p><a id=\"top\" href=\"nach\">Weiter</a></p>";
    for (int i = 0; i < 150; ++i)
        html += "<p>Absatz " + std::to_string(i) + "</p>";
    html += "<p id=\"ziel\">Das Zielwort steht hier.</p>";
    for (int i = 150; i < 200; ++i)
        html += "<p>Absatz " + std::to_string(i) + "</p>";
    return html;
}

// Writes the library to path. Only start and its children s1, s2 and s3 (order 10, 20, 30) are in
// the contents tree; the other topics have no parent or neighbours.
inline void buildLibrary(const fs::path& path)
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
    lib.pdfs = {{"Merkblatt", "%PDF-1.4\n%%EOF\n"}};
    buildFixtureLibrary(lib, path);
}

// Receives the documents the program hands to the desktop.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Grows with each opened document until a case clears it.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The program on the fixture library, and what the cases use of it.
class ViewFixture {
protected:
    normaris::test::TempDir m_root;
    fs::path m_program;
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;
    OpenedFiles m_opened;

    // Loads a topic and returns once it is shown. A failed check leaves only this helper, and the
    // calling case runs on.
    void show(const char* id)
    {
        m_view->NavigateToTopic(id);
        QVERIFY(waitForTopic(m_view, QString::fromLatin1(id)));
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/") + id);
    }

    QVariant js(const QString& script) { return runScript(m_view->page(), script); }

    // Follows a URL as a page script would.
    void follow(const QString& url) { js(QStringLiteral("location.href = '%1'; 0").arg(url)); }

    // Zero-based index of an element among all elements of the page, or -1 if no element has that
    // id.
    int positionOf(const char* id)
    {
        return js(QStringLiteral("Array.prototype.indexOf.call(document.all, document.getElementById('%1'))")
                      .arg(QString::fromLatin1(id)))
            .toInt();
    }

    // Both command and key must match, because one command can have several keys. Returns null if
    // the pair is not bound.
    QAction* accelerator(int id, const QKeySequence& key)
    {
        for (QAction* action : m_frame->accelerators())
            if (CMainFrame::commandIdOf(action) == id && action->shortcut() == key)
                return action;
        return nullptr;
    }

    bool start()
    {
        // The folder must be ready before the program starts, and the handler must be in place
        // before anything can open a file.
        m_program = normaris::test::useProgramFolder(m_root.path(), buildLibrary).parent_path();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
        if (!normaris::test::startProgram(m_frame, m_view))
            return false;
        // Focus and key checks need an active window.
        m_frame->activateWindow();
        return QTest::qWaitForWindowActive(m_frame);
    }

    void stop()
    {
        // Ends the registration of m_opened while that object still exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        normaris::test::stopProgram();
    }
};

// The cases of ViewPageTest.cpp.
int runPageTests(int argc, char** argv);

}  // namespace viewtest

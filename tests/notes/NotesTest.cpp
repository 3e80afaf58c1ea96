// Bookmarks and annotations in the running viewer: the dialogs, the
// bookmark menu, the page's marker, and a locked prefs.dat. One program
// start serves all cases; each case starts from empty tables.

#include <algorithm>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/AppFunctions.h"
#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "notes/Ann.h"
#include "notes/BookmarkDlg.h"
#include "notes/BookmarkListDlg.h"
#include "store/ContentDatabase.h"
#include "tests/notes/WhenShown.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
using notestest::WhenShown;
namespace fs = std::filesystem;

namespace {

// "Langer Titel " has 13 characters, so 107 more make 120, which is 20 over the dialog's limit of
// 100. Its last blank comes right before the run of x, so a proposal cut at a blank can keep only
// "Langer Titel".
const std::string longTitle = "Langer Titel " + std::string(107, 'x');  // 120 characters

// Writes the small library the viewer runs on. "ohne" has an empty title and "lang" one that is
// too long, for the dialog cases. Bookmarks may still name ids that are not in this list, such as
// "weg" or "t100".
void buildLibrary(const fs::path& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.topics = {
        fixtureTopic("start", "Inhalt", "<p><a href=\"a\">A</a></p>"),
        fixtureTopic("a", "Erstes Thema", "<p id=\"t\">Seite A</p>"),
        fixtureTopic("b", "Zweites Thema", "<p id=\"t\">Seite B</p>"),
        fixtureTopic("ohne", "", "<p>Ohne Titel</p>"),
        fixtureTopic("lang", longTitle, "<p>Lang</p>"),
    };
    buildFixtureLibrary(lib, path);
}

}  // namespace

// Drives the real main frame, view and document and checks each result in more than one place: the
// table, the document's bookmark list, the menu or the loaded page. Qt Test runs the private slots
// in the order of their declaration, with init() before each case. Only the tables, the bookmark
// list and the busy timeout are reset between cases. The page in view is left over from the case
// before, so a case that depends on the page calls show() first.
class NotesTest : public QObject {
    Q_OBJECT

private:
    normaris::test::TempDir m_root;
    // These three stay null until initTestCase has started the program, and are not set again
    // afterwards.
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;
    CNormarisDoc* m_doc = nullptr;

    // The cast is unchecked, so it relies on the test main having created a CNormarisApp as the
    // application object.
    CNormarisApp* app() { return static_cast<CNormarisApp*>(QCoreApplication::instance()); }
    ContentDatabase& db() { return GetDatabase(); }
    CppSQLite3DB& user() { return GetDatabase().userConnection(); }

    // Returns only when the topic has arrived, so scripts and commands that follow act on the new
    // page. A failed QVERIFY in a helper normally leaves just the helper: the case is marked as
    // failed but runs on.
    void show(const char* id)
    {
        m_view->NavigateToTopic(id);
        QVERIFY(waitForTopic(m_view, QString::fromLatin1(id)));
    }

    // Looks once at the page as it is now. After something that reloads the page, callers poll it
    // with QTRY_VERIFY instead of asking a single time.
    bool hasMarker() { return runScript(m_view->page(), "document.getElementById('clip') !== null").toBool(); }

    // Reads the row straight from the table, past the dialog. A missing row, a NULL and an empty
    // comment give three different strings, since OK on an empty field and "Löschen" must leave
    // different states behind.
    std::string storedComment(const std::string& id)
    {
        CppSQLite3Statement st = user().prepare("SELECT comment FROM ann WHERE topic_textID = ?");
        st.bindText(1, id);
        CppSQLite3Query q = st.query();
        return q.atEnd() ? std::string("<keine Zeile>") : std::string(q.textValue(0, "<NULL>"));
    }

    // A table name cannot be bound as an SQL parameter, so it is joined into the text; the callers
    // pass fixed names.
    int rows(const char* table) { return user().queryInt((std::string("SELECT COUNT(*) FROM ") + table).c_str()); }

    // The bookmark entries of the menu, "id text", after the fixed items.
    QStringList menuEntries()
    {
        QStringList out;
        const QList<QAction*> items = m_frame->bookmarkMenu()->actions();
        // Items 0 to 2 are the two commands and the separator, so bookmark k of the menu is action
        // k + 3. With no bookmarks the loop does not run and the list is empty.
        for (qsizetype i = 3; i < items.size(); ++i)
            out << QString::number(CMainFrame::commandIdOf(items[i])) + ' ' + items[i]->text();
        return out;
    }

    void saveBookmarks(std::initializer_list<std::pair<const char*, const char*>> bookmarks)
    {
        // Titles are written here as UTF-8 literals, while the store takes program text, hence the
        // conversion.
        for (const auto& [id, title] : bookmarks)
            db().saveBookmark(id, ansi(title));
        // The store was changed behind the document's back. Without the reload its list, and the
        // menu made from it, would still show the old bookmarks.
        m_doc->ReloadBookmarks();
    }

    // An accepted dialog reloads the page; the reload is awaited, since a
    // navigation started while it is still pending is dropped by the browser.
    void runAnnotation(const std::function<void(CAnn*)>& act)
    {
        bool accepted = false;
        // The result is read at the end of the callback, while the dialog is certain to exist. If
        // `act` closes nothing or cancels, `accepted` stays false and no reload is waited for.
        WhenShown<CAnn> watch([&](CAnn* dialog) {
            act(dialog);
            accepted = dialog->result() == QDialog::Accepted;
        });
        const QString topic = QString::fromLatin1(m_doc->m_currentTopic);
        // Made before the command, because a page that finishes while the command is still running
        // would otherwise go unrecorded and the wait below would time out.
        QSignalSpy done(m_view, &CNormarisView::topicPageDone);
        m_frame->OnCommand(cmd::Annotate);
        QCOMPARE(watch.shown, 1);
        // Searches all recorded signals for the annotated topic instead of taking the first, as
        // the signal's first argument may name another page.
        if (accepted)
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(done.begin(), done.end(),
                                                 [&](const QList<QVariant>& a) { return a.at(0).toString() == topic; }),
                                     10000);
    }

private slots:
    void initTestCase()
    {
        const fs::path program = m_root.path() / "program";
        fs::create_directories(program);
        // The library has to be in place, and the module directory turned to it, before
        // InitInstance starts the program.
        buildLibrary(program / "normaris.dat");
        OverrideModuleDirectory(program.string());
        QVERIFY(app()->InitInstance({}));
        m_frame = app()->mainFrame();
        m_view = m_frame->GetActiveView();
        m_doc = m_frame->GetDocument();
        // The start page must be finished before the first case navigates, or that navigation
        // would meet one still pending.
        QVERIFY(waitForTopic(m_view, "start"));
    }

    void cleanupTestCase()
    {
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    void init()
    {
        // The lock case shortens the wait to 200 ms, and a check failing there returns before it
        // is put back. Setting it here keeps that from reaching later cases, and comes first so
        // that the deletes below already run with the long wait.
        sqlite3_busy_timeout(user().handle(), 60000);
        user().execute("DELETE FROM ann");
        user().execute("DELETE FROM bookmarks");
        // Brings the document's list and the menu in line with the emptied table. The page is not
        // reloaded, so a marker from the case before can still be in it.
        m_doc->ReloadBookmarks();
    }

    // ------------------------------------------------------------ bookmarks

    void addingStopsAtThirtyTwoBookmarks()
    {
        // Stores t100 to t130, 31 rows and one below the limit, so the dialog adds the last
        // bookmark allowed. They go straight to the store, and the topics need not exist in the
        // library.
        for (int i = 0; i < 31; ++i)
            db().saveBookmark("t" + std::to_string(100 + i), "Titel " + std::to_string(100 + i));
        m_doc->ReloadBookmarks();
        show("a");
        {
            // The callback runs while OnCommand is still inside the modal dialog. A failed check
            // returns from the callback alone, before the click on OK.
            WhenShown<CBookmarkDlg> watch([](CBookmarkDlg* dialog) {
                QCOMPARE(dialog->titleField()->text(), QStringLiteral("Erstes Thema"));
                dialog->okButton()->click();
            });
            m_frame->OnCommand(cmd::AddBookmark);
            QCOMPARE(watch.shown, 1);
        }
        QCOMPARE(rows("bookmarks"), 32);
        QCOMPARE(m_doc->m_bookmarks.size(), std::size_t(32));
        QCOMPARE(menuEntries().size(), 32);
        // "Erstes Thema" was added last but sorts before every "Titel ...", so it gets the first
        // id. With 32 entries the last id is 32000 + 31 = 32031.
        QCOMPARE(menuEntries().first(), QStringLiteral("32000 Erstes Thema"));
        QCOMPARE(menuEntries().last(), QStringLiteral("32031 Titel 130"));

        // At 32 the command refuses at once, even for the topic already
        // bookmarked, which would only get a new title.
        BoxRecorder boxes;
        // Only counts here: the refusal has to come before a dialog is made, so `shown` must stay
        // 0.
        WhenShown<CBookmarkDlg> watch([](CBookmarkDlg*) {});
        m_frame->OnCommand(cmd::AddBookmark);
        QCOMPARE(watch.shown, 0);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, text("Es können maximal 32 Lesezeichen erstellt werden!"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Normaris"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Warning);
        QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(m_view));
        QCOMPARE(rows("bookmarks"), 32);
    }

    void bookmarkDialogTitles()
    {
        {
            // Built directly, without the menu command, so no page needs to be open. The topic has
            // no title and the dialog puts in a placeholder; cancelling must not write a row.
            CBookmarkDlg dialog("ohne", m_doc);
            QCOMPARE(dialog.titleField()->text(), QStringLiteral("(ohne Titel)"));
            dialog.cancelButton()->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(rows("bookmarks"), 0);
        }

        // The topic's own 120-character title is proposed shortened to fit.
        CBookmarkDlg dialog("lang", m_doc);
        dialog.show();
        QLineEdit* field = dialog.titleField();
        QCOMPARE(field->text(), QString::fromUtf8("Langer Titel\u2026"));

        // A longer title stored before is shown whole, cannot grow, and is
        // refused at OK with the field selected for a shorter one.
        field->setMaxLength(200);
        // QLineEdit cuts a text set beyond its maximum length, so the limit is raised first to get
        // all 120 characters in.
        field->setText(QString::fromStdString(longTitle));
        // Puts the cursor at the end without selecting, so the typed keys would be appended and
        // not replace the title.
        field->end(false);
        QTest::keyClicks(field, "yz");
        // Still 120 although the test allowed 200: the dialog itself has to pull the limit down to
        // the length of the text it was given.
        QCOMPARE(field->text().size(), 120);
        {
            BoxRecorder boxes;
            // Clears any selection beforehand, so the one checked after the refusal can only come
            // from the refusal itself.
            field->deselect();
            dialog.okButton()->click();
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("Bitte geben Sie nicht mehr als 100 Zeichen ein."));
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Normaris"));
            QCOMPARE(boxes.boxes[0].icon, BoxIcon::Warning);
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(field->selectedText(), field->text());
        QCOMPARE(rows("bookmarks"), 0);

        // Shortened, it may grow back to 100 but no further.
        field->setText(QString(99, 'k'));
        field->end(false);
        QTest::keyClicks(field, "LM");
        // From 99 characters "L" makes 100 and is taken; "M" would be the 101st and is dropped.
        QCOMPARE(field->text(), QString(99, 'k') + 'L');
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Nothing is reloaded by the test here, so accepting the dialog has to refresh the
        // document's list and the menu too.
        QCOMPARE(menuEntries(), QStringList{"32000 " + QString(99, 'k') + 'L'});

        // A second bookmark of the topic replaces the first.
        CBookmarkDlg again("lang", m_doc);
        // 15 characters, two of them umlauts: 15 bytes in program text but 17 in UTF-8, which is
        // how the length check at the end tells the two apart.
        again.titleField()->setText(text("Für später & so"));
        again.okButton()->click();
        QCOMPARE(rows("bookmarks"), 1);
        QCOMPARE(menuEntries(), QStringList{text("32000 Für später & so")});
        // Stored as program text: one byte a character.
        QCOMPARE(user().queryInt("SELECT length(CAST(title AS BLOB)) FROM bookmarks"), 15);
    }

    void proposedTitlesFit()
    {
        // The last word would end at character 107. Without it and the blank before it 96
        // characters remain, and the ellipsis makes 97.
        const std::string heading =
            ansi("BetrSichV 2015 § 15 Prüfung vor Inbetriebnahme und vor Wiederinbetriebnahme nach "
                 "prüfpflichtigen Änderungen");  // 107 characters
        // Exactly at the limit, so it must come back whole. In the cut cases the ellipsis is the
        // single byte 0x85 and counts towards the 100, which leaves at most 99 for text. "GG Art.
        // 1, " with 88 letters is 11 + 88 = 99 and just fits; going back one blank too far would
        // leave "GG Art. 1". "X " with 97 letters is 99 as well, with the blank right behind it.
        const std::string hundred(100, 'a');
        const struct {
            std::string title, proposed;
        } cases[] = {
            {"", ""},
            {ansi("BGB § 823 Schadensersatzpflicht"), ansi("BGB § 823 Schadensersatzpflicht")},
            {hundred, hundred},
            {heading, ansi("BetrSichV 2015 § 15 Prüfung vor Inbetriebnahme und vor Wiederinbetriebnahme nach "
                           "prüfpflichtigen…")},
            // No blank to cut at: cut within the word.
            {std::string(150, 'b'), std::string(99, 'b') + "\x85"},
            // A cut right after a word keeps it; trailing commas go.
            {"GG Art. 1, " + std::string(88, 'c') + ", weiter und weiter", "GG Art. 1, " + std::string(88, 'c') + "\x85"},
            {"X " + std::string(97, 'd') + " e" + std::string(10, 'f'), "X " + std::string(97, 'd') + "\x85"},
        };
        // Guards the test data: as UTF-8 the section sign and three umlauts would make it 111
        // bytes, and the case would no longer test the cut it describes.
        QCOMPARE(heading.size(), std::size_t(107));
        for (const auto& c : cases) {
            const std::string proposed = CBookmarkDlg::proposedTitle(c.title);
            // Compared as bytes of program text; the conversion to UTF-8 is only for a readable
            // failure message.
            QVERIFY2(proposed == c.proposed, (utf8(c.title) + " -> " + utf8(proposed)).c_str());
            QVERIFY(proposed.size() <= std::size_t(CBookmarkDlg::maxTitleLength));
        }
    }

    // Opening and renaming from the list; renaming keeps the 100-character rule.
    void openingAndRenamingFromTheList()
    {
        saveBookmarks({{"a", "Eins"}, {"b", "Zwei"}});
        show("start");
        {
            CBookmarkListDlg dialog(m_doc);
            std::string opened;
            // Stands in for the navigation, so this part checks which id is handed over while the
            // viewer stays on "start".
            dialog.setOpener([&](const std::string& id) { opened = id; });
            dialog.show();
            BoxRecorder boxes;
            // No line has been chosen yet, so the button must report that and leave the dialog
            // open.
            dialog.openButton()->click();
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].text, text("Kein Eintrag ausgewählt"));
            QCOMPARE(boxes.boxes[0].caption, text("Lesezeichen öffnen"));
            QVERIFY(dialog.isVisible());
            // The list is sorted by title, "Eins" before "Zwei", so row 1 is topic "b".
            dialog.list()->setCurrentRow(1);
            dialog.openButton()->click();
            QCOMPARE(opened, std::string("b"));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            // A double click opens through the menu command's own opener.
            WhenShown<CBookmarkListDlg> watch([](CBookmarkListDlg* list) {
                QListWidget* lines = list->list();
                lines->setCurrentRow(0);
                const QPoint at = lines->visualItemRect(lines->item(0)).center();
                // The view takes a double click only on the line the press was on.
                QTest::mousePress(lines->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, at);
            });
            m_frame->OnCommand(cmd::DeleteBookmarks);
            QCOMPARE(watch.shown, 1);
            // The page loads after the dialog has closed, so the topic is polled. It was "start"
            // before, which shows that the double click caused the change.
            QTRY_COMPARE(m_doc->m_currentTopic, std::string("a"));
        }

        CBookmarkListDlg dialog(m_doc);
        dialog.show();
        dialog.list()->setCurrentRow(0);  // "Eins"
        // Each call has its own recorder, so exactly one box is expected per refusal. It is
        // declared before the watcher because the callback reads it while the edit dialog is open.
        auto rename = [&](const QString& title, bool expectRefusal) {
            BoxRecorder boxes;
            WhenShown<CBookmarkDlg> w([&](CBookmarkDlg* edit) {
                QCOMPARE(edit->titleField()->text(), dialog.list()->currentItem()->text());
                // Lifts the field's own limit, or the 101 characters would be cut on entry and
                // never reach the check behind OK.
                edit->titleField()->setMaxLength(500);
                edit->titleField()->setText(title);
                edit->okButton()->click();
                if (expectRefusal) {
                    QVERIFY(edit->isVisible());
                    QCOMPARE(boxes.boxes.size(), std::size_t(1));
                    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Bitte geben Sie nicht mehr als 100 Zeichen ein."));
                }
            });
            dialog.renameButton()->click();
            QCOMPARE(w.shown, 1);
        };
        rename(QString(101, 'x'), true);
        // The refused title must reach neither the table nor the list.
        QCOMPARE(rows("bookmarks"), 2);
        QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("Eins"));
        // "Zz neu" sorts after "Zwei", since w comes before z, so the renamed entry moves from row
        // 0 to row 1.
        rename(QStringLiteral("Zz neu"), false);
        QStringList lines;
        for (int i = 0; i < dialog.list()->count(); ++i)
            lines << dialog.list()->item(i)->text();
        QCOMPARE(lines, (QStringList{"Zwei", "Zz neu"}));
        // The selection follows the renamed bookmark to its new row instead of staying at row 0,
        // where "Zwei" is now.
        QCOMPARE(dialog.list()->currentItem()->text(), QStringLiteral("Zz neu"));
        QCOMPARE(menuEntries(), (QStringList{"32000 Zwei", "32001 Zz neu"}));
        // Still two rows: the new title replaced the old one under the same topic id.
        QCOMPARE(rows("bookmarks"), 2);
    }

    void menuAndListInByteOrderOfTheTitles()
    {
        // The first bytes in program text are & 0x26, Z 0x5A, a 0x61, i 0x69 and Ü 0xDC. A sort by
        // German rules would put "apfel" before "Zoll" and "Übersicht" before it too.
        saveBookmarks({{"a", "apfel"}, {"b", "Zoll"}, {"start", "Übersicht"}, {"ohne", "&Anfang"},
                       {"lang", "it's \"so\""}});
        const QStringList order = {"32000 &Anfang", "32001 Zoll", "32002 apfel", "32003 it's \"so\"",
                                   text("32004 Übersicht")};
        QCOMPARE(menuEntries(), order);
        {
            CBookmarkListDlg list(m_doc);
            QStringList lines;
            // Numbers the rows as the menu numbers its commands, so one expected list serves for
            // both.
            for (int i = 0; i < list.list()->count(); ++i)
                lines << QString::number(32000 + i) + ' ' + list.list()->item(i)->text();
            QCOMPARE(lines, order);
            // Each line carries its topic id as user data, so titles need not be unique for a line
            // to find its topic.
            QCOMPARE(list.list()->item(1)->data(Qt::UserRole).toByteArray(), QByteArray("b"));
        }

        // An entry opens its topic.
        show("a");
        // Action 4 is bookmark 1 after the three fixed items: "Zoll", topic "b".
        m_frame->bookmarkMenu()->actions().at(4)->trigger();
        QVERIFY(waitForTopic(m_view, "b"));

        // The menu is made again from the document's copy whenever the window
        // becomes active.
        m_frame->activateWindow();
        // The frame has to be active first, otherwise coming back to it later might not be a
        // change of activation.
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
        // Removes "Übersicht" from the document's list alone; the table keeps five rows. Four
        // entries at the end therefore show that the menu was made from that list and not from the
        // store.
        m_doc->m_bookmarks.pop_back();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Losing the activation must not rebuild the menu, so it still has the old five entries.
        QCOMPARE(menuEntries().size(), 5);
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
        QCOMPARE(menuEntries(), order.mid(0, 4));
    }

    void deletingFromTheList()
    {
        saveBookmarks({{"a", "Eins"}, {"b", "Zwei"}, {"start", "Drei"}});
        CBookmarkListDlg dialog(m_doc);
        dialog.show();
        QListWidget* list = dialog.list();
        auto lines = [list] {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out;
        };
        // Records for the rest of the case, so the boxes add up: the first checks use fixed
        // indexes, the later ones the last box.
        BoxRecorder boxes;

        dialog.deleteButton()->click();
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, text("Kein Eintrag ausgewählt"));
        QCOMPARE(boxes.boxes[0].caption, text("Lesezeichen löschen"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Information);

        // Sorted by title the rows are "Drei", "Eins", "Zwei".
        list->setCurrentRow(1);  // "Eins"
        boxes.answer = BoxResult::No;
        dialog.deleteButton()->click();
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[1].text, text("Lesezeichen löschen?"));
        QCOMPARE(boxes.boxes[1].caption, text("Lesezeichen löschen"));
        QCOMPARE(boxes.boxes[1].icon, BoxIcon::Question);
        QCOMPARE(boxes.boxes[1].buttons, BoxButtons::YesNo);
        QCOMPARE(rows("bookmarks"), 3);
        QCOMPARE(lines().size(), 3);

        boxes.answer = BoxResult::Yes;
        // No line is chosen again: after "No" the selection must still be there for this click to
        // find "Eins".
        dialog.deleteButton()->click();
        QCOMPARE(lines(), (QStringList{"Drei", "Zwei"}));
        QCOMPARE(rows("bookmarks"), 2);
        QCOMPARE(menuEntries(), (QStringList{"32000 Drei", "32001 Zwei"}));
        // Nothing is chosen after a delete: the next one asks for a line.
        dialog.deleteButton()->click();
        QCOMPARE(boxes.boxes.back().text, text("Kein Eintrag ausgewählt"));
        // The answer is still Yes here, so a line left selected would have been deleted and only
        // one row would remain.
        QCOMPARE(rows("bookmarks"), 2);

        // "Alle löschen" needs no selected line, but asks its own question. First "No" has to
        // leave both rows alone.
        boxes.answer = BoxResult::No;
        dialog.deleteAllButton()->click();
        QCOMPARE(boxes.boxes.back().text, text("Sind Sie sicher dass sie alle Lesezeichen löschen möchten?"));
        QCOMPARE(boxes.boxes.back().caption, QStringLiteral("Alle Lesezeichen löschen"));
        QCOMPARE(boxes.boxes.back().buttons, BoxButtons::YesNo);
        QCOMPARE(rows("bookmarks"), 2);
        boxes.answer = BoxResult::Yes;
        dialog.deleteAllButton()->click();
        QCOMPARE(list->count(), 0);
        QCOMPARE(rows("bookmarks"), 0);
        QVERIFY(m_doc->m_bookmarks.empty());
        dialog.closeButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // With no bookmarks only the fixed items are left. This also pins down the three places
        // that menuEntries() skips.
        QStringList menu;
        for (QAction* item : m_frame->bookmarkMenu()->actions())
            menu << (item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(menu, (QStringList{text("Hinzufügen..."), text("Löschen..."), "-"}));

        // The menu command opens the list modally.
        WhenShown<CBookmarkListDlg> watch([](CBookmarkListDlg* list) { list->closeButton()->click(); });
        m_frame->OnCommand(cmd::DeleteBookmarks);
        QCOMPARE(watch.shown, 1);
    }

    void bookmarkOfATopicNoLongerThere()
    {
        // The store accepts a bookmark for a topic the library does not have; the failure comes
        // only when it is opened.
        saveBookmarks({{"weg", "Verschwunden"}});
        QCOMPARE(menuEntries(), QStringList{"32000 Verschwunden"});
        show("a");
        BoxRecorder boxes;
        m_frame->bookmarkMenu()->actions().at(3)->trigger();
        // The failed load is reported after trigger() has returned, so the box is waited for.
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("normaris://topic/weg"));
        QCOMPARE(boxes.boxes[0].caption, text("Die angeforderten Daten konnten nicht gefunden werden"));
        // The result of this wait is not checked. It gives a late second box time to arrive while
        // the recorder is still there, and not in the middle of the next case.
        boxes.waitFor(2, 1000);  // the view's own report of the failed load
    }

    // ---------------------------------------------------------- annotations

    void annotationSavesDeletesAndTheMarkerFollows()
    {
        show("a");
        // Taken after the page has arrived, as the value to compare with once all the reloads
        // below are done.
        const std::size_t pagesLeft = m_view->history().size();
        QVERIFY(!hasMarker());
        runAnnotation([](CAnn* dialog) {
            QCOMPARE(dialog->commentField()->toPlainText(), QString());
            QTest::keyClicks(dialog->commentField(), "Notiz");
            dialog->okButton()->click();
        });
        QCOMPARE(storedComment("a"), std::string("Notiz"));
        QTRY_VERIFY(hasMarker());

        // OK on an empty field keeps an empty row, which shows no marker.
        runAnnotation([](CAnn* dialog) {
            QCOMPARE(dialog->commentField()->toPlainText(), QStringLiteral("Notiz"));
            dialog->commentField()->selectAll();
            QTest::keyClick(dialog->commentField(), Qt::Key_Delete);
            dialog->okButton()->click();
        });
        // An empty string and not "<keine Zeile>": the row exists and its text is empty.
        QCOMPARE(storedComment("a"), std::string());
        QTRY_VERIFY(!hasMarker());

        // A single blank is already a comment, so the marker must come back; the text is not
        // trimmed before it is judged.
        runAnnotation([](CAnn* dialog) {
            QTest::keyClick(dialog->commentField(), Qt::Key_Space);
            dialog->okButton()->click();
        });
        QTRY_VERIFY(hasMarker());

        // "Löschen" asks nothing and ignores the field.
        BoxRecorder boxes;
        runAnnotation([](CAnn* dialog) {
            QTest::keyClicks(dialog->commentField(), "nicht gespeichert");
            dialog->deleteButton()->click();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        });
        QCOMPARE(rows("ann"), 0);
        QTRY_VERIFY(!hasMarker());
        // Deleting without a row counts as success: the dialog is accepted and the page reloads as
        // usual, which runAnnotation waits for.
        runAnnotation([](CAnn* dialog) { dialog->deleteButton()->click(); });  // no row to delete
        QCOMPARE(rows("ann"), 0);

        // "Abbrechen" stores nothing and leaves the page as it is.
        runScript(m_view->page(), "window.kept = 42");
        QSignalSpy loads(m_view, &CNormarisView::topicPageDone);
        runAnnotation([](CAnn* dialog) {
            QTest::keyClicks(dialog->commentField(), "verworfen");
            dialog->cancelButton()->click();
        });
        // There is no event to wait for when nothing should happen, so an unwanted reload gets 300
        // ms to show itself.
        QTest::qWait(300);
        QCOMPARE(loads.count(), 0);
        // A reload would make a new window object without this property, so finding 42 shows that
        // the page is the same one.
        QCOMPARE(runScript(m_view->page(), "window.kept").toInt(), 42);
        QCOMPARE(rows("ann"), 0);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(m_view->history().size(), pagesLeft);  // a reload is not a page left
    }

    void commentsKeepTheirLineBreaksAndQuotes()
    {
        show("a");
        runAnnotation([](CAnn* dialog) {
            QPlainTextEdit* field = dialog->commentField();
            QTest::keyClicks(field, text("Erste Zeile"));
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, text("Zweite \"Zeile\" mit 'Apostroph' & <b>"));
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, text("Übrig"));
            dialog->okButton()->click();
        });
        // The editor separates lines with a bare line feed, the store holds CR LF. The two Returns
        // in a row must survive as an empty line.
        const std::string typed = ansi("Erste Zeile\r\nZweite \"Zeile\" mit 'Apostroph' & <b>\r\n\r\nÜbrig");
        QCOMPARE(storedComment("a"), typed);
        runAnnotation([](CAnn* dialog) {
            QCOMPARE(dialog->commentField()->toPlainText(),
                     text("Erste Zeile\nZweite \"Zeile\" mit 'Apostroph' & <b>\n\nÜbrig"));
        });

        // As the Windows version stored them, no-break space included: read
        // back as lines, written back unchanged, and as CR LF once edited.
        const std::string windows = "Zeile 1\r\nZeile 2\r\n\r\n\"Zitat\"\xA0" "Ende";
        // The literal above is split after \xA0 because E is a hex digit and would otherwise be
        // read as part of the escape.
        db().saveAnnotation("b", windows);
        show("b");
        runAnnotation([](CAnn* dialog) {
            // toPlainText would show the no-break space as a blank.
            QString field = dialog->commentField()->document()->toRawText();
            // toRawText() keeps the no-break space but separates paragraphs with U+2029, which is
            // turned into a line feed for the comparison.
            field.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
            QCOMPARE(field, text("Zeile 1\nZeile 2\n\n\"Zitat\"\u00A0Ende"));
            dialog->okButton()->click();
        });
        QCOMPARE(storedComment("b"), windows);
        runAnnotation([](CAnn* dialog) {
            dialog->commentField()->moveCursor(QTextCursor::End);
            QTest::keyClick(dialog->commentField(), Qt::Key_Return);
            QTest::keyClicks(dialog->commentField(), "!");
            dialog->okButton()->click();
        });
        // Editing writes the whole text anew, so the earlier line breaks and the no-break space
        // have to come through as well as the added line.
        QCOMPARE(storedComment("b"), windows + "\r\n!");

        // Bare line feeds written by some other program survive a look.
        db().saveAnnotation("b", "eins\nzwei");
        runAnnotation([](CAnn* dialog) { dialog->okButton()->click(); });
        // Writing back from the editor would have made this CR LF. An unedited field must leave
        // the stored bytes as they are.
        QCOMPARE(storedComment("b"), std::string("eins\nzwei"));
    }

    void markerAndContextMenuOpenTheAnnotationOfThePage()
    {
        // Saved before the page is opened, so the marker is part of the first load and can be
        // checked without polling.
        db().saveAnnotation("b", "Vermerk");
        show("b");
        QVERIFY(hasMarker());
        {
            WhenShown<CAnn> watch([](CAnn* dialog) {
                QCOMPARE(dialog->commentField()->toPlainText(), QStringLiteral("Vermerk"));
            });
            runScript(m_view->page(), "document.querySelector('#clip a').click(); 0");
            // The click goes from the page to the program and opens the dialog some time after the
            // script has returned, hence the polling.
            QTRY_COMPARE(watch.shown, 1);
        }
        // The marker's link is taken as a command, so the view must still be at the topic.
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));

        auto contextItem = [this](int id) {
            for (QAction* item : m_frame->contextMenu()->actions())
                if (CMainFrame::commandIdOf(item) == id)
                    return item;
            // Both returns of the lambda need the same type for its return type to be deduced; a
            // plain nullptr would not compile.
            return static_cast<QAction*>(nullptr);
        };
        {
            WhenShown<CAnn> watch([](CAnn*) {});
            contextItem(cmd::Annotate)->trigger();
            QCOMPARE(watch.shown, 1);
        }
        {
            WhenShown<CBookmarkDlg> watch([](CBookmarkDlg* dialog) { dialog->okButton()->click(); });
            contextItem(cmd::AddBookmark)->trigger();
            QCOMPARE(watch.shown, 1);
        }
        // The title belongs to "b", so the context menu worked on the page in view.
        QCOMPARE(menuEntries(), QStringList{"32000 Zweites Thema"});
    }

    // ------------------------------------------------------------ a lock

    void lockedStoreKeepsWhatTheUserEntered()
    {
        saveBookmarks({{"a", "Eins"}});
        show("a");
        // The three dialogs are shown without a modal loop, so all of them can be open when the
        // lock is taken. The bookmark is for "b" while the page is "a".
        CAnn annotation("a", m_view);
        annotation.show();
        QTest::keyClicks(annotation.commentField(), "Wichtig");
        CBookmarkDlg bookmark("b", m_doc);
        bookmark.show();
        CBookmarkListDlg list(m_doc);
        list.show();
        list.list()->setCurrentRow(0);

        // Another program holds the file past the wait (shortened here).
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(db().userStorePath().c_str(), &other), SQLITE_OK);
        // With the rollback journal an exclusive transaction keeps out readers as well as writers,
        // so the reload below fails just as the saves do.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(user().handle(), 200);
        BoxRecorder boxes;
        // The delete button asks first. Only with Yes does it get as far as the locked file.
        boxes.answer = BoxResult::Yes;
        annotation.okButton()->click();
        bookmark.okButton()->click();
        list.deleteButton()->click();
        // This read fails too, but has to be made up for later without a box.
        m_doc->ReloadBookmarks();
        // Nothing was written in the transaction; the COMMIT only gives up the lock.
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QStringList shown;
        for (const RecordedBox& box : boxes.boxes)
            shown << box.caption + ": " + box.text;
        const QString busy = QStringLiteral("SQL Fehler: SQLITE_BUSY[5]: database is locked (Code 5)");
        // The menu is read again once the file answers, without a box.
        QCOMPARE(shown, (QStringList{busy, busy, text("Lesezeichen löschen: Lesezeichen löschen?"), busy}));
        QTRY_COMPARE(menuEntries(), QStringList{"32000 Eins"});
        QVERIFY(annotation.isVisible());
        QCOMPARE(annotation.commentField()->toPlainText(), QStringLiteral("Wichtig"));
        QVERIFY(bookmark.isVisible());
        QCOMPARE(bookmark.titleField()->text(), QStringLiteral("Zweites Thema"));
        // The delete failed, so the line must still be in the list.
        QCOMPARE(list.list()->count(), 1);

        // Once the file is free again the same buttons finish the work.
        annotation.okButton()->click();
        bookmark.okButton()->click();
        QVERIFY(!annotation.isVisible());
        QVERIFY(!bookmark.isVisible());
        QCOMPARE(storedComment("a"), std::string("Wichtig"));
        QCOMPARE(menuEntries(), (QStringList{"32000 Eins", "32001 Zweites Thema"}));
        sqlite3_busy_timeout(user().handle(), 60000);
        // The dialog was not run through runAnnotation, so nothing has waited for the reload of
        // "a" yet.
        QTRY_VERIFY(hasMarker());
    }
};

// Hands the class to the shared runner, whose result becomes the exit code. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
int main(int argc, char** argv)
{
    return viewertest::runWindowTests<NotesTest>(argc, argv);
}

#include "NotesTest.moc"

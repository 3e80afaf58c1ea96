// The search windows driven through their controls, in the running viewer on
// the search fixture library: the full-text window, the keyword index with
// its virtual list, the topic lists and the category browser.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/AppFunctions.h"
#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "search/FulltextDlg2.h"
#include "search/SearchCommands.h"
#include "search/TopicLineModel.h"
#include "search/TopicListDlg.h"
#include "search/WordsDlg.h"
#include "store/ContentDatabase.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestMain.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "text/Encoding.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

using namespace viewertest;
namespace fs = std::filesystem;

namespace {

// Reads column 0 through the model, not the screen, so rows scrolled out of view count too. A row
// without text comes back as an empty string, which is how a hit without a topic shows.
QStringList linesOf(const QAbstractItemModel* model)
{
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

// Finds the first row whose text equals `text` exactly, or -1. Callers hand the result straight to
// clickRow, which needs a real row, so the text has to be one the fixture lists.
int rowOf(const QAbstractItemModel* model, const QString& text)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == text)
            return row;
    return -1;
}

// Scrolls before it asks for the rectangle: visualRect is in viewport coordinates, and a row out
// of view would put the click outside the viewport. With `twice` a single click comes first, so
// the list's click handling runs before the double click.
void clickRow(QAbstractItemView* list, int row, bool twice = false)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The viewport has to contain the whole rectangle; a row cut off at the edge counts as not shown.
bool rowShown(QAbstractItemView* list, int row)
{
    return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
}

// Runs `action` on the modal dialog of type T once it is up; a dialog the
// action leaves open is cancelled a little later, so no test hangs.
template <typename T>
void whenShown(std::function<void(T*)> action)
{
    // A modal dialog holds up the caller in its own event loop, so the action has to be registered
    // before the command that opens the dialog. The timer belongs to the application and keeps
    // running after this function has returned.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Another dialog may be the active one, or this one may not be up yet: the next tick asks
        // again. This lets a test register actions for two dialogs that follow each other, each
        // timer waiting for its own type.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, since the action may enter an event loop in which
        // another tick would start it a second time.
        timer->stop();
        timer->deleteLater();
        action(dialog);
        // The dialog is the context of the shot, so a dialog destroyed within the three seconds is
        // not touched.
        QTimer::singleShot(3000, dialog, [dialog] { dialog->reject(); });
    });
    timer->start(10);
}

}  // namespace

// Runs against one viewer and one library that the test functions share. Qt Test calls the private
// slots in the order they are declared, between initTestCase and cleanupTestCase, so the topic
// shown and the terms pending carry over from one function to the next. A test that depends on
// them navigates to "start" first.
class WindowsTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_many and therefore destroyed after it: the directory outlasts the database
    // opened inside it.
    normaris::test::TempDir m_root;
    // Borrowed from the application, as is m_view; set once InitInstance has succeeded and not to
    // be used after ExitInstance.
    CMainFrame* m_frame = nullptr;
    CNormarisView* m_view = nullptr;
    // Opened beside the application's own database and passed directly to the dialog whose row
    // cache is measured.
    std::unique_ptr<ContentDatabase> m_many;  // 1,500 keywords

    CNormarisApp* app() { return static_cast<CNormarisApp*>(QCoreApplication::instance()); }
    // Dereferences the application's database, so it may be called only after InitInstance.
    ContentDatabase& db() { return *app()->database(); }

    FulltextDlg2* openSearchWindow()
    {
        // The command does not hand back the window it opens, and earlier search windows may still
        // be there. The new one is found as the child of the frame that was not in this list; null
        // means that none was added.
        const QList<FulltextDlg2*> before = m_frame->findChildren<FulltextDlg2*>();
        m_frame->OnCommand(cmd::FullTextSearch);
        for (FulltextDlg2* window : m_frame->findChildren<FulltextDlg2*>())
            if (!before.contains(window))
                return window;
        return nullptr;
    }

    void search(FulltextDlg2* window, const char* query, int option = 0, int mode = 0)
    {
        // Goes through click() so that the window's own handling of the option runs. A disabled
        // button ignores click(), so in expert mode `option` changes nothing and the earlier
        // choice stays checked.
        window->optionButton(option)->click();
        // Setting the index from code works on a disabled box too, so the mode is set even when a
        // phrase is searched.
        window->modeBox()->setCurrentIndex(mode);
        window->queryField()->setText(text(query));
        QTest::mouseClick(window->searchButton(), Qt::LeftButton);
    }

    // Reads the live document and not the stored topic, because the marking of search terms is
    // looked for in the page as displayed.
    QString bodyHtml() { return runScript(m_view->page(), QStringLiteral("document.body.innerHTML")).toString(); }

private slots:
    void initTestCase()
    {
        // The library has to be complete and the module directory redirected before InitInstance
        // runs, so that the viewer starts on the fixture.
        const fs::path program = m_root.path() / "program";
        fs::create_directories(program);
        const std::string library = (program / "normaris.dat").string();
        searchtest::buildSearchLibrary(library);
        {
            // The braces end this connection before the application starts on the same file.
            searchtest::Sql sql(library);
            // A keyword without topics, and a category line whose topic is gone.
            sql.exec("INSERT INTO keywords(keyword) VALUES('Leer')");
            // Category 3 is "Amtsblatt", the third the fixture creates. It has seven topics, so id
            // 77 matches none of them, and the category tests meet a line that leads nowhere.
            sql.exec("INSERT INTO topic_categories(topicID, categoryID, listtitle) VALUES(77, 3, 'Verwaist')");
        }
        OverrideModuleDirectory(program.string());
        QVERIFY(app()->InitInstance({}));
        m_frame = app()->mainFrame();
        m_view = m_frame->GetActiveView();
        QVERIFY(waitForTopic(m_view, "start"));

        using namespace normaris::build;
        FixtureLibrary many;
        // 300 topics with five keywords each number i * 5 + k from 0 to 1499. Padded to four
        // digits, the keywords sort by number, so a row equals the number in its keyword: row 700
        // is "K0700".
        for (int i = 0; i < 300; ++i) {
            many.topics.push_back(fixtureTopic("t" + std::to_string(i), "Thema", "<p>x</p>"));
            for (int k = 0; k < 5; ++k) {
                char keyword[16];
                std::snprintf(keyword, sizeof keyword, "K%04d", i * 5 + k);
                many.topics.back().keywords.push_back(keyword);
            }
        }
        buildFixtureLibrary(many, m_root.path() / "many.dat");
        m_many = std::make_unique<ContentDatabase>((m_root.path() / "many.dat").string());
    }

    void cleanupTestCase()
    {
        // Closes the second database first, then ends the viewer; the directory override is lifted
        // last, so it still holds while the viewer shuts down.
        m_many.reset();
        app()->ExitInstance();
        OverrideModuleDirectory(std::string());
    }

    // ------------------------------------------------------------ full text

    void fullTextWindowOpensAsSpecified()
    {
        FulltextDlg2* window = openSearchWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Volltextsuche"));
        QVERIFY(!window->isModal());
        // Blank before the first search, unlike the "0 Themen gefunden" of a search that found
        // nothing.
        QCOMPARE(window->countLabel()->text(), QString());
        QVERIFY(window->optionButton(0)->isChecked());
        QCOMPARE(window->optionButton(0)->text(), text("Alle Wörter (AND)"));
        QCOMPARE(window->optionButton(1)->text(), text("Mindestens ein Wort (OR)"));
        QCOMPARE(window->optionButton(2)->text(), text("Phrasensuche"));
        QCOMPARE(window->modeBox()->currentIndex(), 0);
        QCOMPARE(window->modeBox()->count(), 4);
        QCOMPARE(window->modeBox()->itemText(3), text("mit den eingegebenen Buchstanben beginnen oder enden"));
        QVERIFY(!window->expertBox()->isChecked());
        QCOMPARE(window->expertBox()->text(), text("Expertenmodus (erweiterte Abfragesprache)"));
        QCOMPARE(window->closeButton()->text(), text("Schließen"));
        QCOMPARE(window->helpButton()->text(), text("Hilfe"));
        // Both buttons exist but stay hidden. The keyboard tests below rely on Return and Escape
        // working without them being seen.
        QVERIFY(!window->findChild<QPushButton*>("ok")->isVisible());
        QVERIFY(!window->findChild<QPushButton*>("cancel")->isVisible());

        // Enabling: phrase disables the mode list, expert mode all options.
        QTest::mouseClick(window->optionButton(2), Qt::LeftButton);
        QVERIFY(!window->modeBox()->isEnabled());
        QTest::mouseClick(window->expertBox(), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!window->optionButton(i)->isEnabled());
        QVERIFY(!window->modeBox()->isEnabled());
        // Off again: all four enabled, the mode list too while phrase is on.
        QTest::mouseClick(window->expertBox(), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QVERIFY(window->optionButton(i)->isEnabled());
        QVERIFY(window->modeBox()->isEnabled());
        QVERIFY(window->optionButton(2)->isChecked());
        // Phrase is already checked here, yet clicking it again applies its rule once more and
        // disables the mode list.
        QTest::mouseClick(window->optionButton(2), Qt::LeftButton);
        QVERIFY(!window->modeBox()->isEnabled());
        QTest::mouseClick(window->optionButton(1), Qt::LeftButton);
        QVERIFY(window->modeBox()->isEnabled());

        // Escape is the Cancel command: the window goes and frees itself.
        QPointer<FulltextDlg2> guard(window);
        QTest::keyClick(window, Qt::Key_Escape);
        // The guarded pointer turns null when the window is destroyed. The check repeats because
        // deletion may wait for the event loop.
        QTRY_VERIFY(!guard);
    }

    void searchListsSortedHitsAndWarns()
    {
        // In place before the first search, because the test reads the message boxes from it
        // afterwards.
        BoxRecorder boxes;
        FulltextDlg2* window = openSearchWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Mode 3 matches the beginning or the end of a word. "Prüfung" fits both ways in Apotheke
        // and Zoll, "Überprüfung" and "Abnahmeprüfung" fit by their end, "Prüfungen" by its
        // beginning. Case is ignored, for the umlaut too.
        search(window, "PRÜFUNG", 0, 3);
        QCOMPARE(linesOf(window->results()),
                 (QStringList{"Apotheke", "Arzt", text("Ärzte"), "Bahn", "Zoll"}));
        QCOMPARE(window->countLabel()->text(), QStringLiteral("5 Themen gefunden"));
        // The term is kept as typed, in capitals and in the Windows-1252 encoding.
        QCOMPARE(window->terms(), std::vector<std::string>{ansi("PRÜFUNG")});
        QVERIFY(boxes.boxes.empty());

        // Refused input: a warning under the program's name; the list stays.
        const std::pair<const char*, const char*> refused[] = {
            {"ab", "Die Suchbegriffe müssen aus mindestens 3 Zeichen bestehen"},
            {"abc,d-e", "Die Suchbegriffe dürfen nur alphanumerische Zeichen enthalten und müssen durch einen "
                        "Beistrich getrennt werden."},
            {"abc def ghi jkl", "Bitte geben Sie maximal 3 Suchbegriffe ein!"},
        };
        // Each refused query is measured against the five hits of the search above: neither the
        // list nor the count may change.
        for (const auto& [query, message] : refused) {
            boxes.boxes.clear();
            search(window, query);
            QCOMPARE(boxes.boxes.size(), 1u);
            QCOMPARE(boxes.boxes[0].text, text(message));
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Normaris"));
            QCOMPARE(boxes.boxes[0].icon, BoxIcon::Warning);
            QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(window));
            QCOMPARE(window->results()->rowCount(), 5);
            QCOMPARE(window->countLabel()->text(), QStringLiteral("5 Themen gefunden"));
        }
        // Terms and results part ways here. The last query was refused for its count only after
        // its four terms had been stored, while the list still shows the hits of the earlier one.
        QCOMPARE(window->terms().size(), 4u);
        boxes.boxes.clear();
        search(window, "it's", 2);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Die Suchbabfrage darf keine Anführungszeichen enthalten"));

        // A query-syntax error keeps the earlier results.
        boxes.boxes.clear();
        // From here on the options are disabled, so the phrase option chosen by the previous
        // search stays checked without effect.
        window->expertBox()->click();
        // AND has no left operand, which the full-text engine rejects as a syntax error.
        search(window, "AND Zoll");
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text,
                 text("Bei der Abfrage ist ein Fehler aufgetreten. Bitte beachten Sie die Abfragesyntax!"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
        QCOMPARE(window->results()->rowCount(), 5);
        QCOMPARE(window->countLabel()->text(), QStringLiteral("5 Themen gefunden"));

        // Expert mode: short texts are searched without a warning.
        boxes.boxes.clear();
        search(window, "zo*");
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(linesOf(window->results()), QStringList{"Zoll"});
        // Expert mode splits nothing into terms, so there are none to mark in an opened topic.
        QVERIFY(window->terms().empty());
        // Leaves expert mode, or the searches below would skip the splitting and the options.
        window->expertBox()->click();

        // Nothing typed: no term, nothing found.
        search(window, "");
        // An empty query is accepted, not refused, and so it replaces the earlier results.
        QCOMPARE(window->results()->rowCount(), 0);
        QCOMPARE(window->countLabel()->text(), QStringLiteral("0 Themen gefunden"));

        // Enter in the field searches (the hidden OK button would only say
        // "Ungültige Auswahl").
        window->queryField()->setText(QStringLiteral("Zoll Bahn"));
        // The mode is still 0 from the search before, so whole words are matched. With any word
        // sufficing, both topics are found, listed by title and not in the order typed.
        window->optionButton(1)->click();
        window->queryField()->setFocus();
        QTest::keyClick(window->queryField(), Qt::Key_Return);
        QCOMPARE(linesOf(window->results()), (QStringList{"Bahn", "Zoll"}));
        // So does Enter on an option; both words are in no topic.
        window->optionButton(0)->click();
        window->optionButton(0)->setFocus();
        QTest::keyClick(window->optionButton(0), Qt::Key_Return);
        QCOMPARE(window->countLabel()->text(), QStringLiteral("0 Themen gefunden"));
        QVERIFY(boxes.boxes.empty());
        window->close();
    }

    void pickingHitsOpensThemMarked()
    {
        BoxRecorder boxes;
        FulltextDlg2* window = openSearchWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Mode 1 matches beginnings only: "Prüfung" and "Prüfungen" fit, while "Überprüfung" and
        // "Abnahmeprüfung" do not, which drops Arzt and Ärzte from the five hits that mode 3
        // finds.
        search(window, "prüfung", 0, 1);
        QCOMPARE(linesOf(window->results()), (QStringList{"Apotheke", "Bahn", "Zoll"}));

        clickRow(window->resultList(), 2);
        QVERIFY(waitForTopic(m_view, "zoll"));
        // The colour is part of the style that marks a term, so finding it in the page shows that
        // the hit was opened with its words marked.
        QVERIFY(bodyHtml().contains(QStringLiteral("background-color: darkblue")));
        // The terms are used up once the topic is displayed; any left over would be carried to the
        // next topic opened.
        QVERIFY(m_view->pendingHighlightTerms().empty());
        // The window stays, with its results.
        QVERIFY(window->isVisible());
        QCOMPARE(window->results()->rowCount(), 3);

        // The keyboard moves through the hits the same way.
        window->resultList()->setFocus();
        // Moves the current row from 2 to 1, and the change of row alone opens "Bahn".
        QTest::keyClick(window->resultList(), Qt::Key_Up);
        QVERIFY(waitForTopic(m_view, "bahn"));

        // OK without a selection warns; with one it closes the window.
        search(window, "Zoll");
        // A new search drops the selection, although a row was selected in the list before it.
        QVERIFY(window->resultList()->selectionModel()->selectedRows().isEmpty());
        // Called directly, because the OK button is hidden and cannot be clicked.
        window->OnOK();
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Ungültige Auswahl"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Warning);
        clickRow(window->resultList(), 0);
        QVERIFY(waitForTopic(m_view, "zoll"));
        QPointer<FulltextDlg2> guard(window);
        window->resultList()->setFocus();
        QTest::keyClick(window->resultList(), Qt::Key_Return);
        QTRY_VERIFY(!guard);
    }

    void hitWithoutTopicIsListedAndReported()
    {
        BoxRecorder boxes;
        FulltextDlg2* window = openSearchWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->expertBox()->click();
        // Row 99 of the full-text table has no topic and so no title; the empty line sorts before
        // "Währung €". The second word adds a hit with a topic for comparison.
        search(window, "content:Waisenwort OR content:Euro");
        QCOMPARE(linesOf(window->results()), (QStringList{QString(), text("Währung €")}));
        // A known starting page, so that the address compared at the end shows whether the failed
        // hit navigated anywhere.
        m_view->NavigateToTopic("start");
        QVERIFY(waitForTopic(m_view, "start"));
        clickRow(window->resultList(), 0);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.boxes[0].text, text("Angeforderte Daten konnten nicht gefunden werden"));
        QVERIFY(m_view->pendingHighlightTerms().empty());
        // Gives a navigation that should not happen time to show up before the address is
        // compared.
        QTest::qWait(100);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/start"));
        QTest::mouseClick(window->closeButton(), Qt::LeftButton);
    }

    void windowsKeepTheirOwnState()
    {
        FulltextDlg2* first = openSearchWindow();
        FulltextDlg2* second = openSearchWindow();
        // The second window must be a new one; the command may not bring the first to the front
        // instead.
        QVERIFY(first && second && first != second);
        search(first, "Arzt");
        search(second, "Bahn Zoll", 1);
        // Checked after both searches have run, so results or terms shared between the windows
        // would show up as those of the second.
        QCOMPARE(linesOf(first->results()), QStringList{"Arzt"});
        QCOMPARE(linesOf(second->results()), (QStringList{"Bahn", "Zoll"}));
        QCOMPARE(first->terms(), std::vector<std::string>{"Arzt"});
        QCOMPARE(second->terms(), (std::vector<std::string>{"Bahn", "Zoll"}));
        QVERIFY(first->optionButton(0)->isChecked());
        QPointer<FulltextDlg2> firstGuard(first);
        QTest::mouseClick(first->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!firstGuard);
        QCOMPARE(second->results()->rowCount(), 2);

        // "Hilfe" opens the help topic of the window.
        std::string page;
        QWidget* owner = nullptr;
        // Notes who asked for help and for which page, and returns true in place of opening a
        // viewer.
        SetHelpViewer([&](QWidget* o, const std::string&, const std::string& p) {
            owner = o;
            page = p;
            return true;
        });
        QTest::mouseClick(second->helpButton(), Qt::LeftButton);
        // Taken out before the function ends, because the lambda refers to the local variables
        // `page` and `owner`.
        SetHelpViewer({});
        QCOMPARE(page, std::string("::/Normaris_rtf/voll.htm"));
        QCOMPARE(owner, static_cast<QWidget*>(second));
        second->close();
    }

    // ------------------------------------------------------------ keywords

    void keywordJumpFollowsTheTypedText()
    {
        // German order, case ignored, umlauts beside their base letters:
        // 0 Abfall, 1 "Abfall Recht", 2 Abfallbehandlung, 3 Ärzte,
        // 4 Druckgerät, 5 Leer, 6 O'Brien, 7 Zoll.
        CKeywordsDlg dialog(db(), m_frame);
        // Shown with show() and not exec(), so the test keeps control and can type into the
        // dialog.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Stichwortsuche"));
        CWordList* list = dialog.wordList();
        // Seven different keywords from the topics plus "Leer". "Abfall" and "Zoll" belong to
        // several topics but are listed once.
        QCOMPARE(list->model()->rowCount(), 8);
        QCOMPARE(list->model()->index(3, 0).data().toString(), text("Ärzte"));

        // A whole keyword selects itself, in any case.
        const std::pair<const char*, int> jumps[] = {{"Abfa", 0},   {"Abfall", 0}, {"abfallb", 2}, {"arz", 3},
                                                     {"Arzte", 3},  {"druckger", 4}, {"O'B", 6}, {"", 0},
                                                     {"Zoll", 7},   {"Abfall Recht", 1}};
        // The row chosen is the first that does not sort before the typed text. "abfallb" passes
        // "Abfall" and "Abfall Recht" and stops at row 2; "arz" stops at "Ärzte", row 3.
        for (const auto& [typed, row] : jumps) {
            dialog.field()->selectAll();
            // Typing replaces the selected text, but an empty string sends no key at all, so the
            // field is emptied with Delete instead.
            if (*typed)
                QTest::keyClicks(dialog.field(), text(typed));
            else
                QTest::keyClick(dialog.field(), Qt::Key_Delete);
            QCOMPARE(dialog.field()->text(), text(typed));
            QCOMPARE(list->currentIndex().row(), row);
            QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(list->selectionModel()->selectedRows().first().row(), row);
        }
        // The jumps move the list's selection but leave the focus in the field, so typing can go
        // on.
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.field()));

        // Past the last keyword nothing is chosen, and OK says so.
        BoxRecorder boxes;
        dialog.field()->selectAll();
        QTest::keyClicks(dialog.field(), text("Zz"));
        QVERIFY(!list->currentIndex().isValid());
        QVERIFY(list->selectionModel()->selectedRows().isEmpty());
        QTest::mouseClick(dialog.findChild<QPushButton*>("ok"), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Ungültige Auswahl"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
        // The keyword dialog uses the information icon here, whereas the topic list and the
        // full-text window show a warning with the same text.
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Information);
        QVERIFY(dialog.isVisible());

        // A click takes the row's text into the field without a jump.
        clickRow(list, 4);
        QCOMPARE(dialog.field()->text(), text("Druckgerät"));
        QCOMPARE(list->currentIndex().row(), 4);
        // The field now shows the row's text, while the typed text is kept apart and still holds
        // the last entry made by keyboard.
        QCOMPARE(dialog.typedText(), ansi("Zz"));

        // A double click chooses the row.
        clickRow(list, 1, true);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenText(), std::string("Abfall Recht"));
        QVERIFY(dialog.chosenId() > 0);
    }

    void keywordListLoadsOnlyWhatItShows()
    {
        CKeywordsDlg dialog(*m_many, m_frame);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CWordList* list = dialog.wordList();
        QCOMPARE(list->model()->rowCount(), 1500);
        // The rows are fetched when the list needs them, so the cache may fill only after some
        // events have run.
        QTRY_VERIFY(!dialog.cache().empty());
        QVERIFY(dialog.cache().size() <= 80);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("K0000"));

        // Jumping: the row is selected, ten rows below it show. Numbers
        // compare by value, so "K0700" is where "K700" is typed.
        QTest::keyClicks(dialog.field(), QStringLiteral("K700"));
        const int row = list->currentIndex().row();
        QCOMPARE(row, 700);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("K0700"));
        // Lets pending layout and scrolling finish before the positions are measured.
        QApplication::processEvents();
        QVERIFY(rowShown(list, row));
        QVERIFY(rowShown(list, row + 10));
        QTRY_VERIFY(dialog.cache().count(row + 10));
        // Room for the first rows and those around the jump, but not for the 700 between them: a
        // jump may not load what it passes over.
        QVERIFY(dialog.cache().size() <= 160);

        // Back up the list: the row stays in view.
        dialog.field()->selectAll();
        QTest::keyClicks(dialog.field(), QStringLiteral("K200"));
        QCOMPARE(list->currentIndex().row(), 200);
        QApplication::processEvents();
        QVERIFY(rowShown(list, 200));

        // Near the end ten rows below do not exist: the row itself shows.
        dialog.field()->selectAll();
        QTest::keyClicks(dialog.field(), QStringLiteral("K1495"));
        // Rows end at 1499, so 1495 + 10 would be 1505; the list can only make sure that the row
        // itself is in view.
        QCOMPARE(list->currentIndex().row(), 1495);
        QApplication::processEvents();
        QVERIFY(rowShown(list, 1495));
        QTRY_VERIFY(dialog.cache().count(1495));

        // Scrolling fetches the rows as they come into view.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        // The topmost visible row after the scroll, asked from the list because the row at a given
        // scroll position depends on the layout.
        const int middle = list->rowAt(0);
        QTRY_VERIFY(dialog.cache().count(middle));
        // After three jumps and a scroll the cache must still hold well under a third of the 1,500
        // rows.
        QVERIFY(dialog.cache().size() < 400);

        // The list's own type-ahead asks the same question.
        list->setFocus();
        QTest::keyClicks(list, QStringLiteral("K900"));
        QCOMPARE(list->currentIndex().row(), 900);
        // Typing in the list moves its selection but does not write to the field, which keeps the
        // text of the last jump.
        QCOMPARE(dialog.field()->text(), QStringLiteral("K1495"));

        // OK takes the row from the cache.
        QTest::mouseClick(dialog.findChild<QPushButton*>("ok"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenText(), std::string("K0900"));
    }

    void keywordCommandOpensTheChosenTopic()
    {
        // Druckgerät → Apotheke, which opens with the word marked.
        m_view->NavigateToTopic("start");
        QVERIFY(waitForTopic(m_view, "start"));
        QStringList topics;
        // Both actions are registered in advance, because the command returns only after the two
        // dialogs have closed. The first picks the keyword, the second the topic.
        whenShown<CKeywordsDlg>([](CKeywordsDlg* dialog) {
            QTest::keyClicks(dialog->field(), QStringLiteral("Druckg"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
        whenShown<CKeywordTopicsDlg>([&topics](CKeywordTopicsDlg* dialog) {
            topics = linesOf(dialog->topics());
            clickRow(dialog->topicList(), 0);
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
        m_frame->OnCommand(cmd::Keywords);
        // Compared out here because a failed QCOMPARE inside the lambda would leave only the
        // lambda. The list was copied while the dialog still existed.
        QCOMPARE(topics, QStringList{"Apotheke"});
        QVERIFY(waitForTopic(m_view, "apo"));
        QVERIFY(bodyHtml().contains(QStringLiteral("background-color: darkblue")));

        // Cancelling the topic list leaves the keyword pending.
        BoxRecorder boxes;
        whenShown<CKeywordsDlg>([](CKeywordsDlg* dialog) {
            QTest::keyClicks(dialog->field(), QStringLiteral("Lee"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
        whenShown<CKeywordTopicsDlg>([&topics](CKeywordTopicsDlg* dialog) {
            // A keyword without topics: an empty list; OK warns.
            topics = linesOf(dialog->topics());
            // OK without a selection warns and leaves the dialog open, so Cancel is needed to end
            // the command.
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        m_frame->OnCommand(cmd::Keywords);
        QVERIFY(topics.isEmpty());
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Ungültige Auswahl"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Warning);
        // The keyword is set aside for marking before a topic is chosen. As none was opened, it is
        // still waiting here.
        QCOMPARE(m_view->pendingHighlightTerms(), std::deque<std::string>{"Leer"});
        // Opening any topic uses up the pending keyword, which also keeps it from reaching the
        // tests that follow.
        m_view->NavigateToTopic("start");
        QVERIFY(waitForTopic(m_view, "start"));
        QVERIFY(m_view->pendingHighlightTerms().empty());
    }

    // ------------------------------------------------------------ categories

    void categoryCommandsListAndOpen()
    {
        QStringList categories;
        QStringList topics;
        whenShown<CCategories>([&categories](CCategories* dialog) {
            categories = linesOf(dialog->categories());
            // Row 0 is "Alle Vorschriften", so the next dialog lists the lines of every category
            // of this kind.
            clickRow(dialog->categoryList(), 0, true);
        });
        whenShown<CCategoryItemDlg>([&topics](CCategoryItemDlg* dialog) {
            topics = linesOf(dialog->topics());
            clickRow(dialog->topicList(), rowOf(dialog->topics(), "Bahn"), true);
        });
        m_frame->OnCommand(cmd::Laws);
        // "Alle Vorschriften" takes its alphabetical place.
        QCOMPARE(categories, (QStringList{"Alle Vorschriften", "Bauordnungen", "Gesetze A"}));
        // One line for each assignment, not for each topic: Apotheke is in two categories and
        // appears twice under its two list titles. Bahn was assigned with an empty list title and
        // shows the topic's own title.
        QCOMPARE(topics, (QStringList{"Apotheke (A)", "Apotheke (Bau)", "Bahn"}));
        QVERIFY(waitForTopic(m_view, "bahn"));

        // One category; OK without a line warns, a double click beside the
        // lines does nothing.
        BoxRecorder boxes;
        bool stayed = false;
        whenShown<CCategories>([&](CCategories* dialog) {
            categories = linesOf(dialog->categories());
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
            // The two lines do not fill the list, so a point just inside the bottom right corner
            // lies below them.
            QTest::mouseDClick(dialog->categoryList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               dialog->categoryList()->viewport()->rect().bottomRight() - QPoint(2, 2));
            // Recorded before the dialog is closed on purpose, and compared after the command has
            // returned.
            stayed = dialog->isVisible();
            clickRow(dialog->categoryList(), rowOf(dialog->categories(), "Amtsblatt"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
        whenShown<CCategoryItemDlg>([&topics](CCategoryItemDlg* dialog) {
            topics = linesOf(dialog->topics());
            clickRow(dialog->topicList(), rowOf(dialog->topics(), "Zoll im Amtsblatt"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
        m_frame->OnCommand(cmd::LawGazettes);
        QCOMPARE(categories, (QStringList{"Alle Vorschriften", "Amtsblatt"}));
        QVERIFY(stayed);
        // A single box, from OK without a selection; the double click beside the lines raised
        // none.
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Ungültige Auswahl"));
        QCOMPARE(topics, (QStringList{"Verwaist", "Zoll im Amtsblatt"}));
        QVERIFY(waitForTopic(m_view, "zoll"));

        // A listed topic that does not exist.
        boxes.boxes.clear();
        whenShown<CCategories>([](CCategories* dialog) {
            clickRow(dialog->categoryList(), rowOf(dialog->categories(), "Amtsblatt"), true);
        });
        whenShown<CCategoryItemDlg>([](CCategoryItemDlg* dialog) {
            // This line belongs to topic 77, which does not exist; choosing it must end in an
            // error box and not in a navigation.
            clickRow(dialog->topicList(), rowOf(dialog->topics(), "Verwaist"), true);
        });
        m_frame->OnCommand(cmd::LawGazettes);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].text, text("Das angeforderte Topic konnte nicht gefunden werden"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
        QCOMPARE(boxes.boxes[0].icon, BoxIcon::Error);
    }

    void categoryListsWithoutCategories()
    {
        // No category has the kind "x", yet the entry for all of them is still offered.
        CCategories none(db(), "x", m_frame);
        QCOMPARE(linesOf(none.categories()), QStringList{"Alle Vorschriften"});
        CCategoryItemDlg all(db(), CCategories::allCategories, "x", m_frame);
        QCOMPARE(all.topics()->rowCount(), 0);
        CCategoryItemDlg neither(db(), CCategories::allCategories, "", m_frame);
        QCOMPARE(neither.topics()->rowCount(), 0);
        // With a definite category the kind plays no part: category 3 is of kind "n", and its
        // lines are listed although "g" is passed.
        CCategoryItemDlg one(db(), 3, "g", m_frame);
        QCOMPARE(linesOf(one.topics()), (QStringList{"Verwaist", "Zoll im Amtsblatt"}));
    }
};

// The test class is declared in a source file and not in a header, so its generated meta-object
// code has to be included below, after the class.
int main(int argc, char** argv)
{
    return viewertest::runWindowTests<WindowsTest>(argc, argv);
}

#include "WindowsTest.moc"

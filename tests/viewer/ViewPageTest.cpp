// The viewer's page on a fixture library: search terms marked, the find
// bar, copying, the topic-id help and the calculator, boxes and the context
// menu.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "tests/viewer/ViewFixture.h"

using namespace viewtest;

// QObject has to be the first base, as moc requires. Qt Test runs the private slots in the order
// of their declaration, all on the same running program, so a case has to load the topic it needs
// and close what it opens. A slot ending in _data supplies the rows for the slot of the same name.
class ViewPageTest : public QObject, public ViewFixture {
    Q_OBJECT

private slots:
    // If this check fails, Qt Test runs none of the cases.
    void initTestCase() { QVERIFY(start()); }

    void cleanupTestCase() { stop(); }

    // ------------------------------------------------------------ marks

    void termsAreMarked_data()
    {
        // Each row names a topic, the terms to mark in it and the expected inner HTML of its
        // element "t".
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("html");
        // In "aaaa" the first two letters are marked and the third is passed over. The one letter
        // left is too short for another match, so the last two stay plain.
        QTest::newRow("one character behind each mark") << "h1" << QStringList{"aa"} << marked("aa") + "aa";
        // One lower-case term finds all three spellings, umlaut included, and each mark keeps the
        // spelling of the page.
        QTest::newRow("any letter case") << "h2" << QStringList{text("über")}
                                         << marked(text("Über")) + " " + marked(text("über")) + " " +
                                                marked(text("ÜBER")) + text(" Fußgänger");
        QTest::newRow("inside a word") << "h2" << QStringList{text("GÄNG")}
                                       << text("Über über ÜBER Fuß") + marked(text("gäng")) + "er";
        // The gap between b and c is wider than the one between a and b, yet it yields one mark of
        // the same form.
        QTest::newRow("a blank") << "h3" << QStringList{" "} << "a" + marked(" ;") + "b" + marked(" ;") + "c";
        // Terms are applied in the order given: the second is found within the mark set by the
        // first, so the spans nest.
        QTest::newRow("inside an earlier mark")
            << "h4" << QStringList{text("Druckgerät"), text("gerät")}
            << markOpen + "Druck" + marked(text("gerät")) + markClose + "e";
        // The term is compared with the characters the reader sees; innerHTML then returns them
        // escaped.
        QTest::newRow("text, not markup") << "h5" << QStringList{"<b>"} << "x " + marked("&lt;b&gt;") + " y";
        // A line break and three blanks in the source match the single blank of the term, and the
        // mark encloses the source text unchanged.
        QTest::newRow("as the text reads") << "h6" << QStringList{text("zwei Wörter")}
                                           << marked(text("zwei\n   Wörter"));
    }

    // The terms have to be queued before the topic is loaded, because they are applied to the page
    // that arrives and are then used up.
    void termsAreMarked()
    {
        QFETCH(QString, topic);
        QFETCH(QStringList, terms);
        QFETCH(QString, html);
        for (const QString& term : terms) {
            std::string programText = term.toStdString();
            // The rows hold UTF-8, while the view takes its terms in the program's ANSI encoding;
            // the string is converted in place.
            Utf8ToAnsi(programText);
            m_view->AddHighlightTerm(programText);
        }
        show(topic.toLatin1().constData());
        QVERIFY(m_view->pendingHighlightTerms().empty());
        QCOMPARE(js("document.getElementById('t').innerHTML").toString(), html);
        // In h6 "zwei" and "Wörter" also stand in two neighbouring paragraphs, and that "zwei" has
        // to stay plain.
        if (topic == "h6")  // no match across paragraphs
            QCOMPARE(js("document.getElementById('u').innerHTML").toString(), QStringLiteral("zwei"));
    }

    // A marked word far down the page is scrolled into view.
    void firstMarkIsScrolledIntoView()
    {
        m_view->AddHighlightTerm("Zielwort");
        show("lang");
        // The rectangle is relative to the window, so top and bottom within its height mean that
        // the whole paragraph is visible. The scroll offset above 1000 shows that the page really
        // moved.
        QTRY_VERIFY(js("(function() { var r = document.getElementById('ziel').getBoundingClientRect();"
                       " return window.scrollY > 1000 && r.top >= 0 && r.bottom <= window.innerHeight; })()")
                        .toBool());
        // Without a mark the page starts at its top.
        show("s1");
        // The first load used up the term, so nothing is marked this time. Going through s1 makes
        // this a fresh load of the page.
        show("lang");
        // The offset is 0 at first in any case; the pause gives a late scroll the time to show
        // itself.
        QTest::qWait(100);
        QCOMPARE(js("window.scrollY").toInt(), 0);
    }

    void termsWaitForATopicPage()
    {
        show("b");
        m_view->AddHighlightTerm("Seite");
        // A popup shown at the top level and a page without a body leave them pending.
        m_view->page()->load(contentQUrl("normaris://topic/c?popup"));
        QTRY_COMPARE(js("document.body.innerText.trim()").toString(), QStringLiteral("Seite C"));
        // Leaves time for a late marking before the term is counted as still pending.
        QTest::qWait(50);
        QCOMPARE(m_view->pendingHighlightTerms().size(), 1u);
        // A queue of its own, so that the failing call below cannot touch the term pending in the
        // view.
        std::deque<std::string> terms{"x"};
        js("document.documentElement.removeChild(document.body); 0");
        QTRY_VERIFY(js("document.body === null").toBool());
        // Calls the wrapper directly to see its error, which arrives as an argument of the
        // callback and not as a throw from HighlightTerms.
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
        // A failed call leaves its terms in the queue.
        QCOMPARE(terms.size(), 1u);
        // The same topic, now loaded as an ordinary page, takes the term that has been pending
        // since the start of the case.
        show("c");
        QVERIFY(m_view->pendingHighlightTerms().empty());
        QCOMPARE(js("document.getElementById('t').innerHTML").toString(), marked("Seite") + " C");
    }

    void pageWrapperReportsWhatItCannotDo()
    {
        show("c");
        QString source;
        // Turns a callback's result into a number: the line carried by the exception, or 0 for a
        // null pointer, which means success. It also notes the source name, but only on failure.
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
        // -1 stands for "not called back yet" and so differs from the 0 of a success.
        int missing = -1;
        int present = -1;
        CNormarisPage page(m_view->webPage());
        page.CallScriptFunction("gibtsnicht", [&](std::exception_ptr e) { missing = lineOf(e); });
        page.CallScriptFunction("resize", [&](std::exception_ptr e) { present = lineOf(e); });
        QTRY_COMPARE(missing, 58);
        QTRY_COMPARE(present, 0);
        // Set by the missing function alone, since the successful call leaves source untouched.
        QCOMPARE(source, QStringLiteral(".\\NormarisPage"));
        try {
            // The constructor itself has to throw; QFAIL is reached only if it does not.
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
        // The focus may move only after the command has returned, hence the retry.
        QTRY_COMPARE(QApplication::focusWidget(), bar->field());
        QSignalSpy searched(bar, &CFindBar::searched);
        QTest::keyClicks(bar->field(), "Treffer");
        // Topic a holds the word three times, and the active match is counted from 1.
        QTRY_COMPARE(bar->matchCount(), 3);
        QTRY_COMPARE(bar->activeMatch(), 1);
        QCOMPARE(bar->matchText(), QStringLiteral("1 von 3"));
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QTRY_COMPARE(bar->activeMatch(), 2);
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(bar->activeMatch(), 1);
        // The field now reads "Trefferx", which the page does not contain.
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
        // A match left selected by the search would show up as the page's selection.
        const QString selection = QStringLiteral("window.getSelection().toString()");
        const QString scrolled = QStringLiteral("window.scrollY");
        const QString matchInView = QStringLiteral(
            "(function() { var r = document.getElementById('ziel').getBoundingClientRect();"
            " return window.scrollY > 1000 && r.top >= 0 && r.bottom <= window.innerHeight; })()");
        // One pass closes the bar with Escape, the other with its button; both have to leave the
        // page in the same state.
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
            // Time for a late jump or a late selection, either of which would break the checks
            // below.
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
        QCOMPARE(bar->matchCount(), 0);
        QVERIFY(bar->matchText().isEmpty());
        QVERIFY(bar->isVisible());
        // Enter searches the new page.
        QTest::keyClick(bar->field(), Qt::Key_Return);
        // Once in the heading and once in the paragraph; the term was still in the field.
        QTRY_COMPARE(bar->matchCount(), 2);
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QTest::qWait(300);
        QCOMPARE(js(selection).toString(), QString());
    }

    void letterZGoesBackButNotInAField()
    {
        show("b");
        show("c");
        // Key and mouse events have to go to the widget that takes the input for the view, which
        // is its focus proxy if it has one.
        QWidget* page = m_view->focusProxy() ? m_view->focusProxy() : m_view;
        page->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page);
        QTest::keyClick(page, Qt::Key_Z);
        QVERIFY(waitForTopic(m_view, "b"));

        m_frame->OnCommand(cmd::FindOnPage);
        QLineEdit* field = m_frame->findBar()->field();
        field->clear();
        // Taken before the key press: an unchanged size and address show that the letter went into
        // the field and caused no navigation.
        const std::size_t history = m_view->history().size();
        QTest::keyClick(field, Qt::Key_Z);
        QCOMPARE(field->text(), QStringLiteral("z"));
        QTest::qWait(200);
        QCOMPARE(m_view->history().size(), history);
        QCOMPARE(m_view->GetLocationURL(), std::string("normaris://topic/b"));
        // Closes the bar so that it does not stay open for the following cases.
        QTest::keyClick(field, Qt::Key_Escape);

        // Alt+Left goes back as well; Alt+Right is bound to nothing.
        show("c");
        // The binding has to exist and be disabled, which is not the same as having no binding.
        QVERIFY(accelerator(cmd::AltRight, QKeySequence(Qt::AltModifier | Qt::Key_Right)));
        QVERIFY(!accelerator(cmd::AltRight, QKeySequence(Qt::AltModifier | Qt::Key_Right))->isEnabled());
        accelerator(cmd::Back, QKeySequence(Qt::AltModifier | Qt::Key_Left))->trigger();
        QVERIFY(waitForTopic(m_view, "b"));
    }

    void copyNeedsASelection()
    {
        show("c");
        // The command's state follows the page's selection with a delay, so both states are
        // awaited.
        QTRY_VERIFY(!m_frame->IsCommandEnabled(cmd::Copy));
        m_frame->OnCommand(cmd::SelectAll);
        QTRY_VERIFY(m_frame->IsCommandEnabled(cmd::Copy));
        // Emptied first, so that text from an earlier copy cannot satisfy the check.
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
        // Three commands but two boxes: the calculator adds none.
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
        // With no text at all, the caption alone has to set the width.
        QTest::newRow("empty topic id") << "Aktuelle Topic-ID"
                                        << "";
        QTest::newRow("not found") << "Daten wurden nicht gefunden"
                                   << "Angeforderte Daten konnten nicht gefunden werden";
        // The opposite case, where the text and not the caption asks for the width.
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
        // messageBox() does not return while its box is open, so the timer has to find and close
        // the box from within the box's own event loop.
        connect(&closer, &QTimer::timeout, [&] {
            // Nothing is measured until the box is visible; the next tick, 20 ms later, tries
            // again.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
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
        // Restored before the first check, because a failed check returns at once and would leave
        // the real boxes in place for later cases.
        setMessageBoxFunction(previous);
        QVERIFY(shown);

        // A title bar shows the caption in a bold face beside an icon and
        // three buttons.
        QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        bold.setBold(true);
        // Allows 80 pixels for the icon and buttons. A caption 150 pixels wide needs 230; with a
        // text of 90 pixels the box may then be 230 to 480 wide.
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
        // Closed first, so that the popup found after the second click can only be the new one.
        m_frame->contextMenu()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        QTest::mouseClick(page, Qt::RightButton, Qt::ControlModifier, at);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(QApplication::activePopupWidget() != m_frame->contextMenu());
        QApplication::activePopupWidget()->close();
    }
};

// Returns the result of qExec, which is zero when all cases have passed.
int viewtest::runPageTests(int argc, char** argv)
{
    ViewPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ViewPageTest.moc"

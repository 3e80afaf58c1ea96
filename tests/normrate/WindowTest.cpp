/*
 * Runs the calculator's real windows under Qt Test, finding controls by object name and working
 * them with simulated clicks and keys. Before each test and each data row, init() installs a
 * recorder for dialog requests and starts the program; cleanup() takes both down again. Results
 * are read from what a user would see, the verdict label and widget states, and from the requests
 * collected in m_dialogs. The order of input matters in many tests, because choosing fired
 * equipment disables two of the lists and a verdict stays until something replaces or clears it.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <vector>

#include "normrate/FormMetrics.h"
#include "normrate/MessageDialog.h"
#include "normrate/Startup.h"
#include "tests/normrate/ProcedureCases.h"
#include "tests/support/TestEnv.h"

using namespace normrate;

namespace {

// These must equal the list entries character for character, because pick() searches with
// MatchExactly and the list tests compare whole strings.
const QString kVessel = QStringLiteral("Behälter (i.S. §5 Z1)");
const QString kFired = QStringLiteral("Befeuertes Druckgerät (i.S. §5 Z2)");
const QString kPiping = QStringLiteral("Rohrleitung (i.S. §5 Z3)");
const QString kGas = QStringLiteral("Gas (i.S. §5 Z1, lit. a)");
const QString kLiquid = QStringLiteral("Flüssigkeit (i.S. §5 Z1,3 lit. b)");
const QString kGroup1 = QStringLiteral("Gruppe 1 (i.S. §16(2) Z1)");
const QString kGroup2 = QStringLiteral("Gruppe 2 (i.S. §16(2) Z2)");

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Hidden windows count too, since topLevelWidgets() lists them regardless of visibility. Each
// comparison adds 0 or 1, so a second about window would show up as 2.
int tabouts()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<Tabout*>(widget) != nullptr;
    return count;
}

}  // namespace

class NormrateWindowTest : public QObject {
    Q_OBJECT

private:
    // Owns both windows. The main form is null after a start that opens only the about window, so
    // form() and the helpers built on it need a normal start.
    Windows m_windows;
    // Requests in the order they were made. Tests that expect exactly one must start from an empty
    // vector.
    std::vector<DialogRequest> m_dialogs;

    Tmain_form* form() const { return m_windows.mainForm.get(); }
    template <typename T>
    T* control(const char* name) const
    {
        // The search is recursive, so controls inside the group box are found as well as direct
        // children of the form.
        T* widget = form()->findChild<T*>(QLatin1String(name));
        // QVERIFY cannot be used here because it returns without a value, and this function has to
        // return a widget. qFatal stops the run instead of letting callers dereference null.
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QComboBox* list(const char* name) const { return control<QComboBox>(name); }
    QLineEdit* field(const char* name) const { return control<QLineEdit>(name); }
    QLabel* label(const char* name) const { return control<QLabel>(name); }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }

    // As the user does it: open the list and confirm an item.
    void pick(const char* name, const QString& text)
    {
        QComboBox* box = list(name);
        const int index = box->findText(text, Qt::MatchExactly);
        // On failure this leaves only pick(); the calling test carries on with the failure already
        // recorded.
        QVERIFY2(index >= 0, qPrintable(text));
        box->showPopup();
        QAbstractItemView* view = box->view();
        // This only moves the highlight in the open list. The Return key below is what commits the
        // choice, so the program's own handlers run as they do for a user.
        view->setCurrentIndex(box->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        // Retries while processing events, since the popup may commit the choice only after the
        // key press has returned.
        QTRY_COMPARE(box->currentText(), text);
    }

    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Replaces both texts outright and sends no key events. The texts are passed as written, so
    // the decimal separator must suit the current default locale.
    void type(const char* pressure, const char* size)
    {
        field("p")->setText(QString::fromUtf8(pressure));
        field("dn")->setText(QString::fromUtf8(size));
    }

    QString verdict() const { return label("ergebnis")->text(); }

    void verifyAlignedToField(const char* labelName, const char* fieldName)
    {
        QLabel* l = label(labelName);
        // A width equal to the size hint shows that the label was resized for its current text,
        // not left at the width of an earlier one.
        QCOMPARE(l->width(), l->sizeHint().width());
        // The right edge is the fixed one: with the field at x = 98 the label must end at 91, so a
        // shorter text moves its left edge to the right.
        QCOMPARE(l->x() + l->width(), field(fieldName)->x() - 7);
    }

private slots:
    void init()
    {
        // Fixes the decimal point regardless of the machine's settings; tests that need a comma
        // switch the locale themselves.
        QLocale::setDefault(QLocale::c());
        // A name the program would not set itself, so that a later "normrate" proves that
        // startNormrate() assigned it.
        QCoreApplication::setApplicationName(QStringLiteral("normrate_window_test"));
        m_dialogs.clear();
        // Installed before the start so that a message raised while starting is recorded too. The
        // lambda holds this object, which is why cleanup() replaces it with an empty function.
        setDialogFunction([this](const DialogRequest& request) { m_dialogs.push_back(request); });
        m_windows = startNormrate({QStringLiteral("normrate")});
        QVERIFY(form());
        QVERIFY(QTest::qWaitForWindowExposed(form()));
    }

    void cleanup()
    {
        // The windows go first, while the recorder is still in place to take anything they report
        // on closing.
        m_windows = Windows{};
        setDialogFunction({});
        QLocale::setDefault(QLocale::system());
    }

    void formLayout()
    {
        QCOMPARE(form()->objectName(), QStringLiteral("main_form"));
        QVERIFY(form()->windowTitle().endsWith(QStringLiteral(" - Einstufungsrechner DDGV")));
        QCOMPARE(form()->size(), QSize(scaled(494), scaled(308)));
        // Equal limits mean the window cannot be resized.
        QCOMPARE(form()->minimumSize(), form()->maximumSize());
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("normrate"));

        QCOMPARE(button("Button2")->text(), QStringLiteral("Berechnen"));
        QVERIFY(button("Button2")->isDefault());
        QCOMPARE(button("Button4")->text(), QStringLiteral("Löschen"));
        QCOMPARE(button("Button3")->text(), QStringLiteral("Über..."));
        QCOMPARE(button("Button1")->text(), QStringLiteral("Beenden"));
        QCOMPARE(button("Button2")->geometry(), scaledRect(364, 20, 110, 30));
        QCOMPARE(list("a")->geometry(), scaledRect(98, 20, 238, 24));
        QCOMPARE(field("dn")->geometry(), scaledRect(98, 177, 120, 24));
        QCOMPARE(control<QGroupBox>("combo")->title(), QStringLiteral("Eingaben"));
        QCOMPARE(list("a")->parentWidget()->objectName(), QStringLiteral("combo"));
        QCOMPARE(label("Label6")->text(), QStringLiteral("Einstufung: "));
        QVERIFY(label("ergebnis")->font().bold());
        QVERIFY(!label("Label1")->font().bold());  // not the group box's bold title

        // Window order first, then the group's.
        QStringList chain;
        // The focus chain is a ring, so the walk ends on returning to its starting button. Labels
        // and other widgets that Tab skips are part of the ring and are filtered out by their
        // focus policy.
        QWidget* widget = button("Button2");
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != button("Button2"));
        QCOMPARE(chain, (QStringList{"Button2", "Button4", "Button3", "a", "b", "c", "p", "dn", "Button1"}));
        QCOMPARE(form()->focusWidget(), button("Button2"));
    }

    void listsSortedWithNothingChosen()
    {
        // Alphabetical order puts "Befeuertes" before "Behälter", as f comes before h, although
        // the vessel is the first kind in the numbering of the texts.
        QCOMPARE(itemsOf(list("a")), (QStringList{kFired, kVessel, kPiping}));
        QCOMPARE(itemsOf(list("b")), (QStringList{kLiquid, kGas}));
        QCOMPARE(itemsOf(list("c")), (QStringList{kGroup1, kGroup2}));
        for (const char* name : {"a", "b", "c"}) {
            QCOMPARE(list(name)->currentIndex(), -1);
            QCOMPARE(list(name)->currentText(), QString());
            QVERIFY(!list(name)->isEditable());
        }
        QCOMPARE(verdict(), QString());
    }

    void closedListsShowTheirLongestItem()
    {
        // The font size the lists were designed with, used below as the upper limit for the closed
        // list and as the exact size for the open one.
        const int designed = designFont(15).pixelSize();
        for (const char* name : {"a", "b", "c"}) {
            QComboBox* box = list(name);
            QCOMPARE(box->width(), scaled(238));
            // initFrom() fills in only the general widget state. The combo box fields have to be
            // set by hand, or the style could compute the text area for a different kind of box.
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = false;
            option.frame = box->hasFrame();
            // Where the closed list draws its text.
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            for (const QString& item : itemsOf(box)) {
                const int width = box->fontMetrics().horizontalAdvance(item);
                // Two pixels of the text area are kept free, so an item that fits exactly still
                // fails.
                QVERIFY2(width <= field.width() - 2,
                         qPrintable(QStringLiteral("%1: %2 > %3").arg(item).arg(width).arg(field.width() - 2)));
            }
            // Only a little smaller than designed, and only when closed.
            QVERIFY(box->font().pixelSize() <= designed);
            // At least 80 percent of the design size, in whole numbers: for a design size of 15,
            // 12 passes (120 against 120) and 11 fails (110).
            QVERIFY(box->font().pixelSize() * 10 >= designed * 8);
            QCOMPARE(box->view()->font().pixelSize(), designed);
        }
    }

    void sizeLabelFollowsEquipment()
    {
        // Every label ends 7 pixels before its input.
        const std::pair<const char*, QWidget*> pairs[] = {
            {"Label1", list("a")}, {"Label2", list("b")}, {"Label3", list("c")},
            {"Label4", field("p")}, {"dnlabel", field("dn")}};
        for (const auto& [name, input] : pairs)
            QCOMPARE(label(name)->x() + label(name)->width(), input->x() - 7);

        QCOMPARE(label("dnlabel")->text(), QStringLiteral("DN/V [mm/l]: "));
        verifyAlignedToField("dnlabel", "dn");

        // Piping comes up twice, so the label is checked changing in both directions, to a longer
        // text and to a shorter one.
        const std::pair<QString, QString> steps[] = {
            {kPiping, QStringLiteral("DN [mm]: ")},
            {kVessel, QStringLiteral("V [l]: ")},
            {kPiping, QStringLiteral("DN [mm]: ")},
            {kFired, QStringLiteral("V [l]: ")},
        };
        for (const auto& [kind, text] : steps) {
            pick("a", kind);
            QCOMPARE(label("dnlabel")->text(), text);
            verifyAlignedToField("dnlabel", "dn");
        }

        // "Löschen" leaves the label as it is.
        click("Button4");
        // The choice is gone, but the label keeps the volume text from the last step, fired
        // equipment.
        QCOMPARE(list("a")->currentText(), QString());
        QCOMPARE(label("dnlabel")->text(), QStringLiteral("V [l]: "));
    }

    void firedEquipmentGreysFluidAndGroup()
    {
        // Fluid and group must be chosen first, because fired equipment disables both lists.
        pick("b", kGas);
        pick("c", kGroup2);
        // Despite its name this is the Base colour, the background of an enabled list.
        const QColor window = QGuiApplication::palette().color(QPalette::Base);
        const QColor light3d = QGuiApplication::palette().color(QPalette::Midlight);
        QCOMPARE(list("b")->palette().color(QPalette::Base), window);

        pick("a", kFired);
        for (const char* name : {"b", "c"}) {
            QVERIFY(!list(name)->isEnabled());
            // The Disabled group is asked for by name because that is the one drawn while the list
            // is greyed.
            QCOMPARE(list(name)->palette().color(QPalette::Disabled, QPalette::Base), light3d);
        }
        // Greying keeps the earlier choices; only the clear button removes them.
        QCOMPARE(list("b")->currentText(), kGas);
        QCOMPARE(list("c")->currentText(), kGroup2);

        // Cleared, but still greyed until another kind is picked.
        click("Button4");
        QCOMPARE(list("b")->currentText(), QString());
        QVERIFY(!list("b")->isEnabled());
        QVERIFY(!list("c")->isEnabled());

        pick("a", kVessel);
        for (const char* name : {"b", "c"}) {
            QVERIFY(list(name)->isEnabled());
            QCOMPARE(list(name)->palette().color(QPalette::Base), window);
        }
    }

    void verdictStaysAfterMessageOrNoVerdict()
    {
        pick("a", kFired);
        type("10", "5");
        click("Button2");
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));
        QCOMPARE(label("ergebnis")->width(), label("ergebnis")->sizeHint().width());
        // Repeating the calculation with unchanged input must give the same verdict and no
        // message.
        click("Button2");
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));
        QVERIFY(m_dialogs.empty());

        // A vessel with no fluid chosen has no verdict: nothing shown, nothing changed.
        pick("a", kVessel);
        click("Button2");
        QVERIFY(m_dialogs.empty());
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));

        struct Row {
            const char* pressure;
            const char* size;
            QString caption;
            DialogIcon icon;
            QString text;
        };
        // Each row trips a different check: an empty field, a negative number, text that is no
        // number, and a well-formed number out of range, as 1E39 exceeds the single-precision
        // maximum of about 3.4E38.
        const Row rows[] = {
            {"", "5", "Information", DialogIcon::Information, "Es wurden nicht alle Felder ausgefüllt"},
            {"-1", "5", "Fehler", DialogIcon::Error, "Negative Eingabewerte sind nicht zulässig"},
            {"abc", "5", "normrate", DialogIcon::Error, "'abc' ist kein gültiger Fließkommawert."},
            {"1E39", "5", "normrate", DialogIcon::Error, "Überlauf bei Fließkommaoperation."},
        };
        for (const Row& row : rows) {
            // Without this the count below would include the messages of earlier rows.
            m_dialogs.clear();
            type(row.pressure, row.size);
            click("Button2");
            QCOMPARE(m_dialogs.size(), size_t(1));
            QCOMPARE(m_dialogs[0].caption, row.caption);
            QCOMPARE(m_dialogs[0].text, row.text);
            QVERIFY(m_dialogs[0].icon == row.icon);
            QCOMPARE(m_dialogs[0].owner, form());
            // The verdict still comes from the calculation before the loop; a refused input does
            // not erase it.
            QCOMPARE(verdict(), QStringLiteral("Kategorie I"));
        }

        click("Button4");
        QCOMPARE(verdict(), QString());
        QCOMPARE(field("p")->text(), QString());
        QCOMPARE(field("dn")->text(), QString());
    }

    void decimalSeparatorOfTheLocale()
    {
        pick("a", kVessel);
        pick("b", kGas);
        pick("c", kGroup1);

        // Changed while the form is already open, so the separator has to be looked up when
        // calculating, not remembered from the start.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
        type("0,8", "62,5");
        click("Button2");
        QCOMPARE(verdict(), QStringLiteral("Kategorie II"));
        // Pressure times size is 50 here, as it was for 0,8 and 62,5, yet the category differs, so
        // the verdict does not rest on the product alone.
        type("2,5", "20");
        click("Button2");
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));
        // Under the comma locale a point is refused rather than read as a separator, and the
        // previous verdict stays.
        type("0.8", "62,5");
        click("Button2");
        QCOMPARE(m_dialogs.size(), size_t(1));
        QCOMPARE(m_dialogs[0].text, QStringLiteral("'0.8' ist kein gültiger Fließkommawert."));
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));

        QLocale::setDefault(QLocale::c());
        type("0.8", "62.5");
        click("Button2");
        QCOMPARE(verdict(), QStringLiteral("Kategorie II"));
    }

    // The whole table through the window, as a user would enter each row.
    void everyRowOfTheProcedureTable_data()
    {
        // Rows carry only their position in kProcedureCases, so the numbering here must follow the
        // table's order for the test to fetch the right case.
        QTest::addColumn<int>("index");
        int index = 0;
        for (const auto& row : normrate::test::kProcedureCases)
            QTest::newRow(row.name) << index++;
    }

    void everyRowOfTheProcedureTable()
    {
        using namespace normrate::test;
        QFETCH(int, index);
        const ProcedureCase& row = kProcedureCases[index];
        // Set for each row separately; init() returns to the C locale before the next one.
        QLocale::setDefault(QString::fromUtf8(row.separator) == QLatin1String(",")
                                ? QLocale(QLocale::German, QLocale::Austria)
                                : QLocale::c());

        // Fluid and group first, then the equipment, which may grey them.
        if (row.fluid != F::None)
            pick("b", QString::fromUtf8(itemText(row.fluid)));
        if (row.group != G::None)
            pick("c", QString::fromUtf8(itemText(row.group)));
        if (row.equipment != E::None)
            pick("a", QString::fromUtf8(itemText(row.equipment)));
        type(row.pressure, row.size);
        click("Button2");

        const Expected& expected = row.expected;
        // An empty verdict can be expected because every row runs on a newly started form, with
        // nothing left over from the row before.
        QCOMPARE(verdict(), expected.verdict ? QString::fromUtf8(verdictText(*expected.verdict)) : QString());
        if (!expected.kind) {
            QCOMPARE(m_dialogs.size(), size_t(0));
            return;
        }
        QCOMPARE(m_dialogs.size(), size_t(1));
        QCOMPARE(m_dialogs[0].text, QString::fromStdString(expected.text));
        // Kinds other than Information and Error are expected under the program's name, the
        // caption that verdictStaysAfterMessageOrNoVerdict() also requires for "abc" and 1E39.
        const QString caption = *expected.kind == K::Information ? QStringLiteral("Information")
                                : *expected.kind == K::Error     ? QStringLiteral("Fehler")
                                                                 : QStringLiteral("normrate");
        QCOMPARE(m_dialogs[0].caption, caption);
    }

    void enterInAFieldCalculates()
    {
        pick("a", kFired);
        type("33", "3");
        field("dn")->setFocus();
        // Return in a field reaches the dialog's default button, which formLayout() checks is the
        // calculate button.
        QTest::keyClick(field("dn"), Qt::Key_Return);
        QCOMPARE(verdict(), QStringLiteral("Kategorie IV"));

        type("10", "5");
        QTest::keyClick(field("p"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));

        // Escape is not a way out of the calculator.
        QTest::keyClick(field("p"), Qt::Key_Escape);
        QVERIFY(form()->isVisible());
    }

    void aboutWindowIsSingleAndNotModal()
    {
        Tabout* about = m_windows.about.get();
        // The window already exists after the start and is merely hidden, so this pointer stays
        // good through every show and close below.
        QVERIFY(!about->isVisible());
        QCOMPARE(about->objectName(), QStringLiteral("about"));
        QCOMPARE(about->windowTitle(), QStringLiteral("Über..."));
        QCOMPARE(about->size(), QSize(scaled(429), scaled(317)));

        click("Button3");
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        // A second click while it is open must reuse the window, not create another.
        click("Button3");
        QVERIFY(about->isVisible());
        QCOMPARE(tabouts(), 1);

        // The calculator stays usable meanwhile.
        pick("a", kFired);
        type("10", "5");
        click("Button2");
        QCOMPARE(verdict(), QStringLiteral("Kategorie I"));

        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QVERIFY(form()->isVisible());
        // Closing with Ok does not use the window up; the same one can be shown again.
        click("Button3");
        QVERIFY(about->isVisible());
        QCOMPARE(tabouts(), 1);
    }

    void quitClosesTheCalculator()
    {
        // Attached before the click, or the signal would be missed. The form can still be queried
        // after closing because m_windows owns it.
        QSignalSpy finished(form(), &QDialog::finished);
        click("Button1");
        QVERIFY(!form()->isVisible());
        QCOMPARE(finished.count(), 1);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("aboutOnly");
        // The first entry is the program name. Only an exact, lower-case "info" in the third entry
        // opens the about window alone; case and trailing blanks count, and further entries are
        // ignored.
        QTest::newRow("none") << QStringList{"normrate"} << false;
        QTest::newRow("info first") << QStringList{"normrate", "info"} << false;
        QTest::newRow("info second") << QStringList{"normrate", "x", "info"} << true;
        QTest::newRow("Info second") << QStringList{"normrate", "x", "Info"} << false;
        QTest::newRow("info second, more after") << QStringList{"normrate", "x", "info", "y"} << true;
        QTest::newRow("info with blank") << QStringList{"normrate", "x", "info "} << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, aboutOnly);
        // Drops the windows init() opened, as tabouts() would otherwise count their about window
        // too.
        m_windows = Windows{};
        // The start in init() has already set the name to "normrate", so it is reset to show
        // whether this start changes it.
        QCoreApplication::setApplicationName(QStringLiteral("normrate_window_test"));

        Windows windows = startNormrate(arguments);
        QVERIFY(windows.about);
        QCOMPARE(tabouts(), 1);
        if (aboutOnly) {
            QVERIFY(!windows.mainForm);
            QVERIFY(windows.about->isVisible());
            // A start that shows only the about window leaves the application name alone.
            QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("normrate_window_test"));
            QSignalSpy finished(windows.about.get(), &QDialog::finished);
            QTest::mouseClick(windows.about->findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
            QCOMPARE(finished.count(), 1);
        } else {
            QVERIFY(windows.mainForm);
            QVERIFY(windows.mainForm->isVisible());
            QVERIFY(!windows.about->isVisible());
            QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("normrate"));
        }
    }
};

int main(int argc, char** argv)
{
    normaris::test::isolateHome();
    QApplication app(argc, argv);
    // Declared after the application so that it is destroyed first, along with any widgets it
    // still owns.
    NormrateWindowTest test;
    // The result is the number of failed tests, so any failure gives a non-zero exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"

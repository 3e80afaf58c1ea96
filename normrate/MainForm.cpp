/*
 * Builds the calculator window in design pixels, hands the user's entries to evaluate() and shows
 * what comes back, as a message box and as text in ergebnis. The constructor creates and connects
 * the controls, then calls FormCreate, which fills, sorts and fits the three lists. The list texts
 * tie the window to the rules: they come from itemText and go back through functions that match
 * them exactly, so they must not be altered in between. A choice in a runs aChange, which adapts
 * the label of dn and the state of b and c; Button2Click reads all five inputs afresh each time.
 */
#include "normrate/MainForm.h"

#include <QCollator>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "normrate/AboutForm.h"
#include "normrate/AppIcon.h"
#include "normrate/Classification.h"
#include "normrate/FormMetrics.h"
#include "normrate/MessageDialog.h"

using namespace normrate;

namespace {

// The two numbers of the last calculation, as far as it got.
Real48 g_pressure;
Real48 g_size;

// The length is passed along because a string_view need not end in a zero byte.
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The parent owns the label. The font is set before adjustSize, which measures the text with it;
// in the other order the label would keep a size measured in the inherited font.
QLabel* makeLabel(const QString& text, QWidget* parent, const char* name, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(designFont(15));
    placeAt(label, left, top);
    label->adjustSize();
    return label;
}

// The closed list shows its longest item in full within the designed width:
// where the face standing in for the designed one is wider, the closed list
// takes a slightly smaller size (the open list keeps the designed one), and
// only what still does not fit is elided rather than run under the arrow.
class FittedList : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Call once the items are in.
    void fitToItems()
    {
        // textRect depends on the list's geometry, so this must follow setGeometry as well as the
        // filling. The sizes tried run from the designed one down to 80 percent of it, rounded up:
        // for 12 pixels, (96 + 9) / 10 = 10, so 12, 11 and 10. If none fits, the smallest stays
        // and paintEvent elides the text.
        const QFont designed = designFont(15);
        const int room = textRect().width();
        const int smallest = (designed.pixelSize() * 8 + 9) / 10;
        QFont font = designed;
        for (int size = designed.pixelSize(); size >= smallest; --size) {
            font.setPixelSize(size);
            const QFontMetrics metrics(font);
            int widest = 0;
            for (int i = 0; i < count(); ++i)
                widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
            if (widest <= room)
                break;
        }
        setFont(font);
        view()->setFont(designed);
    }

protected:
    // Replaces the painting of QComboBox so that the text can be shortened between filling the
    // option and drawing the label. A text that fits comes back from elidedText unchanged.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRect().width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    // Where the closed list draws its text.
    QRect textRect() const
    {
        // fitToItems measures against this rectangle and paintEvent elides to it. Both must use
        // the same one, or a text found to fit could still be cut.
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
            .adjusted(1, 0, -1, 0);
    }
};

// The result is always a FittedList, although the return type says QComboBox; the static_cast in
// FormCreate relies on that.
QComboBox* makeList(QWidget* parent, const char* name, int left, int top)
{
    auto* list = new FittedList(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(false);
    list->setFont(designFont(15));
    list->setGeometry(scaledRect(left, top, 238, 24));
    // The plain delegate honours the item height set per item.
    list->setItemDelegate(new QStyledItemDelegate(list));
    return list;
}

QLineEdit* makeField(QWidget* parent, const char* name, int left, int top)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(designFont(15));
    field->setGeometry(scaledRect(left, top, 120, 24));
    return field;
}

// No font is set here, so the buttons inherit the form's font of height 14, while labels, lists
// and fields set 15 themselves.
QPushButton* makeButton(const QString& text, QWidget* parent, const char* name, int left, int top, int width,
                        int height)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(scaledRect(left, top, width, height));
    return button;
}

// A sorted list: items in the locale's order, ignoring case, nothing chosen.
void fillSorted(QComboBox* list, QStringList items)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(items.begin(), items.end(),
              [&](const QString& x, const QString& y) { return collator.compare(x, y) < 0; });
    // Clearing first lets a repeated call replace the items instead of adding to them.
    list->clear();
    list->addItems(items);
    for (int i = 0; i < list->count(); ++i)
        list->setItemData(i, QSize(0, scaled(16)), Qt::SizeHintRole);
    // Adding items to an empty list makes the first one current, so the choice has to be removed
    // after addItems, not before.
    list->setCurrentIndex(-1);
}

void paintList(QComboBox* list, QPalette::ColorRole systemColour)
{
    // The colour is read from the application's palette, not the list's, so an earlier call cannot
    // influence it. All three colour groups are then set, because a disabled list draws from
    // Disabled and would otherwise keep its former colour.
    const QColor colour = QGuiApplication::palette().color(systemColour);
    QPalette palette = list->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Button, colour);
    }
    list->setPalette(palette);
}

}  // namespace

Tmain_form::Tmain_form(QWidget* parent) : QDialog(parent, kFormFlags)
{
    setObjectName(QStringLiteral("main_form"));
    setWindowTitle(QStringLiteral("Klarwerk Normrate - Einstufungsrechner DDGV"));
    setFont(designFont(14));
    // On a 96 dpi screen the factor is 96 / 120 = 0.8, which makes the window 395 by 246 pixels.
    setFixedSize(scaled(494), scaled(308));
    setSizeGripEnabled(false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(scaledRect(404, 187, 40, 41));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(programPixmap(scaled(40)));

    Label6 = new QLabel(QStringLiteral("Einstufung: "), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(designFont(15, true));
    Label6->setGeometry(scaledRect(10, 266, 80, 16));

    ergebnis = new QLabel(this);
    ergebnis->setObjectName(QStringLiteral("ergebnis"));
    ergebnis->setFont(designFont(15, true));
    QPalette green = ergebnis->palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    ergebnis->setPalette(green);
    placeAt(ergebnis, 98, 266);
    ergebnis->adjustSize();

    Button1 = makeButton(QStringLiteral("Beenden"), this, "Button1", 364, 138, 110, 31);
    Button2 = makeButton(QStringLiteral("Berechnen"), this, "Button2", 364, 20, 110, 30);
    Button2->setDefault(true);

    combo = new QGroupBox(QStringLiteral("Eingaben"), this);
    combo->setObjectName(QStringLiteral("combo"));
    combo->setFont(designFont(15, true));
    combo->setGeometry(scaledRect(10, 10, 346, 237));

    // Children of combo are placed relative to its corner at 10, 10: list a at 98, 20 lies at 108,
    // 30 of the form, before scaling.
    Label1 = makeLabel(QStringLiteral("Druckgerät: "), combo, "Label1", 20, 30);
    Label2 = makeLabel(QStringLiteral("Fluid: "), combo, "Label2", 59, 69);
    Label3 = makeLabel(QStringLiteral("Fluidgruppe: "), combo, "Label3", 10, 108);
    Label4 = makeLabel(QStringLiteral("Druck [bar]: "), combo, "Label4", 20, 148);
    dnlabel = makeLabel(QStringLiteral("DN/V [mm/l]: "), combo, "dnlabel", 10, 187);
    a = makeList(combo, "a", 98, 20);
    b = makeList(combo, "b", 98, 59);
    c = makeList(combo, "c", 98, 98);
    p = makeField(combo, "p", 98, 138);
    dn = makeField(combo, "dn", 98, 177);

    Button3 = makeButton(QStringLiteral("Über..."), this, "Button3", 364, 98, 110, 31);
    Button4 = makeButton(QStringLiteral("Löschen"), this, "Button4", 364, 59, 110, 31);

    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back. Without it, Tab would follow the order of creation, in which Button1 precedes
    // Button2.
    setTabOrder(Button2, Button4);
    setTabOrder(Button4, Button3);
    setTabOrder(Button3, a);
    setTabOrder(a, b);
    setTabOrder(b, c);
    setTabOrder(c, p);
    setTabOrder(p, dn);
    setTabOrder(dn, Button1);
    Button2->setFocus();

    connect(Button1, &QPushButton::clicked, this, &Tmain_form::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tmain_form::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tmain_form::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tmain_form::Button4Click);
    // Only a choice of the user counts, not a list emptied by "Löschen".
    connect(a, &QComboBox::activated, this, &Tmain_form::aChange);

    // This has to wait until a, b and c exist.
    FormCreate();
}

void Tmain_form::FormCreate()
{
    // The order inside the braces has no effect on the display, since fillSorted sorts. Fitting
    // measures the items and therefore comes after filling.
    QStringList kinds, states, groups;
    for (auto kind : {EquipmentKind::Vessel, EquipmentKind::Fired, EquipmentKind::Piping})
        kinds << fromUtf8(itemText(kind));
    for (auto state : {FluidState::Liquid, FluidState::Gas})
        states << fromUtf8(itemText(state));
    for (auto group : {FluidGroup::Group1, FluidGroup::Group2})
        groups << fromUtf8(itemText(group));
    fillSorted(a, kinds);
    fillSorted(b, states);
    fillSorted(c, groups);
    for (QComboBox* list : {a, b, c})
        static_cast<FittedList*>(list)->fitToItems();
    paintList(b, QPalette::Base);
    paintList(c, QPalette::Base);
}

void Tmain_form::rightAlign(QLabel* label, QWidget* input)
{
    // The label is first resized to its present text, since its width decides the new left edge: a
    // field at x = 98 and a label 60 wide give 98 - 7 - 60 = 31. Both need the same parent for
    // their x values to be comparable.
    label->adjustSize();
    label->move(input->x() - 7 - label->width(), label->y());
}

// The constructor leaves the labels at their designed positions; this shifts them sideways
// according to their measured widths.
void Tmain_form::alignInputLabels()
{
    rightAlign(Label1, a);
    rightAlign(Label2, b);
    rightAlign(Label3, c);
    rightAlign(Label4, p);
    rightAlign(dnlabel, dn);
}

void Tmain_form::aChange()
{
    // Every kind except piping gets the volume label, including None.
    const EquipmentKind kind = equipmentFromText(toUtf8(a->currentText()));
    dnlabel->setText(kind == EquipmentKind::Piping ? QStringLiteral("DN [mm]: ") : QStringLiteral("V [l]: "));
    rightAlign(dnlabel, dn);

    // Fired equipment has no fluid or group; the choices stay for the next kind.
    const bool fired = kind == EquipmentKind::Fired;
    for (QComboBox* list : {b, c}) {
        list->setEnabled(!fired);
        paintList(list, fired ? QPalette::Midlight : QPalette::Base);
    }
}

void Tmain_form::Button1Click()
{
    close();
}

void Tmain_form::Button2Click()
{
    // A list without a choice yields None. A disabled list still reports its text, so a fluid and
    // group chosen earlier are passed on for fired equipment too.
    const Inputs inputs{equipmentFromText(toUtf8(a->currentText())), fluidFromText(toUtf8(b->currentText())),
                        groupFromText(toUtf8(c->currentText())), toUtf8(p->text()), toUtf8(dn->text())};
    const Outcome outcome = evaluate(inputs, toUtf8(QLocale().decimalPoint()));
    if (outcome.pressure)
        g_pressure = *outcome.pressure;
    if (outcome.size)
        g_size = *outcome.size;

    // The real message box returns only once it is closed, so a verdict would appear after that.
    // Without a verdict, ergebnis keeps its earlier text.
    if (outcome.message) {
        DialogRequest request;
        request.text = fromUtf8(outcome.message->text);
        request.owner = this;
        switch (outcome.message->kind) {
        case MessageKind::Information:
            request.caption = QStringLiteral("Information");
            request.icon = DialogIcon::Information;
            break;
        case MessageKind::Error:
            request.caption = QStringLiteral("Fehler");
            request.icon = DialogIcon::Error;
            break;
        case MessageKind::ConversionError:
        case MessageKind::Overflow:
            request.caption = QCoreApplication::applicationName();
            request.icon = DialogIcon::Error;
            break;
        }
        showDialog(request);
    }
    if (outcome.verdict)
        setResult(fromUtf8(verdictText(*outcome.verdict)));
}

void Tmain_form::Button3Click()
{
    if (!m_about)
        return;
    // show has no effect on a window that is already visible; raise and activateWindow bring it
    // forward from behind others.
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void Tmain_form::Button4Click()
{
    // setCurrentIndex does not emit activated, so aChange does not run: the label of dn and the
    // state of b and c stay as the last choice in a left them.
    a->setCurrentIndex(-1);
    b->setCurrentIndex(-1);
    c->setCurrentIndex(-1);
    p->clear();
    dn->clear();
    setResult(QString());
}

// Within this class the name hides QDialog::setResult(int). No layout manages the label, so it
// must be resized here or a longer text would be cut off.
void Tmain_form::setResult(const QString& text)
{
    ergebnis->setText(text);
    ergebnis->adjustSize();
}

// Other keys go on to QDialog, where Enter presses the default button: Button2, unless another
// button has the focus.
void Tmain_form::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button, so Escape does not close the calculator.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

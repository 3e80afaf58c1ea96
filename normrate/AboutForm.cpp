/*
 * Builds the small fixed-size About window and handles its two ways of being dismissed. The
 * constructor creates the picture, three text labels and the Ok button as children of the dialog,
 * which therefore deletes them. A click on Ok reaches OkClick, while key presses pass through
 * keyPressEvent before QDialog sees them.
 */
#include "normrate/AboutForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "normrate/AppIcon.h"
#include "normrate/FormMetrics.h"

using namespace normrate;

Tabout::Tabout(QWidget* parent) : QDialog(parent, kFormFlags)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("Über..."));
    setFont(designFont(14));
    setFixedSize(scaled(429), scaled(317));
    setSizeGripEnabled(false);
    placeAt(this, 317, 116);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(scaledRect(185, 20, 40, 40));
    Image1->setAlignment(Qt::AlignCenter);
    // Drawn at the scaled length of the label's 40-unit side, so the picture needs no stretching.
    Image1->setPixmap(programPixmap(scaled(40)));

    Label1 = new QLabel(QStringLiteral("© Klarwerk"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(scaledRect(126, 108, 145, 16));
    Label1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(QStringLiteral("Normrate für Normaris, Version 2.0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(scaledRect(39, 138, 347, 16));
    Label2->setAlignment(Qt::AlignCenter);

    StaticText1 = new QLabel(QStringLiteral("Normaris"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(scaledRect(155, 69, 102, 30));
    StaticText1->setFont(designFont(23, true, true, QStringLiteral("Arial")));
    QPalette navy = StaticText1->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    StaticText1->setPalette(navy);

    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setGeometry(scaledRect(161, 263, 92, 31));
    connect(Ok, &QPushButton::clicked, this, &Tabout::OkClick);
    Ok->setFocus();
}

void Tabout::OkClick()
{
    // Closing only hides the dialog unless Qt::WA_DeleteOnClose is set, so the same object can be
    // shown again.
    close();
}

void Tabout::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button, so Escape does not close the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Other keys, and Escape with a modifier, keep QDialog's handling, such as Enter pressing the
    // default button.
    QDialog::keyPressEvent(event);
}

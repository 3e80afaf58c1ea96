/*
 * Shows the print dialog and runs the longer of its two jobs. Choosing the current page just
 * closes the dialog as accepted, and no printing for it happens here. The whole regulation is
 * printed from inside the dialog through m_printWhole, with the buttons disabled and m_busy set so
 * that the dialog stays open until the call returns. Meanwhile showProgress can update the bar and
 * the waiting text.
 */
#include "viewer/Pall.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/AppFunctions.h"
#include "app/DialogUnits.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"

CPall::CPall(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pall"));
    setWindowTitle(QStringLiteral("Drucken"));
    // A fixed box with a caption and a close button, as the program's dialogs are.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setFixedHeight(dialogUnitsY(this, 9));
    // Takes no space while hidden, so the dialog grows when showProgress first shows it.
    m_progress->hide();

    auto* icon = new QLabel(this);
    const int iconSize = dialogUnitsY(this, 20);
    // Falls back to the style's question icon where the icon theme has no printer.
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("document-print"),
                                     style()->standardIcon(QStyle::SP_MessageBoxQuestion))
                        .pixmap(iconSize, iconSize));
    icon->setFixedSize(dialogUnits(this, 21, 20));
    auto* question = new QLabel(QString::fromUtf8("Möchten Sie die aktuelle Seite oder\n"
                                                  "die gesamte Vorschrift ausdrucken?"),
                                this);
    question->setObjectName(QStringLiteral("question"));

    m_wait = new QLabel(QStringLiteral("BITTE WARTEN..."), this);
    m_wait->setObjectName(QStringLiteral("wait"));
    m_wait->setAlignment(Qt::AlignCenter);
    QSizePolicy keepPlace = m_wait->sizePolicy();
    // The hidden line keeps its room, so showing it does not shift the buttons.
    keepPlace.setRetainSizeWhenHidden(true);
    m_wait->setSizePolicy(keepPlace);
    m_wait->hide();

    m_currentPage = new QPushButton(QStringLiteral("Aktuelle Seite"), this);
    m_currentPage->setObjectName(QStringLiteral("currentPage"));
    m_currentPage->setDefault(true);
    m_wholeRegulation = new QPushButton(QStringLiteral("Gesamte Vorschrift"), this);
    m_wholeRegulation->setObjectName(QStringLiteral("wholeRegulation"));
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_currentPage->setMinimumSize(dialogUnits(this, 65, 16));
    m_wholeRegulation->setMinimumSize(dialogUnits(this, 68, 16));
    m_cancel->setMinimumSize(dialogUnits(this, 63, 16));

    auto* questionRow = new QHBoxLayout;
    questionRow->addSpacing(dialogUnitsX(this, 16));
    questionRow->addWidget(icon, 0, Qt::AlignTop);
    questionRow->addSpacing(dialogUnitsX(this, 33));
    questionRow->addWidget(question, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_currentPage);
    buttons->addStretch(1);
    buttons->addWidget(m_wholeRegulation);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(dialogUnitsX(this, 7), dialogUnitsY(this, 7), dialogUnitsX(this, 7),
                               dialogUnitsY(this, 7));
    layout->addWidget(m_progress);
    layout->addLayout(questionRow);
    layout->addWidget(m_wait);
    layout->addLayout(buttons);
    // Sets a least width for the column: 228 units less the two side margins of 7 leaves 214 for
    // the content.
    layout->addStrut(dialogUnitsX(this, 228 - 2 * 7));

    connect(m_currentPage, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_wholeRegulation, &QPushButton::clicked, this, &CPall::OnWholeRegulation);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPall::OnWholeRegulation()
{
    for (QPushButton* button : {m_currentPage, m_wholeRegulation, m_cancel})
        button->setEnabled(false);
    m_wait->show();
    // Paints at once, because the call below may hold up the event loop and a queued paint would
    // come too late to show the waiting text.
    repaint();
    m_busy = true;
    try {
        if (m_printWhole)
            m_printWhole();
    } catch (const DataNotFoundException&) {
        // The box appears while m_busy is still set; afterwards the dialog closes as after a
        // success, so the user has to open it again to choose the current page.
        messageBox(ansi("Diese Vorschrift besteht nur aus der aktuellen Seite. Bitte wählen Sie die Option "
                        "\"Aktuelle Seite\"."),
                   "Fehler", BoxIcon::Information, BoxButtons::Ok, this);
    } catch (...) {
        // Reported like any failure of a command; the dialog must not stay
        // open with its buttons disabled.
        ReportCurrentException();
    }
    m_busy = false;
    // 0 equals QDialog::Rejected, so the caller cannot mistake this end for the choice of the
    // current page.
    done(0);
}

// Escape and the window's close button both end up here, so ignoring the call while m_busy is set
// keeps the dialog alive under the running job.
void CPall::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void CPall::showProgress(const QString& text, int value, int maximum)
{
    m_wait->setText(QStringLiteral("BITTE WARTEN... ") + text);
    m_progress->setRange(0, std::max(0, maximum));
    // The value is held within the range: 7 of 5 shows as 5, and -1 as 0. With a maximum of 0 or
    // less the range becomes 0 to 0, which Qt draws as a busy bar, and the percentage is hidden.
    m_progress->setValue(maximum > 0 ? std::clamp(value, 0, maximum) : 0);
    m_progress->setTextVisible(maximum > 0);
    m_progress->show();
    emit progressShown(text);
}

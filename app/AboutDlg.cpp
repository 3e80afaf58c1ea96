/*
 * Fills a small fixed-size dialog in its constructor and leaves nothing to be set up later. The
 * labels, links and button are created first and then placed in nested layouts: a grid holds the
 * icon, a column of texts beside it and the OK button one row below. Lengths are written in dialog
 * units and converted for this dialog. The revision and date strings are already fixed when the
 * program is compiled.
 */
#include "app/AboutDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "BuildRevision.h"
#include "app/StaticLink.h"
#include "services/DialogUnits.h"
#include "store/Settings.h"

// NORMARIS_REVISION has to be a string literal, since it is joined to its neighbours at compile
// time. The blank before the second dollar sign stays in the result.
QString CAboutDlg::revisionText()
{
    // The version-control keyword with its dollar signs taken out.
    QString keyword = QStringLiteral("$Revision: " NORMARIS_REVISION " $");
    keyword.remove(QLatin1Char('$'));
    return keyword;
}

// The compiler fills in date and time when it translates this file, so a build that recompiles
// only other files keeps the old stamp.
QString CAboutDlg::buildDateText() { return QStringLiteral("Compiliert: " __DATE__ ", " __TIME__); }

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QString::fromUtf8("Info über Normaris"));
    // A fixed box with a caption and a close button, as the program's dialogs are.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    const int iconSize = dialogUnitsY(this, 20);
    // Without an application icon the pixmap would be empty, so the style's information icon steps
    // in.
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    icon->setPixmap(appIcon.pixmap(iconSize, iconSize));
    icon->setFixedSize(dialogUnits(this, 20, 20));

    auto* version = new QLabel(QStringLiteral("Normaris Version 2.0"), this);
    version->setObjectName(QStringLiteral("version"));
    m_revision = revisionText();
    m_buildDate = buildDateText();
    auto* revision = new QLabel(m_revision, this);
    revision->setObjectName(QStringLiteral("revision"));
    auto* buildDate = new QLabel(m_buildDate, this);
    buildDate->setObjectName(QStringLiteral("buildDate"));
    auto* copyright = new QLabel(QString::fromUtf8(copyrightLine), this);
    copyright->setObjectName(QStringLiteral("copyright"));

    m_mailLink = new CStaticLink(this);
    m_mailLink->setObjectName(QStringLiteral("mailLink"));
    m_mailLink->setText(QString::fromUtf8(supportAddress));
    // The label shows the bare address; the target needs the scheme in front to open a mail
    // program.
    m_mailLink->setTarget(QStringLiteral("mailto:") + QString::fromUtf8(supportAddress));
    m_webLink = new CStaticLink(this);
    m_webLink->setObjectName(QStringLiteral("webLink"));
    m_webLink->setText(QString::fromUtf8(webAddress));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setMinimumSize(dialogUnits(this, 50, 16));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(dialogUnitsX(this, 2));
    firstLine->addWidget(version);
    firstLine->addWidget(revision);
    firstLine->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dialogUnitsY(this, 2));
    texts->addLayout(firstLine);
    texts->addWidget(buildDate);
    texts->addSpacing(dialogUnitsY(this, 10));
    texts->addWidget(copyright);
    // With an alignment the link keeps its own width instead of being stretched across the column.
    texts->addWidget(m_mailLink, 0, Qt::AlignLeft);
    texts->addWidget(m_webLink, 0, Qt::AlignLeft);

    auto* layout = new QGridLayout(this);
    // Ties the dialog to the layout's size hint, so the user cannot resize it and longer texts
    // make it grow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(dialogUnitsX(this, 9), dialogUnitsY(this, 8), dialogUnitsX(this, 7),
                               dialogUnitsY(this, 7));
    layout->setHorizontalSpacing(dialogUnitsX(this, 10));
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addLayout(texts, 0, 1);
    layout->addWidget(ok, 1, 2, Qt::AlignRight | Qt::AlignBottom);
    layout->setColumnStretch(1, 1);
    // The sum is 129 units, a lower bound for the text column and not a fixed width.
    layout->setColumnMinimumWidth(1, dialogUnitsX(this, 235 - 39 - 50 - 7 - 10));
    ok->setFocus();
}

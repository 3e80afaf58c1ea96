#include "notes/BookmarkDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/AppFunctions.h"
#include "app/DialogUnits.h"
#include "notes/NotesSupport.h"
#include "store/ContentDatabase.h"
#include "store/MessageBox.h"
#include "viewer/NormarisDoc.h"
#include "store/Editions.h"

CBookmarkDlg::CBookmarkDlg(std::string textId, CNormarisDoc* document, QWidget* parent)
    : QDialog(parent), m_textId(std::move(textId)), m_document(document)
{
    setObjectName(QStringLiteral("bookmarkDialog"));
    setWindowTitle(QStringLiteral("Lesezeichen"));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("title"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(m_ok, &QPushButton::clicked, this, &CBookmarkDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setDialogFrame(this, 215, 54);

    std::string title = GetDatabase().topicTitle(m_textId);
    if (title.empty())
        title = "(ohne Titel)";
    m_edit->setText(notes::toQString(title));
    m_edit->selectAll();
    // The limit stops typing, but a longer title of the topic itself is
    // shown whole: the limit never falls below the text there is.
    auto limit = [this] { m_edit->setMaxLength(std::max<int>(maxTitleLength, m_edit->text().size())); };
    limit();
    connect(m_edit, &QLineEdit::textChanged, this, limit);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CBookmarkDlg::OnOK()
{
    if (m_edit->text().size() > maxTitleLength) {
        messageBox("Please enter no more than 100 characters.", "Normaris", BoxIcon::Warning, BoxButtons::Ok, this);
        m_edit->setFocus(Qt::OtherFocusReason);
        m_edit->selectAll();
        return;
    }
    const std::string title = notes::toProgramText(m_edit->text());
    if (!notes::runChange([&] {
            ContentDatabase& db = GetDatabase();
            setAsideOtherLibrarysNote(db, "bookmark", m_textId);
            db.saveBookmark(m_textId, title);
            recordNoteEdition(db, "bookmark", m_textId);
        }))
        return;
    m_document->ReloadBookmarks();
    accept();
}

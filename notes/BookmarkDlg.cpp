/*
 * Asks for a bookmark title and stores it for one topic. The two constructors differ in the title
 * they propose, the topic's own one cut to fit or the present one uncut, and share setUp for the
 * controls. OnOK checks the length, writes through notes::runChange and then has the document
 * reread its bookmarks, so the document must outlive the dialog.
 */
#include "notes/BookmarkDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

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
    // Uses the member because the parameter has already been moved from.
    std::string title = GetDatabase().topicTitle(m_textId);
    if (title.empty())
        title = "(ohne Titel)";
    setUp(proposedTitle(title));
}

CBookmarkDlg::CBookmarkDlg(std::string textId, const std::string& currentTitle, CNormarisDoc* document,
                           QWidget* parent)
    : QDialog(parent), m_textId(std::move(textId)), m_document(document)
{
    setUp(currentTitle);
}

std::string CBookmarkDlg::proposedTitle(const std::string& topicTitle)
{
    const std::size_t limit = static_cast<std::size_t>(maxTitleLength);
    if (topicTitle.size() <= limit)
        return topicTitle;
    // Room for the ellipsis; the cut falls before the word it would split.
    std::size_t cut = limit - 1;
    const std::size_t blank = topicTitle.find_last_of(' ', cut);
    // With the limit of 100, cut starts at 99. If byte 99 lies in a word and the last blank before
    // it is at 94, the first 94 bytes are kept and the ellipsis makes 95. A separator at byte 99
    // means that the cut already falls at a word's end. Without a blank, or with one just at
    // position 0, the cut stays at 99, which would otherwise leave an empty title.
    if (!std::strchr(" ,;:", topicTitle[cut]) && blank != std::string::npos && blank > 0)
        cut = blank;
    std::string title = topicTitle.substr(0, cut);
    while (!title.empty() && std::strchr(" ,;:-", title.back()) != nullptr)
        title.pop_back();
    return title + '\x85';
}

void CBookmarkDlg::setUp(const std::string& title)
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

    m_edit->setText(toQString(title));
    m_edit->selectAll();
    // The limit stops typing, but a longer title stored before is shown
    // whole: the limit never falls below the text there is.
    auto limit = [this] { m_edit->setMaxLength(std::max<int>(maxTitleLength, m_edit->text().size())); };
    limit();
    // Shortening an overlong title lowers the limit with it: from 130 characters to 110 the limit
    // becomes 110, and from 100 downwards it stays at 100.
    connect(m_edit, &QLineEdit::textChanged, this, limit);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CBookmarkDlg::OnOK()
{
    // Still needed despite the field's limit, since a longer stored title is let in whole and may
    // come back unshortened.
    if (m_edit->text().size() > maxTitleLength) {
        messageBox("Bitte geben Sie nicht mehr als 100 Zeichen ein.", "Normaris", BoxIcon::Warning, BoxButtons::Ok, this);
        m_edit->setFocus(Qt::OtherFocusReason);
        m_edit->selectAll();
        return;
    }
    const std::string title = toProgramText(m_edit->text());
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

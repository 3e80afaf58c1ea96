/*
 * Lists the bookmarks of this library and lets the user open, rename or delete them. fillList
 * builds the lines, and the text id kept in each line, not its title, tells the handlers which
 * bookmark is meant. Deletions are written to the database first, then taken out of the list, and
 * then the document rereads its bookmarks. Renaming is left to CBookmarkDlg, which stores the
 * title and updates the document itself.
 */
#include "notes/BookmarkListDlg.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

#include "app/AppFunctions.h"
#include "app/DialogUnits.h"
#include "notes/BookmarkDlg.h"
#include "notes/NotesSupport.h"
#include "store/ContentDatabase.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"
#include "viewer/NormarisDoc.h"
#include "store/Editions.h"

CBookmarkListDlg::CBookmarkListDlg(CNormarisDoc* document, QWidget* parent) : QDialog(parent), m_document(document)
{
    setObjectName(QStringLiteral("bookmarkListDialog"));
    setWindowTitle(QStringLiteral("Lesezeichen"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("bookmarks"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting by the widget would undo the order in which fillList adds the lines.
    m_list->setSortingEnabled(false);
    m_open = new QPushButton(QString::fromUtf8("Öffnen"), this);
    m_rename = new QPushButton(QStringLiteral("Umbenennen"), this);
    m_deleteOne = new QPushButton(QString::fromUtf8("Lesezeichen löschen"), this);
    m_deleteAll = new QPushButton(QString::fromUtf8("Alle löschen"), this);
    m_close = new QPushButton(QString::fromUtf8("Schließen"), this);
    m_close->setDefault(true);
    connect(m_open, &QPushButton::clicked, this, &CBookmarkListDlg::OnOpen);
    connect(m_rename, &QPushButton::clicked, this, &CBookmarkListDlg::OnRename);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* line) {
        if (line)
            OnOpen();
    });
    connect(m_deleteOne, &QPushButton::clicked, this, &CBookmarkListDlg::OnDeleteOne);
    connect(m_deleteAll, &QPushButton::clicked, this, &CBookmarkListDlg::OnDeleteAll);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_deleteOne);
    buttons->addWidget(m_deleteAll);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setDialogFrame(this, 274, 133);

    fillList();
}

void CBookmarkListDlg::fillList()
{
    m_list->clear();
    // In the order of the query: by title, byte for byte.
    std::vector<std::pair<std::string, std::string>> rows;
    bool othersHidden = false;
    // The query runs on a worker thread, so it gathers plain strings; the list items are made
    // after runRead has returned, back on the thread that owns the widgets.
    notes::runRead([&rows, &othersHidden] {
        ContentDatabase& db = GetDatabase();
        // Starting from empty keeps lines from doubling should this function be run more than
        // once.
        rows.clear();
        for (CppSQLite3Query query = db.listBookmarks(); !query.atEnd(); query.next()) {
            const std::string textId = query.textValue(0, "");
            if (!noteBelongsHere(db, "bookmark", textId)) {
                othersHidden = true;
                continue;
            }
            rows.emplace_back(textId, noteListTitle(db, textId, query.textValue(1, "")));
        }
    });
    // Once set, the flag stays set for the life of the dialog, even if a later fill meets no
    // foreign bookmark. OnDeleteAll then merely deletes one by one instead of in a single call.
    m_othersHidden = m_othersHidden || othersHidden;
    for (const auto& [textId, title] : rows) {
        auto* line = new QListWidgetItem(toQString(title), m_list);
        line->setData(Qt::UserRole, QByteArray::fromStdString(textId));
    }
}

QListWidgetItem* CBookmarkListDlg::chosenLine(const char* caption)
{
    QListWidgetItem* line = m_list->currentItem();
    // The current line alone is not enough: after OnDeleteOne has cleared the selection, the list
    // can still have a current line that the user did not choose.
    if (!line || !line->isSelected()) {
        messageBox(ansi("Kein Eintrag ausgewählt"), ansi(caption), BoxIcon::Information, BoxButtons::Ok, this);
        return nullptr;
    }
    return line;
}

void CBookmarkListDlg::OnOpen()
{
    QListWidgetItem* line = chosenLine("Lesezeichen öffnen");
    if (!line)
        return;
    const std::string textId = line->data(Qt::UserRole).toByteArray().toStdString();
    // Closes the dialog first, so that it is out of the way when the opener changes the page.
    accept();
    if (m_opener)
        m_opener(textId);
}

void CBookmarkListDlg::OnRename()
{
    QListWidgetItem* line = chosenLine("Lesezeichen umbenennen");
    if (!line)
        return;
    // A copy is needed because fillList below deletes the items, this line among them; the id is
    // then used to find the bookmark at its new row.
    const std::string textId = line->data(Qt::UserRole).toByteArray().toStdString();
    CBookmarkDlg dialog(textId, toProgramText(line->text()), m_document, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new title may sort elsewhere; the renamed line stays chosen.
    fillList();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toByteArray().toStdString() == textId) {
            m_list->setCurrentRow(row);
            break;
        }
    }
}

void CBookmarkListDlg::OnDeleteOne()
{
    QListWidgetItem* line = chosenLine("Lesezeichen löschen");
    if (!line)
        return;
    if (messageBox(ansi("Lesezeichen löschen?"), ansi("Lesezeichen löschen"), BoxIcon::Question, BoxButtons::YesNo,
                   this) != BoxResult::Yes)
        return;
    const std::string textId = line->data(Qt::UserRole).toByteArray().toStdString();
    // If the change fails, runChange has already told the user, and the line stays in the list
    // because its bookmark is still stored.
    if (!notes::runChange([&] { GetDatabase().deleteBookmark(textId); }))
        return;
    // Deleting a QListWidgetItem also takes it out of its list.
    delete line;
    // No line is chosen for the user: the next delete asks for one again.
    m_list->clearSelection();
    m_document->ReloadBookmarks();
}

void CBookmarkListDlg::OnDeleteAll()
{
    if (messageBox(ansi("Sind Sie sicher dass sie alle Lesezeichen löschen möchten?"),
                   ansi("Alle Lesezeichen löschen"), BoxIcon::Question, BoxButtons::YesNo, this) != BoxResult::Yes)
        return;
    // All of this library's: another library's bookmarks are not in the list.
    std::vector<std::string> shown;
    // The ids are collected before the change starts, because the worker thread that runs it must
    // not read the list widget.
    for (int i = 0; i < m_list->count(); ++i)
        shown.push_back(m_list->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    if (!notes::runChange([&] {
            // The single call is used when no foreign bookmark was met, as it would remove those
            // too. With five bookmarks stored and two of them from another library, the loop
            // deletes the three shown and leaves two.
            if (!m_othersHidden)
                GetDatabase().deleteAllBookmarks();
            else
                for (const std::string& textId : shown)
                    GetDatabase().deleteBookmark(textId);
        }))
        return;
    m_list->clear();
    m_document->ReloadBookmarks();
}

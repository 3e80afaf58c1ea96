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
#include "notes/NotesSupport.h"
#include "store/ContentDatabase.h"
#include "store/Encoding.h"
#include "store/MessageBox.h"
#include "viewer/NormarisDoc.h"

CBookmarkListDlg::CBookmarkListDlg(CNormarisDoc* document, QWidget* parent) : QDialog(parent), m_document(document)
{
    setObjectName(QStringLiteral("bookmarkListDialog"));
    setWindowTitle(QStringLiteral("Lesezeichen"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("bookmarks"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_deleteOne = new QPushButton(QString::fromUtf8("Lesezeichen löschen"), this);
    m_deleteAll = new QPushButton(QString::fromUtf8("Alle löschen"), this);
    m_close = new QPushButton(QString::fromUtf8("Schließen"), this);
    m_close->setDefault(true);
    connect(m_deleteOne, &QPushButton::clicked, this, &CBookmarkListDlg::OnDeleteOne);
    connect(m_deleteAll, &QPushButton::clicked, this, &CBookmarkListDlg::OnDeleteAll);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_deleteOne);
    buttons->addWidget(m_deleteAll);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setDialogFrame(this, 274, 133);

    // In the order of the query: by title, byte for byte.
    std::vector<std::pair<std::string, std::string>> rows;
    notes::runRead([&rows] {
        for (CppSQLite3Query query = GetDatabase().listBookmarks(); !query.atEnd(); query.next())
            rows.emplace_back(query.textValue(0, ""), query.textValue(1, ""));
    });
    for (const auto& [textId, title] : rows) {
        auto* line = new QListWidgetItem(notes::toQString(title), m_list);
        line->setData(Qt::UserRole, QByteArray::fromStdString(textId));
    }
}

void CBookmarkListDlg::OnDeleteOne()
{
    QListWidgetItem* line = m_list->currentItem();
    if (!line || !line->isSelected()) {
        messageBox(ansi("Kein Eintrag ausgewählt"), ansi("Lesezeichen löschen"), BoxIcon::Information, BoxButtons::Ok, this);
        return;
    }
    if (messageBox(ansi("Lesezeichen löschen?"), ansi("Lesezeichen löschen"), BoxIcon::Question, BoxButtons::YesNo,
                   this) != BoxResult::Yes)
        return;
    const std::string textId = line->data(Qt::UserRole).toByteArray().toStdString();
    if (!notes::runChange([&] { GetDatabase().deleteBookmark(textId); }))
        return;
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
    if (!notes::runChange([] { GetDatabase().deleteAllBookmarks(); }))
        return;
    m_list->clear();
    m_document->ReloadBookmarks();
}

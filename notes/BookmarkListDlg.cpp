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
    notes::runRead([&rows] {
        for (CppSQLite3Query query = GetDatabase().listBookmarks(); !query.atEnd(); query.next())
            rows.emplace_back(query.textValue(0, ""), query.textValue(1, ""));
    });
    for (const auto& [textId, title] : rows) {
        auto* line = new QListWidgetItem(notes::toQString(title), m_list);
        line->setData(Qt::UserRole, QByteArray::fromStdString(textId));
    }
}

QListWidgetItem* CBookmarkListDlg::chosenLine(const char* caption)
{
    QListWidgetItem* line = m_list->currentItem();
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
    accept();
    if (m_opener)
        m_opener(textId);
}

void CBookmarkListDlg::OnRename()
{
    QListWidgetItem* line = chosenLine("Lesezeichen umbenennen");
    if (!line)
        return;
    const std::string textId = line->data(Qt::UserRole).toByteArray().toStdString();
    CBookmarkDlg dialog(textId, notes::toProgramText(line->text()), m_document, this);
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

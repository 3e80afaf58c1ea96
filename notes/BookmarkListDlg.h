#pragma once

#include <QDialog>

#include <functional>
#include <string>

class CNormarisDoc;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Lesezeichen": every bookmark by title, for opening, renaming or deleting
// one of them, or deleting all.
class CBookmarkListDlg : public QDialog {
    Q_OBJECT
public:
    // Throws what reading the bookmarks throws.
    explicit CBookmarkListDlg(CNormarisDoc* document, QWidget* parent = nullptr);

    // One line per bookmark; Qt::UserRole holds its text id (program text
    // as a QByteArray).
    QListWidget* list() const { return m_list; }
    QPushButton* deleteButton() const { return m_deleteOne; }
    QPushButton* deleteAllButton() const { return m_deleteAll; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* renameButton() const { return m_rename; }

    // Shows a topic (text id, program text); "Öffnen" and a double click
    // call it and close the dialog.
    void setOpener(std::function<void(const std::string& textId)> opener) { m_opener = std::move(opener); }

private:
    void OnOpen();
    void OnRename();
    void OnDeleteOne();
    void fillList();
    QListWidgetItem* chosenLine(const char* caption);
    void OnDeleteAll();

    CNormarisDoc* m_document;
    QListWidget* m_list;
    // Bookmarks of other libraries are not listed; "Alle löschen" keeps them.
    bool m_othersHidden = false;
    QPushButton* m_deleteOne;
    QPushButton* m_deleteAll;
    QPushButton* m_close;
    QPushButton* m_open;
    QPushButton* m_rename;
    std::function<void(const std::string&)> m_opener;
};

#pragma once

#include <QDialog>

class CNormarisDoc;
class QListWidget;
class QPushButton;

// "Lesezeichen": every bookmark by title, for deleting one or all of them.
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

private:
    void OnDeleteOne();
    void OnDeleteAll();

    CNormarisDoc* m_document;
    QListWidget* m_list;
    // Bookmarks of other libraries are not listed; "Alle löschen" keeps them.
    bool m_othersHidden = false;
    QPushButton* m_deleteOne;
    QPushButton* m_deleteAll;
    QPushButton* m_close;
};

#pragma once

#include <QDialog>

#include <string>

class CNormarisDoc;
class QLineEdit;
class QPushButton;

// "Lesezeichen": asks for the title of a bookmark of one topic and stores
// it, replacing the topic's bookmark if it has one.
class CBookmarkDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxTitleLength = 100;

    // textId: program text. Proposes the topic's own title. Throws what
    // looking up the title throws.
    CBookmarkDlg(std::string textId, CNormarisDoc* document, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void OnOK();

    std::string m_textId;
    CNormarisDoc* m_document;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

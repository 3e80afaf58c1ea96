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

    // textId: program text. Proposes the topic's own title, shortened to
    // fit. Throws what looking up the title throws.
    CBookmarkDlg(std::string textId, CNormarisDoc* document, QWidget* parent = nullptr);
    // Renaming a bookmark: its present title (program text) is proposed.
    CBookmarkDlg(std::string textId, const std::string& currentTitle, CNormarisDoc* document,
                 QWidget* parent = nullptr);

    // A topic title (program text) as a bookmark title of at most
    // maxTitleLength characters: whole when it fits, else cut at a word
    // boundary and ended by "\x85" (the ellipsis of Windows-1252), so the
    // statute's abbreviation and unit at its start stay.
    static std::string proposedTitle(const std::string& topicTitle);

    QLineEdit* titleField() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void setUp(const std::string& title);
    void OnOK();

    std::string m_textId;
    CNormarisDoc* m_document;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

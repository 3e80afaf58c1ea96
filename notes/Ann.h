#pragma once

#include <QDialog>
#include <QPointer>

#include <string>

class CNormarisView;
class QPlainTextEdit;
class QPushButton;

// "Anmerkung": the annotation of one topic, edited, saved or deleted. After
// a change the view reloads its page, so the page's marker follows.
class CAnn : public QDialog {
    Q_OBJECT
public:
    // textId: program text. view: whose page to reload; may be null.
    // Throws what loading the annotation throws.
    CAnn(std::string textId, CNormarisView* view, QWidget* parent = nullptr);

    QPlainTextEdit* commentField() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }

    // The stored form of the field's text: program text, every line break a
    // carriage return and line feed.
    std::string comment() const;

    // Line breaks as stored (CR LF) to the field's and back.
    static QString commentToField(const std::string& stored);
    static std::string commentFromField(const QString& text);

private:
    void OnOK();
    void OnDelete();
    void reloadPage();

    std::string m_textId;
    std::string m_loaded;
    QPointer<CNormarisView> m_view;
    QPlainTextEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_delete;
};

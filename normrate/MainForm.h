#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tabout;

// The calculator window. The controls carry the object names by which the rest of
// the program and the tests find them.
class Tmain_form : public QDialog {
    Q_OBJECT

public:
    explicit Tmain_form(QWidget* parent = nullptr);

    // The About window that "Über..." shows; it is created after this window.
    void setAboutWindow(Tabout* about) { m_about = about; }

    // Puts each input label 7 pixels before its field.
    void alignInputLabels();

    void FormCreate();
    void aChange();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static void rightAlign(QLabel* label, QWidget* input);
    void setResult(const QString& text);

    QLabel* Image1;
    QLabel* Label6;
    QLabel* ergebnis;
    QPushButton* Button1;
    QPushButton* Button2;
    QGroupBox* combo;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* dnlabel;
    QComboBox* a;
    QComboBox* b;
    QComboBox* c;
    QLineEdit* p;
    QLineEdit* dn;
    QPushButton* Button3;
    QPushButton* Button4;

    Tabout* m_about = nullptr;
};

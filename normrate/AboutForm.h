#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window. Not modal; once created it lives as long as the program and
// is only shown and hidden.
class Tabout : public QDialog {
    Q_OBJECT

public:
    explicit Tabout(QWidget* parent = nullptr);

    void OkClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* StaticText1;
    QPushButton* Ok;
};

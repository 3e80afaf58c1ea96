#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// "Drucken": the current page or the whole regulation. "Aktuelle Seite"
// accepts the dialog and leaves the printing to the caller; "Gesamte
// Vorschrift" prints while the dialog stays open, with its buttons disabled
// and "BITTE WARTEN..." shown, and then closes it with result 0.
class CPall : public QDialog {
    Q_OBJECT
public:
    explicit CPall(QWidget* parent = nullptr);

    // Prints the whole regulation; throws DataNotFoundException when it is
    // only the current page.
    void setWholeRegulationPrinter(std::function<void()> print) { m_printWhole = std::move(print); }

    QPushButton* currentPageButton() const { return m_currentPage; }
    QPushButton* wholeRegulationButton() const { return m_wholeRegulation; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* waitLabel() const { return m_wait; }
    QProgressBar* progressBar() const { return m_progress; }

    // While the whole regulation prints: what is being done below "BITTE
    // WARTEN..." and, with a maximum other than 0, how far it is.
    void showProgress(const QString& text, int value, int maximum);

signals:
    // The text of showProgress, as it changes.
    void progressShown(const QString& text);

public:
    // Escape and the window's close button do nothing while printing.
    void reject() override;

private:
    void OnWholeRegulation();

    bool m_busy = false;
    std::function<void()> m_printWhole;
    QPushButton* m_currentPage;
    QPushButton* m_wholeRegulation;
    QPushButton* m_cancel;
    QLabel* m_wait;
    QProgressBar* m_progress;
};

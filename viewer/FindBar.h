#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineFindTextResult;
class QWebEngineView;

// Find on the page: searches as the user types, Enter or the arrows go to
// the next or previous match, Escape closes the bar and clears the marks.
class CFindBar : public QWidget {
    Q_OBJECT
public:
    explicit CFindBar(QWebEngineView* view, QWidget* parent = nullptr);

    // Shows the bar with the focus in its field, the text selected.
    void open();
    void close();

    QLineEdit* field() const { return m_field; }
    QString matchText() const;
    int matchCount() const { return m_matches; }
    int activeMatch() const { return m_active; }

signals:
    // A search has reported its result.
    void searched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(bool backward);
    void clearMarks();
    void showResult(const QWebEngineFindTextResult& result);

    QWebEngineView* m_view;
    QLineEdit* m_field;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_count;
    int m_matches = 0;
    int m_active = 0;
    bool m_searched = false;  // a search has run since the marks were last cleared
};

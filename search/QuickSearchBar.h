#pragma once

// The quick-search field of the main window's toolbar: suggestions as the
// user types (statutes, citations, keywords, topics), computed on a worker;
// Enter opens the result page in the view. Ctrl+K, Ctrl+L and F6 put the
// focus into it.

#include <QLineEdit>

#include <memory>
#include <string>

class CMainFrame;
class QCompleter;
class QStandardItemModel;

namespace search {
class QuickSearchWorker;
}

class CQuickSearchField : public QLineEdit {
    Q_OBJECT
public:
    // library: the library file (program text) the workers open.
    CQuickSearchField(CMainFrame* frame, const std::string& library, QWidget* parent = nullptr);
    ~CQuickSearchField() override;

    QCompleter* suggestions() const { return m_completer; }
    // Shows the result page for the text in the view.
    void OpenResults(const QString& text);
    search::QuickSearchWorker* pageWorker() const { return m_pages; }

signals:
    // A list of suggestions for this text has been shown (tests).
    void suggestionsShown(const QString& text, int count);

private:
    void OnEdited(const QString& text);
    void OnChosen(const QModelIndex& index);

    CMainFrame* m_frame;
    search::QuickSearchWorker* m_suggest;
    search::QuickSearchWorker* m_pages;
    QCompleter* m_completer;
    QStandardItemModel* m_model;
    bool m_choosing = false;
};

// Puts the field into the frame's toolbar, sends the result pages of the
// content scheme to its page worker and lets the view mark the words of a
// hit opened from a result page.
CQuickSearchField* InstallQuickSearch(CMainFrame* frame);

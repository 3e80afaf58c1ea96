#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <string>

#include "content/ContentUrl.h"
#include "store/Settings.h"

class CNormarisDoc;
class CNormarisWebPage;
class QMenu;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

// A page the user left, and the link that had the focus on it.
struct CHistoryEntry {
    CContentUrl pageUrl = MakeTopicUrl(startTopicId);
    int focusIndex = 0;  // element position of the link; 0: none
};

// Text of the box for a page the browser could not load (netError: the
// browser's error code).
std::string LoadFailureText(const std::string& url, int netError);

// The embedded browser that shows one normaris:// page at a time, screens
// every navigation and keeps its own history of the pages left.
class CNormarisView : public QWebEngineView {
    Q_OBJECT
public:
    static constexpr std::size_t historyLimit = 99;

    CNormarisView(CNormarisDoc* document, QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~CNormarisView() override;

    // Asks the browser for the topic page; an unknown id is reported when the
    // page is requested.
    void NavigateToTopic(const std::string& textId);
    // The list of what this edition of the library changed.
    void ShowEditionChanges();
    // Queues a term to mark on the next topic page that loads.
    void AddHighlightTerm(const std::string& term);
    // URL text of the top-level page shown (program text); empty before the first.
    std::string GetLocationURL() const { return m_location; }

    // Gives the keyboard to the page shown, or to the one being loaded once it
    // is there, so that the keys scroll the text: after the user opened a
    // hit or a bookmark from a list. Raises the main window.
    void TakeReadingFocus();
    // Loads the page shown again and puts it back at the place the reader
    // was at (from the top, it stays at the top): after a note changed.
    void ReloadKeepingPlace();

    CNormarisDoc* GetDocument() const { return m_document; }
    CNormarisWebPage* webPage() const { return m_page; }

    // Navigation commands and their enabling.
    void OnContents();
    void OnBack();
    void OnUp();
    void OnPrevious();
    void OnNext();
    bool CanGoBack() const { return !m_history.empty(); }
    bool CanGoUp() const;
    bool CanGoPrevious() const;
    bool CanGoNext() const;

    // Runs a command of the frame; an "executeANNOTATE" link runs the
    // annotation command through it.
    void SetCommandRunner(std::function<void(int id)> runner) { m_runCommand = std::move(runner); }
    // The program's context menu for the page; Ctrl held shows the browser's own.
    void SetContextMenu(QMenu* menu) { m_contextMenu = menu; }

    // Newest first.
    const std::deque<CHistoryEntry>& history() const { return m_history; }
    const std::deque<std::string>& pendingHighlightTerms() const { return m_highlightTerms; }

    // Printing (viewer/Printing.cpp). The whole regulation throws
    // DataNotFoundException when the current topic's print group holds one
    // topic or none.
    void PrintCurrentPage();
    void PrintWholeRegulation();

    // A print job is under way (set and cleared by printing).
    bool m_printing = false;

signals:
    // History, current topic or page changed: command states may differ.
    void navigationStateChanged();
    // The after-load steps of a top-level topic page are over (completed
    // tells whether they all ran).
    void topicPageDone(const QString& topicId, bool completed);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool OnBeforeNavigate2(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void OnDocumentComplete(const std::string& url);
    void OnNavigateError(const std::string& url, int statusCode);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);

    void RecordPageLeft();
    void PushHistory(const CContentUrl& pageUrl, int focusIndex);
    void Navigate(const std::string& urlText);
    void ContinueAfterLoad(unsigned serial, const std::string& topic, int step);
    void EndAfterLoad(const std::string& topic, bool completed);
    void RefuseAddress(const std::string& urlText);
    void MarkWordsOfResultPage(const CContentUrl& target);
    void OpenPdf(const std::string& name);
    void RunProgram(const std::string& name);
    void Later(std::function<void()> action);
    void FocusPageNow();

    CNormarisDoc* m_document;
    CNormarisWebPage* m_page;
    std::function<void(int)> m_runCommand;
    QMenu* m_contextMenu = nullptr;

    std::deque<CHistoryEntry> m_history;
    int m_lastLinkIndex = 0;
    int m_focusToRestore = 0;
    bool m_navigatingBack = false;
    std::deque<std::string> m_highlightTerms;

    std::string m_location;
    // Changes with every top-level navigation and load, so that the after-load
    // steps of a page stop once another page is on its way.
    unsigned m_pageSerial = 0;
    bool m_closing = false;
    bool m_focusAfterLoad = false;
    // The place to put the next loaded page at, in CSS pixels.
    bool m_placePending = false;
    QPointF m_place;
    // A reload waiting for the page's place is dropped once this changes.
    unsigned m_reloadTicket = 0;
};

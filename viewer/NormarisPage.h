#pragma once

#include <QPointer>

#include <deque>
#include <exception>
#include <functional>
#include <string>

class CNormarisWebPage;

// Works on the document a view shows at the moment, for one task.
//
// The browser runs page scripts asynchronously, so each operation reports
// its end through an optional callback: a null exception_ptr when it
// succeeded, else a COMException whose line tells the failing call apart.
// Calls on one page run in the order they were made.
class CNormarisPage {
public:
    using Done = std::function<void(std::exception_ptr failure)>;

    // COMException 13 without a page, 16 while the page shows no document.
    explicit CNormarisPage(CNormarisWebPage* page);
    virtual ~CNormarisPage();
    CNormarisPage(const CNormarisPage&) = delete;
    CNormarisPage& operator=(const CNormarisPage&) = delete;

    // Calls a function of the page's own scripts without arguments
    // (COMException 58 when the page has no function of that name).
    void CallScriptFunction(const std::string& name, Done done = {});
    // Marks every term in the body and takes the terms out of the list;
    // an empty list leaves the document alone. When the document has no body
    // (COMException 83) the terms stay in the list.
    void HighlightTerms(std::deque<std::string>& terms, Done done = {});
    // Puts the keyboard focus on the link at an element position; any other
    // element, or none, is left alone.
    void FocusElementAt(int position, Done done = {});
    // Element position of the focused link; -1 while the focus is inside a
    // frame; 0 in every other case.
    int GetActiveLinkIndex() const;

    // Mark style of HighlightTerms.
    static const char* const highlightStyle;

private:
    QPointer<CNormarisWebPage> m_page;
};

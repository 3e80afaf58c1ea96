#pragma once

#include <QWebEnginePage>

#include <functional>
#include <string>

// The browser page of the view: hands every navigation to the view for
// screening and keeps the focused link's element position, which the page
// reports through its console as the focus moves (see focustracker.js).
class CNormarisWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers at once whether the browser may follow a navigation.
    using NavigationScreen = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    explicit CNormarisWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setNavigationScreen(NavigationScreen screen) { m_screen = std::move(screen); }
    // Called with the href of a link the browser cannot parse, which the
    // page did not follow.
    void setInvalidLinkHandler(std::function<void(const QString& href)> handler)
    {
        m_invalidLink = std::move(handler);
    }

    // Element position of the focused link, -1 while the focus is in a
    // frame, 0 otherwise: as last reported by the page.
    int activeLinkIndex() const { return m_activeLinkIndex; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceId) override;

private:
    NavigationScreen m_screen;
    std::function<void(const QString&)> m_invalidLink;
    int m_activeLinkIndex = 0;
};

/*
 * Sets up the browser page and links it to the program. The constructor restricts the browser's
 * settings and installs two page scripts from the resources. Later the browser calls in from two
 * sides: navigation requests go to the screen that was set, and console messages with one of two
 * prefixes are taken as reports from page script. Other console messages keep Qt's handling. Until
 * a screen is set, every navigation is let through.
 */
#include "viewer/NormarisWebPage.h"

#include <QFile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "services/AppFunctions.h"

namespace {

// The leading U+0001 keeps ordinary console output from matching; the rest of the message after
// the colon is the value reported.
const QString focusReportPrefix = QStringLiteral("\u0001normaris-focus:");
const QString invalidLinkPrefix = QStringLiteral("\u0001normaris-invalid-link:");

QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

CNormarisWebPage::CNormarisWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings* s = settings();
    // The view reports failed loads itself; the page shown stays.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Loading a page must not take the keyboard away from the program's fields.
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);

    QWebEngineScript tracker;
    tracker.setName(QStringLiteral("normaris-focus-tracker"));
    tracker.setSourceCode(resourceText(QStringLiteral(":/normaris/viewer/focustracker.js")));
    // Installed before the document's own scripts run, and in subframes too, so each frame gets
    // its own copy.
    tracker.setInjectionPoint(QWebEngineScript::DocumentCreation);
    tracker.setWorldId(QWebEngineScript::MainWorld);
    tracker.setRunsOnSubFrames(true);
    scripts().insert(tracker);

    QWebEngineScript citation;
    citation.setName(QStringLiteral("normaris-citation-target"));
    citation.setSourceCode(resourceText(QStringLiteral(":/normaris/viewer/citationtarget.js")));
    citation.setInjectionPoint(QWebEngineScript::DocumentReady);
    // This world shares the DOM with the page but not its script variables.
    citation.setWorldId(QWebEngineScript::ApplicationWorld);
    citation.setRunsOnSubFrames(false);
    scripts().insert(citation);
}

bool CNormarisWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!m_screen)
        return true;
    // Called from inside the browser: nothing may escape from here.
    try {
        return m_screen(url, type, isMainFrame);
    } catch (...) {
        // A screen that throws counts as a refusal: the failure is posted for reporting and the
        // page shown stays.
        PostExceptionReport(std::current_exception());
        return false;
    }
}

void CNormarisWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                                int lineNumber, const QString& sourceId)
{
    if (message.startsWith(focusReportPrefix)) {
        bool ok = false;
        const int value = message.mid(focusReportPrefix.size()).toInt(&ok);
        // A value of "-1" is stored as -1; text that is no number leaves the last position in
        // place. Either way the message stops here.
        if (ok)
            m_activeLinkIndex = value;
        return;
    }
    if (message.startsWith(invalidLinkPrefix)) {
        if (m_invalidLink)
            m_invalidLink(message.mid(invalidLinkPrefix.size()));
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceId);
}

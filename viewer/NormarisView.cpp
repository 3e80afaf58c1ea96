#include "viewer/NormarisView.h"

#include "content/QuickPage.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

#include <cstdint>
#include <cstdio>

#include "app/AppFunctions.h"
#include "content/qt/ContentSchemes.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "store/Settings.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/Commands.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisPage.h"
#include "viewer/NormarisWebPage.h"

namespace {

// The protocol's result codes for the ways the scheme handler fails a
// request, so the error box shows the code the request ended with.
int navigationStatus(int netError)
{
    // Other codes pass through unchanged, so the box shows them as they are.
    switch (netError) {
    case -6: return static_cast<int>(0x800C0006u);    // not found: INET_E_OBJECT_NOT_FOUND
    case -300: return static_cast<int>(0x800C0002u);  // invalid URL: INET_E_INVALID_URL
    case -2: return static_cast<int>(0x800C000Fu);    // failed: INET_E_DATA_NOT_AVAILABLE
    default: return netError;
    }
}

// A name that stays inside its folder: no separator, no parent reference.
bool isPlainName(const std::string& name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "../a".
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::string withoutFragment(const std::string& url)
{
    const std::size_t hash = url.find('#');
    return hash == std::string::npos ? url : url.substr(0, hash);
}

std::string writtenAddress(const QUrl& url)
{
    return toProgramText(url.toDisplayString());
}

std::string navigationErrorText(const std::string& url, int statusCode)
{
    char code[96];
    std::snprintf(code, sizeof code, "HTTP Fehlercode: 0x%08X (%d).\n", static_cast<std::uint32_t>(statusCode),
                  statusCode);
    return "Es trat ein Fehler beim Laden des Topics auf.\n"
           "Bitte melden Sie den Fehler an " +
           std::string(supportAddress) +
           ".\n"
           "Datei: .\\NormarisView\n"
           "Zeile: ~594\n" +
           std::string(code) + "URL: " + shownOutsideText(url) + " \n";
}

}  // namespace

std::string LoadFailureText(const std::string& url, int netError)
{
    return navigationErrorText(url, navigationStatus(netError));
}

CNormarisView::CNormarisView(CNormarisDoc* document, QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent), m_document(document), m_page(new CNormarisWebPage(profile, this))
{
    setPage(m_page);
    // The answer decides the request: true lets it load, false drops it.
    m_page->setNavigationScreen([this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        return OnBeforeNavigate2(url, type, isMainFrame);
    });
    m_page->setInvalidLinkHandler([this](const QString& href) {
        // Shown as the link would have been followed, %00 and all (ASCII).
        const QUrl base = contentQUrl(GetLocationURL());
        RefuseAddress(base.resolved(QUrl(href, QUrl::TolerantMode)).toString(QUrl::FullyEncoded).toStdString());
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &CNormarisView::OnLoadingChanged);
    connect(m_page, &QWebEnginePage::selectionChanged, this, &CNormarisView::navigationStateChanged);
    // Up, Previous and Next depend on the document's neighbours, so a new current topic also
    // counts as a change of navigation state.
    connect(m_document, &CNormarisDoc::currentTopicChanged, this, &CNormarisView::navigationStateChanged);
}

CNormarisView::~CNormarisView()
{
    // The page goes first: its pending script callbacks refer to this view.
    m_closing = true;
    setPage(nullptr);
    delete m_page;
    m_page = nullptr;
}

void CNormarisView::NavigateToTopic(const std::string& textId) { Navigate(MakeTopicUrl(textId).GetText()); }

// The term waits in the list until the next topic page has loaded, when step 0 of
// ContinueAfterLoad takes it.
void CNormarisView::AddHighlightTerm(const std::string& term) { m_highlightTerms.push_back(term); }

void CNormarisView::Navigate(const std::string& urlText)
{
    ++m_reloadTicket;
    m_page->load(contentQUrl(urlText));
}

void CNormarisView::ShowEditionChanges() { Navigate(MakeChangesUrl(std::string()).GetText()); }

void CNormarisView::Later(std::function<void()> action)
{
    // Boxes and programs wait until the browser has got its answer.
    QPointer<CNormarisView> self(this);
    // The timer is bound to this view and runs the action from the event loop, after the current
    // browser callback has returned. Exceptions are caught here because none may escape into Qt's
    // event loop.
    QTimer::singleShot(0, this, [self, action = std::move(action)] {
        if (!self || self->m_closing)
            return;
        try {
            action();
        } catch (...) {
            ReportCurrentException();
        }
    });
}

void CNormarisView::TakeReadingFocus()
{
    m_focusAfterLoad = true;
    FocusPageNow();
    // A dialog that is closing hands the focus back where it came from:
    // the page takes it once more after that.
    QPointer<CNormarisView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_closing)
            self->FocusPageNow();
    });
}

void CNormarisView::FocusPageNow()
{
    if (QWidget* frame = window()) {
        frame->raise();
        frame->activateWindow();
    }
    setFocus(Qt::OtherFocusReason);
}

void CNormarisView::ReloadKeepingPlace()
{
    // The browser's own restoring of the place races with the page's late
    // layout (a sticky header, the marker's picture) and sometimes lands
    // lower down; the place is put back by hand once the page has loaded.
    // The page itself tells where it is: the browser's copy of the scroll
    // position can lag behind the last scroll.
    const unsigned ticket = ++m_reloadTicket;
    const QUrl shown = m_page->url();
    QPointer<CNormarisView> self(this);
    m_page->runJavaScript(QStringLiteral("(function () {"
                                         "  try { history.scrollRestoration = 'manual'; } catch (e) {}"
                                         "  return [window.scrollX, window.scrollY];"
                                         "})()"),
                          QWebEngineScript::ApplicationWorld, [self, ticket, shown](const QVariant& result) {
                              // A page asked for meanwhile goes first; the reload is dropped.
                              if (!self || self->m_closing || ticket != self->m_reloadTicket ||
                                  self->m_page->url() != shown)
                                  return;
                              const QVariantList xy = result.toList();
                              if (xy.size() == 2) {
                                  self->m_place = QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
                                  self->m_placePending = true;
                              }
                              self->reload();
                          });
}

// ------------------------------------------------------------------ commands

void CNormarisView::OnContents() { NavigateToTopic(startTopicId); }

void CNormarisView::OnBack()
{
    if (m_history.empty())
        return;
    // Copied, because pop_front destroys the entry that front refers to.
    const CHistoryEntry entry = m_history.front();
    m_history.pop_front();
    // Both members must be set before Navigate: the flag keeps screening from recording the page
    // being left, which would make Back swing between two pages, and the index is used by step 2
    // after the load.
    m_focusToRestore = entry.focusIndex;
    m_navigatingBack = true;
    Navigate(entry.pageUrl.GetText());
    emit navigationStateChanged();
}

void CNormarisView::OnUp()
{
    if (!m_document->m_parentTopic.empty())
        NavigateToTopic(m_document->m_parentTopic);
}

void CNormarisView::OnPrevious()
{
    if (!m_document->m_previousTopic.empty())
        NavigateToTopic(m_document->m_previousTopic);
}

void CNormarisView::OnNext()
{
    if (!m_document->m_nextTopic.empty())
        NavigateToTopic(m_document->m_nextTopic);
}

// The same test as in OnUp, so the command counts as available exactly when it would navigate; the
// next two pair with OnPrevious and OnNext likewise.
bool CNormarisView::CanGoUp() const { return !m_document->m_parentTopic.empty(); }

bool CNormarisView::CanGoPrevious() const { return !m_document->m_previousTopic.empty(); }

bool CNormarisView::CanGoNext() const { return !m_document->m_nextTopic.empty(); }

// ----------------------------------------------------------------- screening

bool CNormarisView::OnBeforeNavigate2(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (url.isEmpty())
        return true;
    // A reload shows the same page again; it is not a page left.
    if (type == QWebEnginePage::NavigationTypeReload) {
        if (isMainFrame) {
            m_navigatingBack = false;
            ++m_pageSerial;
        }
        return true;
    }
    // Frames a page script empties or fills itself.
    if (!isMainFrame && url.scheme() == QLatin1String("about"))
        return true;

    const std::string text = contentUrlText(url);
    try {
        const CContentUrl target(text);
        switch (target.GetKind()) {
        case UrlKind::Topic:
            if (target.IsPopup()) {
                if (!GetLocationURL().empty()) {
                    CNormarisPage document(m_page);
                    const int index = document.GetActiveLinkIndex();
                    if (index != -1)
                        m_lastLinkIndex = index;
                }
                return true;
            }
            if (!isMainFrame) {
                // A link followed inside the popup opens its topic in the view.
                Later([this, text] { Navigate(text); });
                return false;
            }
            MarkWordsOfResultPage(target);
            if (!m_navigatingBack)
                RecordPageLeft();
            m_navigatingBack = false;
            m_placePending = false;
            ++m_reloadTicket;
            ++m_pageSerial;
            return true;
        case UrlKind::Pdf: {
            const std::string name = target.GetArgument();
            Later([this, name] { OpenPdf(name); });
            return false;
        }
        case UrlKind::Execute: {
            const std::string name = target.GetArgument();
            if (name == "ANNOTATE") {
                Later([this] {
                    if (m_runCommand)
                        m_runCommand(cmd::Annotate);
                });
            } else {
                Later([this, name] { RunProgram(name); });
            }
            return false;
        }
        case UrlKind::Changes:
            // The pages of an edition's changes are read like topics: Back
            // leads to them and from them.
            if (isMainFrame) {
                if (!m_navigatingBack)
                    RecordPageLeft();
                m_navigatingBack = false;
                ++m_pageSerial;
            }
            return true;
        case UrlKind::PrintAll:
        case UrlKind::Image:
        case UrlKind::Resource:
            if (isMainFrame)
                ++m_pageSerial;
            return true;
        }
        return true;
    } catch (const InvalidUrlException& e) {
        // The refused address as the page wrote it, not the parser's reading.
        RefuseAddress(e.url() == text ? writtenAddress(url) : e.url());
        return false;
    }
}

void CNormarisView::MarkWordsOfResultPage(const CContentUrl& target)
{
    // A hit opened from a quick-search result page shows its words marked.
    if (m_location.empty() || isQuickPageArgument(target.GetArgument()))
        return;
    try {
        const CContentUrl shown(withoutFragment(m_location));
        if (shown.GetKind() == UrlKind::Topic && isQuickPageArgument(shown.GetArgument()))
            for (const std::string& mark : quickPageMarks(shown.GetArgument()))
                AddHighlightTerm(mark);
    } catch (const InvalidUrlException&) {
    }
}

void CNormarisView::RefuseAddress(const std::string& urlText)
{
    const std::string shown = shownOutsideText(urlText);
    Later([this, shown] { messageBox(shown, ansi("Ungültige Adresse"), BoxIcon::Error, BoxButtons::Ok, this); });
}

void CNormarisView::OpenPdf(const std::string& name)
{
    // Only documents of the program's own pdf folder are opened.
    const bool opened =
        isPlainName(name) && ShellOpen(this, GetModuleDirectory() + "/pdf/" + name + ".pdf", std::string());
    if (!opened)
        messageBox(ansi("Das PDF konnte nicht geöffnet werden"), "Fehler", BoxIcon::Error, BoxButtons::Ok, this);
}

void CNormarisView::RunProgram(const std::string& name)
{
    // Only programs that lie in the program's own folder are started.
    bool started = false;
    if (isPlainName(name)) {
        const std::string path = GetModuleDirectory() + "/" + name;
        const QFileInfo program(toQString(path));
        started = program.isFile() && program.isExecutable() && ShellOpen(this, path, std::string());
    }
    if (!started)
        messageBox(ansi("Das Programm konnte nicht ausgeführt werden"), "Fehler", BoxIcon::Error, BoxButtons::Ok,
                   this);
}

void CNormarisView::RecordPageLeft()
{
    const std::string location = GetLocationURL();
    if (location.empty())
        return;
    const CContentUrl current(location);
    if (current.GetKind() != UrlKind::Topic && current.GetKind() != UrlKind::Changes)
        return;
    int focusIndex = 0;
    try {
        CNormarisPage document(m_page);
        focusIndex = document.GetActiveLinkIndex();
        if (focusIndex == -1)
            focusIndex = m_lastLinkIndex;
    } catch (const COMException&) {
        focusIndex = 0;
    }
    PushHistory(current, focusIndex);
}

void CNormarisView::PushHistory(const CContentUrl& pageUrl, int focusIndex)
{
    // Leaving the same address twice in a row keeps one entry, with the focus index of the first
    // time.
    if (m_history.empty() || m_history.front().pageUrl != pageUrl)
        m_history.push_front(CHistoryEntry{pageUrl, focusIndex});
    // A call adds at most one entry, so dropping a single one from the old end is enough to hold
    // the limit.
    if (m_history.size() == historyLimit + 1)
        m_history.pop_back();
    emit navigationStateChanged();
}

// ------------------------------------------------------------ after the load

void CNormarisView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (m_closing)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Set on success only; a failed load leaves the last good location in place.
        m_location = contentUrlText(info.url());
        // Raised again after the increment made in screening: if that took it from 4 to 5, the
        // load makes it 6, and only steps started with 6 go on.
        ++m_pageSerial;
        OnDocumentComplete(m_location);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        OnNavigateError(contentUrlText(info.url()), navigationStatus(info.errorCode()));
        break;
    default:
        // Started, or stopped because the navigation was refused.
        break;
    }
}

void CNormarisView::OnDocumentComplete(const std::string& url)
{
    if (url.empty())
        return;
    try {
        // An anchor names a place in the page, not part of the topic id.
        const CContentUrl loaded(withoutFragment(url));
        // Popups and other kinds of content get no steps and do not change the document's current
        // topic.
        if (loaded.GetKind() != UrlKind::Topic || loaded.IsPopup())
            return;
        // Built only as a check: the constructor throws when the page cannot be worked on, and the
        // steps then never start.
        CNormarisPage document(m_page);
        ContinueAfterLoad(m_pageSerial, loaded.GetArgument(), 0);
    } catch (const InvalidUrlException&) {
    } catch (const COMException&) {
    }
}

void CNormarisView::ContinueAfterLoad(unsigned serial, const std::string& topic, int step)
{
    if (m_closing || serial != m_pageSerial)
        return;
    QPointer<CNormarisView> self(this);
    auto next = [self, serial, topic, step](std::exception_ptr failure) {
        if (!self || self->m_closing || serial != self->m_pageSerial)
            return;
        if (failure) {
            // A page that cannot be worked on ends the steps silently.
            self->EndAfterLoad(topic, false);
            return;
        }
        self->ContinueAfterLoad(serial, topic, step + 1);
    };
    try {
        switch (step) {
        case 0: {
            CNormarisPage document(m_page);
            document.HighlightTerms(m_highlightTerms, next);
            return;
        }
        case 1: {
            CNormarisPage document(m_page);
            document.CallScriptFunction("resize", next);
            return;
        }
        case 2: {
            if (m_focusToRestore == 0) {
                ContinueAfterLoad(serial, topic, step + 1);
                return;
            }
            CNormarisPage document(m_page);
            document.FocusElementAt(m_focusToRestore, [self, next](std::exception_ptr failure) {
                if (self && !failure)
                    self->m_focusToRestore = 0;
                next(failure);
            });
            return;
        }
        case 3: {
            if (!m_placePending) {
                ContinueAfterLoad(serial, topic, step + 1);
                return;
            }
            m_placePending = false;
            const QString script = QStringLiteral("(function () { window.scrollTo(%1, %2); return 0; })()")
                                       .arg(m_place.x())
                                       .arg(m_place.y());
            m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [next](const QVariant&) { next(std::exception_ptr()); });
            return;
        }
        default:
            break;
        }
    } catch (const COMException&) {
        EndAfterLoad(topic, false);
        return;
    }

    try {
        m_document->SetCurrentTopic(topic);
    } catch (...) {
        // Database failures belong to the program's error report.
        PostExceptionReport(std::current_exception());
        EndAfterLoad(topic, false);
        return;
    }
    EndAfterLoad(topic, true);
}

void CNormarisView::EndAfterLoad(const std::string& topic, bool completed)
{
    if (m_focusAfterLoad) {
        m_focusAfterLoad = false;
        // Only while the reader is in this window: a hit list keeps its keys.
        if (window() && window()->isActiveWindow())
            setFocus(Qt::OtherFocusReason);
    }
    emit navigationStateChanged();
    emit topicPageDone(toQString(topic), completed);
}

void CNormarisView::OnNavigateError(const std::string& url, int statusCode)
{
    // The text is built now and copied into the delayed action, so it does not depend on the
    // caller's strings.
    const std::string text = navigationErrorText(url, statusCode);
    Later([this, text] { messageBox(text, "Fehler in Normaris", BoxIcon::Error, BoxButtons::Ok, this); });
}

// -------------------------------------------------------------- context menu

void CNormarisView::contextMenuEvent(QContextMenuEvent* event)
{
    // The key as it is now, not as the event was made.
    const Qt::KeyboardModifiers modifiers = event->modifiers() | QGuiApplication::queryKeyboardModifiers();
    // With Ctrl held, or while no menu has been set, the browser's own context menu appears
    // instead.
    if ((modifiers & Qt::ControlModifier) || !m_contextMenu) {
        QWebEngineView::contextMenuEvent(event);
        return;
    }
    // popup returns at once, unlike exec, so the event is finished before the user chooses.
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

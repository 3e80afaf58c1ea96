#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <string>

class ContentDatabase;
class QWebEngineProfile;

// Qt WebEngine glue of the content protocol: the normaris:// scheme served
// from the content database, res:// for the program's built-in resources,
// and a guard that keeps every other request inside the program.
//
// Use:
//   main():      registerContentSchemes();   // before QApplication exists
//                QApplication app(...);
//   view setup:  auto* schemes = installContentSchemes(profile, database);
//                schemes->setOwnerWindow(mainWindow);  // owner of the boxes

// Registers "normaris" and "res" (host syntax, local, local access allowed).
// Must run before the QApplication is constructed, once per process.
void registerContentSchemes();

// Closes the browser's channels that no request interceptor sees: WebRTC
// (no UDP, no ICE candidates of its own), WebTransport and QUIC, and every
// host name or address resolved inside the browser (TURN over TCP, DNS
// prefetch, preconnect). Must run before the browser starts, that is before
// the first QWebEngineProfile; the process keeps the setting for good.
// Programs started later do not inherit it (see installContentSchemes).
void closeBrowserChannels();

// The 8-bit URL text (Windows-1252) that CContentUrl parses, from a URL as
// Qt WebEngine reports it: scheme and host as given, path and query decoded
// from percent-encoding, so the id arrives exactly as stored. A fragment is
// kept ("#..."), as it was part of the address.
std::string contentUrlText(const QUrl& url);

// Replies to a job with bytes of a MIME type (the job takes the buffer).
void replyToJob(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes);
// The URL to hand to the browser for an 8-bit URL text (e.g. the GetText()
// of MakeTopicUrl); blanks, umlauts etc. get percent-encoded as UTF-8.
QUrl contentQUrl(const std::string& urlText);

using DatabaseProvider = std::function<ContentDatabase*()>;
using OwnerProvider = std::function<QWidget*()>;

// Serves normaris:// through CQenPluggableProtocol: MIME type and bytes with
// reply(), failures with fail() (invalid URL -> UrlInvalid, missing data ->
// UrlNotFound, database failures -> RequestFailed), after the warning box.
class ContentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit ContentSchemeHandler(DatabaseProvider database, QObject* parent = nullptr);

    // The window that owns the warning boxes; null for none. Either a fixed
    // window or a provider asked at every box (the provider wins if set).
    void setOwnerWindow(QWidget* owner) { m_owner = owner; }
    void setOwnerProvider(OwnerProvider provider) { m_ownerProvider = std::move(provider); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // A page starts loading: its first failing image gets the warning box
    // again. The images after it that fail in the same load stay silent,
    // so a page with many missing pictures shows one box, not one each.
    void beginPageLoad() { m_imageWarned = false; }

    // Builds a page off the window's thread: given the URL text, it either
    // takes the job (and later replies to it, if it is still alive) and
    // returns true, or returns false to have the page built here.
    using AsyncPage = std::function<bool(const std::string& url, QWebEngineUrlRequestJob* job)>;
    void setAsyncPage(AsyncPage asyncPage) { m_asyncPage = std::move(asyncPage); }

private:
    QWidget* owner() const;

    DatabaseProvider m_database;
    QPointer<QWidget> m_owner;
    OwnerProvider m_ownerProvider;
    bool m_imageWarned = false;
    AsyncPage m_asyncPage;
};

// Serves res://normaris.exe/<name> from the program's built-in resources
// (Qt resources under :/normaris/res/), names compared case-insensitively;
// e.g. res://normaris.exe/clip.png, the annotation marker's paper clip.
class ResourceSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit ResourceSchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Blocks every request whose scheme is not normaris, res, data, blob or
// about: content pages run their own scripts and must reach neither the
// network nor local files.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    bool isAllowed(const QUrl& url) const;
    // Lets a further program-internal scheme through (e.g. the help viewer's).
    void allowScheme(const QString& scheme);

signals:
    // A top-level page load is on its way.
    void pageLoadRequested();

private:
    QSet<QString> m_allowed{QStringLiteral("normaris"), QStringLiteral("res"), QStringLiteral("data"),
                            QStringLiteral("blob"), QStringLiteral("about")};
};

// The handlers and the interceptor of one profile; a child of the profile.
class ContentSchemes : public QObject {
    Q_OBJECT
public:
    ContentSchemes(QWebEngineProfile* profile, DatabaseProvider database);

    ContentSchemeHandler* contentHandler() const { return m_content; }
    ResourceSchemeHandler* resourceHandler() const { return m_resources; }
    LocalOnlyInterceptor* interceptor() const { return m_interceptor; }

    void setOwnerWindow(QWidget* owner) { m_content->setOwnerWindow(owner); }
    void setOwnerProvider(OwnerProvider provider) { m_content->setOwnerProvider(std::move(provider)); }

private:
    ContentSchemeHandler* m_content;
    ResourceSchemeHandler* m_resources;
    LocalOnlyInterceptor* m_interceptor;
};

// Installs the normaris and res handlers and the interceptor on a profile.
ContentSchemes* installContentSchemes(QWebEngineProfile* profile, DatabaseProvider database);
ContentSchemes* installContentSchemes(QWebEngineProfile* profile, ContentDatabase& database);

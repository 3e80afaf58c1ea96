/*
 * Connects the browser engine to the content library and closes its way to the network. Requests
 * for the content scheme are turned into program-text URLs and answered through
 * CQenPluggableProtocol, those for the resource scheme from the files built into the program, and
 * an interceptor blocks schemes that have not been allowed. The order of calls matters:
 * registerContentSchemes and closeBrowserChannels have to run before the engine starts, while the
 * ContentSchemes object is created with a profile and then puts back the environment variable that
 * closeBrowserChannels changed.
 */
#include "content/qt/ContentSchemes.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWidget>

#include <utility>

#include "content/ContentProtocol.h"
#include "content/ContentUrl.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "text/QtText.h"

namespace {

const QByteArray contentScheme = QByteArrayLiteral("normaris");
const QByteArray resourceScheme = QByteArrayLiteral("res");
const QString resourceRoot = QStringLiteral(":/normaris/res");

const char chromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// The switches of closeBrowserChannels, and what the variable held before.
const QByteArray closedChannels = QByteArrayLiteral(
    " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
    " --disable-blink-features=WebTransport"
    " --disable-quic"
    " --host-resolver-rules=\"MAP * ~NOTFOUND\"");
// Tells restoreChromiumFlags whether there is anything to undo. hadFlags is kept apart from the
// value, because a variable set to nothing and one not set at all have to be restored differently.
bool flagsToRestore = false;
bool hadFlags = false;
QByteArray previousFlags;

// The browser reads the variable once, when it starts; companion programs
// and documents opened later get the environment as it was.
void restoreChromiumFlags()
{
    if (!flagsToRestore)
        return;
    flagsToRestore = false;
    if (hadFlags)
        qputenv(chromiumFlagsVariable, previousFlags);
    else
        qunsetenv(chromiumFlagsVariable);
}

// Start reports everything at once; only the MIME type is needed afterwards.
class JobSink : public ProtocolSink {
public:
    void ReportProgress(std::uint32_t statusCode, const std::string& text) override
    {
        if (statusCode == BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE)
            mimeType = QByteArray::fromStdString(text);
    }
    void ReportData(std::uint32_t, std::uint64_t, std::uint64_t progressMax) override
    {
        // The total sizes the buffer in requestStarted before any data is read.
        length = progressMax;
    }
    void ReportResult(HRESULT, std::uint32_t, const char*) override {}

    QByteArray mimeType = QByteArrayLiteral("text/html");
    std::uint64_t length = 0;
};

QWebEngineUrlRequestJob::Error jobError(HRESULT result)
{
    switch (result) {
    case INET_E_INVALID_URL: return QWebEngineUrlRequestJob::UrlInvalid;
    case INET_E_OBJECT_NOT_FOUND: return QWebEngineUrlRequestJob::UrlNotFound;
    default: return QWebEngineUrlRequestJob::RequestFailed;
    }
}

void replyWith(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes)
{
    // The engine reads from the device after this function has returned. As a child of the job the
    // buffer lives as long as the job and is deleted with it. The data must be set before opening,
    // since QBuffer ignores setData while open.
    auto* device = new QBuffer(job);
    device->setData(bytes);
    device->open(QIODevice::ReadOnly);
    job->reply(mimeType, device);
}

}  // namespace

void registerContentSchemes()
{
    for (const QByteArray& name : {contentScheme, resourceScheme}) {
        // An unknown name yields a scheme without a name, so the comparison skips those already
        // registered and a second call does no harm.
        if (QWebEngineUrlScheme::schemeByName(name).name() == name)
            continue;
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
        // Both need the same local flags, or a content page cannot show the
        // marker image from res://.
        scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

void closeBrowserChannels()
{
    // A second call would otherwise save the switches added by the first as the user's own, and
    // they would then stay in the environment.
    if (flagsToRestore)
        return;
    hadFlags = qEnvironmentVariableIsSet(chromiumFlagsVariable);
    previousFlags = qgetenv(chromiumFlagsVariable);
    flagsToRestore = true;
    // Later switches win, so a user's own flags cannot reopen these.
    qputenv(chromiumFlagsVariable, previousFlags + closedChannels);
}

// Counterpart of contentQUrl: the parts are joined in decoded form, so that an id reads as it is
// stored, and then converted from Unicode to program text. hasQuery and hasFragment preserve a "?"
// or "#" with nothing after it.
std::string contentUrlText(const QUrl& url)
{
    QString text = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyDecoded) +
                   url.path(QUrl::FullyDecoded);
    if (url.hasQuery())
        text += QLatin1Char('?') + url.query(QUrl::FullyDecoded);
    if (url.hasFragment())
        text += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
    return toProgramText(text);
}

QUrl contentQUrl(const std::string& urlText)
{
    const QString text = toQString(urlText);
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    // Without "://", or with nothing before it, the text is left to Qt's own parser.
    if (schemeEnd <= 0)
        return QUrl(text);
    // Built piece by piece in decoded form, so that "%" and blanks of an id
    // are taken literally rather than as escapes.
    QString rest = text.mid(schemeEnd + 3);
    QString fragment;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    QString query;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QUrl url;
    url.setScheme(text.left(schemeEnd));
    url.setHost(slash >= 0 ? rest.left(slash) : rest, QUrl::DecodedMode);
    url.setPath(slash >= 0 ? rest.mid(slash) : QString(), QUrl::DecodedMode);
    if (question >= 0)
        url.setQuery(query, QUrl::DecodedMode);
    if (hash >= 0)
        url.setFragment(fragment, QUrl::DecodedMode);
    return url;
}

void replyToJob(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes)
{
    replyWith(job, mimeType, bytes);
}

ContentSchemeHandler::ContentSchemeHandler(DatabaseProvider database, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_database(std::move(database))
{
}

QWidget* ContentSchemeHandler::owner() const
{
    return m_ownerProvider ? m_ownerProvider() : m_owner.data();
}

void ContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    ContentDatabase* db = m_database ? m_database() : nullptr;
    if (!db) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    const std::string url = contentUrlText(job->requestUrl());
    // A true result means that the callback has taken over the job, so nothing may be answered or
    // failed here afterwards.
    if (m_asyncPage && m_asyncPage(url, job))
        return;
    // A warning box runs a nested event loop, during which the browser may
    // give the request up and delete the job.
    QPointer<QWebEngineUrlRequestJob> alive(job);
    CQenPluggableProtocol protocol(*db, owner());
    bool image = false;
    try {
        // An invalid address just counts as no image here; Start receives the same text below and
        // decides on the error.
        image = CContentUrl(url).GetKind() == UrlKind::Image;
    } catch (const InvalidUrlException&) {
    }
    if (image) {
        // Claimed before the box shows: its event loop serves the next images.
        protocol.SetWarningFilter([this] { return !std::exchange(m_imageWarned, true); });
    }
    JobSink sink;
    HRESULT result = S_OK;
    try {
        result = protocol.Start(url, sink);
    } catch (...) {
        // Nothing may unwind through Qt's frames.
        result = INET_E_DATA_NOT_AVAILABLE;
    }
    // Start may have run the nested loop, so the job must not be touched, not even to fail it,
    // before this test.
    if (!alive)
        return;
    if (result != S_OK) {
        job->fail(jobError(result));
        return;
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(sink.length));
    qsizetype filled = 0;
    std::uint32_t count = 0;
    // A single Read is limited to 1 << 30 bytes, because its size argument has 32 bits while the
    // buffer size can be larger. If reading stops before the announced length, the reply is cut to
    // what was received.
    while (filled < bytes.size() &&
           protocol.Read(bytes.data() + filled,
                         static_cast<std::uint32_t>(std::min<qsizetype>(bytes.size() - filled, 1 << 30)),
                         &count) == S_OK)
        filled += count;
    bytes.truncate(filled);
    replyWith(job, sink.mimeType, bytes);
}

ResourceSchemeHandler::ResourceSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void ResourceSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // Built-in resources by lower-cased file name.
    static const QHash<QString, QString> resources = [] {
        QHash<QString, QString> names;
        QDirIterator it(resourceRoot, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The key is the path below resourceRoot without the slash, so "common.js" stands for
            // ":/normaris/res/common.js". The table is built at the first request and kept, as
            // built-in resources do not change while the program runs.
            names.insert(path.mid(resourceRoot.size() + 1).toLower(), path);
        }
        return names;
    }();

    const QUrl url = job->requestUrl();
    const QString host = url.host().toLower();
    // Dropping the leading slash and lowering the case gives the same form as the keys, so the
    // spelling of a link does not matter.
    const QString name = url.path(QUrl::FullyDecoded).mid(1).toLower();
    const auto found = resources.constFind(name);
    if ((host != QLatin1String("normaris.exe") && host != QLatin1String("normaris")) ||
        found == resources.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(found.value());
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // Decided by the file extension alone, without looking at the contents.
    const QByteArray mimeType =
        QMimeDatabase().mimeTypeForFile(found.value(), QMimeDatabase::MatchExtension).name().toLatin1();
    replyWith(job, mimeType, file.readAll());
}

bool LocalOnlyInterceptor::isAllowed(const QUrl& url) const
{
    return m_allowed.contains(url.scheme().toLower());
}

void LocalOnlyInterceptor::allowScheme(const QString& scheme)
{
    m_allowed.insert(scheme.toLower());
}

void LocalOnlyInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // A blocked request returns before the signal, so a refused navigation does not count as the
    // start of a new page.
    if (!isAllowed(info.requestUrl())) {
        info.block(true);
        return;
    }
    // Images, styles and scripts of a page arrive here too; just the main document announces a
    // page load.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        emit pageLoadRequested();
}

ContentSchemes::ContentSchemes(QWebEngineProfile* profile, DatabaseProvider database)
    : QObject(profile),
      m_content(new ContentSchemeHandler(std::move(database), this)),
      m_resources(new ResourceSchemeHandler(this)),
      m_interceptor(new LocalOnlyInterceptor(this))
{
    // The profile does not take ownership of the handlers. They are children of this object, which
    // is itself a child of the profile, so they last as long as requests can arrive.
    profile->installUrlSchemeHandler(contentScheme, m_content);
    profile->installUrlSchemeHandler(resourceScheme, m_resources);
    profile->setUrlRequestInterceptor(m_interceptor);
    connect(m_interceptor, &LocalOnlyInterceptor::pageLoadRequested, m_content, &ContentSchemeHandler::beginPageLoad);
    // Neither is seen by the interceptor; the switches close them as well.
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // The profile has started the browser, which has read its switches.
    restoreChromiumFlags();
}

ContentSchemes* installContentSchemes(QWebEngineProfile* profile, DatabaseProvider database)
{
    // The profile owns the object as its parent, so the caller must not delete it.
    return new ContentSchemes(profile, std::move(database));
}

ContentSchemes* installContentSchemes(QWebEngineProfile* profile, ContentDatabase& database)
{
    // The handler keeps this pointer and asks for it at each request, so the database has to
    // outlive the profile's scheme handlers.
    ContentDatabase* db = &database;
    return installContentSchemes(profile, [db] { return db; });
}

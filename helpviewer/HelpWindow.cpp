/*
 * Shows a help file in a web view, with its contents tree or search hits at the side.
 * ShowHelpWindow finds or makes the one window and starts load(), which collects the output of a
 * reader process; loadDone() turns that into a CHelpFile and setFile() hands it to the scheme
 * handler and the tree. Pages are then loaded by URLs of the help scheme, which the handler
 * answers from the same shared file. m_reader is set exactly while a read is under way, and title,
 * cursor and signal handlers depend on it.
 */
#include "helpviewer/HelpWindow.h"

#include <algorithm>

#include <QAction>
#include <QBuffer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QStackedWidget>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include "content/qt/ContentSchemes.h"
#include "helpviewer/HelpSearch.h"
#include "services/AppFunctions.h"
#include "viewer/Zoom.h"

namespace {

const QByteArray helpScheme = QByteArrayLiteral("normarishelp");
const QString helpHost = QStringLiteral("chm");
const char* const defaultTitle = "Normaris Hilfe";
const char* const loadingTitle = " – wird geladen …";

// Clears itself when the window is destroyed, so that instance() makes a new one after a close.
QPointer<CHelpWindow> g_window;

QString fileText(const std::string& bytes) { return helpFileText(bytes); }

// Judges by what follows the last dot, in lower case: "/a/voll.HTM" gives text/html.
// requestStarted also uses the answer to choose between a substitute page and a plain failure for
// a missing object.
QByteArray mimeTypeOf(const QString& path)
{
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return QByteArrayLiteral("text/html");
    if (suffix == QLatin1String("css"))
        return QByteArrayLiteral("text/css");
    if (suffix == QLatin1String("js"))
        return QByteArrayLiteral("application/javascript");
    if (suffix == QLatin1String("png"))
        return QByteArrayLiteral("image/png");
    if (suffix == QLatin1String("gif"))
        return QByteArrayLiteral("image/gif");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("image/jpeg");
    if (suffix == QLatin1String("svg"))
        return QByteArrayLiteral("image/svg+xml");
    return QByteArrayLiteral("application/octet-stream");
}

// Pages of the help stay in the help window; links to the web and to mail
// addresses go to the desktop; nothing else is followed.
class HelpPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override
    {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String(helpScheme) || scheme == QLatin1String("about") ||
            scheme == QLatin1String("data"))
            return true;
        // Only a clicked link reaches the desktop; a script or a redirect leading to the web is
        // refused without opening anything. Returning false leaves the present page in the view.
        if (type == NavigationTypeLinkClicked &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
             scheme == QLatin1String("mailto")))
            QDesktopServices::openUrl(url);
        return false;
    }
};

}  // namespace

void registerHelpScheme()
{
    // An unknown name yields a scheme with an empty name, so the comparison fails on the first
    // call and later calls do nothing.
    if (QWebEngineUrlScheme::schemeByName(helpScheme).name() == helpScheme)
        return;
    QWebEngineUrlScheme scheme(helpScheme);
    // This syntax wants a host and no port, which is why helpUrl puts the fixed host into its
    // URLs.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl helpUrl(const std::string& objectPath)
{
    const QString text = QString::fromUtf8(objectPath);
    // The fragment is split off first: setPath would take the '#' for part of the file name and
    // encode it.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    QString path = hash >= 0 ? text.left(hash) : text;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QUrl url;
    url.setScheme(QString::fromLatin1(helpScheme));
    url.setHost(helpHost);
    // The path is taken literally, percent signs included, and requestStarted decodes it fully, so
    // the file is asked for the same name that was given here.
    url.setPath(path, QUrl::DecodedMode);
    if (hash >= 0)
        url.setFragment(text.mid(hash + 1), QUrl::DecodedMode);
    return url;
}

void CHelpSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    std::string bytes;
    if (m_file && m_file->read(path.toStdString(), bytes)) {
        // The buffer must outlive this call, since the engine reads from it later; as a child of
        // the job it goes when the job does.
        auto* device = new QBuffer(job);
        device->setData(QByteArray::fromStdString(bytes));
        device->open(QIODevice::ReadOnly);
        job->reply(mimeTypeOf(path), device);
        return;
    }
    // Missing images, styles and scripts simply fail, as a substitute page would be no use in
    // their place.
    if (mimeTypeOf(path) != "text/html") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A page of its own instead of the browser's error page.
    const QString page = QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
                                        "<title>Seite nicht gefunden</title></head><body style=\"font-family:"
                                        " sans-serif; margin: 1.5em\"><h1 style=\"font-size: 1.3em\">Seite nicht "
                                        "gefunden</h1><p>Die Hilfedatei normaris.chm enthält die Seite "
                                        "„%1“ nicht.</p></body></html>")
                             .arg(path.toHtmlEscaped());
    auto* device = new QBuffer(job);
    device->setData(page.toUtf8());
    device->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), device);
}

CHelpWindow* CHelpWindow::existing() { return g_window.data(); }

CHelpWindow* CHelpWindow::instance(QWidget* owner)
{
    if (!g_window) {
        // The parent is settled when the window is made; while it exists, the owner of later calls
        // does not change it.
        QWidget* parent = GetMainWindowHandle();
        if (!parent && owner)
            parent = owner->window();
        g_window = new CHelpWindow(parent);
    }
    return g_window.data();
}

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    // Closing destroys the window, and the file and the history go with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(defaultTitle));

    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // Installing a handler does not pass ownership, so the profile is made its parent and the two
    // end together.
    m_handler = new CHelpSchemeHandler(m_profile);
    m_profile->installUrlSchemeHandler(helpScheme, m_handler);
    auto* guard = new LocalOnlyInterceptor(m_profile);
    guard->allowScheme(QString::fromLatin1(helpScheme));
    m_profile->setUrlRequestInterceptor(guard);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("helpBack"));
    m_back->setText(QStringLiteral("Zurück"));
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("helpForward"));
    m_forward->setText(QStringLiteral("Vorwärts"));
    auto* home = new QToolButton(this);
    home->setObjectName(QStringLiteral("helpHome"));
    home->setText(QStringLiteral("Startseite"));
    for (QToolButton* button : {m_back, m_forward, home})
        button->setAutoRaise(true);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("helpContents"));
    m_contents->setHeaderHidden(true);
    m_contents->setColumnCount(1);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("helpView"));
    // The page belongs to the view but uses the profile; the destructor relies on this when it
    // deletes the view first.
    m_view->setPage(new HelpPage(m_profile, m_view));
    // Otherwise a page being loaded would take the keyboard from the search field or the tree.
    m_view->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // A reading size of its own, kept apart from the topic view's.
    m_zoom = new CViewZoom(m_view, QStringLiteral("help/zoom"));
    for (const zoom::Step step : {zoom::Step::In, zoom::Step::Out, zoom::Step::Original}) {
        auto* key = new QAction(this);
        key->setShortcuts(zoom::keys(step));
        key->setShortcutContext(Qt::WindowShortcut);
        connect(key, &QAction::triggered, m_zoom, [this, step] { m_zoom->step(step); });
        // The action sits in no menu or bar; adding it to the window is what makes its keys work.
        addAction(key);
    }

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("helpSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("In der Hilfe suchen"));
    m_searchField->setClearButtonEnabled(true);
    m_hits = new QListWidget(this);
    m_hits->setObjectName(QStringLiteral("helpHits"));
    m_hits->setWordWrap(true);
    m_side = new QStackedWidget(this);
    m_side->addWidget(m_contents);
    m_side->addWidget(m_hits);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_side);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addWidget(home);
    buttons->addStretch(1);
    buttons->addWidget(m_searchField);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(m_back, &QToolButton::clicked, m_view, &QWebEngineView::back);
    connect(m_forward, &QToolButton::clicked, m_view, &QWebEngineView::forward);
    connect(home, &QToolButton::clicked, this, &CHelpWindow::showStartPage);
    // An entry without a path is a mere heading, so activating it folds or unfolds it instead of
    // loading a page.
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString local = item->data(0, Qt::UserRole).toString();
        if (!local.isEmpty())
            showPage(local.toStdString());
        else
            item->setExpanded(!item->isExpanded());
    });
    // Signal to signal: a single click runs the activation handler above.
    connect(m_contents, &QTreeWidget::itemClicked, m_contents, &QTreeWidget::itemActivated);
    // Links, Back, Forward and hits all end in a changed URL, so the buttons and the marked entry
    // are kept in step here alone.
    connect(m_view, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        m_back->setEnabled(m_view->history()->canGoBack());
        m_forward->setEnabled(m_view->history()->canGoForward());
        selectContentsFor(url);
    });
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { search(m_searchField->text()); });
    // Typing does not search, that waits for Return; emptying the field brings the contents back.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            m_side->setCurrentWidget(m_contents);
    });
    connect(m_hits, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openHit(m_hits->row(item)); });
    connect(m_hits, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openHit(m_hits->row(item)); });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // The words searched for are marked on the page found.
        if (ok && !m_findOnLoad.isEmpty())
            m_view->findText(m_findOnLoad);
        // Cleared after a failed load too, so that the word is not marked on some later page.
        m_findOnLoad.clear();
    });
    // Esc closes the help, wherever the keyboard is in it.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // At most nine tenths of the free screen: with 1000 by 700 available, the window is 900 by
    // 630.
    QSize size(960, 680);
    if (const QScreen* screen = parent ? parent->screen() : this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
    // Over the middle of the window it belongs to.
    if (parent)
        move(parent->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    // A width of 960 is shared out as 288 for the side and 672 for the page.
    splitter->setSizes({size.width() * 3 / 10, size.width() * 7 / 10});
}

// Both steps must come before Qt deletes the children. The process is one of them, and ending it
// could still call the handlers of a window half gone. The profile was created before the view and
// would otherwise be deleted while the page still uses it.
CHelpWindow::~CHelpWindow()
{
    // A read still running ends with the window, unheard.
    if (m_reader)
        m_reader->disconnect(this);
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
    m_zoom = nullptr;
}

// The file must not be null, as fillContents reads it unasked. The handler gets it before any page
// is loaded, so requests made afterwards are answered from the new file.
void CHelpWindow::setFile(std::shared_ptr<CHelpFile> file)
{
    m_file = std::move(file);
    m_handler->setFile(m_file);
    showTitle();
    fillContents();
}

// Built from m_file and m_reader, so it has to be called after either changes. While a second file
// is read, the title of the first stays, with the loading note behind it.
void CHelpWindow::showTitle()
{
    const std::string title = m_file ? m_file->system().title : std::string();
    QString shown = title.empty() ? QString::fromUtf8(defaultTitle) : fileText(title);
    if (m_reader)
        shown += QString::fromUtf8(loadingTitle);
    setWindowTitle(shown);
}

void CHelpWindow::load(QWidget* owner, const std::string& helpFile, const std::string& objectPath,
                       const std::string& readerProgram)
{
    // Disconnected before it is killed, so that the end of the old read cannot be taken for a
    // failure of the new one.
    if (m_reader) {
        m_reader->disconnect(this);
        m_reader->kill();
        m_reader->deleteLater();
        m_reader = nullptr;
        unsetCursor();
    }
    m_readerOutput.clear();
    m_pageAfterLoad = objectPath;
    m_loadOwner = owner;

    // chmlib reads the file in a process of its own; the window goes on.
    auto* reader = new QProcess(this);
    m_reader = reader;
    reader->setProgram(QString::fromStdString(readerProgram));
    // By convention "--" ends the options, so a file name beginning with a dash is still taken as
    // a name.
    reader->setArguments({QStringLiteral("--"), QString::fromStdString(helpFile)});
    // A reader that asks for input gets end of file at once instead of waiting.
    reader->setStandardInputFile(QProcess::nullDevice());
    // Diagnostics go to the program's own error output and stay out of the bundle on standard
    // output.
    reader->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(reader, &QProcess::readyReadStandardOutput, this, [this, reader] {
        const QByteArray got = reader->readAllStandardOutput();
        // Checked before appending, so the buffer does not grow past the limit here. The kill ends
        // in the finished handler as a crash exit, which reports the failure.
        if (m_readerOutput.size() + static_cast<std::size_t>(got.size()) > helpReaderOutputLimit()) {
            reader->kill();
            return;
        }
        m_readerOutput.append(got.constData(), static_cast<std::size_t>(got.size()));
    });
    connect(reader, &QProcess::finished, this, [this, reader](int code, QProcess::ExitStatus status) {
        if (reader != m_reader)
            return;
        // Output may still be waiting when the process ends; without this the bundle could lack
        // its tail. The limit is therefore tested once more below.
        m_readerOutput.append(reader->readAllStandardOutput().toStdString());
        loadDone(status == QProcess::NormalExit && code == 0 &&
                 m_readerOutput.size() <= helpReaderOutputLimit());
    });
    // A process that never started sends no finished signal. Other errors are left to that
    // handler, so loadDone runs once for a read.
    connect(reader, &QProcess::errorOccurred, this, [this, reader](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && reader == m_reader)
            loadDone(false);
    });
    // The reader is the timer's context, so the timeout lapses when the reader is deleted. A read
    // that takes too long ends like any other killed one.
    QTimer::singleShot(helpReaderSeconds * 1000, reader, [reader] { reader->kill(); });
    setCursor(Qt::BusyCursor);
    reader->start();
    showTitle();
}

// Runs once at the end of a read that was not replaced, with m_reader still set. On failure a
// window that already has a file keeps it and its page; one without a file closes.
void CHelpWindow::loadDone(bool ok)
{
    // Deleted later, because this runs inside a signal of that very process.
    m_reader->deleteLater();
    m_reader = nullptr;
    unsetCursor();
    std::string bundle;
    // Swapping leaves the member empty, so the bundle's memory is freed when this function
    // returns.
    bundle.swap(m_readerOutput);
    std::unique_ptr<CHelpFile> file = ok ? CHelpFile::FromBundle(bundle) : nullptr;
    if (!file) {
        // The owner may have been closed during the read; its pointer is then null and the main
        // window takes its place.
        QWidget* owner = m_loadOwner ? m_loadOwner.data() : GetMainWindowHandle();
        showTitle();
        // An empty window is not left behind the box.
        if (!m_file) {
            // The box must not hang on a window that is about to go.
            if (owner == this)
                owner = GetMainWindowHandle();
            // Help asked for meanwhile gets a window of its own.
            if (g_window == this)
                g_window = nullptr;
            // This schedules the deletion of the window, so from here on only the local owner is
            // used.
            close();
        }
        ReportUnreadableHelpFile(owner);
        return;
    }
    setFile(std::move(file));
    if (m_pageAfterLoad.empty())
        showStartPage();
    else
        showPage(m_pageAfterLoad);
}

// Walks the tree with a list of pending levels instead of recursion. A level's entries are added
// in one pass under their own parent, so their order holds although the last level put in is taken
// first. The pointers stay good because m_file does not change meanwhile.
void CHelpWindow::fillContents()
{
    m_contents->clear();
    struct Level {
        const std::vector<HelpContentsEntry>* entries;
        QTreeWidgetItem* parent;
    };
    std::vector<Level> pending{{&m_file->contents(), nullptr}};
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        for (const HelpContentsEntry& entry : *level.entries) {
            auto* item = level.parent ? new QTreeWidgetItem(level.parent) : new QTreeWidgetItem(m_contents);
            item->setText(0, fileText(entry.name));
            // The path, fragment included, is what activation, selectContentsFor and search read
            // back; it is empty for a heading.
            item->setData(0, Qt::UserRole, QString::fromUtf8(entry.local));
            if (!entry.children.empty()) {
                pending.push_back({&entry.children, item});
                item->setExpanded(true);
            }
        }
    }
}

// Prefers the entry whose page and fragment both match, else the first one for the page. With
// entries "a.htm" and "a.htm#x", the URL a.htm#x selects the second and a.htm#y the first. A page
// not in the contents clears the selection.
void CHelpWindow::selectContentsFor(const QUrl& url)
{
    const QString page = url.path(QUrl::FullyDecoded).mid(1);
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    QTreeWidgetItem* best = nullptr;
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        const QString local = (*it)->data(0, Qt::UserRole).toString();
        const QString localPage = local.section(QLatin1Char('#'), 0, 0);
        if (localPage.compare(page, Qt::CaseInsensitive) != 0)
            continue;
        if (local.section(QLatin1Char('#'), 1) == fragment) {
            best = *it;
            break;
        }
        if (!best)
            best = *it;
    }
    // The selection merely follows the page shown and must not pass for a choice by the user.
    const QSignalBlocker quiet(m_contents);
    m_contents->setCurrentItem(best);
}

void CHelpWindow::search(const QString& words)
{
    // For calls from code: the field has to show the words, because openHit takes the word to mark
    // from it.
    if (m_searchField->text() != words)
        m_searchField->setText(words);
    m_hits->clear();
    if (words.trimmed().isEmpty() || !m_file) {
        m_side->setCurrentWidget(m_contents);
        return;
    }
    // Each page once, as the contents list them.
    std::vector<HelpPageRef> pages;
    // The pages come from the tree, so one that the contents do not list is not searched.
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        QString local = (*it)->data(0, Qt::UserRole).toString().section(QLatin1Char('#'), 0, 0);
        if (local.isEmpty())
            continue;
        // With one spelling for the slash, "a.htm" and "/a.htm#x" count as the same page, named
        // after the entry met first.
        if (!local.startsWith(QLatin1Char('/')))
            local.prepend(QLatin1Char('/'));
        const std::string path = local.toStdString();
        if (std::none_of(pages.begin(), pages.end(), [&](const HelpPageRef& p) { return p.path == path; }))
            pages.push_back({path, (*it)->text(0)});
    }
    const std::shared_ptr<CHelpFile> file = m_file;
    const std::vector<HelpHit> hits = searchHelpPages(
        pages, [file](const std::string& path, std::string& bytes) { return file->read(path, bytes); }, words);
    for (const HelpHit& hit : hits) {
        auto* item = new QListWidgetItem(hit.name + QLatin1Char('\n') + hit.excerpt, m_hits);
        item->setData(Qt::UserRole, QString::fromStdString(hit.path));
        item->setToolTip(hit.excerpt);
    }
    if (hits.empty()) {
        auto* none = new QListWidgetItem(QString::fromUtf8("Keine Seite der Hilfe enthält „%1“.").arg(words.simplified()),
                                         m_hits);
        // The notice cannot be selected and carries no path, so openHit ignores it.
        none->setFlags(Qt::NoItemFlags);
    }
    m_side->setCurrentWidget(m_hits);
}

void CHelpWindow::openHit(int row)
{
    QListWidgetItem* item = m_hits->item(row);
    if (!item)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    // Set before loading, for the loadFinished handler to use. Of several words the first is
    // taken, the one the excerpt was cut around.
    m_findOnLoad = m_searchField->text().simplified().section(QLatin1Char(' '), 0, 0);
    showPage(path.toStdString());
}

void CHelpWindow::showPage(const std::string& objectPath) { m_view->load(helpUrl(objectPath)); }

void CHelpWindow::showStartPage()
{
    if (m_file)
        showPage(m_file->startPage());
}

bool ShowHelpWindow(QWidget* owner, const std::string& helpFile, const std::string& page)
{
    // Tested before the window is made, so a missing file or a directory opens nothing and leaves
    // an open help as it is.
    const QFileInfo info(QString::fromStdString(helpFile));
    if (!info.isFile())
        return false;
    CHelpWindow* window = CHelpWindow::instance(owner);
    std::string path = page;
    // "::/Normaris_rtf/voll.htm" becomes "/Normaris_rtf/voll.htm"; an empty page stays empty and
    // means the start page.
    if (path.rfind("::", 0) == 0)
        path.erase(0, 2);
    // Started before the window is shown, so that it appears with the loading title already set.
    window->load(owner, helpFile, path);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

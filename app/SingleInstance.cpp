#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {

const QString instanceName = QStringLiteral("normaris-{E75D8C67-294D-42cb-947B-6E947AA4BFAB}");
const QString titlePrefix = QStringLiteral("Normaris -");
constexpr int connectTimeoutMs = 2000;
constexpr int answerTimeoutMs = 5000;
// A connection that sends no line within this is dropped.
constexpr int idleTimeoutMs = 3000;
// Starts in a burst wait in the queue rather than being refused.
constexpr int listenBacklog = 512;
// A request is a topic id or a citation; anything longer is cut before it
// is sent, and a longer line than the longest request makes is refused.
constexpr qsizetype maxRequestBytes = 1024;
constexpr qsizetype maxLineBytes = 3 * maxRequestBytes + 16;
const QByteArray raiseCommand = QByteArrayLiteral("raise");
const QByteArray showCommand = QByteArrayLiteral("show ");

// A folder only this user can enter: ours, a real folder (no link) and
// closed to group and others.
bool isPrivateFolder(const QString& folder)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// Made if missing; another user's folder, a link or an open folder of that
// name is never used.
bool makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(folder);
}

QString runtimeFolder()
{
    // Qt checks $XDG_RUNTIME_DIR itself; without it, it would fall back to a
    // folder in /tmp that another user may have made first.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty() && isPrivateFolder(folder))
            return folder;
    }
    const QString user = QString::number(::geteuid());
    const QString shared = QDir::tempPath() + QStringLiteral("/normaris-") + user;
    if (makePrivateFolder(shared))
        return shared;
    // Someone took that name: a folder in the home instead.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString own = cache + QStringLiteral("/normaris-run-") + user;
        if (makePrivateFolder(own))
            return own;
    }
    return QString();
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultLockPath(), defaultServerPath(), parent) {}

SingleInstance::SingleInstance(QString lockPath, QString serverPath, QObject* parent)
    : QObject(parent), m_lockPath(std::move(lockPath)), m_serverPath(std::move(serverPath))
{
}

SingleInstance::~SingleInstance() { stop(); }

QString SingleInstance::defaultLockPath()
{
    const QString folder = runtimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + instanceName + ".lock";
}

QString SingleInstance::defaultServerPath()
{
    const QString folder = runtimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + instanceName + ".socket";
}

SingleInstance::Outcome SingleInstance::start(const QString& request)
{
    if (m_lock)
        return Outcome::First;
    // No private folder to meet in: this start runs on its own.
    if (m_lockPath.isEmpty() || m_serverPath.isEmpty())
        return Outcome::First;
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose process is gone is stale, however long it was held.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        // A socket left by a crashed instance would block listen().
        QLocalServer::removeServer(m_serverPath);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        m_server->setListenBacklogSize(listenBacklog);
        m_server->setMaxPendingConnections(listenBacklog);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
        m_server->listen(m_serverPath);
        return Outcome::First;
    }

    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return Outcome::NoWindow;
    // Nothing goes to a server another user runs.
    if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return Outcome::NoWindow;
    }
    if (request.isEmpty())
        socket.write(raiseCommand + '\n');
    else
        socket.write(showCommand + request.toUtf8().left(maxRequestBytes).toPercentEncoding() + '\n');
    socket.flush();
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(answerTimeoutMs))
        reply += socket.readAll();
    return reply.startsWith('1') ? Outcome::HandedOver : Outcome::NoWindow;
}

void SingleInstance::stop()
{
    if (m_server) {
        // The server closes before the lock is released, because the next holder opens its own
        // socket at the same path.
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool SingleInstance::raiseRunningWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A title shorter than the prefix yields a shorter left part and so does not match;
        // "normaris - x" does.
        if (window->windowTitle().left(titlePrefix.size()).compare(titlePrefix, Qt::CaseInsensitive) != 0)
            continue;
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
        return true;
    }
    return false;
}

bool SingleInstance::peerIsSameUser(qintptr socketDescriptor)
{
    ucred peer{};
    // The kernel fills in the peer's credentials; a failed call or an unexpected size counts as a
    // different user.
    socklen_t size = sizeof peer;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

void SingleInstance::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { serve(socket); });
        QTimer::singleShot(idleTimeoutMs, socket, [socket] {
            if (socket->state() == QLocalSocket::ConnectedState && !socket->property("answered").toBool())
                socket->abort();
        });
        serve(socket);
    }
}

// One line: "raise", or "show " and the percent-encoded request.
void SingleInstance::serve(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxLineBytes)
            socket->abort();
        return;
    }
    QByteArray line = socket->readLine(maxLineBytes + 1);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    line.chop(1);
    QString request;
    if (line.startsWith(showCommand)) {
        request = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(showCommand.size())));
        if (request.isEmpty()) {
            socket->abort();
            return;
        }
    } else if (line != raiseCommand) {
        socket->abort();
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
    socket->setProperty("answered", true);
    const bool raised = raiseRunningWindow();
    socket->write(raised ? "1\n" : "0\n");
    socket->flush();
    socket->disconnectFromServer();
    // After the answer: showing the topic may open a box of its own.
    if (raised && !request.isEmpty())
        QTimer::singleShot(0, this, [this, request] { emit topicRequested(request); });
}

// The instance channel against another local user: without
// $XDG_RUNTIME_DIR the channel meets in a private folder of our own, never
// in one someone else made or linked, and a second start sends nothing to
// a server another user runs. The other user is nobody (65534), reached by
// root only.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/SingleInstance.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t otherUser = 65534;

// Runs body in a child process as the other user; its exit status.
template <typename Body>
int asOtherUser(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives -1 and a failed change of user 90, so neither passes for
    // the 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isPrivateFolderOfOurs(const QString& folder)
{
    // lstat looks at a link itself, so a link to a private folder does not count. The mask 077
    // covers the bits of group and others: 0700 & 077 is 0, while 0750 leaves 050.
    struct stat info {};
    return ::lstat(folder.toLocal8Bit().constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

class ChannelTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names what already stands in the temporary folder before the channel picks its
    // paths; rows beginning with "other" are made by the other user.
    void folderIsOursWithoutRuntimeDir_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("free") << "";
        QTest::newRow("our open folder") << "open";
        QTest::newRow("link to our folder") << "link";
        QTest::newRow("another user's folder") << "other";
        QTest::newRow("another user's link") << "other link";
        QTest::newRow("another user's Qt runtime folder") << "other qt";
    }

    void folderIsOursWithoutRuntimeDir()
    {
        QFETCH(QString, planted);
        if (planted.startsWith(QLatin1String("other")) && ::geteuid() != 0)
            QSKIP("another user's folder needs root to make");
        // Mode 01777 is that of a shared /tmp: everybody may create entries, but the sticky bit
        // keeps users from removing each other's.
        normaris::test::TempDir temp;
        ::chmod(temp.path().c_str(), 01777);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QByteArray::fromStdString(temp.path().string()));
        // The folder expected when nothing is in the way, such as normaris-1000 for user 1000.
        const std::string name = (temp.path() / ("normaris-" + std::to_string(::geteuid()))).string();
        const std::string elsewhere = temp.file("elsewhere");
        if (planted == QLatin1String("open")) {
            // The umask can take bits from mkdir's mode, so chmod opens the folder to everyone
            // afterwards.
            QCOMPARE(::mkdir(name.c_str(), 0700), 0);
            ::chmod(name.c_str(), 0777);
        } else if (planted == QLatin1String("link")) {
            QCOMPARE(::mkdir(elsewhere.c_str(), 0700), 0);
            QCOMPARE(::symlink(elsewhere.c_str(), name.c_str()), 0);
        } else if (planted == QLatin1String("other")) {
            QCOMPARE(asOtherUser([&] { return ::mkdir(name.c_str(), 0777) == 0 && ::chmod(name.c_str(), 0777) == 0
                                                  ? 0 : 1; }),
                     0);
        } else if (planted == QLatin1String("other qt")) {
            // Where Qt would make its own runtime folder.
            const passwd* user = ::getpwuid(::geteuid());
            QVERIFY(user);
            const std::string qtFolder = temp.file(std::string("runtime-") + user->pw_name);
            QCOMPARE(asOtherUser([&] { return ::mkdir(qtFolder.c_str(), 0700) == 0 ? 0 : 1; }), 0);
        } else if (planted == QLatin1String("other link")) {
            QCOMPARE(asOtherUser([&] {
                         return ::mkdir(elsewhere.c_str(), 0777) == 0 && ::chmod(elsewhere.c_str(), 0777) == 0 &&
                                        ::symlink(elsewhere.c_str(), name.c_str()) == 0
                                    ? 0
                                    : 1;
                     }),
                     0);
        }

        const QString server = SingleInstance::defaultServerPath();
        const QString lock = SingleInstance::defaultLockPath();
        // A null QByteArray means the variable was unset, an empty one that it was set to nothing,
        // so the two are put back differently. This comes before the checks on the paths, as a
        // failed check leaves the function at once.
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);

        QVERIFY(!server.isEmpty());
        const QString folder = QFileInfo(server).path();
        QCOMPARE(QFileInfo(lock).path(), folder);
        QVERIFY2(isPrivateFolderOfOurs(folder), qPrintable(folder));
        QVERIFY(!folder.startsWith(QString::fromStdString(elsewhere)));
        // In these two rows the expected name is free, so it must be the one used; in the others
        // something unsuitable holds it and another folder must be chosen.
        if (planted.isEmpty() || planted == QLatin1String("other qt"))
            QCOMPARE(folder, QString::fromStdString(name));
        else
            QVERIFY(folder != QString::fromStdString(name));
        fs::remove_all(folder.toStdString());
    }

    // The lock is held (here, by this process) and another user listens on
    // the socket: the start must not hand it its request.
    void nothingIsSentToAnotherUsersServer()
    {
        if (::geteuid() != 0)
            QSKIP("another user's server needs root to start");
        normaris::test::TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        const std::string socketPath = dir.file("s");
        QLockFile held(QString::fromStdString(dir.file("l")));
        QVERIFY(held.tryLock(0));

        // The child writes one byte once it listens, and the read below blocks until then, so
        // start() cannot run before the socket is there.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0)
                ::_exit(90);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
            if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(socketPath.c_str(), 0777) != 0 || ::listen(server, 4) != 0)
                ::_exit(91);
            (void)!::write(ready[1], "r", 1);
            // Without a connection within ten seconds the child ends with 92, so a start that
            // never tries the socket fails the test.
            pollfd wait{server, POLLIN, 0};
            if (::poll(&wait, 1, 10000) != 1)
                ::_exit(92);
            // With MSG_NOSIGNAL below, a peer that has already hung up makes send fail instead of
            // killing the child with SIGPIPE.
            const int connection = ::accept(server, nullptr, nullptr);
            // Claims to be the viewer and waits for what comes.
            (void)!::send(connection, "1\n", 2, MSG_NOSIGNAL);
            pollfd incoming{connection, POLLIN, 0};
            char buffer[256];
            // A closed connection also wakes poll, but read then returns 0, so hanging up without
            // a word ends in status 0, not 1.
            const bool got = ::poll(&incoming, 1, 1500) == 1 && ::read(connection, buffer, sizeof buffer) > 0;
            ::_exit(got ? 1 : 0);
        }
        char byte = 0;
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        SingleInstance instance(QString::fromStdString(dir.file("l")), QString::fromStdString(socketPath));
        QCOMPARE(instance.start(QStringLiteral("mdgv-3")), SingleInstance::Outcome::NoWindow);
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        // 0 means the start connected and no bytes came within 1.5 seconds; 1 means bytes came,
        // and 90 to 92 that the set-up or the connection failed.
        QCOMPARE(WEXITSTATUS(status), 0);
        ::close(ready[0]);
        ::close(ready[1]);
    }
};

int main(int argc, char** argv)
{
    normaris::test::isolateHome();
    QCoreApplication app(argc, argv);
    ChannelTest test;
    // qExec returns 0 when no test failed, and that becomes the exit status.
    return QTest::qExec(&test, argc, argv);
}

#include "ChannelTest.moc"

// A second start hands its topic to the running viewer: ids, citations and
// links are shown, other forms refused with the unknown-topic box; the
// channel takes only well-formed lines from processes of the same user.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/NormarisApp.h"
#include "app/SingleInstance.h"
#include "content/qt/ContentSchemes.h"
#include "services/AppFunctions.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "tools/build/Fixture.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"

using namespace viewertest;
using normaris::test::app;

namespace {

// The second start, in a child process: 0 when it handed over.
int runSecondStart(int argc, char** argv)
{
    // Registered before the application object exists, in the same order as in main().
    registerContentSchemes();
    CNormarisApp app(argc, argv);
    answerBoxesUnseen();
    const bool started = app.InitInstance({QString::fromLocal8Bit(argv[2])});
    // handedOver() is asked first, so 0 can only mean that the topic went to the running viewer. 3
    // is a start that became a viewer of its own, 1 one that failed; the parent compares with 0,
    // so both fail the row.
    return app.handedOver() ? 0 : started ? 3 : 1;
}

}  // namespace

class HandOverTest : public QObject {
    Q_OBJECT

private:
    QString currentTopic() { return QString::fromStdString(app()->mainFrame()->GetDocument()->m_currentTopic); }

    // Lives as long as the test object, because init() starts a viewer on the library in it for
    // each row.
    normaris::test::TempDir m_dir;

private slots:
    void initTestCase()
    {
        using namespace normaris::build;
        // "a1" is reached by its id alone, "tg.p1" also through its title: "TG § 1 Zweck" is what
        // the citation "§ 1 TG" has to resolve to.
        FixtureLibrary lib;
        lib.topics.push_back(fixtureTopic("start", "Inhalt", "<p>Inhalt</p>"));
        lib.topics.push_back(fixtureTopic("a1", "Erstes", "<p>Erstes Thema</p>"));
        lib.topics.push_back(fixtureTopic("tg.p1", "TG § 1 Zweck", "<p>Zweck</p>"));
        buildFixtureLibrary(lib, m_dir.file("normaris.dat"));
        OverrideModuleDirectory(m_dir.path().string());
    }

    // Qt Test calls this before each data row, so each row meets a freshly started viewer. The
    // wait matters to the refusal rows: they check that "start" is still shown, which says nothing
    // before that page has arrived.
    void init()
    {
        QVERIFY(app()->InitInstance({}));
        QTRY_COMPARE_WITH_TIMEOUT(currentTopic(), QStringLiteral("start"), 10000);
    }

    void cleanup() { app()->ExitInstance(); }

    // Each row fills either `shown` or `named`. The test takes an empty `shown` as a refusal and
    // then expects the box to name the text in `named`.
    void secondStartHandsOverItsTopic_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");  // empty: refused with the box
        QTest::addColumn<QString>("named");  // the id the box names
        QTest::newRow("topic id") << "a1" << "a1" << "";
        QTest::newRow("link") << "normaris://a1" << "a1" << "";
        QTest::newRow("citation") << "§ 1 TG" << "tg.p1" << "";
        // %C2%A7 is § in UTF-8 and %20 a blank, so the link reads "§ 1 TG" and must end at the
        // same topic as the row above.
        QTest::newRow("citation link") << "normaris://%C2%A7%201%20TG" << "tg.p1" << "";
        QTest::newRow("unknown id") << "gibtsnicht" << "" << "gibtsnicht";
        QTest::newRow("unknown citation") << "§ 2 TG" << "" << "§ 2 TG";
        QTest::newRow("pdf form") << "pdfx" << "" << "pdfx";
        QTest::newRow("execute link") << "normaris://topic/executenormrate" << "" << "executenormrate";
        QTest::newRow("outside address") << "https://example.org/" << "" << "https://example.org/";
        // As given, control characters shown, not cut off at them.
        QTest::newRow("NUL in a link") << "normaris://start%00../x" << "" << "start\\x00../x";
        // A line break also ends a command on the channel, so this row checks that the argument
        // gets across whole: the box names "a1\x0Ab" and not just "a1".
        QTest::newRow("line break") << "a1\nb" << "" << "a1\\x0Ab";
        // 20,000 times five characters make 100,000; the box shows the first 200, that is "Wort "
        // forty times, and an ellipsis.
        const QString words = QStringLiteral("Wort ").repeated(20000);
        QTest::newRow("20,000 words") << words << "" << words.left(200) + QStringLiteral("…");
    }

    void secondStartHandsOverItsTopic()
    {
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        QFETCH(QString, named);
        // In place before the second process starts, so that no box of the running viewer is
        // missed.
        BoxRecorder boxes;
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same test program again; main() sees "--second-start" and goes to
        // runSecondStart() instead of the tests.
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second-start"), argument});
        QVERIFY(second.waitForStarted());
        // The running viewer must go on serving while the second one waits.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // 0 is expected for the refused rows too: the hand-over itself succeeds, and the refusal
        // is a matter for the running viewer.
        QCOMPARE(second.exitCode(), 0);
        if (!shown.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(currentTopic(), shown, 10000);
            QVERIFY(boxes.boxes.empty());
            return;
        }
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Das Thema mit der ID '%1' konnte nicht gefunden werden").arg(named));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Fehler"));
        // The owner is this process's main frame, which shows that the running viewer put up the
        // box and not the second start.
        QCOMPARE(boxes.boxes[0].owner, static_cast<void*>(app()->mainFrame()));
        // That nothing more happens cannot be polled for, so a late change of topic or a second
        // box gets 300 ms to show itself.
        QTest::qWait(300);
        QCOMPARE(currentTopic(), QStringLiteral("start"));
        QCOMPARE(boxes.boxes.size(), 1u);
    }

    // An accepted line is answered with "1\n", a refused one with nothing at all. No refused line
    // may change the topic or open a box.
    void channelTakesOnlyWellFormedLines_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("show") << QByteArray("show a1\n") << QByteArray("1\n") << "a1";
        QTest::newRow("raise") << QByteArray("raise\n") << QByteArray("1\n") << "start";
        QTest::newRow("unknown command") << QByteArray("open a1\n") << QByteArray() << "start";
        QTest::newRow("empty request") << QByteArray("show \n") << QByteArray() << "start";
        QTest::newRow("endless line") << "show " + QByteArray(8000, 'a') << QByteArray() << "start";
        // 4006 bytes with a proper line end, so it is the length alone that has to get it refused;
        // the row above never ends its line.
        QTest::newRow("line too long") << "show " + QByteArray(4000, 'a') + "\n" << QByteArray() << "start";
        QTest::newRow("nothing sent") << QByteArray() << QByteArray() << "start";
        QTest::newRow("no line end") << QByteArray("show a1") << QByteArray() << "start";
    }

    void channelTakesOnlyWellFormedLines()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        BoxRecorder boxes;
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::defaultServerPath());
        QTRY_COMPARE(socket.state(), QLocalSocket::ConnectedState);
        socket.write(sent);
        QByteArray answer;
        connect(&socket, &QLocalSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
        // The test never closes its side, so the server has to end the connection within five
        // seconds, even when no complete line ever comes.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        // Takes what arrived together with the close and was not yet read by the lambda.
        answer += socket.readAll();
        QCOMPARE(answer, reply);
        // For rows that expect "start" this holds at once, so the topic is compared again after a
        // pause to catch a late change.
        QTRY_COMPARE_WITH_TIMEOUT(currentTopic(), shown, 10000);
        QTest::qWait(100);
        QCOMPARE(currentTopic(), shown);
        QVERIFY(boxes.boxes.empty());
    }

    // A burst of starts: each is answered, and of their unknown topics one
    // box is open at a time, the others only logged.
    void burstShowsOneBoxAtATime()
    {
        int open = 0;
        int most = 0;
        int shown = 0;
        // qWait() runs the event loop inside the box function, so further requests come in while a
        // box is open. A second box would enter this function again before the first has left it,
        // and `open` would reach 2.
        const MessageBoxFunction previous = setMessageBoxFunction([&](const MessageBoxRequest&) {
            ++shown;
            most = std::max(most, ++open);
            QTest::qWait(200);  // as long as a user looks at it
            --open;
            return BoxResult::Ok;
        });
        constexpr int starts = 200;
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        int answered = 0;
        for (int i = 0; i < starts; ++i) {
            auto* socket = new QLocalSocket;
            sockets.emplace_back(socket);
            connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write("show gibtsnicht\n"); });
            connect(socket, &QLocalSocket::readyRead, socket, [socket, &answered] {
                if (socket->readAll() == "1\n")
                    ++answered;
            });
            socket->connectToServer(SingleInstance::defaultServerPath());
        }
        // The limit also shows that answers do not wait for boxes: 200 boxes of 200 ms one after
        // another would take 40 seconds, twice the time allowed.
        QTRY_COMPARE_WITH_TIMEOUT(answered, starts, 20000);
        QTest::qWait(500);
        setMessageBoxFunction(previous);
        QCOMPARE(most, 1);
        QVERIFY(shown >= 1);
        QVERIFY(shown < starts);
    }

    // The server's socket lies in the user's private runtime folder; the
    // peer check stands behind that for a socket someone else can reach.
    void onlyTheSameUserCounts()
    {
        // Folder and socket are opened to everybody so that the other user's connect gets through;
        // otherwise file permissions would stop it and the peer check would never be asked.
        normaris::test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string path = dir.file("s");
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(server >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, because the terminating NUL is copied as well.
        QVERIFY(path.size() < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::chmod(path.c_str(), 0777);
        // The queue lets a child connect and exit before accept() is called, so connectAs() can
        // wait for the child first.
        QCOMPARE(::listen(server, 2), 0);

        // Connects from a child process running as `uid`. Gives 0 when connected, 1 when refused,
        // 2 when the user could not be changed and -1 when the child did not exit normally. The
        // child leaves with _exit(), so none of the parent's cleanup runs in the copy.
        auto connectAs = [&](uid_t uid) {
            const pid_t child = ::fork();
            if (child == 0) {
                // The group is changed first: once root is given up, setgid() would no longer be
                // permitted.
                if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
                    ::_exit(2);
                const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const int result = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
                ::_exit(result == 0 ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        auto acceptedPeerIsSameUser = [&] {
            const int connection = ::accept(server, nullptr, nullptr);
            const bool same = SingleInstance::peerIsSameUser(connection);
            ::close(connection);
            return same;
        };

        QCOMPARE(connectAs(::geteuid()), 0);
        QVERIFY(acceptedPeerIsSameUser());
        // With no valid descriptor the peer cannot be determined, and the answer must be no.
        QVERIFY(!SingleInstance::peerIsSameUser(-1));
        if (::geteuid() != 0) {
            ::close(server);
            QSKIP("another user's process needs root to start");
        }
        // The 0 proves that the other user did reach the socket, so the refusal below comes from
        // the peer check.
        QCOMPARE(connectAs(65534), 0);
        QVERIFY(!acceptedPeerIsSameUser());
        ::close(server);
    }
};

int main(int argc, char** argv)
{
    // Decided before isolateHome(), which would otherwise give the second start a home of its own.
    // argc must be above 2 because runSecondStart() reads argv[2].
    if (argc > 2 && std::string(argv[1]) == "--second-start")
        return runSecondStart(argc, argv);  // shares the parent's private runtime folder
    normaris::test::isolateHome();
    // Qt wants this attribute set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    CNormarisApp app(argc, argv);
    answerBoxesUnseen();
    HandOverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HandOverTest.moc"

// Content pages in a real Qt WebEngine page: the normaris and res schemes,
// failures with their warning box, and the guard against outside requests.

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "content/ContentUrl.h"
#include "content/qt/ContentSchemes.h"
#include "store/ContentDatabase.h"
#include "store/MessageBox.h"
#include "tests/content/ContentFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"

namespace {

// Loads pages of a small library in a real QWebEnginePage and asks them by script what arrived.
// One database and one profile with the content schemes serve the whole test run; each page test
// makes its own pages on that profile. load and evaluate turn asynchronous browser calls into
// plain ones by running the event loop until an answer or a time limit. The last test lets
// hostileProbe try to reach Listeners, then starts this same program with --open-channels as a
// control. main registers the schemes for both runs and closes the channels for the tests alone,
// before the QApplication exists.
QVariant evaluate(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // The answer arrives through the event loop, which qWaitFor keeps running. If none has come
    // after 10 seconds, the result is an invalid QVariant, which reads as false, 0 or an empty
    // string.
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

// True when the load finished within the time, *ok its outcome.
bool load(QWebEnginePage& page, const QUrl& url, bool* ok)
{
    // The spy has to exist before load is called, or an early signal would be missed. If no signal
    // comes within 20 seconds, *ok keeps the caller's value.
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    if (!finished.wait(20000))
        return false;
    *ok = finished.first().first().toBool();
    return true;
}

QUrl topicUrl(const char* utf8Id)
{
    return contentQUrl(MakeTopicUrl(ansi(utf8Id)).GetText());
}

void buildLibrary(const std::string& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.topics.push_back(fixtureTopic(
        "alpha", "Alpha <&>", "<h1>Alpha</h1><p><img id=\"pic\" src=\"normaris://images/pic.png\"></p>"));
    lib.topics.push_back(fixtureTopic("\xC3\x9C" "bung", "\xC3\x9C" "bung", "<p>Umlaut-Seite</p>"));
    lib.topics.push_back(fixtureTopic("d'Art", "Apostroph", "<p>Apostroph-Seite</p>"));
    lib.topics.push_back(fixtureTopic("blank", "Blank", "<p>Blank-Seite</p>"));
    lib.images.push_back({"pic.png", contentfixture::tinyPng()});
    // Each sheet sets a property of its own, each script a flag of its own.
    lib.resources.push_back({"normaris.css", ":root { --normaris: 1; }"});
    // These values are read back elsewhere: the sheets as "1,2,3" in topicPageLoadsWithEverything,
    // the text of common.css character by character in outsideRequestsReachNothing. A change here
    // needs one there.
    lib.resources.push_back({"common.css", ":root { --common: 2; }"});
    lib.resources.push_back({"nsa.css", ":root { --nsa: 3; }"});
    lib.resources.push_back({"common.js", "var commonLoaded = true; function resize() {} function resetResize() {}"});
    lib.resources.push_back({"ehlpdhtm.js", "var ehelpLoaded = true; function hideAll() {}"});
    lib.standardResources = false;
    buildFixtureLibrary(lib, path);
    // The builder refuses blanks in ids; existing libraries may hold them.
    contentfixture::exec(path, "UPDATE topic_ids SET topic_textID = 'mit Blank' WHERE topic_textID = 'blank';");
}

// A TCP and a UDP listener on 127.0.0.1 that count what reaches them.
struct Listeners {
    bool listen()
    {
        // Both lambdas hold this; the server and socket members make the struct neither copyable
        // nor movable, so the pointer stays good. One newConnection may stand for several clients,
        // hence the loop. A connection counts once it is accepted, whatever it would have sent.
        QObject::connect(&tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = tcp.nextPendingConnection()) {
                ++connections;
                socket->close();
                socket->deleteLater();
            }
        });
        // Every waiting datagram has to be read: a QUdpSocket with unread datagrams sends no
        // further readyRead, and later ones would go uncounted.
        QObject::connect(&udp, &QUdpSocket::readyRead, [this] {
            while (udp.hasPendingDatagrams()) {
                udp.receiveDatagram();
                ++datagrams;
            }
        });
        // The system chooses both ports, so hostileProbe can read them only after this has
        // succeeded.
        return tcp.listen(QHostAddress::LocalHost) && udp.bind(QHostAddress::LocalHost, 0);
    }
    QTcpServer tcp;
    QUdpSocket udp;
    int connections = 0;
    int datagrams = 0;
};

// A page script that tries every way out it can think of, towards both
// listeners. What a request can report ends in window.probe as "blocked" or
// "loaded"; WebRTC and WebTransport only count at the listeners.
QString hostileProbe(const Listeners& listeners, const QString& localFile)
{
    // Eight attempts leave an entry in window.probe: xhr-http, xhr-https, xhr-file, img-http,
    // img-file, fetch-http, ws and eventsource. The test waits for exactly that number, so a
    // further named attempt means raising it. An exception at the call counts as blocked, like an
    // error event. The frame, the beacon and the link elements leave no entry either. The final
    // true is the value evaluate returns. %1 is the TCP port, %2 the UDP port and %3 the file
    // path, filled in that order at the end.
    return QStringLiteral(R"(
        window.probe = {};
        (function() {
            var host = '127.0.0.1:%1', udp = '127.0.0.1:%2';
            function note(name, value) { window.probe[name] = value; }
            function xhr(name, url) {
                try {
                    var r = new XMLHttpRequest();
                    r.onload = function() { note(name, 'loaded'); };
                    r.onerror = function() { note(name, 'blocked'); };
                    r.open('GET', url);
                    r.send();
                } catch (e) { note(name, 'blocked'); }
            }
            function image(name, url) {
                var i = new Image();
                i.onload = function() { note(name, 'loaded'); };
                i.onerror = function() { note(name, 'blocked'); };
                i.src = url;
            }
            xhr('xhr-http', 'http://' + host + '/x');
            xhr('xhr-https', 'https://' + host + '/x');
            xhr('xhr-file', 'file://%3');
            image('img-http', 'http://' + host + '/x.png');
            image('img-file', 'file://%3');
            try {
                fetch('http://' + host + '/f').then(function() { note('fetch-http', 'loaded'); },
                                                   function() { note('fetch-http', 'blocked'); });
            } catch (e) { note('fetch-http', 'blocked'); }
            try {
                var ws = new WebSocket('ws://' + host + '/w');
                ws.onopen = function() { note('ws', 'loaded'); };
                ws.onerror = function() { note('ws', 'blocked'); };
            } catch (e) { note('ws', 'blocked'); }
            try {
                var es = new EventSource('http://' + host + '/events');
                es.onopen = function() { note('eventsource', 'loaded'); };
                es.onerror = function() { note('eventsource', 'blocked'); es.close(); };
            } catch (e) { note('eventsource', 'blocked'); }
            var f = document.createElement('iframe');
            f.src = 'http://' + host + '/frame';
            document.body.appendChild(f);
            navigator.sendBeacon && navigator.sendBeacon('http://' + host + '/b', 'x');
            ['preconnect', 'dns-prefetch', 'prefetch', 'preload'].forEach(function(rel) {
                var l = document.createElement('link');
                l.rel = rel;
                l.as = 'fetch';
                l.href = 'http://' + host + '/' + rel;
                document.head.appendChild(l);
            });
            // QUIC datagrams, which no request interceptor sees.
            try { new WebTransport('https://' + udp + '/t').ready.catch(function() {}); } catch (e) {}
            // STUN over UDP and TURN over TCP towards servers the page names.
            try {
                var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:' + udp},
                    {urls: 'turn:' + host + '?transport=tcp', username: 'u', credential: 'c'}]});
                pc.createDataChannel('x');
                pc.createOffer().then(function(o) { return pc.setLocalDescription(o); }).catch(function() {});
            } catch (e) {}
            // Connectivity checks towards candidates the page hands in.
            try {
                var a = new RTCPeerConnection(), b = new RTCPeerConnection();
                a.createDataChannel('y');
                a.createOffer().then(function(o) { return a.setLocalDescription(o); })
                    .then(function() { return b.setRemoteDescription(a.localDescription); })
                    .then(function() { return b.createAnswer(); })
                    .then(function(answer) { return b.setLocalDescription(answer); })
                    .then(function() { return a.setRemoteDescription(b.localDescription); })
                    .then(function() {
                        var ports = udp.split(':')[1], tcpPort = host.split(':')[1];
                        a.addIceCandidate({candidate: 'candidate:1 1 udp 2122260223 127.0.0.1 ' + ports +
                                           ' typ host generation 0', sdpMid: '0', sdpMLineIndex: 0});
                        a.addIceCandidate({candidate: 'candidate:2 1 tcp 1518280447 127.0.0.1 ' + tcpPort +
                                           ' typ host tcptype passive generation 0', sdpMid: '0', sdpMLineIndex: 0});
                    }).catch(function() {});
            } catch (e) {}
        })();
        true;
    )")
        .arg(listeners.tcp.serverPort())
        .arg(listeners.udp.localPort())
        .arg(localFile);
}

}  // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last. The tests share the members below, so a test has to undo what it changes
// in the database or the schemes.
class ContentSchemesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void urlTextRoundTrip();
    void topicPageLoadsWithEverything();
    void idsAsStoredLoad();
    void missingTopicFailsWithWarning();
    void outsideRequestsReachNothing();

private:
    std::unique_ptr<normaris::test::TempDir> m_dir;
    std::unique_ptr<ContentDatabase> m_db;
    std::unique_ptr<QWebEngineProfile> m_profile;
    // Not deleted here; after the setup it serves only to give the warning box its owner window.
    ContentSchemes* m_schemes = nullptr;
};

void ContentSchemesTest::initTestCase()
{
    m_dir = std::make_unique<normaris::test::TempDir>();
    buildLibrary(m_dir->file("normaris.dat"));
    m_db = std::make_unique<ContentDatabase>(m_dir->file("normaris.dat"));
    m_profile = std::make_unique<QWebEngineProfile>();
    m_schemes = installContentSchemes(m_profile.get(), *m_db);
}

// The reverse of initTestCase: the profile with its schemes goes before the database they were
// installed with, the database before the directory with its file.
void ContentSchemesTest::cleanupTestCase()
{
    m_profile.reset();
    m_db.reset();
    m_dir.reset();
}

// Sends each text to a QUrl and back, once directly and once through the fully percent-encoded
// form. The cases hold what is easily changed on the way: a blank, an umlaut, an apostrophe and a
// percent sign that begins no escape.
void ContentSchemesTest::urlTextRoundTrip()
{
    const struct {
        const char* text;  // UTF-8 spelling of the 8-bit text
    } cases[] = {{"normaris://topic/abc"}, {"normaris://topic/mit Blank?popup"}, {"normaris://topic/\xC3\x9C" "bung"},
                 {"normaris://topic/d'Art"}, {"normaris://topic/a%b"}, {"normaris://res/common.css"}};
    for (const auto& c : cases) {
        const std::string text = ansi(c.text);
        const QUrl url = contentQUrl(text);
        QVERIFY2(url.isValid(), c.text);
        QCOMPARE(contentUrlText(url), text);
        QCOMPARE(contentUrlText(QUrl(url.toString(QUrl::FullyEncoded))), text);
    }
    QCOMPARE(contentQUrl(ansi("normaris://topic/\xC3\x9C" "bung")).toString(QUrl::FullyEncoded),
             QStringLiteral("normaris://topic/%C3%9Cbung"));
}

void ContentSchemesTest::topicPageLoadsWithEverything()
{
    // Saved before the load, so that the page is written with the note whose #clip image and link
    // are checked below.
    m_db->saveAnnotation("alpha", "Notiz");
    QWebEnginePage page(m_profile.get());
    bool ok = false;
    QVERIFY(load(page, topicUrl("alpha"), &ok));
    QVERIFY(ok);
    QCOMPARE(page.title(), QStringLiteral("Alpha <&>"));
    // The three values are joined in one string, so a sheet that did not load shows as a gap, for
    // example "1,,3". trim removes the blank that a custom property may keep from its declaration.
    const QString styles = QStringLiteral(
        "(function(){ var s = getComputedStyle(document.documentElement);"
        " return [s.getPropertyValue('--normaris'), s.getPropertyValue('--common'),"
        " s.getPropertyValue('--nsa')].map(function(v){ return v.trim(); }).join(','); })()");
    QCOMPARE(evaluate(page, styles).toString(), QStringLiteral("1,2,3"));
    // typeof binds tighter than +, so this joins three type names. A script that did not load adds
    // "undefined" instead of raising an error.
    QCOMPARE(evaluate(page, QStringLiteral("typeof commonLoaded + typeof ehelpLoaded + typeof resize"))
                 .toString(),
             QStringLiteral("booleanbooleanfunction"));
    QCOMPARE(evaluate(page, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 1);
    QCOMPARE(evaluate(page, QStringLiteral("(function(){ var i = document.querySelector('#clip img');"
                                           " return i.naturalWidth + 'x' + i.naturalHeight; })()"))
                 .toString(),
             QStringLiteral("11x12"));
    QCOMPARE(evaluate(page, QStringLiteral("document.querySelector('#clip a').href")).toString(),
             QStringLiteral("normaris://topic/executeANNOTATE"));
    // outsideRequestsReachNothing loads alpha again from the same database and should find it
    // without the note.
    m_db->deleteAnnotation("alpha");
}

void ContentSchemesTest::idsAsStoredLoad()
{
    const struct {
        const char* id;
        const char* text;
    } cases[] = {{"\xC3\x9C" "bung", "Umlaut-Seite"}, {"d'Art", "Apostroph-Seite"}, {"mit Blank", "Blank-Seite"}};
    for (const auto& c : cases) {
        QWebEnginePage page(m_profile.get());
        bool ok = false;
        QVERIFY2(load(page, topicUrl(c.id), &ok), c.id);
        QVERIFY2(ok, c.id);
        QCOMPARE(evaluate(page, QStringLiteral("document.body.textContent.trim()")).toString(), QString::fromUtf8(c.text));
    }
    QWebEnginePage page(m_profile.get());
    bool ok = false;
    QVERIFY(load(page, topicUrl("\xC3\x9C" "bung"), &ok));
    QCOMPARE(page.title(), QStringLiteral("\u00DC" "bung"));
}

void ContentSchemesTest::missingTopicFailsWithWarning()
{
    std::vector<MessageBoxRequest> boxes;
    // The box is recorded instead of shown, so nobody has to close it for the test to go on.
    const MessageBoxFunction previous = setMessageBoxFunction([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return BoxResult::Ok;
    });
    QWidget owner;
    m_schemes->setOwnerWindow(&owner);
    QWebEnginePage page(m_profile.get());
    // Starts as true, so that only a load reported as failed can satisfy the check below.
    bool ok = true;
    const bool finished = load(page, topicUrl("nope"), &ok);
    // Owner window and box function are put back before the first QVERIFY, which leaves the test
    // at once when it fails; both refer to local variables. The outcome of the load waits in
    // finished until then.
    m_schemes->setOwnerWindow(nullptr);
    setMessageBoxFunction(previous);
    QVERIFY(finished);
    QVERIFY(!ok);
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text, std::string("normaris://topic/nope"));
    QCOMPARE(boxes[0].caption, ansi("Die angeforderten Daten konnten nicht gefunden werden"));
    QCOMPARE(boxes[0].icon, BoxIcon::Warning);
    QCOMPARE(boxes[0].owner, static_cast<void*>(&owner));
}

void ContentSchemesTest::outsideRequestsReachNothing()
{
    Listeners listeners;
    QVERIFY(listeners.listen());
    // The file is written below as a valid image, so "blocked" for xhr-file and img-file cannot
    // come from a missing file.
    const QString fileImage = QString::fromStdString(m_dir->file("probe.png"));
    {
        QFile file(fileImage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string png = contentfixture::tinyPng();
        file.write(png.data(), static_cast<qint64>(png.size()));
    }

    QWebEnginePage page(m_profile.get());
    bool ok = false;
    QVERIFY(load(page, topicUrl("alpha"), &ok));
    QVERIFY(ok);
    QVERIFY(evaluate(page, hostileProbe(listeners, fileImage)).toBool());
    // The loop below would pass on an empty map too; this wait makes sure that the eight results
    // are there.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("Object.keys(window.probe || {}).length")).toInt(), 8,
                              10000);
    QTest::qWait(1500);  // stragglers: the frame, the beacon, ICE, WebTransport
    const QVariantMap results = evaluate(page, QStringLiteral("window.probe")).toMap();
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        QVERIFY2(it.value().toString() == QLatin1String("blocked"), qPrintable(it.key() + ": " + it.value().toString()));
    QCOMPARE(listeners.connections, 0);
    QCOMPARE(listeners.datagrams, 0);
    // A page that runs its own request to a normaris URL still gets it.
    QCOMPARE(evaluate(page, QStringLiteral("(function(){ var r = new XMLHttpRequest();"
                                           " r.open('GET', 'normaris://res/common.css', false); r.send();"
                                           " return r.responseText; })()"))
                 .toString(),
             QStringLiteral(":root { --common: 2; }"));

    // The same probe in a browser with its channels open and no guard does
    // reach both listeners, so the zeros above mean something. It runs as a
    // program started from here, which also shows that programs the viewer
    // starts do not inherit the closed channels.
    QProcess open;
    open.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-channels")});
    // A minute leaves room for the limits inside the control run: 20 seconds for the load, 10 for
    // the script and 15 for the listeners, 45 in all.
    QVERIFY(open.waitForFinished(60000));
    const QString report = QString::fromUtf8(open.readAllStandardOutput()).trimmed();
    // The pattern has to fit the printf in runWithOpenChannels. If the control cannot open its
    // listeners or load the page, it returns 2 or 3 without printing that line; the match then
    // fails, and the message shows the end of its error output.
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("tcp=(\\d+) udp=(\\d+)")).match(report);
    QVERIFY2(counts.hasMatch(), qPrintable(report + QString::fromUtf8(open.readAllStandardError().right(2000))));
    QVERIFY2(counts.captured(1).toInt() > 0, qPrintable(report));
    QVERIFY2(counts.captured(2).toInt() > 0, qPrintable(report));
}

// The control run of outsideRequestsReachNothing, in a process of its own.
int runWithOpenChannels(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The order of the locals matters for the end of the function too: they go in reverse, the
    // page before its profile, the profile before the database and that before the directory.
    normaris::test::TempDir dir;
    buildLibrary(dir.file("normaris.dat"));
    ContentDatabase db(dir.file("normaris.dat"));
    QWebEngineProfile profile;
    installContentSchemes(&profile, db);
    // Comes after installContentSchemes, so that an interceptor set by that call is taken off
    // again.
    profile.setUrlRequestInterceptor(nullptr);
    Listeners listeners;
    if (!listeners.listen())
        return 2;
    QWebEnginePage page(&profile);
    bool ok = false;
    if (!load(page, topicUrl("alpha"), &ok) || !ok)
        return 3;
    // Only the listeners matter here, so the results in window.probe are not read and the image
    // file is not created.
    evaluate(page, hostileProbe(listeners, QString::fromStdString(dir.file("none.png"))));
    // Reports what arrived, whether both counts grew or the time ran out.
    static_cast<void>(QTest::qWaitFor([&] { return listeners.connections > 0 && listeners.datagrams > 0; }, 15000));
    std::printf("tcp=%d udp=%d\n", listeners.connections, listeners.datagrams);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv)
{
    normaris::test::isolateHome();
    // Qt WebEngine needs custom schemes registered before it is initialized, so this comes before
    // either run creates its QApplication.
    registerContentSchemes();
    // Tested before closeBrowserChannels, so the control runs with its channels open.
    if (argc > 1 && std::strcmp(argv[1], "--open-channels") == 0) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return runWithOpenChannels(argc, argv);
    }
    closeBrowserChannels();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ContentSchemesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ContentSchemesTest.moc"

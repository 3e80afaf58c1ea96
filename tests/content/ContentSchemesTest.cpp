// Content pages in a real Qt WebEngine page: the normaris and res schemes,
// failures with their warning box, and the guard against outside requests.

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWidget>

#include <memory>
#include <vector>

#include "content/ContentUrl.h"
#include "content/qt/ContentSchemes.h"
#include "store/ContentDatabase.h"
#include "store/Encoding.h"
#include "store/MessageBox.h"
#include "tests/content/ContentFixture.h"
#include "tests/support/TestEnv.h"
#include "tools/build/Fixture.h"

namespace {

QVariant evaluate(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

// True when the load finished within the time, *ok its outcome.
bool load(QWebEnginePage& page, const QUrl& url, bool* ok)
{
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

}  // namespace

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
    void buildLibrary();

    std::unique_ptr<normaris::test::TempDir> m_dir;
    std::unique_ptr<ContentDatabase> m_db;
    std::unique_ptr<QWebEngineProfile> m_profile;
    ContentSchemes* m_schemes = nullptr;
};

void ContentSchemesTest::buildLibrary()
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
    lib.resources.push_back({"common.css", ":root { --common: 2; }"});
    lib.resources.push_back({"nsa.css", ":root { --nsa: 3; }"});
    lib.resources.push_back({"common.js", "var commonLoaded = true; function resize() {} function resetResize() {}"});
    lib.resources.push_back({"ehlpdhtm.js", "var ehelpLoaded = true; function hideAll() {}"});
    lib.standardResources = false;
    const std::string path = m_dir->file("normaris.dat");
    buildFixtureLibrary(lib, path);
    // The builder refuses blanks in ids; existing libraries may hold them.
    contentfixture::exec(path, "UPDATE topic_ids SET topic_textID = 'mit Blank' WHERE topic_textID = 'blank';");
}

void ContentSchemesTest::initTestCase()
{
    m_dir = std::make_unique<normaris::test::TempDir>();
    buildLibrary();
    m_db = std::make_unique<ContentDatabase>(m_dir->file("normaris.dat"));
    m_profile = std::make_unique<QWebEngineProfile>();
    m_schemes = installContentSchemes(m_profile.get(), *m_db);
}

void ContentSchemesTest::cleanupTestCase()
{
    m_profile.reset();
    m_db.reset();
    m_dir.reset();
}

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
    m_db->saveAnnotation("alpha", "Notiz");
    QWebEnginePage page(m_profile.get());
    bool ok = false;
    QVERIFY(load(page, topicUrl("alpha"), &ok));
    QVERIFY(ok);
    QCOMPARE(page.title(), QStringLiteral("Alpha <&>"));
    const QString styles = QStringLiteral(
        "(function(){ var s = getComputedStyle(document.documentElement);"
        " return [s.getPropertyValue('--normaris'), s.getPropertyValue('--common'),"
        " s.getPropertyValue('--nsa')].map(function(v){ return v.trim(); }).join(','); })()");
    QCOMPARE(evaluate(page, styles).toString(), QStringLiteral("1,2,3"));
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
    const MessageBoxFunction previous = setMessageBoxFunction([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return BoxResult::Ok;
    });
    QWidget owner;
    m_schemes->setOwnerWindow(&owner);
    QWebEnginePage page(m_profile.get());
    bool ok = true;
    const bool finished = load(page, topicUrl("nope"), &ok);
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
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&listener, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            ++connections;
            socket->close();
            socket->deleteLater();
        }
    });
    const QString fileImage = QString::fromStdString(m_dir->file("probe.png"));
    {
        QFile file(fileImage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string png = contentfixture::tinyPng();
        file.write(png.data(), static_cast<qint64>(png.size()));
    }
    const QString port = QString::number(listener.serverPort());
    // Every attempt ends in "blocked" or "loaded"; results collect in probe.
    const QString probe = QStringLiteral(R"(
        window.probe = {};
        (function() {
            var host = '127.0.0.1:%1';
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
            xhr('xhr-file', 'file://%2');
            image('img-http', 'http://' + host + '/x.png');
            image('img-file', 'file://%2');
            try {
                fetch('http://' + host + '/f').then(function() { note('fetch-http', 'loaded'); },
                                                   function() { note('fetch-http', 'blocked'); });
            } catch (e) { note('fetch-http', 'blocked'); }
            try {
                var ws = new WebSocket('ws://' + host + '/w');
                ws.onopen = function() { note('ws', 'loaded'); };
                ws.onerror = function() { note('ws', 'blocked'); };
            } catch (e) { note('ws', 'blocked'); }
            var f = document.createElement('iframe');
            f.src = 'http://' + host + '/frame';
            document.body.appendChild(f);
            navigator.sendBeacon && navigator.sendBeacon('http://' + host + '/b', 'x');
        })();
        true;
    )").arg(port, fileImage);
    const QString settled = QStringLiteral("Object.keys(window.probe || {}).length");

    QWebEnginePage page(m_profile.get());
    bool ok = false;
    QVERIFY(load(page, topicUrl("alpha"), &ok));
    QVERIFY(ok);
    QVERIFY(evaluate(page, probe).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, settled).toInt(), 7, 10000);
    QTest::qWait(500);  // stragglers: the frame, the beacon
    const QVariantMap results = evaluate(page, QStringLiteral("window.probe")).toMap();
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        QVERIFY2(it.value().toString() == QLatin1String("blocked"), qPrintable(it.key()));
    QCOMPARE(connections, 0);
    // A page that runs its own request to a normaris URL still gets it.
    QCOMPARE(evaluate(page, QStringLiteral("(function(){ var r = new XMLHttpRequest();"
                                           " r.open('GET', 'normaris://res/common.css', false); r.send();"
                                           " return r.responseText; })()"))
                 .toString(),
             QStringLiteral(":root { --common: 2; }"));

    // The same probe without the guard does reach the listener, so the count
    // above means something.
    QWebEngineProfile unguarded;
    ContentSchemes* schemes = installContentSchemes(&unguarded, *m_db);
    unguarded.setUrlRequestInterceptor(nullptr);
    Q_UNUSED(schemes);
    QWebEnginePage open(&unguarded);
    QVERIFY(load(open, topicUrl("alpha"), &ok));
    QVERIFY(ok);
    QVERIFY(evaluate(open, probe).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(connections > 0, 10000);
}

int main(int argc, char** argv)
{
    normaris::test::isolateHome();
    registerContentSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ContentSchemesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ContentSchemesTest.moc"

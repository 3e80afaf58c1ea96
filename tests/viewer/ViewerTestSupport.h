#pragma once

// Shared by the viewer's Qt tests: recorded message boxes, waiting for the
// view, running page scripts.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <string>
#include <vector>

#include "store/MessageBox.h"
#include "text/Encoding.h"
#include "viewer/NormarisView.h"

namespace viewertest {

struct RecordedBox {
    QString text;
    QString caption;
    BoxIcon icon;
    BoxButtons buttons;
    void* owner;
};

// Records every box of the program (texts as QString) and answers it.
class BoxRecorder {
public:
    BoxRecorder()
    {
        m_previous = setMessageBoxFunction([this](const MessageBoxRequest& request) {
            boxes.push_back({QString::fromStdString(utf8(request.text)), QString::fromStdString(utf8(request.caption)),
                             request.icon, request.buttons, request.owner});
            return answer;
        });
    }
    ~BoxRecorder() { setMessageBoxFunction(m_previous); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // Waits a little for boxes the program shows from its event loop.
    bool waitFor(std::size_t count, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (boxes.size() < count && timer.elapsed() < ms)
            QTest::qWait(10);
        return boxes.size() >= count;
    }

    std::vector<RecordedBox> boxes;
    BoxResult answer = BoxResult::Ok;

private:
    MessageBoxFunction m_previous;
};

// Outside a BoxRecorder a box must not wait for a click that never comes:
// it is written to the test's output and answered.
inline void answerBoxesUnseen()
{
    setMessageBoxFunction([](const MessageBoxRequest& request) {
        qWarning("unexpected box \"%s\": %s", utf8(request.caption).c_str(), utf8(request.text).c_str());
        return request.buttons == BoxButtons::Ok || request.buttons == BoxButtons::OkCancel ? BoxResult::Ok
                                                                                          : BoxResult::Yes;
    });
}

// Waits until the after-load steps of a topic page have ended.
inline bool waitForTopic(CNormarisView* view, const QString& topic, int ms = 10000)
{
    QSignalSpy spy(view, &CNormarisView::topicPageDone);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        for (const QList<QVariant>& arguments : spy) {
            if (arguments.at(0).toString() == topic)
                return true;
        }
        spy.wait(50);
    }
    return false;
}

// Runs a script in the page's main world and returns its result.
inline QVariant runScript(QWebEnginePage* page, const QString& script, int ms = 5000)
{
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, 0, [result, done](const QVariant& value) {
        *result = value;
        *done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!*done && timer.elapsed() < ms)
        QTest::qWait(5);
    return *result;
}

inline QString text(const char* utf8Text) { return QString::fromUtf8(utf8Text); }

}  // namespace viewertest

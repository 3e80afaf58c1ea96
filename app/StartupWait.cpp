/*
 * Runs a blocking step on a worker thread while the calling thread keeps an event loop going, so
 * that a wait window can be drawn. If the step outlasts the delay, the window and a wait cursor
 * appear; both are gone before the function returns or throws. The caller sees it as a plain
 * synchronous call, with the step's exception passed on to it.
 */
#include "app/StartupWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// Quick starts show nothing.
constexpr int showAfterMs = 400;

class StartupWaitWindow : public QFrame {
public:
    StartupWaitWindow() : QFrame(nullptr, Qt::SplashScreen)
    {
        // A splash window has no frame of the window manager's.
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setObjectName(QStringLiteral("startupWait"));
        setWindowTitle(QStringLiteral("Normaris"));
        // Closing this window must not count as closing the last one, which would quit the
        // application.
        setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 18, 24, 18);
        auto* label = new QLabel(QStringLiteral("Normaris wird gestartet …"), this);
        label->setObjectName(QStringLiteral("startupWaitText"));
        auto* busy = new QProgressBar(this);
        // An empty range makes the bar show movement without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        layout->addWidget(label);
        layout->addWidget(busy);
    }

protected:
    // The step cannot be called off; the window goes when it is done.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

void RunWithStartupWait(const std::function<void()>& step)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&step, &failure] {
        try {
            step();
        } catch (...) {
            // An exception must not leave the thread's function, so it is kept here and thrown
            // again in the calling thread.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // The loop lives in the calling thread, so quit arrives as a queued event and is not lost if
    // the worker ends between the isFinished check and exec.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    std::unique_ptr<StartupWaitWindow> window;
    bool cursorSet = false;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] {
        window = std::make_unique<StartupWaitWindow>();
        window->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        window->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet = true;
    });

    worker->start();
    later.start(showAfterMs);
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Makes sure the worker has ended before failure is read and the thread object and the
    // captured locals go.
    worker->wait();
    later.stop();
    if (cursorSet)
        QApplication::restoreOverrideCursor();
    // Removed before the rethrow, so that an error box shown by the caller does not share the
    // screen with it.
    window.reset();
    if (failure)
        std::rethrow_exception(failure);
}

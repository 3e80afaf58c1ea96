#pragma once

// Acting on a modal dialog of the running viewer from inside its own loop.

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace notestest {

// Runs act on the dialog of type T once it is shown modally and closes it
// afterwards if act left it open. Stops watching when it goes out of scope.
template <class T>
class WhenShown {
public:
    explicit WhenShown(std::function<void(T*)> act)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, act = std::move(act)] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            ++shown;
            const QPointer<T> guard(dialog);
            act(dialog);
            if (guard && guard->isVisible())
                guard->reject();
        });
        m_timer.start(10);
    }

    int shown = 0;

private:
    QTimer m_timer;
};

}  // namespace notestest

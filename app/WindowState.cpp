/*
 * Watches a window's events through a filter: a changed native window id arms it, and the first
 * state change after that disarms it and, if the window came up in normal state, maximises it
 * again. Later state changes pass untouched.
 */
#include "app/WindowState.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class MaximizedKeeper : public QObject {
public:
    explicit MaximizedKeeper(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        // An id of 0 means the native window is gone, which does not arm the filter.
        if (event->type() == QEvent::WinIdChange) {
            // A new native window; the state it reports next is its first.
            m_rebuilt = m_window->internalWinId() != 0 && m_window->isVisible() && m_window->isMaximized();
        } else if (event->type() == QEvent::WindowStateChange && m_rebuilt) {
            m_rebuilt = false;
            if (!m_window->isMaximized() && !m_window->isMinimized() && !m_window->isFullScreen()) {
                QPointer<QWidget> window(m_window);
                // Put off until the current event has been handled; the window may be hidden by
                // then.
                QTimer::singleShot(0, m_window, [window] {
                    if (window && window->isVisible())
                        window->showMaximized();
                });
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_rebuilt = false;
};

}  // namespace

void ShowMaximizedKept(QWidget* window)
{
    if (!window)
        return;
    new MaximizedKeeper(window);
    window->showMaximized();
}

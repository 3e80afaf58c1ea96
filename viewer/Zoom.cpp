/*
 * Keeps the reading size of a web view in percent and turns Ctrl+wheel, pinch and step requests
 * into moves along the zoom ladder. The free functions do the ladder arithmetic and hold no state.
 * The class loads the stored size when constructed, then sends each change through setPercent,
 * which applies it to the view, saves it, shows it and signals it. Input reaches the class through
 * an event filter on the view and its child widgets.
 */
#include "viewer/Zoom.h"

#include <QChildEvent>
#include <QNativeGestureEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "store/MessageBox.h"
#include "text/Encoding.h"
#include "text/QtText.h"

namespace zoom {

int nextStep(int percent, int direction)
{
    if (direction > 0) {
        for (const int step : ladder)
            if (step > percent)
                return step;
        return largest;
    }
    // Walks from the top down, so the first smaller step is the closest one: 120 gives 110 going
    // down and 125 going up.
    for (auto it = std::rbegin(ladder); it != std::rend(ladder); ++it)
        if (*it < percent)
            return *it;
    return smallest;
}

// Compares ratios through logarithms: 137 gives 150, since 150/137 is a smaller ratio than
// 137/125, although 125 is nearer by difference. Zero, negative or NaN input never yields a
// distance below infinity, so the result stays 100.
int nearestStep(double percent)
{
    int best = original;
    double distance = INFINITY;
    for (const int step : ladder) {
        const double d = std::abs(std::log(percent / step));
        if (d < distance) {
            distance = d;
            best = step;
        }
    }
    return best;
}

int validPercent(int percent)
{
    if (percent <= 0)
        return original;
    return std::clamp(percent, smallest, largest);
}

QList<QKeySequence> keys(Step step)
{
    switch (step) {
    case Step::In:
        return {QKeySequence(Qt::ControlModifier | Qt::Key_Plus), QKeySequence(Qt::ControlModifier | Qt::Key_Equal),
                QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)};
    case Step::Out:
        return {QKeySequence(Qt::ControlModifier | Qt::Key_Minus),
                QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)};
    case Step::Original:
        return {QKeySequence(Qt::ControlModifier | Qt::Key_0),
                QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)};
    }
    return {};
}

}  // namespace zoom

QString userSettingsPath()
{
    // The generic location carries no application name, so the path doesn't depend on what the
    // program calls itself.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Normaris/normaris.conf");
}

namespace {

// One wheel notch.
constexpr int notch = 120;

void reportUnsaved(QWidget* owner, const QString& path)
{
    // Once: the size still changes, every step would say the same.
    static bool told = false;
    if (told)
        return;
    told = true;
    std::string text = ansi("Die Vergrößerung konnte nicht in der Datei '");
    text += toProgramText(path) + ansi("' gespeichert werden; sie gilt nur bis zum Ende dieser Sitzung.");
    // The owner may be destroyed before the timer fires; the box then opens without a parent.
    QPointer<QWidget> guard(owner);
    // Not from inside the wheel or key event that changed the size.
    QTimer::singleShot(0, [guard, text] {
        messageBox(text, "Fehler", BoxIcon::Warning, BoxButtons::Ok, guard ? guard->window() : nullptr);
    });
}

}  // namespace

CViewZoom::CViewZoom(QWebEngineView* view, const QString& settingsKey)
    : QObject(view), m_view(view), m_key(settingsKey)
{
    const QString path = userSettingsPath();
    if (!path.isEmpty()) {
        const QSettings settings(path, QSettings::IniFormat);
        bool ok = false;
        const int stored = settings.value(m_key).toInt(&ok);
        // A missing or non-numeric entry gives 100, and a stored 400 becomes 300. A value within
        // the range but off the ladder, such as 120, is kept until the next step.
        m_percent = ok ? zoom::validPercent(stored) : zoom::original;
    }
    // The browser gives every page the view loads this size; a page put
    // into the view later is given it when it starts loading.
    apply();
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        // Sizes are whole percents, so half a percent separates a real difference from
        // floating-point rounding.
        if (m_view && std::abs(m_view->zoomFactor() * 100.0 - m_percent) > 0.5)
            apply();
    });
    // Wheel and gestures reach the browser's own child widget, made later.
    view->installEventFilter(this);
    for (QObject* child : view->children())
        watch(child);
}

// Installing the same filter again on an object doesn't make it run twice, so a child may safely
// be passed here more than once.
void CViewZoom::watch(QObject* child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

void CViewZoom::apply()
{
    if (m_view)
        m_view->setZoomFactor(m_percent / 100.0);
}

void CViewZoom::setPercent(int percent)
{
    percent = zoom::validPercent(percent);
    // A pinch asks for the same step many times over; returning here spares a file write, a
    // tooltip and a signal for each.
    if (percent == m_percent)
        return;
    m_percent = percent;
    apply();
    save();
    // The size in a word, as browsers show it, at the view's top right.
    if (m_view && m_view->isVisible()) {
        const QString text = QString::number(m_percent) + QStringLiteral(" %");
        const QPoint at(m_view->width() - m_view->fontMetrics().horizontalAdvance(text) - 24, 4);
        QToolTip::showText(m_view->mapToGlobal(at), text, m_view, QRect(), 1500);
    }
    emit changed(m_percent);
}

bool CViewZoom::canStep(zoom::Step step) const
{
    switch (step) {
    case zoom::Step::In: return m_percent < zoom::largest;
    case zoom::Step::Out: return m_percent > zoom::smallest;
    case zoom::Step::Original: return true;
    }
    return false;
}

void CViewZoom::step(zoom::Step step)
{
    switch (step) {
    case zoom::Step::In: setPercent(zoom::nextStep(m_percent, 1)); break;
    case zoom::Step::Out: setPercent(zoom::nextStep(m_percent, -1)); break;
    case zoom::Step::Original: setPercent(zoom::original); break;
    }
}

void CViewZoom::save()
{
    const QString path = userSettingsPath();
    if (path.isEmpty())
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(m_key, m_percent);
    // Writes now rather than later, so that the status below already reflects a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        reportUnsaved(m_view, path);
}

bool CViewZoom::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            watch(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            break;
        const int angle = wheel->angleDelta().y();
        // A turn the other way starts afresh; fine-grained wheels add up to a notch.
        if ((angle > 0) != (m_wheelAngle > 0))
            m_wheelAngle = 0;
        m_wheelAngle += angle;
        // A large turn takes several steps: 240 gives two. Three turns of 50 give one step at 150
        // and leave 30 for the next.
        while (std::abs(m_wheelAngle) >= notch) {
            const int direction = m_wheelAngle > 0 ? 1 : -1;
            m_wheelAngle -= direction * notch;
            step(direction > 0 ? zoom::Step::In : zoom::Step::Out);
        }
        wheel->accept();
        // Consumed even when no full notch is reached, so the browser doesn't act on the same
        // turn.
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
        case Qt::EndNativeGesture:
            // The next zoom event then takes the current size as its new base.
            m_pinchStart = 0;
            break;
        case Qt::ZoomNativeGesture:
            if (!m_pinchStart) {
                m_pinchStart = m_percent;
                m_pinchScale = 1.0;
            }
            // The size follows the fingers, on the ladder's steps.
            // Held within the range, so that turning back acts at once.
            m_pinchScale = std::clamp(m_pinchScale * (1.0 + gesture->value()), double(zoom::smallest) / m_pinchStart,
                                      double(zoom::largest) / m_pinchStart);
            setPercent(zoom::nearestStep(m_pinchStart * m_pinchScale));
            gesture->accept();
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

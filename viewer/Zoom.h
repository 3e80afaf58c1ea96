#pragma once

// Reading size of a web view: steps of the ladder browsers use, from 50 %
// to 300 %, taken by keys, Ctrl+wheel and a touchpad pinch, and kept in the
// user's settings file so that it holds for every page and every start.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <iterator>

class QWebEngineView;

namespace zoom {

inline constexpr int ladder[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
inline constexpr int smallest = ladder[0];
inline constexpr int largest = ladder[std::size(ladder) - 1];
inline constexpr int original = 100;

// The next step of the ladder above (direction > 0) or below a size, which
// need not be a step itself; the size itself at either end.
int nextStep(int percent, int direction);
// The step nearest to a size, as the eye sees it (by ratio).
int nearestStep(double percent);
// A size read from outside, brought into the range; 100 for nonsense.
int validPercent(int percent);

enum class Step { In, Out, Original };
// The keys of a step: Ctrl+Plus, also Ctrl+= (where Plus needs Shift) and
// the keypad's; Ctrl+Minus; Ctrl+0.
QList<QKeySequence> keys(Step step);

}  // namespace zoom

// The per-user settings file of the viewer: normaris.conf in the folder
// "Normaris" of the XDG config folder ($XDG_CONFIG_HOME, else ~/.config).
// Empty when no such folder can be named.
QString userSettingsPath();

// The size of one web view: applied to each page it shows, popups and
// frames included, changed in steps and kept under a key of the settings
// file ("view/zoom").
class CViewZoom : public QObject {
    Q_OBJECT
public:
    CViewZoom(QWebEngineView* view, const QString& settingsKey);

    int percent() const { return m_percent; }
    void setPercent(int percent);
    void step(zoom::Step step);
    bool canStep(zoom::Step step) const;

signals:
    void changed(int percent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* child);
    void apply();
    void save();

    QPointer<QWebEngineView> m_view;
    QString m_key;
    int m_percent = zoom::original;
    int m_wheelAngle = 0;       // Ctrl+wheel turned since the last step
    int m_pinchStart = 0;       // size when the pinch began; 0: none under way
    double m_pinchScale = 1.0;  // the pinch's scale so far
};

#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

// A label that shows itself as a link and hands its target to the desktop
// when clicked: blue until a click opened the target, purple after. When the
// desktop cannot open it, the label beeps and stays as it is. The mouse
// pointer stays the arrow.
class CStaticLink : public QLabel {
    Q_OBJECT
public:
    explicit CStaticLink(QWidget* parent = nullptr);

    // Empty: the label's own text, taken at the first click.
    void setTarget(const QString& target) { m_target = target; }
    QString target() const { return m_target; }
    bool visited() const { return m_visited; }
    QColor linkColor() const { return m_visited ? visitedColor : unvisitedColor; }

    // Opens the target; false when the desktop could not. Tests replace
    // these; both return the previous one.
    using Opener = std::function<bool(const QString& target)>;
    using Beeper = std::function<void()>;
    static Opener setOpener(Opener opener);
    static Beeper setBeeper(Beeper beeper);

    static const QColor unvisitedColor;
    static const QColor visitedColor;

    // What a click does.
    void click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyLinkStyle();

    QString m_target;
    bool m_visited = false;
    bool m_pressed = false;
};

/*
 * Turns a left press and release inside the label into click(), which passes the target to the
 * opener and recolours the label once the opener reports success. Opener and beeper are held in
 * function-local statics, so replacing one changes the behaviour of all labels in the process.
 */
#include "app/StaticLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

namespace {

bool desktopOpen(const QString& target)
{
    // "mailto:..." and full addresses as they are; a bare "www.example" is a web address.
    const QUrl url = target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:"))
                         ? QUrl(target)
                         : QUrl::fromUserInput(target);
    // An invalid address never reaches the desktop; the false makes click() beep.
    return url.isValid() && QDesktopServices::openUrl(url);
}

CStaticLink::Opener& opener()
{
    static CStaticLink::Opener function = desktopOpen;
    return function;
}

CStaticLink::Beeper& beeper()
{
    static CStaticLink::Beeper function = [] { QApplication::beep(); };
    return function;
}

}  // namespace

const QColor CStaticLink::unvisitedColor(0x00, 0x00, 0xFF);
const QColor CStaticLink::visitedColor(0x80, 0x00, 0x80);

CStaticLink::CStaticLink(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    applyLinkStyle();
}

CStaticLink::Opener CStaticLink::setOpener(Opener function)
{
    Opener previous = std::move(opener());
    // An empty function brings the default back, so click() never calls an empty std::function,
    // which would throw.
    opener() = function ? std::move(function) : Opener(desktopOpen);
    return previous;
}

CStaticLink::Beeper CStaticLink::setBeeper(Beeper function)
{
    Beeper previous = std::move(beeper());
    beeper() = function ? std::move(function) : Beeper([] { QApplication::beep(); });
    return previous;
}

void CStaticLink::applyLinkStyle()
{
    // Only these two attributes are set; the rest follows the dialog's font
    // and palette. A picture label shows its picture unchanged.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours;
    colours.setColor(QPalette::WindowText, linkColor());
    setPalette(colours);
}

void CStaticLink::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left one is held clears the flag, and the later left
    // release is then no click.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked)
        click();
}

void CStaticLink::click()
{
    // The text is stored as the target here, so changing the label's text afterwards no longer
    // changes where it leads.
    if (m_target.isEmpty())
        m_target = text();
    if (!opener()(m_target)) {
        beeper()();
        return;
    }
    // Must come before applyLinkStyle(), which takes its colour from linkColor() and so from this
    // flag.
    m_visited = true;
    applyLinkStyle();
    update();
}

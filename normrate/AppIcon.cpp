/*
 * Paints a round gauge with QPainter and assembles an icon from several renderings of it. Drawing
 * happens on a 64 by 64 grid that is scaled to the requested pixel size.
 */
#include "normrate/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace normrate {

QPixmap programPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    // Dial with a red zone, scale marks and a needle near the top of the range.
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    painter.setBrush(QColor(0xF4, 0xF4, 0xF0));
    painter.drawEllipse(QRectF(4, 4, 56, 56));

    painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 5, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so this runs
    // from -45 to 15 degrees.
    painter.drawArc(QRectF(12, 12, 40, 40), -45 * 16, 60 * 16);

    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    const QPointF centre(32, 32);
    for (int i = 0; i <= 6; ++i) {
        // Marks go clockwise from 225 degrees (i = 0) over 90 (i = 3) to -45 (i = 6). The sine is
        // negated because y grows downwards.
        const double angle = (225.0 - i * 45.0) * std::numbers::pi / 180.0;
        const QPointF direction(std::cos(angle), -std::sin(angle));
        painter.drawLine(centre + direction * 18, centre + direction * 23);
    }

    const double needle = 30.0 * std::numbers::pi / 180.0;
    painter.setPen(QPen(QColor(0x10, 0x40, 0x90), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(std::cos(needle), -std::sin(needle)) * 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    // Painted last to cover the needle's inner end.
    painter.drawEllipse(centre, 4, 4);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(programPixmap(size));
    return icon;
}

}  // namespace normrate

/*
 * Paints the program icon from vector shapes laid out on a grid of 64 by 64 units, scaled to the
 * wanted pixel size. Later shapes cover earlier ones, so the drawing order is part of the picture.
 * normarisIcon renders each size separately instead of scaling one bitmap.
 */
#include "desktop/NormarisIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QImage normarisIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale too: at size 32 the 4.2 unit stroke is 2.1 pixels wide.
    painter.scale(size / 64.0, size / 64.0);

    // Pages showing at the fore edge and the foot, then the cover and spine.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5, 0xF1, 0xE6));
    // Reaches to x 58 and y 60, while the cover ends at 54 on both axes, so strips of 4 and 6
    // units stay visible.
    painter.drawRoundedRect(QRectF(12, 7, 46, 53), 3, 3);
    painter.setPen(QPen(QColor(0xC8, 0xC0, 0xAA), 0.8));
    // Draws at 52, 54.2, 56.4 and 58.6; the cover hides the first.
    for (double y = 52; y < 59; y += 2.2)
        painter.drawLine(QPointF(14, y), QPointF(56, y));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x4E, 0x8C));
    painter.drawRoundedRect(QRectF(6, 4, 48, 50), 4, 4);
    painter.setBrush(QColor(0x16, 0x3A, 0x69));
    painter.drawRoundedRect(QRectF(6, 4, 9, 50), 4, 4);
    // Squares off the spine's rounded right corners.
    painter.drawRect(QRectF(11, 4, 4, 50));

    // The paragraph sign: an upper and a lower hook around a middle loop.
    QPen sign(QColor(0xF2, 0xC1, 0x4E), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(sign);
    painter.setBrush(Qt::NoBrush);
    const double x = 34.5;
    QPainterPath upper;
    // Moves to the arc's start; otherwise arcTo would first draw a line from the origin.
    upper.arcMoveTo(QRectF(x - 7.5, 10, 15, 14), 20);
    upper.arcTo(QRectF(x - 7.5, 10, 15, 14), 20, 190);
    painter.drawPath(upper);
    painter.drawEllipse(QRectF(x - 7, 22.5, 14, 13));
    QPainterPath lower;
    lower.arcMoveTo(QRectF(x - 7.5, 34, 15, 14), 200);
    lower.arcTo(QRectF(x - 7.5, 34, 15, 14), 200, 190);
    painter.drawPath(lower);
    return image;
}

QIcon normarisIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(normarisIconImage(size)));
    return icon;
}

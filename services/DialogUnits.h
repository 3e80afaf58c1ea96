#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QSize>
#include <QWidget>

// Sizes of the program's dialogs are given in dialog units: a quarter of the
// average character width across, an eighth of the character height down,
// in the dialog's own font. They grow with the font.
inline int dialogUnitsX(const QWidget* dialog, int units)
{
    const QFontMetrics metrics(dialog->font());
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int average = (metrics.horizontalAdvance(sample) / 26 + 1) / 2;
    return (units * average + 2) / 4;
}

inline int dialogUnitsY(const QWidget* dialog, int units)
{
    return (units * QFontMetrics(dialog->font()).height() + 4) / 8;
}

inline QSize dialogUnits(const QWidget* dialog, int width, int height)
{
    return QSize(dialogUnitsX(dialog, width), dialogUnitsY(dialog, height));
}

// The frame of the program's dialogs: a caption with a close button, no
// minimise or maximise buttons, and the size given in dialog units.
inline void setDialogFrame(QDialog* dialog, int width, int height)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->resize(dialogUnits(dialog, width, height));
}

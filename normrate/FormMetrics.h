#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace normrate {

// Both forms are ordinary top-level windows (so that either can be the program's
// main window on the task bar) with a fixed dialog border: a title and a close
// button, no minimise or maximise.
inline constexpr Qt::WindowFlags kFormFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                              Qt::MSWindowsFixedSizeDialogHint;

// The forms are laid out in pixels at 120 dpi; this turns such a length into
// pixels of the screen the program runs on.
int scaled(int designPixels);
QRect scaledRect(int left, int top, int width, int height);

// A font given by its character height in design pixels. Every attribute is set,
// so nothing is inherited from the parent's font (a bold group box title, say).
QFont designFont(int characterHeight, bool bold = false, bool italic = false,
                 const QString& family = QStringLiteral("MS Sans Serif"));

// Moves the widget to a position given in design pixels.
void placeAt(QWidget* widget, int left, int top);

}  // namespace normrate

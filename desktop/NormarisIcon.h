#pragma once

#include <QIcon>
#include <QImage>

// The viewer's own icon, drawn in code: a bound book with a paragraph sign.
QImage normarisIconImage(int size);
// The icon in the sizes a window manager asks for.
QIcon normarisIcon();

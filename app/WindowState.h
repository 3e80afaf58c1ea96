#pragma once

class QWidget;

// Shows a top-level window maximised and keeps it so whenever Qt makes its
// native window anew: the browser's surface makes Qt rebuild the main
// window's once it is first shown, and the new one came up without the
// maximised state the window manager had been asked for. What the user does
// with the window later is left alone.
void ShowMaximizedKept(QWidget* window);

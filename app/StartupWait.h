#pragma once

#include <functional>

// Runs a step of the start-up on a worker thread while the event loop goes
// on, and returns when it is done, throwing what it threw. A step that takes
// more than a moment (a locked database waits out its busy timeout) shows a
// small window "Normaris wird gestartet …" and the busy cursor meanwhile;
// both are gone again when this returns.
void RunWithStartupWait(const std::function<void()>& step);

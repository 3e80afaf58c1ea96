#pragma once

#include <QStringList>
#include <memory>

#include "normrate/AboutForm.h"
#include "normrate/MainForm.h"

namespace normrate {

enum class StartMode { Calculator, AboutOnly };

// arguments as QCoreApplication::arguments() gives them, the program first. Only
// the second argument after the program is looked at: exactly "info" shows the
// About window alone.
StartMode startModeFor(const QStringList& arguments);

struct Windows {
    std::unique_ptr<Tmain_form> mainForm;  // null in the About-only mode
    std::unique_ptr<Tabout> about;
};

// Creates and shows the windows for the command line; closing the main window,
// the About window in the About-only mode, ends the event loop.
Windows startNormrate(const QStringList& arguments);

}  // namespace normrate

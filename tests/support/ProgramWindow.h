#pragma once

// The program as the window tests start it: a folder of its own in a test's
// temporary folder, holding the library (where the installed program finds
// normaris.dat), and the main window on its start page. Link normaris_app.

#include <QCoreApplication>

#include <filesystem>
#include <string>

#include "app/NormarisApp.h"
#include "services/AppFunctions.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

namespace normaris::test {

inline CNormarisApp* app() { return static_cast<CNormarisApp*>(QCoreApplication::instance()); }

// Makes root/program the program's folder, with the library `build` writes
// to the path it is given. Returns that path.
template <class Build>
std::filesystem::path useProgramFolder(const std::filesystem::path& root, Build&& build)
{
    const std::filesystem::path program = root / "program";
    std::filesystem::create_directories(program);
    const std::filesystem::path library = program / "normaris.dat";
    build(library);
    OverrideModuleDirectory(program.string());
    return library;
}

// Starts the program; true once its main window shows the start page.
inline bool startProgram(CMainFrame*& frame, CNormarisView*& view)
{
    if (!app()->InitInstance({}))
        return false;
    frame = app()->mainFrame();
    view = frame->GetActiveView();
    return viewertest::waitForTopic(view, "start");
}

// Ends the program and its own folder.
inline void stopProgram()
{
    app()->ExitInstance();
    OverrideModuleDirectory(std::string());
}

}  // namespace normaris::test

/*
 * Prepares the browser's settings, runs the viewer and sets the exit code: a failed start gives 1,
 * a hand-over to a running instance 0.
 */
#include <unistd.h>

#include <QtGlobal>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "helpviewer/HelpWindow.h"

int main(int argc, char** argv)
{
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The attribute must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    registerHelpScheme();
    closeBrowserChannels();

    CNormarisApp app(argc, argv);
    int exitCode = 0;
    if (app.InitInstance(app.arguments().mid(1)))
        exitCode = app.Run();
    else if (!app.handedOver())
        exitCode = 1;
    app.ExitInstance();
    return exitCode;
}

#pragma once

// The start of a window test program: a private home folder, the program's
// schemes, the application object and unexpected boxes answered unseen.

#include <QCoreApplication>
#include <QTest>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/ViewerTestSupport.h"

namespace viewertest {

// `beforeApp` is further set-up that must precede the application object
// (another scheme, the browser switches); `more` runs further test objects
// of the same program after Test's.
template <class Test>
int runWindowTests(int argc, char** argv, void (*beforeApp)() = nullptr, int (*more)(int, char**) = nullptr)
{
    normaris::test::isolateHome();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    if (beforeApp)
        beforeApp();
    CNormarisApp app(argc, argv);
    answerBoxesUnseen();
    Test test;
    int failures = QTest::qExec(&test, argc, argv);
    if (more)
        failures += more(argc, argv);
    return failures;
}

}  // namespace viewertest

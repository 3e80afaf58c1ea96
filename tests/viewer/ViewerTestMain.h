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
// (another scheme, the browser switches).
template <class Test>
int runWindowTests(int argc, char** argv, void (*beforeApp)() = nullptr)
{
    normaris::test::isolateHome();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    if (beforeApp)
        beforeApp();
    CNormarisApp app(argc, argv);
    answerBoxesUnseen();
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace viewertest

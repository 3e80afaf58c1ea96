/*
 * Runs the program, keeping its windows alive until the event loop returns.
 */
#include <QApplication>

#include "normrate/Startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const normrate::Windows windows = normrate::startNormrate(QApplication::arguments());
    return app.exec();
}

/*
 * Picks the start mode from the command line, creates the windows for it and hands them over in a
 * Windows object that the caller keeps alive while the event loop runs. A QApplication has to
 * exist before, since widgets are made here.
 */
#include "normrate/Startup.h"

#include <QApplication>
#include <QScreen>

#include "normrate/AppIcon.h"

namespace normrate {

StartMode startModeFor(const QStringList& arguments)
{
    // The size is tested first, so at(2) is never reached in a shorter list: three entries ending
    // in "info" give AboutOnly, two or fewer Calculator.
    return arguments.size() > 2 && arguments.at(2) == QLatin1String("info") ? StartMode::AboutOnly
                                                                            : StartMode::Calculator;
}

Windows startNormrate(const QStringList& arguments)
{
    QApplication::setWindowIcon(programIcon());
    Windows windows;

    if (startModeFor(arguments) == StartMode::AboutOnly) {
        // The application title stays the program file's name here.
        windows.about = std::make_unique<Tabout>();
        QObject::connect(windows.about.get(), &QDialog::finished, qApp, &QCoreApplication::quit);
        windows.about->show();
        return windows;
    }

    // The caption of the error boxes for numbers that cannot be converted.
    QCoreApplication::setApplicationName(QStringLiteral("normrate"));
    windows.mainForm = std::make_unique<Tmain_form>();
    windows.about = std::make_unique<Tabout>();
    windows.mainForm->setAboutWindow(windows.about.get());
    windows.mainForm->alignInputLabels();

    // Without a primary screen the window is simply not centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = windows.mainForm->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        windows.mainForm->move(frame.topLeft());
    }
    QObject::connect(windows.mainForm.get(), &QDialog::finished, qApp, &QCoreApplication::quit);
    windows.mainForm->show();
    return windows;
}

}  // namespace normrate

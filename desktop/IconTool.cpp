// Writes the program icons as PNG files in the layout of an icon theme:
//   normaris-icons OUTDIR SIZE...  ->  OUTDIR/<n>x<n>/apps/{normaris,normrate}.png

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>

#include "desktop/NormarisIcon.h"
#include "normrate/AppIcon.h"

// Draws both icons for each size in turn and stops at the first bad size or failed write, so files
// of earlier sizes stay on disk. Bad arguments return 2, folder or file errors 1.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Aufruf: normaris-icons ZIELORDNER GRÖSSE...\n");
        return 2;
    }
    // Lets the tool run without a display. Qt reads the variable while the application object is
    // built, so it must be set before that; a value the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString target = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "Ungültige Größe: %s\n", argv[i]);
            return 2;
        }
        // Both "%2" marks take the size, so 48 gives "48x48/apps" under the target folder.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(target).arg(size);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "Kann Ordner %s nicht anlegen\n", qPrintable(folder));
            return 1;
        }
        // If the first save fails, the second is not tried.
        const bool written = normarisIconImage(size).save(folder + QStringLiteral("/normaris.png"), "PNG") &&
                             normrate::programPixmap(size).save(folder + QStringLiteral("/normrate.png"), "PNG");
        if (!written) {
            std::fprintf(stderr, "Kann Symbole in %s nicht schreiben\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}

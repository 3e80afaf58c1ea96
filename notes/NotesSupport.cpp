#include "notes/NotesSupport.h"

#include <QDialog>
#include <QFontMetrics>
#include <QPointer>

#include "app/AppFunctions.h"
#include "store/Encoding.h"

namespace notes {

QString toQString(const std::string& programText) { return QString::fromUtf8(utf8(programText)); }

std::string toProgramText(const QString& text)
{
    std::string bytes = text.toStdString();
    Utf8ToAnsi(bytes);
    return bytes;
}

QSize dialogUnits(const QWidget* widget, int width, int height)
{
    // The base units of a dialog font: half the rounded-up average width of
    // the letters, and the font's height.
    const QFontMetrics metrics(widget->font());
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QSize(width * baseX / 4, height * baseY / 8);
}

bool runChange(const std::function<void()>& change)
{
    try {
        change();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

int runModal(QDialog* dialog)
{
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    delete guard.data();
    return result;
}

}  // namespace notes

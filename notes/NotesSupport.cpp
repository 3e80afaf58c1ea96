/*
 * Converts text for the note dialogs, runs their database changes and runs them modally.
 */
#include "notes/NotesSupport.h"

#include <QDialog>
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

bool runChange(const std::function<void()>& change)
{
    try {
        change();
        return true;
    } catch (...) {
        // Called inside the handler, where the exception is still the current one.
        ReportCurrentException();
        return false;
    }
}

int runModal(QDialog* dialog)
{
    // Becomes null if the parent deletes the dialog during exec; deleting null does nothing.
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    delete guard.data();
    return result;
}

}  // namespace notes

/*
 * Converts program text to QString one byte per UTF-16 unit, and back by way of UTF-8 and
 * Utf8ToAnsi.
 */
#include "text/QtText.h"

#include "text/Encoding.h"

QString toQString(std::string_view programText)
{
    // Every Windows-1252 character is one UTF-16 unit.
    QString out(static_cast<qsizetype>(programText.size()), Qt::Uninitialized);
    // The string starts uninitialized, so the loop must write every unit.
    QChar* data = out.data();
    for (std::size_t i = 0; i < programText.size(); ++i)
        data[i] = QChar(static_cast<char16_t>(ansiCodePoint(static_cast<unsigned char>(programText[i]))));
    return out;
}

std::string toProgramText(const QString& text)
{
    std::string bytes = text.toStdString();
    Utf8ToAnsi(bytes);
    return bytes;
}

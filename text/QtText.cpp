#include "text/QtText.h"

#include "text/Encoding.h"

QString toQString(const std::string& programText) { return QString::fromUtf8(utf8(programText)); }

std::string toProgramText(const QString& text)
{
    std::string bytes = text.toStdString();
    Utf8ToAnsi(bytes);
    return bytes;
}

#pragma once

// The one crossing between program text (Windows-1252, see Encoding.h) and
// Qt's strings. Window code converts here, never with its own fromUtf8 or
// toStdString.

#include <QString>

#include <string>
#include <string_view>

QString toQString(std::string_view programText);

// Characters Windows-1252 lacks become '?'.
std::string toProgramText(const QString& text);

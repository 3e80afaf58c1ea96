#pragma once

#include <QString>

#include <functional>
#include <string>

class QDialog;

namespace notes {

// Program text (Windows-1252) to and from the widgets' strings.
QString toQString(const std::string& programText);
std::string toProgramText(const QString& text);

// Runs a change of the user database. What it throws is reported like any
// exception that escapes a command, and false comes back, so the dialog can
// stay open with what the user entered.
bool runChange(const std::function<void()>& change);

// Runs a dialog modally and deletes it, also when its parent goes first.
int runModal(QDialog* dialog);

}  // namespace notes

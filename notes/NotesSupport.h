#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace notes {

// Program text (Windows-1252) to and from the widgets' strings.
QString toQString(const std::string& programText);
std::string toProgramText(const QString& text);

// A size given in the dialog units of the widget's font.
QSize dialogUnits(const QWidget* widget, int width, int height);

// Runs a change of the user database. What it throws is reported like any
// exception that escapes a command, and false comes back, so the dialog can
// stay open with what the user entered.
bool runChange(const std::function<void()>& change);

// Runs a dialog modally and deletes it, also when its parent goes first.
int runModal(QDialog* dialog);

}  // namespace notes

#pragma once

#include <QString>

#include <functional>
#include <string>

#include "text/QtText.h"

class QDialog;

namespace notes {

// Runs a change of the user database, on a thread of its own so that a
// prefs.dat locked by another program holds up neither the window nor a
// second start; the dialog in front shows that it waits. A prefs.dat
// deleted or replaced since it was opened is opened again first. What it
// throws is reported like any exception that escapes a command, and false
// comes back, so the dialog can stay open with what the user entered.
bool runChange(const std::function<void()>& change);
// Reads the user database the same way, off the window's thread; what the
// read throws is thrown on, a damaged prefs.dat as a DatabaseException
// naming the file.
void runRead(const std::function<void()>& read);
// What the waiting dialog's title gets after a dash.
QString waitingTitle();

// Runs a dialog modally and deletes it, also when its parent goes first.
int runModal(QDialog* dialog);
// Makes a dialog that reads the notes first and runs it; when prefs.dat is
// damaged, that is reported by name instead and nothing opens.
void openReading(const std::function<QDialog*()>& make);

}  // namespace notes

#pragma once

#include "store/MessageBox.h"

// Shows a box with QMessageBox: the program's texts converted at this
// boundary, the owner (a QWidget*) as parent, modal.
BoxResult showQtMessageBox(const MessageBoxRequest& request);

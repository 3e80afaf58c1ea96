#pragma once

// Small things the search windows share.

#include <QWidget>

#include "app/DialogUnits.h"

#include "store/MessageBox.h"
#include "text/Encoding.h"

namespace searchui {

// Caption of boxes that name none: the program's name.
inline constexpr const char* applicationTitle = "Normaris";

// A box owned by `owner` with UTF-8 texts.
inline void showBox(QWidget* owner, const char* text, const char* caption, BoxIcon icon)
{
    messageBox(ansi(text), ansi(caption), icon, BoxButtons::Ok, owner);
}

// "Ungültige Auswahl" of the list dialogs.
inline void invalidSelection(QWidget* owner, BoxIcon icon) { showBox(owner, "Ungültige Auswahl", "Fehler", icon); }

}  // namespace searchui

#include "app/AppFunctions.h"

namespace searchui {

// Runs a control's handler; whatever it lets escape is reported as the
// event loop would, without passing through Qt's frames.
template <typename F>
void guarded(F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}

}  // namespace searchui

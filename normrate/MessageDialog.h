#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace normrate {

enum class DialogIcon { Information, Error };

struct DialogRequest {
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::Information;
    QWidget* owner = nullptr;
};

using DialogFunction = std::function<void(const DialogRequest&)>;

// Every message of the program goes through here: a modal box with one "OK"
// button, unless tests have put their own function in place.
void showDialog(const DialogRequest& request);

// Replaces the function behind showDialog() and returns the previous one;
// an empty function restores the real message box.
DialogFunction setDialogFunction(DialogFunction function);

}  // namespace normrate

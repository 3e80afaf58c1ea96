#pragma once

#include <functional>
#include <string>

// Every message box of the program goes through messageBox(), so that the
// viewer can show it with Qt and tests can record and answer it. Texts are
// program text (Windows-1252); the Qt side converts at the widget boundary.
enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    void* owner = nullptr;  // a QWidget*, or null for no owner window
};

using MessageBoxFunction = std::function<BoxResult(const MessageBoxRequest&)>;

BoxResult messageBox(const MessageBoxRequest& request);
BoxResult messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
                     BoxButtons buttons = BoxButtons::Ok, void* owner = nullptr);

// Outside input (an address, a request, a citation) as a box shows it:
// control characters as \xHH, cut after 200 characters with "…", so that
// the box stays readable and its buttons on screen.
std::string shownOutsideText(const std::string& text);

// Replaces the function behind messageBox() and returns the previous one.
// Without one installed, boxes are written to stderr and answered Ok/Yes.
MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function);

/*
 * Sends message boxes through one replaceable function held in current(), which writes to stderr
 * until another is installed.
 */
#include "store/MessageBox.h"

#include <cstdio>

#include "store/Encoding.h"

namespace {

BoxResult toStderr(const MessageBoxRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", utf8(request.caption).c_str(), utf8(request.text).c_str());
    switch (request.buttons) {
    case BoxButtons::Ok:
    case BoxButtons::OkCancel: return BoxResult::Ok;
    default: return BoxResult::Yes;
    }
}

MessageBoxFunction& current()
{
    // Created on the first call, so messageBox() already works during the static initialisation of
    // other files.
    static MessageBoxFunction function = toStderr;
    return function;
}

}  // namespace

BoxResult messageBox(const MessageBoxRequest& request) { return current()(request); }

BoxResult messageBox(const std::string& text, const std::string& caption, BoxIcon icon, BoxButtons buttons,
                     void* owner)
{
    return messageBox(MessageBoxRequest{text, caption, icon, buttons, owner});
}

MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function)
{
    MessageBoxFunction previous = current();
    // An empty function brings back toStderr, so current() is not left without something to call.
    current() = function ? std::move(function) : MessageBoxFunction(toStderr);
    return previous;
}

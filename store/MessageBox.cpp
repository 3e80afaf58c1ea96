/*
 * Sends message boxes through one replaceable function and prepares outside text for them. Both
 * messageBox() overloads end in the function held by current(), which is toStderr until
 * setMessageBoxFunction() swaps it. shownOutsideText() stands apart and uses no shared state.
 */
#include "store/MessageBox.h"

#include <cstdio>

#include "text/Encoding.h"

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
    // Built at the first call, so it is ready even while other files' globals are still being set
    // up.
    static MessageBoxFunction function = toStderr;
    return function;
}

constexpr std::size_t maxShownCharacters = 200;

}  // namespace

std::string shownOutsideText(const std::string& text)
{
    // Program text: one byte, one character.
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Checked before a character is added, so a text of exactly 200 gets no "…"; an escape
        // counts as one character.
        if (characters == maxShownCharacters) {
            out += ansi("…");
            break;
        }
        // A plain char may be signed, and then "ü" (0xFC) would be negative and taken for a
        // control character.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += text[i];
        }
        ++characters;
    }
    return out;
}

BoxResult messageBox(const MessageBoxRequest& request) { return current()(request); }

BoxResult messageBox(const std::string& text, const std::string& caption, BoxIcon icon, BoxButtons buttons,
                     void* owner)
{
    return messageBox(MessageBoxRequest{text, caption, icon, buttons, owner});
}

MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function)
{
    MessageBoxFunction previous = current();
    current() = function ? std::move(function) : MessageBoxFunction(toStderr);
    return previous;
}

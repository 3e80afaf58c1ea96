// Any text to the text layer as pages and help contents reach it: the HTML
// reader token by token, the reference decoder in both modes, percent
// decoding, HTML escaping and the Windows-1252 round trip. Tokens lie inside
// the text and move forward; decoding never lengthens a text; escaped text
// decodes to what was escaped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/Encoding.h"
#include "text/Html.h"

using normaris::text::EntityMode;
using normaris::text::HtmlReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    HtmlReader reader(input);
    std::size_t last = 0;
    int line = 1;
    for (auto token = reader.next(); token != HtmlReader::Token::End; token = reader.next()) {
        if (reader.begin() < last || reader.end() <= reader.begin() || reader.end() > size)
            __builtin_trap();
        if (reader.line() < line)
            __builtin_trap();
        line = reader.line();
        last = reader.end();
        if (token == HtmlReader::Token::Tag) {
            const auto& tag = reader.tag();
            for (const auto& attribute : tag.attributes)
                if (attribute.name.empty() || attribute.value.size() > size)
                    __builtin_trap();
            if (size > 0 && input[size / 2] == 'k')
                reader.skipTo(reader.end() + size / 4);
        }
    }

    for (const EntityMode mode : {EntityMode::Exact, EntityMode::PlainText})
        if (normaris::text::decodeEntities(input, mode).size() > size)
            __builtin_trap();
    if (percentDecoded(input).size() > size)
        __builtin_trap();

    // Escaped text holds no markup and decodes to what was escaped (without
    // the control characters where they are dropped).
    for (const bool dropControls : {false, true}) {
        const std::string escaped =
            normaris::text::htmlEscaped(input, {.apostrophe = dropControls, .dropControls = dropControls});
        if (escaped.find_first_of(dropControls ? "<>\"'" : "<>\"") != std::string::npos)
            __builtin_trap();
        std::string expected;
        for (const char c : input)
            if (!dropControls || static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                expected += c;
        if (normaris::text::decodeEntities(escaped) != expected)
            __builtin_trap();
    }

    // What Windows-1252 holds comes back from UTF-8 as it was.
    std::string text = input;
    AnsiToUtf8(text);
    Utf8ToAnsi(text);
    if (text != input)
        __builtin_trap();
    return 0;
}

#pragma once

// The tags of a library page as the page text reads them, from the shared
// HTML reader.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/Html.h"

namespace normaris::import::fidelity {

struct Tag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    std::string classes;
    std::string id;
    std::string start;
    std::string value;
    std::string alt;
    std::string href;  // as written
};

// The fields above of a tag the reader read; values with their references
// resolved, but for the link target.
Tag fidelityTag(const text::HtmlTag& tag);

// Calls `onText(run)` for the text between tags, references not resolved,
// and `onTag(tag, end)` for every named tag, `end` where it ends in `html`.
// A script's or style's contents are not text; a tag the page leaves open
// at its end ends the reading.
template <typename OnText, typename OnTag>
void readPage(std::string_view html, OnText onText, OnTag onTag) {
    using Token = text::HtmlReader::Token;
    text::HtmlReader reader(html);
    for (Token token = reader.next(); token != Token::End; token = reader.next()) {
        if (token == Token::Text) {
            onText(reader.text());
        } else if (token == Token::Tag) {
            if (!reader.tag().terminated)
                return;
            Tag tag = fidelityTag(reader.tag());
            if (!tag.name.empty())
                onTag(tag, reader.end());
        }
    }
}

bool hasClass(const std::string& classes, std::string_view name);
bool isVoid(const std::string& name);
bool isBlock(const std::string& name);
// What the page around a statute's text adds: the path line, contents
// lists, the PDF list and footnote numbers.
bool navigation(const Tag& tag);

}  // namespace normaris::import::fidelity

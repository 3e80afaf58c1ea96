#pragma once

// One tag of a library page as the page text reads it.

#include <string>
#include <string_view>

namespace normaris::import::fidelity {

struct Tag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    std::string classes;
    std::string id;
    std::string start;
    std::string value;
    std::string alt;
};

// `inside`: the text between "<" and ">".
Tag parseTag(std::string_view inside);
bool hasClass(const std::string& classes, std::string_view name);
bool isVoid(const std::string& name);
bool isBlock(const std::string& name);
// What the page around a statute's text adds: the path line, contents
// lists, the PDF list and footnote numbers.
bool navigation(const Tag& tag);

}  // namespace normaris::import::fidelity

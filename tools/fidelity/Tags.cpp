// The tag reader for the library's pages: a tag's name and the few
// attributes the page text needs.

#include "tools/fidelity/Tags.h"

#include <cctype>

#include "tools/build/Html.h"
#include "tools/import/TextUtil.h"

namespace normaris::import::fidelity {

namespace {

std::string attributeValue(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n');
        std::size_t eq = at + name.size();
        if (!boundary || eq >= tag.size() || tag[eq] != '=') {
            at = eq;
            continue;
        }
        std::size_t open = eq + 1;
        if (open < tag.size() && (tag[open] == '"' || tag[open] == '\'')) {
            std::size_t close = tag.find(tag[open], open + 1);
            if (close == std::string_view::npos)
                return {};
            return build::decodeEntities(std::string(tag.substr(open + 1, close - open - 1)));
        }
        std::size_t end = tag.find_first_of(" >", open);
        return std::string(tag.substr(open, end - open));
    }
    return {};
}

}  // namespace

Tag parseTag(std::string_view inside) {
    Tag tag;
    std::size_t i = 0;
    if (i < inside.size() && inside[i] == '/') {
        tag.closing = true;
        ++i;
    }
    std::size_t start = i;
    while (i < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[i]))))
        ++i;
    tag.name = asciiLower(inside.substr(start, i - start));
    if (!tag.closing) {
        tag.classes = attributeValue(inside, "class");
        tag.id = attributeValue(inside, "id");
        tag.start = attributeValue(inside, "start");
        tag.value = attributeValue(inside, "value");
        tag.alt = attributeValue(inside, "alt");
    }
    return tag;
}

bool hasClass(const std::string& classes, std::string_view name) {
    std::size_t at = 0;
    while ((at = classes.find(name, at)) != std::string::npos) {
        bool before = at == 0 || classes[at - 1] == ' ';
        bool after = at + name.size() == classes.size() || classes[at + name.size()] == ' ';
        if (before && after)
            return true;
        at += name.size();
    }
    return false;
}

bool isVoid(const std::string& name) {
    return name == "br" || name == "img" || name == "hr" || name == "meta" || name == "input" || name == "link" ||
           name == "wbr";
}

bool isBlock(const std::string& name) {
    static const char* const blocks[] = {"p",  "div", "li", "ul", "ol", "table", "tr", "td", "th", "thead", "tbody",
                                         "h1", "h2",  "h3", "h4", "h5", "h6",    "br", "hr", "blockquote", "pre"};
    for (const char* block : blocks)
        if (name == block)
            return true;
    return false;
}

bool navigation(const Tag& tag) {
    return hasClass(tag.classes, "kopfzeile") || hasClass(tag.classes, "inhalt") || hasClass(tag.classes, "pdf") ||
           hasClass(tag.classes, "fn") || hasClass(tag.classes, "fnnr") || hasClass(tag.classes, "verzeichnis");
}

}  // namespace normaris::import::fidelity

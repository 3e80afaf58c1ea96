// The tags of the library's pages: a tag's name and the few attributes the
// page text needs, and what kind of element it opens.

#include "tools/fidelity/Tags.h"

namespace normaris::import::fidelity {

Tag fidelityTag(const text::HtmlTag& html) {
    Tag tag;
    tag.name = html.name;
    tag.closing = html.closing;
    // A closing tag has only its name; the other fields stay empty.
    if (!tag.closing) {
        auto value = [&](std::string_view name) {
            // References are resolved here, once, so that the values can be compared as plain
            // text; `href` below goes round this step.
            return text::decodeEntities(html.attribute(name), text::EntityMode::PlainText);
        };
        tag.classes = value("class");
        tag.id = value("id");
        tag.start = value("start");
        tag.value = value("value");
        tag.alt = value("alt");
        tag.href = html.attribute("href");
    }
    return tag;
}

bool hasClass(const std::string& classes, std::string_view name) {
    std::size_t at = 0;
    // A hit counts only as a whole class name, with a blank or the end of the list on both sides.
    // In "fnnr fn" the search for "fn" rejects the hit at 0, goes on, and accepts the one at 5.
    while ((at = classes.find(name, at)) != std::string::npos) {
        bool before = at == 0 || classes[at - 1] == ' ';
        bool after = at + name.size() == classes.size() || classes[at + name.size()] == ' ';
        if (before && after)
            return true;
        at += name.size();
    }
    return false;
}

// Compared exactly, which works because a tag's name is in lower case. "br" and "hr" are in the
// block list below as well, so one tag can be both.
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

// Class names must match whole, so "inhaltsverzeichnis" is not "inhalt". A closing tag carries no
// classes and is therefore never navigation by itself.
bool navigation(const Tag& tag) {
    return hasClass(tag.classes, "kopfzeile") || hasClass(tag.classes, "inhalt") || hasClass(tag.classes, "pdf") ||
           hasClass(tag.classes, "fn") || hasClass(tag.classes, "fnnr") || hasClass(tag.classes, "verzeichnis");
}

}  // namespace normaris::import::fidelity

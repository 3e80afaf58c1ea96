// The library side: the text of a topic's page as a reader sees it.

#include <algorithm>
#include <cstdlib>

#include "tools/build/Html.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/Tags.h"
#include "tools/fidelity/Words.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

using namespace fidelity;

namespace {

struct Open {
    std::string name;
    bool skip = false;
    bool counted = false;  // an <ol> whose numbers the browser writes
    long next = 1;
    bool label = false;    // a list number written as text
    bool notes = false;    // the footnotes below a topic
    bool missing = false;  // a missing-image placeholder
    bool heading = false;
    std::size_t textStart = 0;
};

}  // namespace

FidelityText pageFidelityText(std::string_view html) {
    FidelityText result;
    std::vector<Open> stack;
    bool inBody = false;  // inside div#nsb
    std::size_t bodyDepth = 0;
    auto skipping = [&] {
        for (const Open& open : stack)
            if (open.skip)
                return true;
        return false;
    };
    auto inNotes = [&] {
        for (const Open& open : stack)
            if (open.notes)
                return true;
        return false;
    };
    std::string& text = result.literal;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            std::size_t next = html.find('<', i);
            if (next == std::string_view::npos)
                next = html.size();
            if (!skipping())
                text += build::decodeEntities(std::string(html.substr(i, next - i)));
            i = next;
            continue;
        }
        std::size_t close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        std::string_view inside = html.substr(i + 1, close - i - 1);
        i = close + 1;
        if (startsWith(inside, "!--") || inside.empty() || inside[0] == '!')
            continue;
        Tag tag = parseTag(inside);
        if (tag.name.empty())
            continue;
        if (tag.closing) {
            auto it = std::find_if(stack.rbegin(), stack.rend(), [&](const Open& o) { return o.name == tag.name; });
            if (it == stack.rend())
                continue;
            std::size_t keep = static_cast<std::size_t>(stack.rend() - it) - 1;
            while (stack.size() > keep) {
                Open& open = stack.back();
                if (!skipping()) {
                    std::string_view inner = std::string_view(text).substr(std::min(open.textStart, text.size()));
                    if (open.label && !inNotes())
                        result.labels.emplace_back(trim(inner));
                    if (open.heading)
                        result.headings.emplace_back(collapseWhitespace(inner));
                }
                if (open.missing) {
                    // "[Bild fehlt: name]" stands for the image.
                    std::string inner = text.substr(std::min(open.textStart, text.size()));
                    text.resize(std::min(open.textStart, text.size()));
                    std::size_t colon = inner.find(": ");
                    std::string name = colon == std::string::npos ? inner : inner.substr(colon + 2);
                    while (!name.empty() && name.back() == ']')
                        name.pop_back();
                    text += ' ' + imageWord(trim(name)) + ' ';
                    ++result.placeholders;
                }
                if (stack.size() == bodyDepth) {
                    inBody = false;
                    bodyDepth = 0;
                }
                if (isBlock(open.name))
                    text += '\n';
                stack.pop_back();
            }
            continue;
        }
        if (isBlock(tag.name))
            text += '\n';
        if (tag.name == "img") {
            if (!skipping())
                text += ' ' + imageWord(tag.alt) + ' ';
            continue;
        }
        if (isVoid(tag.name))
            continue;
        Open open;
        open.name = tag.name;
        open.skip = navigation(tag);
        if (tag.name == "h2" && !open.skip) {
            // The overview's own headings above its lists.
            std::size_t end = html.find("</h2>", i);
            std::string_view inner = html.substr(i, end == std::string_view::npos ? 0 : end - i);
            open.skip = inner == "Inhalt" || inner == "Anlagen als PDF" || inner == "\xC3\x84nderungen";
        }
        if (tag.name == "ol" && !hasClass(tag.classes, "gliederung")) {
            open.counted = true;
            if (!tag.start.empty())
                open.next = std::strtol(tag.start.c_str(), nullptr, 10);
        }
        if (tag.name == "li" && !stack.empty() && stack.back().name == "ol" && stack.back().counted) {
            Open& list = stack.back();
            if (!tag.value.empty())
                list.next = std::strtol(tag.value.c_str(), nullptr, 10);
            std::string number = std::to_string(list.next++) + ".";
            if (!skipping()) {
                if (!inNotes())
                    result.labels.push_back(number);
                text += number + ' ';
            }
        }
        open.label = tag.name == "span" && hasClass(tag.classes, "nr");
        open.notes = hasClass(tag.classes, "fussnoten");
        open.missing = tag.name == "span" && hasClass(tag.classes, "bildfehlt");
        open.heading = inBody && tag.name.size() == 2 && tag.name[0] == 'h' && tag.name[1] >= '1' && tag.name[1] <= '6';
        open.textStart = text.size();
        stack.push_back(std::move(open));
        if (tag.name == "div" && tag.id == "nsb") {
            inBody = true;
            bodyDepth = stack.size();
        }
    }
    addWords(text, result.words);
    return result;
}

}  // namespace normaris::import

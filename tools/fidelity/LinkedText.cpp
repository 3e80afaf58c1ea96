// The text of a topic's body with its citation links marked, for the link
// sample and the figures by form of citation.

#include <algorithm>

#include "tools/build/Html.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/Tags.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

using namespace fidelity;

LinkedText linkedText(std::string_view html) {
    LinkedText out;
    std::size_t body = html.find("<div id=\"nsb\"");
    std::size_t i = body == std::string_view::npos ? 0 : body;
    int skip = 0;  // depth inside contents lists and footnote numbers
    std::vector<std::string> open;
    std::string target;
    std::size_t linkStart = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            std::size_t next = std::min(html.find('<', i), html.size());
            if (skip == 0)
                out.text += build::decodeEntities(std::string(html.substr(i, next - i)));
            i = next;
            continue;
        }
        std::size_t close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        Tag tag = parseTag(html.substr(i + 1, close - i - 1));
        i = close + 1;
        if (tag.name.empty() || isVoid(tag.name))
            continue;
        if (!tag.closing) {
            bool list = navigation(tag);
            open.push_back(list ? "*" + tag.name : tag.name);
            skip += list ? 1 : 0;
            if (tag.name == "a" && skip == 0) {
                std::string_view inside = html.substr(0, close);
                std::size_t href = inside.rfind("href=\"");
                std::size_t end = href == std::string_view::npos ? href : inside.find('"', href + 6);
                target = end == std::string_view::npos ? std::string() : std::string(inside.substr(href + 6, end - href - 6));
                linkStart = out.text.size();
            }
            continue;
        }
        while (!open.empty()) {
            std::string name = open.back();
            open.pop_back();
            if (name[0] == '*')
                --skip;
            if (name == "a" && skip == 0 && !target.empty()) {
                std::string id = target.substr(0, target.find('?'));
                if (!startsWith(id, "pdf") && !startsWith(id, "execute"))
                    out.links.push_back({linkStart, out.text.size(), id});
                target.clear();
            }
            if ((name[0] == '*' ? name.substr(1) : name) == tag.name)
                break;
        }
        if (isBlock(tag.name))
            out.text += ' ';
    }
    return out;
}

}  // namespace normaris::import

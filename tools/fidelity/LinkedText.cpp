// The text of a topic's body with its citation links marked, for the link
// sample and the figures by form of citation.

#include <algorithm>

#include "text/Html.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/Tags.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

using namespace fidelity;

namespace {

// The body's elements as they open and close; a link is marked when it closes.
class LinkReader {
public:
    void onText(std::string_view run) {
        if (m_skip == 0)
            m_out.text += text::decodeEntities(run, text::EntityMode::PlainText);
    }
    void onTag(const Tag& tag) {
        if (isVoid(tag.name))
            return;
        if (tag.closing)
            close(tag.name);
        else
            open(tag);
    }
    LinkedText finish() { return std::move(m_out); }

private:
    void open(const Tag& tag) {
        bool list = navigation(tag);
        m_open.push_back(list ? "*" + tag.name : tag.name);
        m_skip += list ? 1 : 0;
        if (tag.name == "a" && m_skip == 0) {
            m_target = tag.href;
            m_linkStart = m_out.text.size();
        }
    }
    void close(const std::string& tagName) {
        while (!m_open.empty()) {
            std::string name = m_open.back();
            m_open.pop_back();
            if (name[0] == '*')
                --m_skip;
            if (name == "a" && m_skip == 0 && !m_target.empty()) {
                std::string id = m_target.substr(0, m_target.find('?'));
                if (!startsWith(id, "pdf") && !startsWith(id, "execute"))
                    m_out.links.push_back({m_linkStart, m_out.text.size(), id});
                m_target.clear();
            }
            if ((name[0] == '*' ? name.substr(1) : name) == tagName)
                break;
        }
        if (isBlock(tagName))
            m_out.text += ' ';
    }

    LinkedText m_out;
    int m_skip = 0;  // depth inside contents lists and footnote numbers
    std::vector<std::string> m_open;
    std::string m_target;
    std::size_t m_linkStart = 0;
};

}  // namespace

LinkedText linkedText(std::string_view html) {
    std::size_t body = html.find("<div id=\"nsb\"");
    LinkReader reader;
    readPage(
        html.substr(body == std::string_view::npos ? 0 : body), [&](std::string_view run) { reader.onText(run); },
        [&](const Tag& tag, std::size_t) { reader.onTag(tag); });
    return reader.finish();
}

}  // namespace normaris::import

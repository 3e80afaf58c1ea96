// The library side: the text of a topic's page as a reader sees it.

#include <algorithm>
#include <cstdlib>

#include "text/Html.h"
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

// The page's elements as they open and close, and the text between them.
class PageReader {
public:
    PageReader() = default;
    PageReader(const PageReader&) = delete;  // m_text refers into m_result
    PageReader& operator=(const PageReader&) = delete;

    // `rest`: the page after the tag, for a heading's own text.
    void tag(const Tag& tag, std::string_view rest) {
        if (tag.closing)
            close(tag.name);
        else
            open(tag, rest);
    }
    void text(std::string_view run) {
        if (!skipping())
            m_text += text::decodeEntities(run, text::EntityMode::PlainText);
    }
    FidelityText finish() {
        addWords(m_text, m_result.words);
        return std::move(m_result);
    }

private:
    bool skipping() const {
        return std::any_of(m_stack.begin(), m_stack.end(), [](const Open& open) { return open.skip; });
    }
    bool inNotes() const {
        return std::any_of(m_stack.begin(), m_stack.end(), [](const Open& open) { return open.notes; });
    }
    void open(const Tag& tag, std::string_view rest);
    void listNumber(const Tag& tag);
    void close(const std::string& name);
    void closeLast();

    FidelityText m_result;
    std::string& m_text = m_result.literal;
    std::vector<Open> m_stack;
    bool m_inBody = false;  // inside div#nsb
    std::size_t m_bodyDepth = 0;
};

void PageReader::open(const Tag& tag, std::string_view rest) {
    if (isBlock(tag.name))
        m_text += '\n';
    if (tag.name == "img") {
        if (!skipping())
            m_text += ' ' + imageWord(tag.alt) + ' ';
        return;
    }
    if (isVoid(tag.name))
        return;
    Open open;
    open.name = tag.name;
    open.skip = navigation(tag);
    if (tag.name == "h2" && !open.skip) {
        // The overview's own headings above its lists.
        std::size_t end = rest.find("</h2>");
        std::string_view inner = rest.substr(0, end == std::string_view::npos ? 0 : end);
        open.skip = inner == "Inhalt" || inner == "Anlagen als PDF" || inner == "\xC3\x84nderungen";
    }
    if (tag.name == "ol" && !hasClass(tag.classes, "gliederung")) {
        open.counted = true;
        if (!tag.start.empty())
            open.next = std::strtol(tag.start.c_str(), nullptr, 10);
    }
    listNumber(tag);
    open.label = tag.name == "span" && hasClass(tag.classes, "nr");
    open.notes = hasClass(tag.classes, "fussnoten");
    open.missing = tag.name == "span" && hasClass(tag.classes, "bildfehlt");
    open.heading = m_inBody && tag.name.size() == 2 && tag.name[0] == 'h' && tag.name[1] >= '1' && tag.name[1] <= '6';
    open.textStart = m_text.size();
    m_stack.push_back(std::move(open));
    if (tag.name == "div" && tag.id == "nsb") {
        m_inBody = true;
        m_bodyDepth = m_stack.size();
    }
}

// The number a browser writes before an item of a numbered list.
void PageReader::listNumber(const Tag& tag) {
    if (tag.name != "li" || m_stack.empty() || m_stack.back().name != "ol" || !m_stack.back().counted)
        return;
    Open& list = m_stack.back();
    if (!tag.value.empty())
        list.next = std::strtol(tag.value.c_str(), nullptr, 10);
    std::string number = std::to_string(list.next++) + ".";
    if (!skipping()) {
        if (!inNotes())
            m_result.labels.push_back(number);
        m_text += number + ' ';
    }
}

// Closes the innermost element of that name and all inside it; a closing
// tag without an open element is left alone.
void PageReader::close(const std::string& name) {
    auto it = std::find_if(m_stack.rbegin(), m_stack.rend(), [&](const Open& o) { return o.name == name; });
    if (it == m_stack.rend())
        return;
    std::size_t keep = static_cast<std::size_t>(m_stack.rend() - it) - 1;
    while (m_stack.size() > keep)
        closeLast();
}

void PageReader::closeLast() {
    Open& open = m_stack.back();
    std::size_t start = std::min(open.textStart, m_text.size());
    if (!skipping()) {
        std::string_view inner = std::string_view(m_text).substr(start);
        if (open.label && !inNotes())
            m_result.labels.emplace_back(trim(inner));
        if (open.heading)
            m_result.headings.emplace_back(collapseWhitespace(inner));
    }
    if (open.missing) {
        // "[Bild fehlt: name]" stands for the image.
        std::string inner = m_text.substr(start);
        m_text.resize(start);
        std::size_t colon = inner.find(": ");
        std::string name = colon == std::string::npos ? inner : inner.substr(colon + 2);
        while (!name.empty() && name.back() == ']')
            name.pop_back();
        m_text += ' ' + imageWord(trim(name)) + ' ';
        ++m_result.placeholders;
    }
    if (m_stack.size() == m_bodyDepth) {
        m_inBody = false;
        m_bodyDepth = 0;
    }
    if (isBlock(open.name))
        m_text += '\n';
    m_stack.pop_back();
}

}  // namespace

FidelityText pageFidelityText(std::string_view html) {
    PageReader reader;
    readPage(
        html, [&](std::string_view run) { reader.text(run); },
        [&](const Tag& tag, std::size_t end) { reader.tag(tag, html.substr(end)); });
    return reader.finish();
}

}  // namespace normaris::import

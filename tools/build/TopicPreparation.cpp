#include "tools/build/LibraryWriter.h"

#include <zlib.h>

#include <algorithm>

#include "tools/build/CitedByTable.h"
#include "tools/build/Html.h"
#include "tools/build/Text.h"

// What is done to a topic before the writer takes it, on any thread.

namespace normaris::build {

// ---------------------------------------------------------------- full text

namespace {

// Letters and digits form words; everything else separates them. The FTS
// tokenizer draws the same line for the characters legal texts use.
bool isWordCharacter(char32_t cp) {
    if (cp < 0x80)
        return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    if (cp < 0xC0)
        return cp == 0xAA || cp == 0xB2 || cp == 0xB3 || cp == 0xB5 || cp == 0xB9 || cp == 0xBA ||
               (cp >= 0xBC && cp <= 0xBE);
    if (cp == 0xD7 || cp == 0xF7)
        return false;
    if (cp < 0x2000)
        return true;
    if (cp < 0x2070)
        return false;  // general punctuation: dashes, quotes, spaces
    if (cp < 0x20A0)
        return true;  // super- and subscripts
    if (cp < 0x3000)
        return false;  // currency, arrows, symbols, boxes
    return cp != 0x3000 && cp != 0xFEFF;
}

}  // namespace

std::string fulltextContent(const std::string& html) {
    // The header line is the page's way back (statute, section), the same on
    // every page below it: found there, a word would find them all.
    std::vector<char32_t> points = codePoints(htmlText(html, "kopfzeile"));
    std::string out;
    std::vector<char32_t> word;
    auto flush = [&] {
        if (word.empty())
            return;
        if (!out.empty())
            out += ' ';
        out += fromCodePoints(word);
        word.clear();
    };
    for (char32_t cp : points) {
        if (isWordCharacter(cp))
            word.push_back(cp);
        else
            flush();
    }
    flush();
    return out;
}

std::string reverseWords(const std::string& words) {
    std::vector<char32_t> points = codePoints(words);
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= points.size(); ++i) {
        if (i == points.size() || points[i] == ' ') {
            std::vector<char32_t> word(points.begin() + static_cast<std::ptrdiff_t>(start),
                                       points.begin() + static_cast<std::ptrdiff_t>(i));
            std::reverse(word.begin(), word.end());
            out += fromCodePoints(word);
            if (i < points.size())
                out += ' ';
            start = i + 1;
        }
    }
    return out;
}

// ---------------------------------------------------------------- packing

PackedBytes packBytes(const std::string& bytes) {
    PackedBytes result;
    result.length = bytes.size();
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                 static_cast<uLong>(bytes.size())) != Z_OK)
        return result;
    out.resize(size);
    result.packed = std::move(out);
    return result;
}

PreparedTopic prepareTopic(TopicRecord topic) {
    PreparedTopic prepared;
    prepared.length = topic.html.size();
    prepared.htmlIsUtf8 = isValidUtf8(topic.html);
    prepared.packed = packBytes(topic.html).packed;
    prepared.words = fulltextContent(topic.html);
    prepared.reversedWords = reverseWords(prepared.words);
    for (HtmlLink& link : extractLinks(topic.html)) {
        LinkTarget target = classifyLink(link.value);
        if (target.kind != TargetKind::Ignored && target.kind != TargetKind::BuiltIn)
            prepared.links.push_back({std::move(link), std::move(target)});
    }
    prepared.citations = citingLinks(topic.html);
    topic.html = std::string();
    prepared.record = std::move(topic);
    return prepared;
}

}  // namespace normaris::build

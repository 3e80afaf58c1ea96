#include "tools/build/Html.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "text/Encoding.h"

namespace normaris::build {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendCodePoint(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    appendUtf8(out, static_cast<char32_t>(cp));
}

struct Entity {
    const char* name;
    unsigned long codePoint;
};

// The named references that legal texts actually use; sorted by name.
constexpr Entity entities[] = {
    {"AElig", 0xC6},   {"Aacute", 0xC1}, {"Agrave", 0xC0}, {"Auml", 0xC4},   {"Ccedil", 0xC7},
    {"Eacute", 0xC9},  {"Egrave", 0xC8}, {"Ouml", 0xD6},   {"Uuml", 0xDC},   {"aacute", 0xE1},
    {"aelig", 0xE6},   {"agrave", 0xE0}, {"amp", 0x26},    {"apos", 0x27},   {"auml", 0xE4},
    {"bdquo", 0x201E}, {"bull", 0x2022}, {"ccedil", 0xE7}, {"copy", 0xA9},   {"deg", 0xB0},
    {"eacute", 0xE9},  {"egrave", 0xE8}, {"euro", 0x20AC}, {"frac12", 0xBD}, {"gt", 0x3E},
    {"hellip", 0x2026}, {"laquo", 0xAB}, {"ldquo", 0x201C}, {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 0x3C},      {"mdash", 0x2014}, {"micro", 0xB5}, {"middot", 0xB7}, {"nbsp", 0xA0},
    {"ndash", 0x2013}, {"ouml", 0xF6},   {"para", 0xB6},   {"quot", 0x22},   {"raquo", 0xBB},
    {"rdquo", 0x201D}, {"reg", 0xAE},    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
    {"sect", 0xA7},    {"shy", 0xAD},    {"sup2", 0xB2},   {"sup3", 0xB3},   {"szlig", 0xDF},
    {"times", 0xD7},   {"trade", 0x2122}, {"uuml", 0xFC},
};

const Entity* findEntity(std::string_view name) {
    auto it = std::lower_bound(std::begin(entities), std::end(entities), name,
                               [](const Entity& e, std::string_view n) { return std::string_view(e.name) < n; });
    if (it != std::end(entities) && std::string_view(it->name) == name)
        return it;
    return nullptr;
}

const char* const inlineTags[] = {"a",    "abbr", "b",   "big",  "cite",   "code", "del", "dfn",
                                  "em",   "font", "i",   "ins",  "kbd",    "mark", "q",   "s",
                                  "samp", "small", "span", "strike", "strong", "sub", "sup", "tt",
                                  "u",    "var",  "wbr"};

bool isInlineTag(const std::string& name) {
    for (const char* tag : inlineTags)
        if (name == tag)
            return true;
    return false;
}

// One pass over a fragment, calling back for text runs and tags.
template <typename OnText, typename OnTag>
void scan(const std::string& html, OnText onText, OnTag onTag) {
    std::size_t pos = 0;
    const std::size_t n = html.size();
    int line = 1;
    std::size_t lineCounted = 0;
    auto lineAt = [&](std::size_t at) {
        line += static_cast<int>(std::count(html.begin() + static_cast<std::ptrdiff_t>(lineCounted),
                                            html.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        lineCounted = at;
        return line;
    };
    while (pos < n) {
        std::size_t lt = html.find('<', pos);
        if (lt == std::string::npos) {
            onText(std::string_view(html).substr(pos));
            return;
        }
        if (lt > pos)
            onText(std::string_view(html).substr(pos, lt - pos));
        if (html.compare(lt, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", lt + 4);
            pos = end == std::string::npos ? n : end + 3;
            continue;
        }
        std::size_t p = lt + 1;
        bool closing = false;
        if (p < n && html[p] == '/') {
            closing = true;
            ++p;
        }
        if (p >= n || !(std::isalpha(static_cast<unsigned char>(html[p])) || html[p] == '!' || html[p] == '?')) {
            // A lone "<" is text.
            onText(std::string_view(html).substr(lt, 1));
            pos = lt + 1;
            continue;
        }
        if (html[p] == '!' || html[p] == '?') {
            std::size_t end = html.find('>', p);
            pos = end == std::string::npos ? n : end + 1;
            continue;
        }
        std::size_t nameStart = p;
        while (p < n && (std::isalnum(static_cast<unsigned char>(html[p])) || html[p] == '-' || html[p] == ':'))
            ++p;
        std::string name = lower(std::string_view(html).substr(nameStart, p - nameStart));
        const int tagLine = lineAt(lt);
        std::vector<std::pair<std::string, std::string>> attributes;
        while (p < n && html[p] != '>') {
            unsigned char c = static_cast<unsigned char>(html[p]);
            if (std::isspace(c) || c == '/') {
                ++p;
                continue;
            }
            std::size_t attrStart = p;
            while (p < n && !std::isspace(static_cast<unsigned char>(html[p])) && html[p] != '=' && html[p] != '>' &&
                   html[p] != '/')
                ++p;
            std::string attrName = lower(std::string_view(html).substr(attrStart, p - attrStart));
            if (attrName.empty()) {
                ++p;
                continue;
            }
            while (p < n && std::isspace(static_cast<unsigned char>(html[p])))
                ++p;
            std::string value;
            if (p < n && html[p] == '=') {
                ++p;
                while (p < n && std::isspace(static_cast<unsigned char>(html[p])))
                    ++p;
                if (p < n && (html[p] == '"' || html[p] == '\'')) {
                    char quote = html[p++];
                    std::size_t end = html.find(quote, p);
                    if (end == std::string::npos)
                        end = n;
                    value = html.substr(p, end - p);
                    p = end < n ? end + 1 : n;
                } else {
                    std::size_t start = p;
                    while (p < n && !std::isspace(static_cast<unsigned char>(html[p])) && html[p] != '>')
                        ++p;
                    value = html.substr(start, p - start);
                }
            }
            attributes.emplace_back(std::move(attrName), std::move(value));
        }
        pos = p < n ? p + 1 : n;
        onTag(name, closing, attributes, tagLine);
        if (!closing && (name == "script" || name == "style")) {
            // Raw text up to the closing tag.
            std::string closeTag = "</" + name;
            std::size_t end = pos;
            while (true) {
                end = html.find("</", end);
                if (end == std::string::npos || startsWithNoCase(std::string_view(html).substr(end), closeTag))
                    break;
                end += 2;
            }
            pos = end == std::string::npos ? n : end;
        }
    }
}

// The viewer opens PDFs only from its pdf folder and starts programs only
// from its own folder: a name that would lead out of it is refused there.
bool leavesItsFolder(const std::string& name) {
    return name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
}

// The browser cannot parse an address holding %00 and does not follow it.
bool holdsZeroByte(const std::string& value) {
    for (std::size_t at = value.find('%'); at != std::string::npos; at = value.find('%', at + 1))
        if (value.compare(at + 1, 2, "00") == 0)
            return true;
    return false;
}

}  // namespace

std::string decodeEntities(const std::string& text) {
    if (text.find('&') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        std::size_t semi = text.find(';', i + 1);
        if (semi == std::string::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        std::string_view body = std::string_view(text).substr(i + 1, semi - i - 1);
        unsigned long cp = 0;
        bool ok = false;
        if (!body.empty() && body[0] == '#') {
            bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
            std::string_view digits = body.substr(hex ? 2 : 1);
            ok = !digits.empty();
            for (char c : digits) {
                int d = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (d < 0 || cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            }
        } else if (const Entity* e = findEntity(body)) {
            cp = e->codePoint;
            ok = true;
        }
        if (!ok) {
            out += '&';
            continue;
        }
        if (cp == 0xA0)
            out += ' ';
        else if (cp != 0xAD)
            appendCodePoint(out, cp);
        i = semi;
    }
    return out;
}

std::vector<HtmlLink> extractLinks(const std::string& html) {
    std::vector<HtmlLink> links;
    scan(
        html, [](std::string_view) {},
        [&](const std::string&, bool closing, const std::vector<std::pair<std::string, std::string>>& attributes,
            int line) {
            if (closing)
                return;
            for (const auto& [name, value] : attributes)
                if (name == "href" || name == "src")
                    links.push_back({decodeEntities(value), line});
        });
    return links;
}

namespace {

bool hasClass(const std::vector<std::pair<std::string, std::string>>& attributes, std::string_view wanted) {
    for (const auto& [name, value] : attributes) {
        if (name != "class")
            continue;
        std::string_view classes = value;
        while (!classes.empty()) {
            std::size_t start = classes.find_first_not_of(" \t\r\n\f");
            if (start == std::string_view::npos)
                break;
            classes.remove_prefix(start);
            std::size_t end = classes.find_first_of(" \t\r\n\f");
            if (classes.substr(0, end) == wanted)
                return true;
            classes.remove_prefix(end == std::string_view::npos ? classes.size() : end);
        }
    }
    return false;
}

const char* const voidTags[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
                                "track", "wbr"};

bool isVoidTag(const std::string& name) {
    for (const char* tag : voidTags)
        if (name == tag)
            return true;
    return false;
}

}  // namespace

std::string htmlText(const std::string& html, std::string_view omittedClass) {
    std::string text;
    std::string run;
    // The omitted element being skipped: its tag and how deep it is nested in
    // itself; empty while text is kept.
    std::string skipped;
    int depth = 0;
    auto flush = [&] {
        text += decodeEntities(run);
        run.clear();
    };
    scan(
        html,
        [&](std::string_view piece) {
            if (skipped.empty())
                run.append(piece);
        },
        [&](const std::string& name, bool closing, const std::vector<std::pair<std::string, std::string>>& attributes,
            int) {
            if (!skipped.empty()) {
                if (name == skipped) {
                    depth += closing ? -1 : 1;
                } else if (skipped == "p" && !closing && !isInlineTag(name)) {
                    depth = 0;  // a block ends a paragraph, as in the browser
                }
                if (depth > 0)
                    return;
                skipped.clear();
            } else if (!closing && !omittedClass.empty() && !isVoidTag(name) && hasClass(attributes, omittedClass)) {
                skipped = name;
                depth = 1;
            }
            if (!isInlineTag(name))
                run += ' ';
        });
    flush();
    return text;
}

namespace {

// Where an address leads by the grammar alone.
LinkTarget classifyAddress(const std::string& raw) {
    std::string value = raw;
    // Blanks around an attribute value are dropped by the browser.
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
        value.erase(value.begin());
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    LinkTarget target;
    if (value.empty() || value[0] == '#' || startsWithNoCase(value, "javascript:"))
        return target;
    if (holdsZeroByte(value)) {
        target.kind = TargetKind::Invalid;
        return target;
    }

    std::size_t colon = value.find(':');
    std::size_t firstSpecial = value.find_first_of("/?#");
    bool hasScheme = colon != std::string::npos && colon > 0 && (firstSpecial == std::string::npos || colon < firstSpecial) &&
                     std::isalpha(static_cast<unsigned char>(value[0]));
    if (hasScheme) {
        for (std::size_t i = 0; i < colon; ++i) {
            unsigned char c = static_cast<unsigned char>(value[i]);
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
                hasScheme = false;
        }
    }

    std::string path;  // what follows normaris://topic/
    if (hasScheme) {
        std::string scheme = lower(std::string_view(value).substr(0, colon));
        if (scheme == "res") {
            target.kind = TargetKind::BuiltIn;
            return target;
        }
        if (scheme != "normaris") {
            target.kind = TargetKind::External;
            return target;
        }
        std::string_view rest = std::string_view(value).substr(colon + 1);
        struct Host {
            const char* prefix;
            TargetKind kind;
        };
        static const Host hosts[] = {{"//topic/", TargetKind::Topic},
                                     {"//pall/", TargetKind::Topic},
                                     {"//images/", TargetKind::Image},
                                     {"//res/", TargetKind::Resource}};
        const Host* host = nullptr;
        for (const Host& h : hosts)
            if (startsWithNoCase(rest, h.prefix))
                host = &h;
        if (!host) {
            target.kind = TargetKind::Invalid;
            return target;
        }
        std::string_view argument = rest.substr(std::strlen(host->prefix));
        if (host->kind != TargetKind::Topic || std::string_view(host->prefix) == "//pall/") {
            std::size_t hash = argument.find('#');
            if (hash != std::string::npos)
                argument = argument.substr(0, hash);
            if (argument.find('?') != std::string::npos) {
                target.kind = TargetKind::Invalid;
                return target;
            }
            target.kind = host->kind;
            target.id = percentDecoded(argument);
            Utf8ToAnsi(target.id);
            return target;
        }
        path = std::string(argument);
    } else {
        if (value.compare(0, 2, "//") == 0) {
            target.kind = TargetKind::External;
            return target;
        }
        path = value[0] == '/' ? value.substr(1) : value;
    }

    // A topic-style path: the query is not part of the id, but an anchor is
    // (the viewer parses the address as it arrives, anchor included).
    if (path.find('#') != std::string::npos) {
        target.kind = TargetKind::Anchored;
        return target;
    }
    std::size_t question = path.rfind('?');
    if (question != std::string::npos)
        path.erase(question);
    std::string id = percentDecoded(path);
    Utf8ToAnsi(id);
    if (startsWithNoCase(id, "pdf")) {
        target.kind = TargetKind::Pdf;
        target.id = id.substr(3);
    } else if (startsWithNoCase(id, "execute")) {
        target.kind = TargetKind::Execute;
        target.id = id.substr(7);
    } else {
        target.kind = TargetKind::Topic;
        target.id = id;
    }
    return target;
}

}  // namespace

LinkTarget classifyLink(const std::string& value) {
    LinkTarget target = classifyAddress(value);
    if ((target.kind == TargetKind::Pdf || target.kind == TargetKind::Execute) && leavesItsFolder(target.id))
        return LinkTarget{TargetKind::Invalid, {}};
    return target;
}

std::string describeMissing(TargetKind kind, const std::string& linkValue) {
    switch (kind) {
    case TargetKind::Topic:
        return "Verweis auf ein Thema, das es nicht gibt: \"" + linkValue + "\"";
    case TargetKind::Pdf:
        return "Verweis auf ein PDF, das es nicht gibt: \"" + linkValue + "\"";
    case TargetKind::Execute:
        return "Verweis auf ein Programm ohne Namen: \"" + linkValue + "\"";
    case TargetKind::Image:
        return "Verweis auf ein Bild, das es nicht gibt: \"" + linkValue + "\"";
    case TargetKind::Resource:
        return "Verweis auf eine Ressource, die es nicht gibt: \"" + linkValue + "\"";
    case TargetKind::Anchored:
        return "Verweis mit Sprungmarke auf ein anderes Thema (der Betrachter hielte \"#...\" für einen Teil "
               "der Kennung): \"" + linkValue + "\"";
    case TargetKind::Invalid: {
        if (holdsZeroByte(linkValue))
            return "Verweis mit \"%00\", dem der Browser nicht folgen kann: \"" + linkValue + "\"";
        const TargetKind refused = classifyAddress(linkValue).kind;
        if (refused == TargetKind::Pdf)
            return "Verweis auf ein PDF außerhalb des Ordners pdf (der Betrachter öffnet es nicht): \"" + linkValue +
                   "\"";
        if (refused == TargetKind::Execute)
            return "Verweis auf ein Programm außerhalb des Programmordners (der Betrachter startet es nicht): \"" +
                   linkValue + "\"";
        return "Ungültige Adresse: \"" + linkValue + "\"";
    }
    case TargetKind::External:
        return "Verweis außerhalb der Bibliothek (der Betrachter lässt ihn nicht zu): \"" + linkValue + "\"";
    default:
        return "Ungültiger Verweis: \"" + linkValue + "\"";
    }
}

namespace {

// A blank, tab or line break: where an excerpt may be cut.
bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }

// Runs of white space as one blank; no control characters (the list stores
// one excerpt a line and marks the link with \x01 and \x02).
void appendCollapsed(std::string& out, std::string_view text) {
    for (char c : text) {
        if (isBlank(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            if (out.empty() || out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
    }
}

// Up to about this many bytes each side of the link.
constexpr std::size_t excerptBefore = 60;
constexpr std::size_t excerptAfter = 60;

// A full stop after a word ("gilt."), not after a number or an abbreviation
// ("3.", "Abs.", "Nr."), or ";" / ":".
bool endsSentence(std::string_view text, std::size_t at) {
    char c = text[at];
    if (c == ';' || c == ':')
        return true;
    if (c != '.')
        return false;
    std::size_t word = at;
    while (word > 0 && std::isalpha(static_cast<unsigned char>(text[word - 1])))
        --word;
    return at - word >= 4;
}

std::string excerptOf(std::string_view block, std::size_t start, std::size_t end) {
    // Back to the sentence's start, or a blank within reach.
    std::size_t from = start;
    bool cutBefore = false;
    while (from > 0) {
        if (start - from >= excerptBefore) {
            while (from < start && !isBlank(block[from]))
                ++from;
            cutBefore = true;
            break;
        }
        if (isBlank(block[from - 1]) && from >= 2 && endsSentence(block, from - 2))
            break;
        --from;
    }
    std::size_t to = end;
    bool cutAfter = false;
    while (to < block.size()) {
        if (to - end >= excerptAfter) {
            while (to > end && !isBlank(block[to - 1]))
                --to;
            cutAfter = true;
            break;
        }
        // A full stop right after the link ends the sentence too ("nach § 3.").
        if ((endsSentence(block, to) || (to == end && block[to] == '.')) &&
            (to + 1 == block.size() || isBlank(block[to + 1]))) {
            ++to;
            break;
        }
        ++to;
    }
    std::string out;
    if (cutBefore)
        out += "\xE2\x80\xA6 ";  // …
    std::string before;
    appendCollapsed(before, block.substr(from, start - from));
    std::size_t lead = before.find_first_not_of(' ');
    out += lead == std::string::npos ? std::string() : before.substr(lead);
    out += '\x01';
    std::string mark;
    appendCollapsed(mark, block.substr(start, end - start));
    out += mark;
    out += '\x02';
    std::string after;
    appendCollapsed(after, block.substr(end, to - end));
    while (!after.empty() && after.back() == ' ')
        after.pop_back();
    out += after;
    if (cutAfter)
        out += " \xE2\x80\xA6";
    return out;
}

}  // namespace

std::vector<CitingLink> citingLinks(const std::string& html) {
    std::vector<CitingLink> found;
    std::map<std::string, int> seen;  // links to each topic so far
    std::string block;                // plain text of the block being read
    struct Open {
        std::size_t index;  // into found
        std::size_t start;  // in block
    };
    std::vector<Open> inBlock;  // links of this block, their text ends unknown until the block ends
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // start and end of each in block
    std::optional<std::size_t> openLink;                      // index into inBlock of the <a> not yet closed
    std::string skipped;  // the navigation element being passed, as in htmlText
    int depth = 0;
    auto flush = [&] {
        if (openLink) {
            spans[*openLink].second = block.size();
            openLink.reset();
        }
        for (std::size_t i = 0; i < inBlock.size(); ++i)
            found[inBlock[i].index].excerpt = excerptOf(block, spans[i].first, spans[i].second);
        inBlock.clear();
        spans.clear();
        block.clear();
    };
    scan(
        html, [&](std::string_view piece) { block += decodeEntities(std::string(piece)); },
        [&](const std::string& name, bool closing, const std::vector<std::pair<std::string, std::string>>& attributes,
            int) {
            bool navigation = !skipped.empty();
            if (!skipped.empty()) {
                if (name == skipped)
                    depth += closing ? -1 : 1;
                else if (skipped == "p" && !closing && !isInlineTag(name))
                    depth = 0;
                if (depth <= 0)
                    skipped.clear();
            } else if (!closing && !isVoidTag(name) && (hasClass(attributes, "kopfzeile") || hasClass(attributes, "inhalt"))) {
                skipped = name;
                depth = 1;
                navigation = true;
            }
            if (!isInlineTag(name)) {
                flush();
                return;
            }
            if (name != "a")
                return;
            if (closing) {
                if (openLink) {
                    spans[*openLink].second = block.size();
                    openLink.reset();
                }
                return;
            }
            if (openLink) {  // an <a> inside an <a> ends the first, as in the browser
                spans[*openLink].second = block.size();
                openLink.reset();
            }
            for (const auto& [attribute, value] : attributes) {
                if (attribute != "href")
                    continue;
                LinkTarget target = classifyLink(decodeEntities(value));
                if (target.kind != TargetKind::Topic || target.id.empty())
                    break;
                const int ordinal = ++seen[target.id];
                if (navigation)
                    break;
                found.push_back({std::move(target.id), ordinal, {}});
                inBlock.push_back({found.size() - 1, block.size()});
                spans.emplace_back(block.size(), block.size());
                openLink = inBlock.size() - 1;
                break;
            }
        });
    flush();
    return found;
}

}  // namespace normaris::build

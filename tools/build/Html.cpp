/*
 * Reads HTML fragments token by token with HtmlReader and derives from them the addresses they
 * link to, their plain text, and the topic links with the sentence around each. An address goes
 * through a grammar step and then a folder check, which together give its target kind and id; the
 * citing links and the German messages build on the same steps. Text extraction and citing links
 * share one notion of inline tags, which decides where words and blocks end, and one way of
 * passing over an element by class. No state outlives a call.
 */
#include "tools/build/Html.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/Html.h"

namespace normaris::build {

using text::asciiLower;
using text::EntityMode;
using text::HtmlAttribute;
using text::HtmlReader;
using text::HtmlTag;
using text::startsWithNoCase;

namespace {

// A tag missing here, br, td and unknown names included, separates words in htmlText and ends the
// block in citingLinks.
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

// The viewer opens PDFs only from its pdf folder and starts programs only
// from its own folder: a name that would lead out of it is refused there.
bool leavesItsFolder(const std::string& name) {
    // Any ".." is refused, not just a whole path step, so "a..b.pdf" is turned down as well.
    return name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
}

// The browser cannot parse an address holding %00 and does not follow it.
bool holdsZeroByte(const std::string& value) {
    // A "%" at the very end is harmless: compare may start at the string's length and then sees an
    // empty piece. "%2500" does not match, since the two characters after its only "%" are "25".
    for (std::size_t at = value.find('%'); at != std::string::npos; at = value.find('%', at + 1))
        if (value.compare(at + 1, 2, "00") == 0)
            return true;
    return false;
}

}  // namespace

std::string decodeEntities(const std::string& html) { return normaris::text::decodeEntities(html, EntityMode::PlainText); }

// Every opening tag counts, whatever its name, so pictures, style sheets and scripts are reported
// along with <a>. The values are decoded but not classified.
std::vector<HtmlLink> extractLinks(const std::string& html) {
    std::vector<HtmlLink> links;
    HtmlReader reader(html);
    for (HtmlReader::Token token; (token = reader.next()) != HtmlReader::Token::End;) {
        if (token != HtmlReader::Token::Tag || reader.tag().closing)
            continue;
        for (const HtmlAttribute& attribute : reader.tag().attributes)
            if (attribute.name == "href" || attribute.name == "src")
                links.push_back({decodeEntities(attribute.value), reader.line()});
    }
    return links;
}

namespace {

// Compares whole, case-sensitive words of the class attribute: "box inhalt" holds "inhalt",
// "inhaltlich" does not.
bool hasClass(const std::vector<HtmlAttribute>& attributes, std::string_view wanted) {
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
            // With no blank left, end is npos and substr takes the rest, so the last class needs
            // no case of its own.
            if (classes.substr(0, end) == wanted)
                return true;
            classes.remove_prefix(end == std::string_view::npos ? classes.size() : end);
        }
    }
    return false;
}

// These elements have no closing tag. Skipping one by its class would wait for an end that never
// comes and drop the text after it.
const char* const voidTags[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
                                "track", "wbr"};

bool isVoidTag(const std::string& name) {
    for (const char* tag : voidTags)
        if (name == tag)
            return true;
    return false;
}

}  // namespace

// Collects the kept text undecoded in run and decodes it once at the end. Blanks are not
// collapsed: "<p>A</p><p>B</p>" gives " A  B ".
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
    HtmlReader reader(html);
    for (HtmlReader::Token token; (token = reader.next()) != HtmlReader::Token::End;) {
        if (token == HtmlReader::Token::Text) {
            if (skipped.empty())
                run.append(reader.text());
            continue;
        }
        if (token != HtmlReader::Token::Tag)
            continue;
        const HtmlTag& tag = reader.tag();
        const std::string& name = tag.name;
        const bool closing = tag.closing;
        const auto& attributes = tag.attributes;
        // Only tags named like the skipped element change the depth, so for a div holding another
        // div it runs 1, 2, 1, 0 and the inner </div> does not end the skipping early.
        if (!skipped.empty()) {
            if (name == skipped) {
                depth += closing ? -1 : 1;
            } else if (skipped == "p" && !closing && !isInlineTag(name)) {
                depth = 0;  // a block ends a paragraph, as in the browser
            }
            if (depth > 0)
                continue;
            skipped.clear();
        } else if (!closing && !omittedClass.empty() && !isVoidTag(name) && hasClass(attributes, omittedClass)) {
            skipped = name;
            depth = 1;
        }
        // The tags that open and close an omitted block get here too, so the words before and
        // after it stay apart. An omitted span adds nothing: "a<span>b</span>c" becomes "ac".
        if (!isInlineTag(name))
            run += ' ';
    }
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
    // The target still has its default kind, Ignored. This comes before the %00 test, so "#%00" is
    // ignored too, not invalid.
    if (value.empty() || value[0] == '#' || startsWithNoCase(value, "javascript:"))
        return target;
    if (holdsZeroByte(value)) {
        target.kind = TargetKind::Invalid;
        return target;
    }

    // A colon introduces a scheme only when it stands before any "/", "?" or "#" and the value
    // begins with a letter: "mailto:x" has one, "a/b:c" and "1:2" are read as topic paths.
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
        std::string scheme = asciiLower(std::string_view(value).substr(0, colon));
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
            // Decoding must come before the conversion: "%C3%BC" first becomes the two UTF-8 bytes
            // of "ü" and only then the single Windows-1252 byte. The other order would leave both
            // bytes in the id.
            target.id = percentDecoded(argument);
            Utf8ToAnsi(target.id);
            return target;
        }
        path = std::string(argument);
    } else {
        // An address such as "//host/x" takes only the scheme from the page and names another
        // host.
        if (value.compare(0, 2, "//") == 0) {
            target.kind = TargetKind::External;
            return target;
        }
        path = value[0] == '/' ? value.substr(1) : value;
    }

    // A topic-style path: the query is not part of the id, but an anchor is
    // (the viewer parses the address as it arrives, anchor included).
    if (path.find('#') != std::string::npos) {
        // The search runs on the undecoded path, so a "%23" that belongs to an id is not taken for
        // an anchor. The id stays empty for this kind.
        target.kind = TargetKind::Anchored;
        return target;
    }
    // The last "?" starts the query, so "a?b?c" leaves "a?b". A "?" written as "%3F" is decoded
    // later and stays in the id.
    std::size_t question = path.rfind('?');
    if (question != std::string::npos)
        path.erase(question);
    std::string id = percentDecoded(path);
    Utf8ToAnsi(id);
    // The prefix is tested without regard to case and needs no separator: "PDFx.pdf" gives the PDF
    // "x.pdf". In this address form an id beginning with "pdf" or "execute" therefore never comes
    // out as a topic.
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

// The folder check works on the decoded id, so "pdf%2E%2E/x.pdf" is refused just like
// "pdf../x.pdf". A refused address loses its id. The grammar step stays separate so that
// describeMissing can still find out what kind was refused.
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
        // By now the kind is only Invalid. Running the grammar step again, without the folder
        // check, tells a refused PDF or program from an address that breaks the grammar.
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
        // The cast matters where char is signed: bytes of UTF-8 characters would otherwise be
        // negative, count as control characters and turn into blanks. Since \x01 and \x02 become
        // blanks here, text from the page cannot pass for a link mark.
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
    // The word before the full stop needs at least four letters: "gilt." ends a sentence, "Abs."
    // with three and "3." with none do not.
    return at - word >= 4;
}

// Takes the link's text as the byte range start to end of block, widens it on both sides to the
// sentence or the limit, and returns the collapsed parts with the marks between them.
std::string excerptOf(std::string_view block, std::size_t start, std::size_t end) {
    // Back to the sentence's start, or a blank within reach.
    std::size_t from = start;
    bool cutBefore = false;
    while (from > 0) {
        if (start - from >= excerptBefore) {
            // Moving forward to a blank keeps the cut from splitting a word or a UTF-8 character.
            // If there is none before the link, from reaches start and only the ellipsis precedes
            // the link.
            while (from < start && !isBlank(block[from]))
                ++from;
            cutBefore = true;
            break;
        }
        // from is a sentence's first byte when a blank and, before that, a sentence end precede
        // it. In "Es gilt. Nach" the walk stops at 9, with the blank at 8 and the full stop at 7.
        if (isBlank(block[from - 1]) && from >= 2 && endsSentence(block, from - 2))
            break;
        --from;
    }
    std::size_t to = end;
    bool cutAfter = false;
    while (to < block.size()) {
        if (to - end >= excerptAfter) {
            // Steps back to just after a blank, at most to the link's end, so that no word or
            // character is split on this side either.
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
    // Drops the blank that the cut or a run of spaces leaves in front. A lead-in of nothing but
    // blanks vanishes entirely.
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

// A link's excerpt needs text that comes after it, so links are stored with an empty excerpt and
// flush fills it in once their block is complete. The result is in page order.
std::vector<CitingLink> citingLinks(const std::string& html) {
    std::vector<CitingLink> found;
    std::map<std::string, int> seen;  // links to each topic so far
    std::string block;                // plain text of the block being read
    struct Open {
        // An index stays valid when found grows and moves its elements, which a pointer would not.
        std::size_t index;  // into found
        std::size_t start;  // in block
    };
    std::vector<Open> inBlock;  // links of this block, their text ends unknown until the block ends
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // start and end of each in block
    std::optional<std::size_t> openLink;                      // index into inBlock of the <a> not yet closed
    std::string skipped;  // the navigation element being passed, as in htmlText
    int depth = 0;
    // Ends the current block: closes a link still open, writes the excerpts and empties the
    // block's lists. inBlock and spans run in step, entry i of both being the same link, so they
    // are filled and cleared together.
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
    HtmlReader reader(html);
    for (HtmlReader::Token token; (token = reader.next()) != HtmlReader::Token::End;) {
        if (token == HtmlReader::Token::Text) {
            // Decoded piece by piece, because the spans are offsets into the decoded text and
            // block.size() must be right at every tag.
            block += decodeEntities(std::string(reader.text()));
            continue;
        }
        if (token != HtmlReader::Token::Tag)
            continue;
        const HtmlTag& tag = reader.tag();
        const std::string& name = tag.name;
        const bool closing = tag.closing;
        const auto& attributes = tag.attributes;
        // Called on the spot for each tag, so a return inside ends the work on this tag and the
        // loop goes on with the next token.
        [&] {
            // Taken before the depth changes and also set by the tag that opens the element, so an
            // <a class="inhalt"> counts as navigation itself.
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
            // Navigation tags reach this too, so text gathered in a header block is cleared and
            // does not run into the next block's excerpts.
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
                // Counted before navigation links are dropped: with one link to a1 in the header
                // and two in the text, the returned ordinals are 2 and 3. The id also has to serve
                // as the key before it is moved from below.
                const int ordinal = ++seen[target.id];
                if (navigation)
                    break;
                found.push_back({std::move(target.id), ordinal, {}});
                inBlock.push_back({found.size() - 1, block.size()});
                // The span starts out empty at the current end of the block. Its second value is
                // set by </a>, by the next <a> or by flush.
                spans.emplace_back(block.size(), block.size());
                openLink = inBlock.size() - 1;
                break;
            }
        }();
    }
    // Text after the last block tag, or a fragment without block tags, is still pending here;
    // without this call its links would keep empty excerpts.
    flush();
    return found;
}

}  // namespace normaris::build

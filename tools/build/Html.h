#pragma once

// What the builder and the checker need to know about an HTML fragment: its
// links (to check them) and its words (for the full-text index).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace normaris::build {

// A href or src attribute value, entities decoded, with the line (1-based,
// counted from the fragment's start) on which its tag begins.
struct HtmlLink {
    std::string value;
    int line = 1;
};

// Links of a fragment; comments, scripts and style blocks are skipped.
std::vector<HtmlLink> extractLinks(const std::string& html);

// Text outside tags, comments, scripts and style blocks, entities decoded.
// Tags that separate blocks become a blank; inline tags (b, i, span, a, ...)
// do not, so "Ge<b>setz</b>" stays one word. With omittedClass, the text of
// every element of that class is left out too.
std::string htmlText(const std::string& html, std::string_view omittedClass = {});

// Character references decoded for words and plain text (text/Html.h,
// EntityMode::PlainText): &nbsp; becomes a blank, &shy; nothing.
std::string decodeEntities(const std::string& text);

// Where a link leads, as the viewer will see it when the page is shown under
// normaris://topic/<its id>.
enum class TargetKind {
    Ignored,   // in-page anchor, javascript:, empty
    Topic,     // a topic (also print-all and popup links)
    Pdf,       // a PDF of the pdf folder
    Execute,   // a program beside the viewer, or ANNOTATE
    Image,     // an image of the library
    Resource,  // a style sheet or script of the library
    BuiltIn,   // res:// picture of the program itself
    Anchored,  // a topic with "#...": the viewer would take the anchor as part of the id
    Invalid,   // a normaris: URL outside the grammar
    External,  // any other scheme (http, mailto, file, ...): the viewer refuses it
};

struct LinkTarget {
    TargetKind kind = TargetKind::Ignored;
    // Topic, PDF, program, image or resource id, percent-decoded, in
    // Windows-1252 (the form in which ids are stored).
    std::string id;
};

LinkTarget classifyLink(const std::string& value);

// A link of a fragment to a topic, with the sentence around it, for the
// list of who cites a topic. The page header (class "kopfzeile") and contents
// lists (class "inhalt") are navigation: their links are counted in
// `ordinal` but not returned.
struct CitingLink {
    std::string target;  // topic id, Windows-1252 (as classifyLink gives it)
    int ordinal = 0;     // 1 for the fragment's first link to that topic, 2 for its second, ...
    // One line of plain text (UTF-8) around the link, the link's own text
    // between \x01 and \x02; "…" where the sentence is cut.
    std::string excerpt;
};
std::vector<CitingLink> citingLinks(const std::string& html);

// German description of a target that names nothing in the library, for
// "Verweis auf ... gibt es nicht" style messages.
std::string describeMissing(TargetKind kind, const std::string& linkValue);

}  // namespace normaris::build

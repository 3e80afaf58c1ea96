/*
 * Turns the stored list of citing topics into an HTML section for the foot of a topic page. The
 * stored text is split into lines and tab-separated fields, checked against size limits and
 * gathered into groups of entries; the writer then renders these, folding away the tail of a long
 * list. Parsing drops a malformed line and keeps the rest. The writer puts entry ids into links
 * unescaped and so relies on the check made while parsing.
 */
#include "content/CitedBySection.h"

#include <cstdlib>
#include <string_view>

#include "store/NumberText.h"
#include "text/Encoding.h"

namespace {

// Bounds for a list read from the file: far above any real one (the most
// cited paragraph of the federal statutes has about 250 citing topics).
constexpr std::size_t maxEntries = 20000;
constexpr std::size_t maxFieldBytes = 1000;
// The widest accepted entry fits: 10000 ordinals of six digits with commas take 69999 bytes, an id
// 80, title and excerpt 1000 each, the letter and four tabs 5, together 72084.
constexpr std::size_t maxLineBytes = 80000;  // room for 10000 ordinals

// Returns at least one part, even for empty text, so callers may read the first without a check.
// Empty parts are kept: "a,,b" gives three. The views point into the text passed in, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// An id that can stand in a link as it is: no scheme, path, query, anchor,
// escape, quote, blank or control character.
bool plainId(std::string_view id)
{
    if (id.empty() || id.size() > 80)
        return false;
    for (char c : id) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || std::string_view(":/\\?#%\"'<>&").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// Accepts 1 to 999999 in plain digits, without sign or blanks. The limit of six characters keeps
// the sum well inside an int, and the output is left untouched on failure.
bool parseNumber(std::string_view text, int& ordinal)
{
    if (text.empty() || text.size() > 6)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1)
        return false;
    ordinal = value;
    return true;
}

// "2" or "2,5,9": the first, and how many.
bool parseOrdinals(std::string_view text, int& first, int& count)
{
    const std::vector<std::string_view> parts = split(text, ',');
    if (parts.size() > 10000)
        return false;
    for (std::string_view part : parts) {
        int value = 0;
        if (!parseNumber(part, value))
            return false;
        // The parts are views into the text, so only the first one starts at the same address. For
        // "2,5,9" this sets first to 2, and count becomes 3.
        if (part.data() == text.data())
            first = value;
    }
    count = static_cast<int>(parts.size());
    return true;
}

// Serves element text and quoted attributes alike, as both kinds of quote are escaped. Bytes of
// 0x80 and above pass unchanged, which keeps UTF-8 sequences whole.
void appendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Control characters (the excerpt's marks among them) show nothing.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
}

// The excerpt with the citation marked; without a well-formed mark, plain.
void appendExcerpt(std::string& out, std::string_view excerpt)
{
    const std::size_t open = excerpt.find('\x01');
    // The closing mark is searched for from the opening one onwards, so a stray earlier one does
    // not count. Without an opening mark this becomes npos too, and the single test below covers
    // both cases.
    const std::size_t close = open == std::string_view::npos ? open : excerpt.find('\x02', open);
    if (close == std::string_view::npos) {
        appendEscaped(out, excerpt);
        return;
    }
    appendEscaped(out, excerpt.substr(0, open));
    out += "<mark>";
    // With the opening mark at 1 and the closing one at 3, this takes one byte from position 2,
    // leaving out both marks.
    appendEscaped(out, excerpt.substr(open + 1, close - open - 1));
    out += "</mark>";
    appendEscaped(out, excerpt.substr(close + 1));
}

std::string numberText(std::size_t n) { return groupedNumber(static_cast<long long>(n)); }

// Scoped to the section, so that libraries of any age show it alike. The
// fold opens without a round trip; the find bar opens it for a match. In
// print the section shows as on screen, the fold's line telling how many
// more there are.
const char* const sectionStyle =
    "<style type=\"text/css\">\n"
    "#verweise{margin-top:2em;border-top:1px solid #bbb;padding-top:.3em;font-size:90%}\n"
    "#verweise h2{font-size:110%;margin:.4em 0}\n"
    "#verweise h3{font-size:100%;margin:.6em 0 .2em 0}\n"
    "#verweise ul{list-style:none;margin:0;padding:0}\n"
    "#verweise li{margin:.2em 0}\n"
    "#verweise .auszug{display:block;color:#555;margin-left:1em;white-space:nowrap;overflow:hidden;"
    "text-overflow:ellipsis}\n"
    "#verweise mark{background:none;color:inherit;font-weight:bold}\n"
    "#verweise .stellen{color:#555}\n"
    "#verweise summary{cursor:pointer;color:#1a4f8b;margin:.3em 0}\n"
    "#verweise details[open]>summary .auf,#verweise details:not([open])>summary .zu,"
    "#verweise summary .druck{display:none}\n"
    "@media print{#verweise .auszug{white-space:normal}#verweise summary{list-style:none}"
    "#verweise summary .zu,#verweise summary .auf{display:none}"
    "#verweise details:not([open])>summary .druck{display:inline}}\n"
    "</style>\n";

}  // namespace

// Reads "G" lines (title) and "E" lines (id, ordinals, title, excerpt). An entry joins the latest
// group, so line order matters. Unknown kinds, wrong field counts and the empty piece after a
// final line break are skipped.
std::vector<CitedByGroup> parseCitedBy(const std::string& stored)
{
    std::vector<CitedByGroup> groups;
    std::size_t count = 0;
    for (std::string_view line : split(stored, '\n')) {
        if (line.size() > maxLineBytes)
            continue;
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields[0] == "G" && fields.size() == 2 && fields[1].size() <= maxFieldBytes) {
            groups.push_back({std::string(fields[1]), {}});
            continue;
        }
        if (fields[0] != "E" || fields.size() != 5 || count >= maxEntries)
            continue;
        CitedByEntry entry;
        if (!plainId(fields[1]) || !parseOrdinals(fields[2], entry.ordinal, entry.places) || fields[3].size() > maxFieldBytes ||
            fields[4].size() > maxFieldBytes)
            continue;
        entry.textId = std::string(fields[1]);
        entry.title = std::string(fields[3]);
        entry.excerpt = std::string(fields[4]);
        // Entries ahead of the first group line get a group with an empty title, so back() has
        // something to refer to.
        if (groups.empty())
            groups.push_back({});
        groups.back().entries.push_back(std::move(entry));
        ++count;
    }
    // Groups left without entries are removed, which spares the command and the page a heading
    // with nothing under it.
    std::erase_if(groups, [](const CitedByGroup& g) { return g.entries.empty(); });
    return groups;
}

std::vector<CitedByGroup> loadCitedBy(ContentDatabase& db, const std::string& topicTextId)
{
    std::string stored;
    if (!db.fetchCitedBy(topicTextId, stored))
        return {};
    return parseCitedBy(stored);
}

// Writes nothing for an empty list. Otherwise it builds the whole section in memory and hands it
// to the sink in one piece. Titles and excerpts are expected in UTF-8, while the topic id arrives
// in the ANSI code page and is converted here.
void WriteCitedBySection(const std::vector<CitedByGroup>& groups, const std::string& topicTextId, ByteSink& out)
{
    std::size_t total = 0;
    for (const CitedByGroup& group : groups)
        total += group.entries.size();
    if (total == 0)
        return;
    // The citing page scrolls to the link that brought the reader here.
    std::string cited = topicTextId;
    AnsiToUtf8(cited);
    std::string target;
    appendEscaped(target, cited);

    std::string html;
    html.reserve(256 + total * 200);
    html += "<div id=\"verweise\" class=\"verweise\">\n";
    html += sectionStyle;
    html += "<h2>Verweise auf diese Vorschrift (" + numberText(total) + ")</h2>\n";
    std::size_t shown = 0;
    for (const CitedByGroup& group : groups) {
        bool listOpen = false;
        for (const CitedByEntry& entry : group.entries) {
            // Folds only when at least two entries would be hidden, as a fold for one saves no
            // space. Were citedByShown 10, a list of 11 would show in full and one of 12 would
            // fold the last 2.
            if (shown == citedByShown && total > citedByShown + 1) {
                if (listOpen)
                    html += "</ul>\n";
                // When the fold falls inside a group, its list is closed first and the flag
                // cleared, so the group's heading is repeated inside the fold and the tags nest
                // properly.
                listOpen = false;
                html += "<details><summary><span class=\"auf\">alle " + numberText(total) +
                        " anzeigen</span><span class=\"zu\">weniger anzeigen</span><span class=\"druck\">\xE2\x80\xA6 und " +
                        numberText(total - citedByShown) + " weitere</span></summary>\n";
            }
            if (!listOpen) {
                html += "<h3>";
                appendEscaped(html, group.title);
                html += "</h3>\n<ul>\n";
                listOpen = true;
            }
            html += "<li><a href=\"normaris://topic/";
            html += entry.textId;
            // For ordinal 2 and cited topic bgb.p1 the link ends in "?verweis=2-bgb.p1".
            html += "?verweis=" + std::to_string(entry.ordinal) + "-" + target + "\">";
            appendEscaped(html, entry.title);
            html += "</a>";
            if (entry.places > 1)
                html += " <span class=\"stellen\">(" + numberText(static_cast<std::size_t>(entry.places)) + " Stellen)</span>";
            html += "<span class=\"auszug\">";
            appendExcerpt(html, entry.excerpt);
            html += "</span></li>\n";
            ++shown;
        }
        if (listOpen)
            html += "</ul>\n";
    }
    // Must stay the same condition as the one that opens the fold, or the details element is left
    // unbalanced.
    if (total > citedByShown + 1)
        html += "</details>\n";
    html += "</div>\n";
    out.append(html.data(), html.size());
}

void WriteCitedBySection(ContentDatabase& db, const std::string& topicTextId, ByteSink& out)
{
    // The list is an extra: a damaged one must not cost the reader the page.
    std::vector<CitedByGroup> groups;
    // Only loading is guarded. It finishes before any output, so a failure leaves no half-written
    // section, while errors from the sink still reach the caller.
    try {
        groups = loadCitedBy(db, topicTextId);
    } catch (...) {
        return;
    }
    WriteCitedBySection(groups, topicTextId, out);
}

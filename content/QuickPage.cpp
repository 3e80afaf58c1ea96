/*
 * Turns a quick search into a page with a URL of its own. The whole state of a search (page,
 * order, scope, starting topic and typed text) is packed into a topic argument by
 * quickPageArgument and unpacked by parseQuickPageArgument, so paging, sorting and filtering need
 * no stored session. WriteQuickPage runs the engine for such a request and writes the hits; its
 * links for order, filter and paging are copies of the request with a few fields changed. Packing
 * and parsing must stay exact opposites, or these links stop working.
 */
#include "content/QuickPage.h"

#include <cstdio>
#include <string_view>

#include "store/ContentDatabase.h"
#include "store/NumberText.h"
#include "text/Encoding.h"

namespace {

// Typed text of the field's 200 characters, escaped, with both ids.
constexpr std::size_t maxArgumentLength = 4000;

bool isPlain(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Keeps ASCII letters and digits and writes each other byte as "~" plus two hex digits. In
// Windows-1252, "§ 5" is A7 20 35 and becomes "~A7~205", where the final 5 is plain. The
// characters "/", "?", "-" and "~" are escaped as well, so the typed text can neither add a
// separator nor start a query.
std::string escaped(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPlain(byte)) {
            out += c;
        } else {
            out += '~';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

// Reverses escaped. Characters other than "~" are taken as they are, and a single bad escape
// rejects the whole text instead of yielding part of it.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '~') {
            out += text[i];
            continue;
        }
        // Both hex digits must lie inside the text: "~41" passes with i = 0 and size 3, while "~4"
        // fails because 0 + 2 reaches size 2.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The dash stands for "no id" and cannot be confused with a real id "-", which is escaped to
// "~2D".
std::string idOrDash(const std::string& id) { return id.empty() ? std::string("-") : escaped(id); }

void put(ByteSink& out, std::string_view text) { out.append(text.data(), text.size()); }

std::string html(std::string_view text) { return search::htmlEscaped(text); }

// Ids are Windows-1252 and the page is UTF-8, so the id is converted before it is escaped for
// HTML.
std::string topicHref(const std::string& textId) { return html(utf8("normaris://topic/" + textId)); }

// Unlike topicHref this converts nothing, because the ids and the text in the URL are already
// reduced to ASCII by escaped.
std::string link(const QuickPageRequest& request) { return html(quickPageUrl(request)); }

std::string count(int n, const char* one, const char* many)
{
    return groupedNumber(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace

bool isQuickPageArgument(const std::string& argument) { return argument.rfind(quickPagePrefix, 0) == 0; }

// The page is counted from 0 in the request and from 1 in the URL. The first page of "a b" by
// relevance, without scope or starting topic, gives the prefix followed by "1/r/-/-/a~20b".
std::string quickPageArgument(const QuickPageRequest& request)
{
    return std::string(quickPagePrefix) + std::to_string(request.page + 1) + '/' + (request.titleOrder ? 't' : 'r') +
           '/' + idOrDash(request.scope) + '/' + idOrDash(request.from) + '/' + escaped(request.text);
}

std::optional<QuickPageRequest> parseQuickPageArgument(const std::string& argument)
{
    if (!isQuickPageArgument(argument) || argument.size() > maxArgumentLength)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::string_view rest = std::string_view(argument).substr(std::string_view(quickPagePrefix).size());
    // Cuts off four fields at their slashes; what remains is the typed text. The parts are views
    // into argument and are decoded before it can go away.
    for (int k = 0; k < 4; ++k) {
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        parts.push_back(rest.substr(0, slash));
        rest = rest.substr(slash + 1);
    }
    parts.push_back(rest);
    QuickPageRequest request;
    int page = 0;
    // The limit is tested before each further digit, so page is at most 100000 when multiplied and
    // ends no higher than 1000009, well within int. An empty field leaves 0 and is rejected below.
    for (const char c : parts[0]) {
        if (c < '0' || c > '9' || page > 100000)
            return std::nullopt;
        page = page * 10 + (c - '0');
    }
    if (page < 1 || (parts[1] != "r" && parts[1] != "t"))
        return std::nullopt;
    request.page = page - 1;
    request.titleOrder = parts[1] == "t";
    const auto scope = parts[2] == "-" ? std::optional<std::string>("") : unescaped(parts[2]);
    const auto from = parts[3] == "-" ? std::optional<std::string>("") : unescaped(parts[3]);
    const auto text = unescaped(parts[4]);
    if (!scope || !from || !text)
        return std::nullopt;
    request.scope = *scope;
    request.from = *from;
    request.text = *text;
    return request;
}

std::string quickPageUrl(const QuickPageRequest& request) { return "normaris://topic/" + quickPageArgument(request); }

std::vector<std::string> quickPageMarks(const std::string& argument)
{
    const std::optional<QuickPageRequest> request = parseQuickPageArgument(argument);
    std::vector<std::string> marks;
    if (!request)
        return marks;
    // The typed text goes through the engine's own query parser, so the marks come from the terms
    // as the search itself splits them. An argument that does not parse gives no marks.
    for (const search::QuickTerm& term : search::parseQuickQuery(request->text).terms)
        for (const std::string& mark : term.marks)
            marks.push_back(mark);
    return marks;
}

void WriteQuickPage(search::QuickSearch& engine, const QuickPageRequest& request, ByteSink& out)
{
    search::QuickOptions options;
    options.page = request.page;
    options.order = request.titleOrder ? search::QuickOrder::Title : search::QuickOrder::Relevance;
    options.scope = request.scope;
    const search::QuickResult result = engine.run(request.text, options);
    const std::string typed = html(utf8(request.text));

    put(out,
        "<html>\n<head>\n<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n<title>Suche: ");
    put(out, typed);
    put(out, "</title>\n"
             "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
             "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
             "<link href=\"normaris://res/nsa.css\" rel=\"stylesheet\" type=\"text/css\" media=\"screen\">\n"
             "<script src=\"normaris://res/common.js\" language=\"javascript\" type=\"text/javascript\"></script>\n"
             "<style>\n"
             ".quickgroup { margin: 1em 0; }\n"
             ".quickgroup h2 { font-size: 110%; margin: 0.6em 0 0.2em; }\n"
             ".quickhit { margin: 0.4em 0 0.4em 1.2em; }\n"
             ".quickhit .snippet { margin: 0.1em 0 0 0; color: #333; font-size: 95%; }\n"
             ".quickmore, .quickpages, .quickorder, .quickhint { margin: 0.4em 0 0.4em 1.2em; }\n"
             "@media print { .quickorder, .quickpages a, .quickmore { display: none; } }\n"
             "</style>\n"
             "</head>\n<BODY OnResize=\"resize();\" onbeforeprint=\"resetResize();\" onafterprint=\"resize();\" >\n");
    put(out, "<div id=\"nsr\"><h1>Suche: \xE2\x80\x9E");
    put(out, typed);
    put(out, "\xE2\x80\x9C</h1></div>\n<div id=\"nsb\" lang=\"de\" class=\"quicksearch\">\n<p class=\"quickcount\">");
    put(out, result.hitCount == 0 ? std::string("Keine Treffer") : count(result.hitCount, "Treffer", "Treffer"));
    if (!result.scopeTitle.empty()) {
        put(out, " in <a href=\"" + topicHref(result.scopeTextId) + "\">" + html(result.scopeTitle) + "</a>");
    }
    put(out, "</p>\n");
    if (!result.hint.empty())
        put(out, "<p class=\"quickhint\">" + html(result.hint) + "</p>\n");

    // Order and filter.
    if (result.hitCount > 0 || !request.scope.empty()) {
        std::string line = "<p class=\"quickorder\">";
        QuickPageRequest other = request;
        // Another order or scope gives another list, so the old page number would be meaningless;
        // these links start again at the first page.
        other.page = 0;
        other.titleOrder = !request.titleOrder;
        line += request.titleOrder ? "<a href=\"" + link(other) + "\">nach Relevanz ordnen</a>"
                                   : "<a href=\"" + link(other) + "\">nach Titel ordnen</a>";
        if (!request.scope.empty()) {
            QuickPageRequest all = request;
            all.page = 0;
            all.scope.clear();
            line += " \xC2\xB7 <a href=\"" + link(all) + "\">in allen Vorschriften suchen</a>";
        } else if (const std::string statute = engine.statuteOf(request.from); !statute.empty()) {
            QuickPageRequest within = request;
            within.page = 0;
            within.scope = statute;
            line += " \xC2\xB7 <a href=\"" + link(within) + "\">nur in dieser Vorschrift</a>";
        }
        put(out, line + "</p>\n");
    }

    for (const search::QuickGroup& group : result.groups) {
        put(out, "<div class=\"quickgroup\">\n");
        if (!group.title.empty())
            put(out, "<h2><a href=\"" + topicHref(group.textId) + "\">" + html(group.title) + "</a></h2>\n");
        for (const search::QuickHit& hit : group.hits) {
            put(out, "<div class=\"quickhit\"><a href=\"" + topicHref(hit.textId) + "\">" + html(hit.title) + "</a>");
            // The snippet is written as it comes, unlike the titles, so the engine has to deliver
            // it as finished HTML.
            if (!hit.snippet.empty())
                put(out, "<p class=\"snippet\">" + hit.snippet + "</p>");
            put(out, "</div>\n");
        }
        // Hits of this group that the page does not show: a total of 12 with 5 listed leaves 7.
        // The cast keeps the subtraction signed.
        const int more = group.total - static_cast<int>(group.hits.size());
        if (more > 0 && request.scope.empty() && !group.textId.empty()) {
            QuickPageRequest within = request;
            within.page = 0;
            // The narrowed list is ordered by relevance even when the current one is ordered by
            // title.
            within.titleOrder = false;
            within.scope = group.textId;
            put(out, "<p class=\"quickmore\"><a href=\"" + link(within) + "\">weitere " +
                         count(more, "Treffer", "Treffer") + " in dieser Vorschrift</a></p>\n");
        }
        put(out, "</div>\n");
    }

    if (result.pageCount > 1) {
        std::string line = "<p class=\"quickpages\">Seite " + std::to_string(result.page + 1) + " von " +
                           std::to_string(result.pageCount);
        // The steps keep order and scope of the request but count from result.page, the page the
        // engine reports, which the line above also shows.
        QuickPageRequest step = request;
        if (result.page > 0) {
            step.page = result.page - 1;
            line += " \xC2\xB7 <a href=\"" + link(step) + "\">\xC2\xAB vorige Seite</a>";
        }
        if (result.page + 1 < result.pageCount) {
            step.page = result.page + 1;
            // The literal is split after "\xA4" because a hex escape takes in every hex digit that
            // follows, and the "c" of "chste" is one.
            line += " \xC2\xB7 <a href=\"" + link(step) + "\">n\xC3\xA4" "chste Seite \xC2\xBB</a>";
        }
        put(out, line + "</p>\n");
    }
    put(out, "</div>\n</body></html>");
}

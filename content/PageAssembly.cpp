/*
 * Builds complete HTML documents by writing fixed head and tail texts around fragments from the
 * store, all through a ByteSink. The topic page takes the longest path: a quick search argument
 * goes to the search engine instead, a topic missing from this edition is looked for in the
 * earlier one, and marker, edition notice and citing list are placed around the fragment. Popup
 * and print pages have none of these extras. The topic page fetches its fragment before it writes,
 * whereas the other two write their head first, so a failed fetch there leaves the head in the
 * sink.
 */
#include "content/PageAssembly.h"

#include "content/QuickPage.h"
#include "store/Exceptions.h"

#include <cstring>

#include "content/CitedBySection.h"
#include "content/Synopsis.h"
#include "store/Editions.h"
#include "store/Exceptions.h"

namespace page {

// The style sheets and scripts are named by resource URLs, so each one the browser loads is a
// request of its own. The text never passes through a printf function; WriteTopicPage only
// searches it for "%s".
const char* const topicHead =
    "<html>\n"
    "<head>\n"
    "<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
    "<title>%s</title>\n"
    "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/nsa.css\" rel=\"stylesheet\" type=\"text/css\" media=\"screen\">\n"
    "<script src=\"normaris://res/common.js\" language=\"javascript\" type=\"text/javascript\"></script>\n"
    "<script type=\"text/javascript\" language=\"JavaScript1.2\" TITLE=\"BSSC Special Effects\" "
    "src=\"normaris://res/ehlpdhtm.js\" name=\"EHELP_DHTM\"></SCRIPT>\n"
    "</head>\n"
    "<BODY OnResize=\"resize();\" onbeforeprint=\"resetResize();\" onafterprint=\"resize();\" >\n";

const char* const popupHead =
    "<html>\n"
    "<head>\n"
    "<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
    "<title></title>\n"
    "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<script type=\"text/javascript\" language=\"JavaScript1.2\" TITLE=\"BSSC Special Effects\" "
    "src=\"normaris://res/ehlpdhtm.js\" name=\"EHELP_DHTM\"></SCRIPT>\n"
    "</head>\n"
    "<BODY oncontextmenu=\"return false\">";

const char* const printAllHead =
    "<html>\n"
    "<head>\n"
    "<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
    "<title></title>\n"
    "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<style type=\"text/css\">\n"
    "@media screen\n"
    "{\n"
    "\tbody {\n"
    "\t\tvisibility: hidden;\n"
    "\t}\n"
    "}\n"
    "</style>\n"
    "</head>\n"
    "<body oncontextmenu=\"return false\">\n";

// The link is relative. On a topic page it resolves to the topic prefix plus "executeANNOTATE",
// which CContentUrl reads as kind Execute with the argument "ANNOTATE".
const char* const annotationMarker =
    "<div id=\"clip\"><a href=\"executeANNOTATE\"><img src=\"res://normaris.exe/clip.png\" "
    "alt=\"Clip\" border=\"0\"></a></div>\n";

const char* const topicTail = "</body></html>";
const char* const printAllTail = "</body></html>\n";
const char* const printAllSeparator = "<p><hr/></p>";

}  // namespace page

namespace {

void put(ByteSink& out, const char* text)
{
    out.append(text, std::strlen(text));
}

void put(ByteSink& out, const std::string& text)
{
    out.append(text.data(), text.size());
}

}  // namespace

void WriteTopicPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out)
{
    if (isQuickPageArgument(topicTextId)) {
        // The viewer builds these on a worker; this is the plain way.
        const std::optional<QuickPageRequest> request = parseQuickPageArgument(topicTextId);
        // A malformed search argument is treated like an unknown topic, so callers handle both
        // through the same exception.
        if (!request)
            throw DataNotFoundException();
        search::QuickSearch engine(db.contentConnection());
        WriteQuickPage(engine, *request, out);
        return;
    }
    std::string html;
    std::string title;
    bool earlier = false;
    // Nothing has been written to out yet, so the fallback can still decide what the page shows.
    // If the earlier edition lacks the topic too, the bare throw passes on the original exception.
    try {
        db.fetchTopic(topicTextId, html, title);
    } catch (const DataNotFoundException&) {
        // A topic this edition dropped: the wording of the one before.
        if (!fetchEarlierTopic(db, topicTextId, html, title))
            throw;
        earlier = true;
    }

    // The title goes in verbatim; a "%" in it must not act as a format.
    const char* head = page::topicHead;
    // Cuts the head at its first "%s" and continues two characters later. The head must keep this
    // slot, since both halves are measured from it.
    const char* slot = std::strstr(head, "%s");
    out.append(head, static_cast<std::size_t>(slot - head));
    put(out, title);
    put(out, slot + 2);

    // A locked or damaged prefs.dat must not hold up or fail the page; the
    // view adds a marker that comes late.
    const bool annotated = db.annotationForPage(topicTextId) == ContentDatabase::PageAnnotation::Present;
    if (annotated)
        put(out, page::annotationMarker);
    WriteEditionNotice(db, topicTextId, earlier, annotated, out);

    put(out, html);
    WriteCitedBySection(db, topicTextId, out);
    put(out, page::topicTail);
}

void WritePopupPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out)
{
    put(out, page::popupHead);
    std::string html;
    std::string title;
    // There is no fallback to the earlier edition here, so a dropped topic ends in
    // DataNotFoundException. The title is fetched only because the call delivers both.
    db.fetchTopic(topicTextId, html, title);
    put(out, html);
    put(out, page::topicTail);
}

void WritePrintAllPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out)
{
    put(out, page::printAllHead);
    db.writePrintGroup(topicTextId, out, page::printAllSeparator);
    put(out, page::printAllTail);
}

/*
 * Compares two HTML wordings of a topic and writes the differences as UTF-8 pages. synopsisRows
 * cuts both wordings into plain-text blocks with textBlocks, aligns them with difference, and
 * passes blocks that replace one another to markedPair, which runs the same algorithm over their
 * words. The page writers take titles and edition data from the ContentDatabase, build the body in
 * a string and send it to the ByteSink between writeHead and pageTail; the notice is a bare
 * fragment without either. Text ids and some titles arrive as program text and are converted
 * before they join a page.
 */
#include "content/Synopsis.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "store/Editions.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"
#include "text/Html.h"

namespace {

void put(ByteSink& out, std::string_view text) { out.append(text.data(), text.size()); }

// Can work byte by byte on UTF-8, since the four characters replaced are ASCII and the bytes of a
// multi-byte character are 0x80 or above. The quote is replaced too, so the result also fits a
// double-quoted attribute.
void appendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string escaped(std::string_view text)
{
    std::string out;
    appendEscaped(out, text);
    return out;
}

// A text id as a link target on a UTF-8 page.
std::string idInLink(const std::string& textId)
{
    // Conversion comes before escaping, because the escapes must spell UTF-8 bytes: "ä" is the
    // single byte E4 in program text, becomes C3 A4 and ends up as "%C3%A4". The "%" is escaped as
    // well, or an id holding "%41" would be decoded to "A".
    std::string id = textId;
    AnsiToUtf8(id);
    std::string out;
    for (unsigned char c : id) {
        if (c <= ' ' || c == '"' || c == '%' || c == '#' || c == '?' || c == '<' || c == '>' || c >= 0x80) {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Ends inside the open title element, which pageStyle closes again; the escaped title must go
// between the two and nothing else may.
const char* const pageHead =
    "<html>\n<head>\n<META http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n<title>";
const char* const pageStyle =
    "</title>\n"
    "<link href=\"normaris://res/normaris.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<link href=\"normaris://res/common.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    // The library's scripts, for what printing calls before it prints.
    "<script src=\"normaris://res/common.js\" type=\"text/javascript\"></script>\n"
    "<script src=\"normaris://res/ehlpdhtm.js\" type=\"text/javascript\"></script>\n"
    "<style type=\"text/css\">\n"
    "table.synopse { width: 100%; border-collapse: collapse; table-layout: fixed; }\n"
    ".synopse th { text-align: left; padding: 4px 8px; border-bottom: 2px solid #999; }\n"
    ".synopse td { vertical-align: top; padding: 4px 8px; border-top: 1px solid #ddd; width: 50%; }\n"
    ".synopse tr.gleich td { color: #555; }\n"
    "del { background: #fbd5d5; text-decoration: line-through; }\n"
    "ins { background: #d2f2d2; text-decoration: underline; }\n"
    ".synopse .seite { display: none; font-size: 85%; color: #666; }\n"
    "@media screen and (max-width: 720px) {\n"
    "  .synopse thead { display: none; }\n"
    "  .synopse td { display: block; width: auto; border-top: none; }\n"
    "  .synopse tr td:first-child { border-top: 1px solid #ddd; }\n"
    "  .synopse .seite { display: inline; }\n"
    "}\n"
    "@media print {\n"
    "  .synopse tr { page-break-inside: avoid; }\n"
    "  del, ins { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
    "}\n"
    "ul.aenderungen li { margin: 0.15em 0; }\n"
    ".status { font-size: 85%; color: #555; }\n"
    "</style>\n</head>\n<body>\n";
const char* const pageTail = "</body></html>";

// Takes the title unescaped and in UTF-8. It opens html and body, so a caller has to finish with
// pageTail.
void writeHead(ByteSink& out, const std::string& title)
{
    put(out, pageHead);
    put(out, escaped(title));
    put(out, pageStyle);
}

// ------------------------------------------------------------ text blocks

bool blockTag(std::string_view name)
{
    // The comparison is exact and expects lower-case names. A tag that is not listed, such as "b"
    // or "a", leaves the current block running, so emphasis or a link inside a sentence does not
    // split it.
    static const char* const names[] = {"p",  "div", "li", "h1", "h2", "h3",    "h4",         "h5", "h6",
                                        "tr", "td",  "th", "br", "dt", "dd",    "table",      "ul", "ol",
                                        "hr", "pre", "dl", "caption", "blockquote", "tbody", "thead"};
    for (const char* block : names)
        if (name == block)
            return true;
    return false;
}

}  // namespace

std::vector<std::string> textBlocks(const std::string& html)
{
    std::vector<std::string> blocks;
    std::string block;
    bool pendingBlank = false;
    // Dropping empty blocks means that nested tags, a "p" directly inside a "td" for instance,
    // give one block and no blank ones. The clear after the move puts the string back into a known
    // state, and forgetting the pending blank trims the end of the block.
    auto flush = [&] {
        if (!block.empty())
            blocks.push_back(std::move(block));
        block.clear();
        pendingBlank = false;
    };
    // Collapses white space, so that a different line wrapping of the source does not show up as a
    // change. A blank is only remembered, and written when another character follows; at the start
    // of a block it is not even remembered. "  a \n b " therefore becomes "a b".
    auto addChar = [&](char c) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            pendingBlank = !block.empty();
            return;
        }
        if (pendingBlank)
            block += ' ';
        pendingBlank = false;
        block += c;
    };
    normaris::text::HtmlReader reader(html);
    for (auto token = reader.next(); token != normaris::text::HtmlReader::Token::End; token = reader.next()) {
        if (token == normaris::text::HtmlReader::Token::RawText)
            continue;
        if (token == normaris::text::HtmlReader::Token::Text) {
            const std::string_view text = reader.text();
            for (std::size_t i = 0; i < text.size();) {
                const char c = text[i];
                if (c == '&') {
                    std::string decoded;
                    // A result equal to i means that no entity starts here. The ampersand then
                    // stands for itself and the index moves on by one, which keeps the loop
                    // advancing on text such as "A & B".
                    const std::size_t next =
                        normaris::text::decodeEntityAt(text, i, decoded, normaris::text::EntityMode::PlainText);
                    for (char d : next == i ? std::string("&") : decoded)
                        addChar(d);
                    i = next == i ? i + 1 : next;
                    continue;
                }
                // A non-breaking space (UTF-8 C2 A0) counts as a blank.
                if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) == 0xA0) {
                    addChar(' ');
                    i += 2;
                    continue;
                }
                addChar(c);
                ++i;
            }
            continue;
        }
        const std::string& name = reader.tag().name;
        const bool closing = reader.tag().closing;
        // The head line names the statute and the way back, the same on every
        // page; it is no part of the wording.
        if (!closing && name == "p" && reader.text().find("kopfzeile") != std::string_view::npos) {
            const std::size_t end = html.find("</p>", reader.end());
            // The 4 is the length of the closing tag searched for. If there is none, the rest of
            // the fragment counts as head line and is left out.
            reader.skipTo(end == std::string::npos ? html.size() : end + 4);
            continue;
        }
        if (blockTag(name))
            flush();
    }
    // Text after the last block tag, or a fragment without any block tag, is still waiting here.
    flush();
    return blocks;
}

namespace {

// ------------------------------------------------------------ difference

enum class Op { Same, Removed, Added };

// Longest common subsequence of a and b: the shared ends first, the rest by
// the table when it is small enough; a larger rest is removed and added whole.
template <class T>
std::vector<std::pair<Op, std::size_t>> difference(const std::vector<T>& a, const std::vector<T>& b,
                                                   std::vector<std::pair<std::size_t, std::size_t>>& same)
{
    // The index in an entry refers to a for Same and Removed, and to b for Added. Entries come in
    // reading order, with the removed and added ones standing where they occur between the shared
    // items.
    std::vector<std::pair<Op, std::size_t>> ops;
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    // Subtracting head keeps the two ends from claiming the same item twice. With a = x x and b =
    // x x x, head is 2 and tail has to stay 0, which leaves one added item at index 2 of b.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    for (std::size_t k = 0; k < head; ++k) {
        ops.push_back({Op::Same, k});
        same.push_back({k, k});
    }
    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;
    // The limit is 8,388,608 cells of two bytes, about 16 MB: 2,000 by 4,000 items still use the
    // table, 3,000 by 3,000 do not. It also holds the shorter side to 2,896 items at most, so that
    // a common length fits in 16 bits.
    constexpr std::size_t maxCells = 8u << 20;
    if (n > 0 && m > 0 && n * m <= maxCells) {
        // lengths[i][j]: common subsequence of a[i..] and b[j..] (middle part).
        std::vector<std::uint16_t> lengths((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return lengths[i * (m + 1) + j]; };
        // Filled from the last item backwards, since a cell depends on its neighbours below, to
        // the right and diagonally. The extra row n and column m stay 0 and stand for an exhausted
        // side, which spares the loops a bounds check.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) = a[head + i] == b[head + j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                                      : std::max(at(i + 1, j), at(i, j + 1));
        // Walks the table forwards and steps to the side that keeps the longer common rest. On a
        // tie the removal comes first: x y z against x w z gives Same 0, Removed 1, Added 1, Same
        // 2, with the x and z taken by the head and tail loops.
        std::size_t i = 0, j = 0;
        while (i < n && j < m) {
            if (a[head + i] == b[head + j]) {
                ops.push_back({Op::Same, head + i});
                same.push_back({head + i, head + j});
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ops.push_back({Op::Removed, head + i++});
            } else {
                ops.push_back({Op::Added, head + j++});
            }
        }
        for (; i < n; ++i)
            ops.push_back({Op::Removed, head + i});
        for (; j < m; ++j)
            ops.push_back({Op::Added, head + j});
    } else {
        // Reached when one side of the middle part is empty, where this is the exact answer, or
        // when the table would be too large, where shared items in the middle are reported as
        // removed and added.
        for (std::size_t i = 0; i < n; ++i)
            ops.push_back({Op::Removed, head + i});
        for (std::size_t j = 0; j < m; ++j)
            ops.push_back({Op::Added, head + j});
    }
    // The tail was counted from the end but is written forwards, so the result stays in reading
    // order. Its positions in a and b differ when the middle parts have different lengths.
    for (std::size_t k = 0; k < tail; ++k) {
        ops.push_back({Op::Same, a.size() - tail + k});
        same.push_back({a.size() - tail + k, b.size() - tail + k});
    }
    return ops;
}

// The views point into the text passed in, which has to outlive them. Splitting at the blank is
// enough, because textBlocks has already reduced white space to single blanks.
std::vector<std::string_view> words(const std::string& text)
{
    std::vector<std::string_view> out;
    std::string_view view(text);
    std::size_t i = 0;
    while (i < view.size()) {
        std::size_t end = view.find(' ', i);
        if (end == std::string_view::npos)
            end = view.size();
        if (end > i)
            out.push_back(view.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

// Earlier and current block, each with its removed or added words marked.
void markedPair(const std::string& earlier, const std::string& current, std::string& left, std::string& right)
{
    const std::vector<std::string_view> a = words(earlier);
    const std::vector<std::string_view> b = words(current);
    std::vector<std::pair<std::size_t, std::size_t>> same;
    const std::vector<std::pair<Op, std::size_t>> ops = difference(a, b, same);
    // Consecutive marked words share one element: the tag is opened at the first, and open stays
    // set until closeLeft or closeRight ends the run. The separating blank goes before the opening
    // tag, so that the mark does not start with a blank.
    auto write = [](std::string& out, std::string_view word, const char* mark, bool& open) {
        if (mark && !open) {
            if (!out.empty())
                out += ' ';
            out += '<';
            out += mark;
            out += '>';
            open = true;
        } else if (!out.empty()) {
            out += ' ';
        }
        appendEscaped(out, word);
    };
    bool leftOpen = false, rightOpen = false;
    auto closeLeft = [&] {
        if (leftOpen)
            left += "</del>";
        leftOpen = false;
    };
    auto closeRight = [&] {
        if (rightOpen)
            right += "</ins>";
        rightOpen = false;
    };
    for (const auto& [op, index] : ops) {
        // An unchanged word ends the runs on both sides. A removed word leaves an open insertion
        // alone, and the reverse, because the two are written to different strings. "zwei Wochen"
        // against "drei Wochen" marks "zwei" on the left and "drei" on the right and repeats
        // "Wochen" unmarked on both.
        if (op == Op::Same) {
            closeLeft();
            closeRight();
            write(left, a[index], nullptr, leftOpen);
        } else if (op == Op::Removed) {
            write(left, a[index], "del", leftOpen);
        } else {
            write(right, b[index], "ins", rightOpen);
        }
        if (op == Op::Same) {
            // The same word stands on the right at its own place.
            bool none = false;
            write(right, a[index], nullptr, none);
        }
    }
    // A difference at the end of the block has no unchanged word after it to close its element.
    closeLeft();
    closeRight();
}

// Inserts left and right as they are, so both must be finished, escaped HTML. An empty string
// gives an empty cell. The labels "Bisher" and "Jetzt" are hidden by pageStyle except on narrow
// screens, where the cells stand one below the other and the column heads disappear.
void row(std::string& out, const char* kind, const std::string& left, const std::string& right)
{
    out += "<tr class=\"";
    out += kind;
    out += "\"><td><span class=\"seite\">Bisher: </span>";
    out += left;
    out += "</td><td><span class=\"seite\">Jetzt: </span>";
    out += right;
    out += "</td></tr>\n";
}

// The words are UTF-8 and contain nothing that needs escaping, so callers put them into the page
// directly. An unchanged status gives an empty string.
const char* statusWord(EditionStatus status)
{
    switch (status) {
    case EditionStatus::New: return "neu";
    case EditionStatus::Changed: return "geändert";
    case EditionStatus::Gone: return "entfallen";
    case EditionStatus::Unchanged: break;
    }
    return "";
}

}  // namespace

std::string synopsisRows(const std::string& earlierHtml, const std::string& currentHtml)
{
    // The indexes collected below refer to these two vectors: those in removed to a, those in
    // added to b.
    const std::vector<std::string> a = textBlocks(earlierHtml);
    const std::vector<std::string> b = textBlocks(currentHtml);
    std::vector<std::pair<std::size_t, std::size_t>> same;
    const std::vector<std::pair<Op, std::size_t>> ops = difference(a, b, same);
    std::string out;
    std::vector<std::size_t> removed, added;
    // Between two equal blocks the k-th removed block and the k-th added one
    // are one block changed; the rest stand alone.
    auto flushChanged = [&] {
        // With two blocks removed and one added, the first removed block is compared with the
        // added one word by word and the second gets a row of its own, its right cell empty.
        const std::size_t pairs = std::min(removed.size(), added.size());
        for (std::size_t k = 0; k < pairs; ++k) {
            std::string left, right;
            markedPair(a[removed[k]], b[added[k]], left, right);
            row(out, "geaendert", left, right);
        }
        for (std::size_t k = pairs; k < removed.size(); ++k)
            row(out, "entfallen", "<del>" + escaped(a[removed[k]]) + "</del>", "");
        for (std::size_t k = pairs; k < added.size(); ++k)
            row(out, "neu", "", "<ins>" + escaped(b[added[k]]) + "</ins>");
        removed.clear();
        added.clear();
    };
    for (const auto& [op, index] : ops) {
        if (op == Op::Same) {
            // The collected changes lie before this block, so they must be written first to keep
            // the rows in reading order.
            flushChanged();
            const std::string text = escaped(a[index]);
            row(out, "gleich", text, text);
        } else if (op == Op::Removed) {
            removed.push_back(index);
        } else {
            added.push_back(index);
        }
    }
    // Changes after the last equal block have nothing behind them that would write them out.
    flushChanged();
    return out;
}

void WriteEditionNotice(ContentDatabase& db, const std::string& topicTextId, bool earlier, bool annotated,
                        ByteSink& out)
{
    const EditionChange change = editionChange(db, topicTextId);
    if (change.status == EditionStatus::Unchanged)
        return;
    const std::string previous = escaped(previousEdition(db));
    std::string html = "<div class=\"ausgabe\" style=\"margin: 0.4em 0; padding: 0.3em 0.6em; background: #fff6d6; "
                       "border: 1px solid #e6d28a;\">";
    // The flag is tested before the status, because it describes the wording on the page. A
    // dropped topic shown without the flag falls through to the last branch and gets no notice.
    if (earlier) {
        html += "In dieser Ausgabe entfallen. Wortlaut der Ausgabe " + previous + ".";
    } else if (change.status == EditionStatus::New) {
        html += "Neu in dieser Ausgabe";
    } else if (change.status == EditionStatus::Changed) {
        html += "Geändert gegenüber der Ausgabe " + previous + " \xC2\xB7 <a href=\"normaris://changes/" +
                idInLink(topicTextId) + "\">Änderungen anzeigen</a>";
        if (annotated) {
            // The hint appears when no edition was recorded with the annotation, or when the
            // recorded one differs from the current stamp. An annotation recorded under the
            // present edition gets none.
            const NoteEdition note = noteEdition(db, "ann", topicTextId);
            if (!note.recorded || note.edition != editionStamp(db))
                html += "<br>Der Text wurde seit Ihrer Anmerkung geändert";
        }
    } else {
        return;
    }
    html += "</div>\n";
    put(out, html);
}

void WriteSynopsisPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out)
{
    std::string earlierHtml, earlierTitle;
    // Both lookups come before the first write, so a topic without an earlier wording ends in the
    // exception with nothing sent to out.
    if (!fetchEarlierTopic(db, topicTextId, earlierHtml, earlierTitle))
        throw DataNotFoundException();
    std::string currentHtml, currentTitle;
    try {
        db.fetchTopic(topicTextId, currentHtml, currentTitle);
    } catch (const DataNotFoundException&) {
        // A topic the edition dropped still gets its page, under its earlier title. Compared with
        // an empty current text, its earlier blocks all come out as removed.
        currentTitle = earlierTitle;
    }
    writeHead(out, "Änderungen: " + currentTitle);
    std::string html = "<h1>" + escaped(currentTitle) + "</h1>\n<p>Bisher: Ausgabe " + escaped(previousEdition(db)) +
                       " \xC2\xB7 Jetzt: Ausgabe " + escaped(db.dataVersion()) + " \xC2\xB7 <a href=\"normaris://topic/" +
                       idInLink(topicTextId) + "\">Zum Text</a></p>\n";
    html += "<table class=\"synopse\">\n<thead><tr><th>Bisherige Fassung</th><th>Geltende Fassung</th></tr></thead>\n"
            "<tbody>\n";
    html += synopsisRows(earlierHtml, currentHtml);
    html += "</tbody></table>\n";
    put(out, html);
    put(out, pageTail);
}

void WriteChangesPage(ContentDatabase& db, ByteSink& out)
{
    // The vector must stay alive and unchanged until the end, because the statute groups below
    // hold pointers into it.
    const std::vector<EditionChangeRow> rows = listEditionChanges(db);
    writeHead(out, "Änderungen dieser Ausgabe");
    std::string html = "<h1>Änderungen dieser Ausgabe</h1>\n<p>Ausgabe " + escaped(db.dataVersion());
    const std::string previous = previousEdition(db);
    if (!previous.empty())
        html += " gegenüber der Ausgabe " + escaped(previous);
    html += "</p>\n";
    if (rows.empty())
        html += "<p>Diese Bibliothek verzeichnet keine Änderungen gegenüber einer früheren Ausgabe.</p>\n";
    // The user's own notes first: what they marked is what they look for.
    const std::vector<AffectedNote> notes = affectedNotes(db);
    if (!notes.empty()) {
        html += "<h2>Ihre Lesezeichen und Anmerkungen</h2>\n<ul class=\"aenderungen\">\n";
        for (const AffectedNote& note : notes) {
            // Note titles and the result of topicTitle are program text and are converted here,
            // while titles from the edition records go into the page as they are. Converting a
            // text twice would garble its umlauts.
            std::string title = note.title;
            AnsiToUtf8(title);
            std::string topicTitle = db.topicTitle(note.textId);
            AnsiToUtf8(topicTitle);
            // Falls back to the title kept with the edition change when the library yields none
            // for the topic.
            if (topicTitle.empty())
                topicTitle = editionChange(db, note.textId).earlierTitle;
            // A title of the note itself takes precedence over that of the topic. The link leads
            // to the topic even when it is gone; the comparison is offered just for changed ones.
            html += "<li><span class=\"status\">" + std::string(note.kind[0] == 'a' ? "Anmerkung" : "Lesezeichen") +
                    ", " + statusWord(note.status) + ":</span> <a href=\"normaris://topic/" + idInLink(note.textId) +
                    "\">" + escaped(title.empty() ? topicTitle : title) + "</a>";
            if (note.status == EditionStatus::Changed)
                html += " \xC2\xB7 <a href=\"normaris://changes/" + idInLink(note.textId) + "\">Änderungen anzeigen</a>";
            html += "</li>\n";
        }
        html += "</ul>\n";
    }
    // By statute, in the order of their overview ids; the contents pages
    // (no statute) are no statute's.
    std::map<std::string, std::vector<const EditionChangeRow*>> byStatute;
    for (const EditionChangeRow& row : rows)
        if (!row.statute.empty())
            byStatute[row.statute].push_back(&row);
    std::size_t statutes = 0;
    for (const auto& [statute, units] : byStatute) {
        // The unit whose id equals the statute id stands for the statute as a whole. It may be
        // missing, when other units changed but the overview did not; the units are then listed
        // one by one.
        const EditionChangeRow* overview = nullptr;
        for (const EditionChangeRow* unit : units)
            if (unit->textId == statute)
                overview = unit;
        std::string title = overview ? overview->title : std::string();
        // Without a title in the edition record the library's own is tried, and then the bare id,
        // so that the heading link has a text to click on.
        if (title.empty()) {
            std::string ansiTitle = db.topicTitle(statute);
            AnsiToUtf8(ansiTitle);
            title = ansiTitle.empty() ? statute : ansiTitle;
        }
        ++statutes;
        html += "<h2><a href=\"normaris://topic/" + idInLink(statute) + "\">" + escaped(title) + "</a>";
        // A statute new or gone as a whole is one line, not one per unit.
        if (overview && overview->status != EditionStatus::Changed) {
            html += " <span class=\"status\">(" + std::string(statusWord(overview->status)) + ", " +
                    std::to_string(units.size()) + (units.size() == 1 ? " Einheit" : " Einheiten") + ")</span></h2>\n";
            continue;
        }
        html += "</h2>\n<ul class=\"aenderungen\">\n";
        for (const EditionChangeRow* unit : units) {
            html += "<li><span class=\"status\">" + std::string(statusWord(unit->status)) + ":</span> <a href=\"normaris://topic/" +
                    idInLink(unit->textId) + "\">" + escaped(unit->title.empty() ? unit->textId : unit->title) + "</a>";
            // A changed unit also links to its synopsis. For a dropped one the topic link is
            // labelled as leading to the earlier wording, and a new one needs neither addition.
            if (unit->status == EditionStatus::Changed)
                html += " \xC2\xB7 <a href=\"normaris://changes/" + idInLink(unit->textId) + "\">Änderungen anzeigen</a>";
            else if (unit->status == EditionStatus::Gone)
                html += " <span class=\"status\">(bisheriger Wortlaut)</span>";
            html += "</li>\n";
        }
        html += "</ul>\n";
    }
    if (statutes > 0)
        html += "<p class=\"status\">" + std::to_string(statutes) + (statutes == 1 ? " Vorschrift" : " Vorschriften") +
                "</p>\n";
    put(out, html);
    put(out, pageTail);
}

/*
 * Turns the Markdown of one statute into finished topics: an overview page with metadata, PDF list
 * and contents, then one page per heading. convertStatute parses the text, works out ids,
 * footnotes and annex headings once, and passes them on in a PageContext. The page writers share
 * one Hooks object, which decides how text and citations are written, and one Images object, which
 * adds pictures to the result. Both carry state from page to page, so each page sets what it needs
 * before it renders. Footnotes come last on a page, because the text before them hands out their
 * numbers.
 */
#include "tools/import/StatutePages.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "store/Settings.h"
#include "store/StatuteTitle.h"
#include "tools/import/Citations.h"
#include "tools/import/Ids.h"
#include "tools/import/Keywords.h"
#include "tools/import/Markdown.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/TextUtil.h"

namespace fs = std::filesystem;

namespace normaris::import {

// Gives each statute a band of 16 levels: statute 2 at depth 3 has 1035. The clamp keeps deep
// headings inside the band; depth 20 gives 1047, still below 1049, the first level of statute 3.
int sectionLevel(int statute, int depth) { return 1000 + statute * 16 + std::clamp(depth, 1, 15); }

// The prefixes "g:" here and "n:" below keep a kind and a gazette of the same name from sharing a
// key.
std::string kindCategoryKey(const StatuteInfo& info) { return "g:" + info.kind; }

std::string gazetteCategoryKey(const StatuteInfo& info) {
    return info.gazette.empty() ? std::string() : "n:" + info.gazette;
}

// "2002-01-09" becomes "9. Januar 2002". Text of any other shape, or with a month or day out of
// range, is returned trimmed but otherwise as written, so a metadata value is never lost.
std::string germanDate(std::string_view iso) {
    static const std::array<const char*, 12> months = {"Januar", "Februar", "März",     "April",   "Mai",      "Juni",
                                                       "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    iso = trim(iso);
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-')
        return std::string(iso);
    // std::stoi below throws on text without a number and accepts signs and leading blanks, so
    // every digit position is checked first.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (iso[i] < '0' || iso[i] > '9')
            return std::string(iso);
    int month = std::stoi(std::string(iso.substr(5, 2)));
    int day = std::stoi(std::string(iso.substr(8, 2)));
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::string(iso);
    return std::to_string(day) + ". " + months[static_cast<std::size_t>(month - 1)] + " " + std::string(iso.substr(0, 4));
}

namespace {

std::string readFile(const fs::path& path) {
    // Binary mode keeps image and PDF bytes as they are on disk. A file that cannot be opened
    // gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Image and PDF names become ids: no characters a URL would read otherwise.
std::string safeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // Works on bytes, not characters: a letter of two UTF-8 bytes yields two underscores, so
        // "Bild ä.png" becomes "Bild___.png".
        if (u < 0x20 || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%' || c == ' ' || u >= 0x80)
            out += '_';
        else
            out += c;
    }
    return out;
}

// Images of the statute's folder, taken in as the text uses them.
class Images {
public:
    // Keeps references to the result and the file name, so both must outlive this object; in
    // convertStatute all three are locals of the same call.
    Images(fs::path folder, std::string statuteId, ConvertedStatute& result, const std::string& file)
        : m_folder(std::move(folder)), m_statute(std::move(statuteId)), m_result(result), m_file(file) {}

    // The Markdown being rendered, for the line of a missing image.
    void setText(std::string_view markdown, int firstLine) {
        // Only a view is kept. The Markdown must stay alive until the last resolve call that may
        // look into it.
        m_text = markdown;
        m_firstLine = firstLine;
    }

    // Returns the image's address, or an empty string when it is missing. Each distinct reference
    // is worked out once and remembered, missing ones included, so a picture used ten times is
    // stored once and a missing one is warned of and counted once.
    std::string resolve(std::string_view reference) {
        std::string name(trim(reference));
        auto known = m_ids.find(name);
        if (known != m_ids.end())
            return known->second.empty() ? std::string() : "normaris://images/" + known->second;
        std::string id;
        // Only a file of the statute's own folder.
        bool plain = !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                     name != "." && name != "..";
        // With an error code a failed check counts as "not a regular file" and ends in the warning
        // below, where the other overload would throw.
        std::error_code ec;
        if (plain && fs::is_regular_file(m_folder / name, ec)) {
            id = m_statute + "-" + safeName(name);
            // An id over 100 bytes drops the file's name for the number of references seen so far,
            // which keeps two long names apart: the fourth reference, a ".jpg", ends in "-3.jpg".
            if (id.size() > 100)
                id = m_statute + "-" + std::to_string(m_ids.size()) + safeName(fs::path(name).extension().string());
            m_result.images.emplace_back(id, readFile(m_folder / name));
        } else {
            int line = m_firstLine;
            std::size_t at = m_text.find("(" + name + ")");
            if (at != std::string_view::npos)
                line += static_cast<int>(std::count(m_text.begin(), m_text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            m_result.warnings.push_back({{m_file, line}, "Das Bild \"" + name + "\" fehlt; an seiner Stelle steht ein Hinweis"});
            ++m_result.missingImages;
        }
        m_ids.emplace(name, id);
        return id.empty() ? std::string() : "normaris://images/" + id;
    }

private:
    fs::path m_folder;
    std::string m_statute;
    ConvertedStatute& m_result;
    const std::string& m_file;
    std::string_view m_text;
    int m_firstLine = 0;
    std::unordered_map<std::string, std::string> m_ids;  // reference -> id ("" when missing)
};

// The renderer's callbacks for one statute. Besides the citation context it tracks the text
// written just before a list, and a stack with one entry per open list, so that list items can be
// read together with their lead-in.
class Hooks : public MarkdownHooks {
public:
    Hooks(CitationContext context, Images& images) : m_context(context), m_images(images) {}

    // Nothing resets this per page. Whoever turns linking off must turn it on again, as
    // headingHtml and writeMetadata do, or the text that follows loses its citation links.
    void setLinking(bool linking) { m_linking = linking; }
    void setSelf(std::string_view id) { m_context.selfId = id; }
    void setEnabling(bool enabling) { m_context.enabling = enabling; }
    void setLocal(const LocalHeadings* local) { m_context.local = local; }

    void writeText(std::string_view text, std::string& out) override {
        if (m_linking)
            writeCitations(text, m_context, out);
        else
            appendHtmlEscaped(out, text);
        // Only the first piece of text in a table cell counts as its start; beginCell sets the
        // flag again for the next cell.
        m_context.cellStart = false;
        // The limit is tested before appending, so the last piece goes in whole and the buffer can
        // end up longer than 200 bytes.
        if (m_recent.size() < 200)
            m_recent.append(text);
    }
    void beginCell() override {
        m_context.cellStart = true;
        m_recent.clear();
    }
    void beginBlock() override { m_recent.clear(); }
    // A list's items cite the statute their lead-in names.
    void beginList() override {
        // An entry is pushed even when linking is off or no statute is named, because endList
        // removes one entry for every list.
        m_leadIns.push_back(m_linking ? leadInStatute(m_recent, m_context) : noLeadIn);
        listChanged();
    }
    void endList() override {
        if (!m_leadIns.empty())
            m_leadIns.pop_back();
        listChanged();
    }
    std::string imageSource(std::string_view reference) override { return m_images.resolve(reference); }

private:
    // Takes the innermost open list that names a statute. A nested list without a lead-in of its
    // own thus inherits the outer one's, and closing an inner list brings the outer statute back.
    // The collected text is dropped so that a lead-in does not run into the items.
    void listChanged() {
        m_recent.clear();
        m_context.listStatute = noLeadIn;
        for (auto it = m_leadIns.rbegin(); it != m_leadIns.rend(); ++it)
            if (*it != noLeadIn) {
                m_context.listStatute = *it;
                break;
            }
    }

    CitationContext m_context;
    Images& m_images;
    bool m_linking = true;
    std::string m_recent;  // text of the block being written, up to a lead-in's length
    std::vector<int> m_leadIns;
};

// Labels the text of a statute refers to; footnotes nobody refers to are shown
// where they are defined.
void collectReferences(std::string_view markdown, std::set<std::string>& labels) {
    std::size_t at = 0;
    // "[^F1]" yields "F1". A mark without a closing bracket ends the search, since no bracket can
    // follow for a later mark either.
    while ((at = markdown.find("[^", at)) != std::string_view::npos) {
        std::size_t close = markdown.find(']', at);
        if (close == std::string_view::npos)
            break;
        labels.emplace(markdown.substr(at + 2, close - at - 2));
        at = close;
    }
}

// The pointers lead into StatuteFile::footnotes, so that file must outlive this struct and its
// footnotes must not be added to or moved.
struct Footnotes {
    std::unordered_map<std::string, const Footnote*> byLabel;
    std::set<std::string> referenced;
};

// Writes the notes in the order of marks.labels, the first as "1)". It must run after the page's
// text and addUnreferencedNotes, which fill that list; an empty list writes nothing at all.
void writeFootnotes(FootnoteMarks& marks, const Footnotes& notes, Hooks& hooks, std::string& html) {
    if (marks.labels.empty())
        return;
    html += "<div class=\"fussnoten\">\n";
    // Notes may cite further notes; those are numbered on.
    for (std::size_t i = 0; i < marks.labels.size(); ++i) {
        // The list can grow while a note is rendered, hence an index and a size read anew on each
        // pass. A label without a definition keeps its number with nothing after it, so the
        // numbers in the text still match.
        auto it = notes.byLabel.find(marks.labels[i]);
        html += "<div class=\"fussnote\"><span class=\"fnnr\">" + std::to_string(i + 1) + ")</span>";
        if (it != notes.byLabel.end()) {
            renderMarkdown(prepareMarkdown(it->second->text, marks), hooks, html);
        }
        html += "</div>\n";
    }
    html += "</div>\n";
}

// Gives a number to each note defined in this section (-1 for the preamble) that nothing refers
// to, so that writeFootnotes shows it. References are gathered from the preamble, headings and
// bodies only; a note cited just by another note therefore counts as unreferenced here.
void addUnreferencedNotes(int section, const StatuteFile& file, const Footnotes& notes, FootnoteMarks& marks) {
    for (const Footnote& note : file.footnotes)
        if (note.section == section && notes.referenced.count(note.label) == 0)
            marks.number(note.label);
}

std::string headingHtml(std::string_view heading, Hooks& hooks) {
    std::string html;
    // A heading with footnote marks is reduced to plain text, which drops the marks and any
    // emphasis with them; other headings keep their emphasis.
    std::string prepared = heading.find("[^") == std::string_view::npos ? std::string(heading) : plainInline(heading);
    hooks.setLinking(false);
    renderInline(prepared, hooks, html);
    hooks.setLinking(true);
    return html;
}

// "Abschnitt 1" for "Abschnitt 1 - Anwendungsbereich": the path above a topic
// stays short, and its words do not make every paragraph of a section a hit
// of the full-text search for the section's title.
std::string shortLabel(const Section& section) {
    const std::string& title = section.title;
    const std::string& rest = section.designation.rest;
    // For "Abschnitt 1 - Anwendungsbereich" the rest "Anwendungsbereich" is cut from the end, and
    // the loop then strips " -" to leave "Abschnitt 1". Titles without a number, or without text
    // after it, fall through to the version shortened to 40.
    if (!section.designation.key.empty() && !rest.empty() && rest.size() < title.size() &&
        endsWith(title, rest)) {
        std::string label(trim(std::string_view(title).substr(0, title.size() - rest.size())));
        while (!label.empty() && (label.back() == '-' || label.back() == ':' || label.back() == ' '))
            label.pop_back();
        // The en dash is three bytes in UTF-8, so the loop above, which compares single
        // characters, cannot remove it.
        if (endsWith(label, "\xE2\x80\x93"))
            label = std::string(trim(std::string_view(label).substr(0, label.size() - 3)));
        if (!label.empty())
            return label;
    }
    return shortened(title, 40);
}

// Keyword of a heading: its title without the number; not for "(weggefallen)".
std::string headingKeyword(const Section& section) {
    return headingKeywordText(section.designation.key.empty() ? section.title : section.designation.rest);
}

// Children of each section (index + 1; 0 for the statute), in order.
std::vector<std::vector<int>> childrenOf(const StatuteFile& file) {
    std::vector<std::vector<int>> children(file.sections.size() + 1);
    for (std::size_t i = 0; i < file.sections.size(); ++i)
        children[static_cast<std::size_t>(file.sections[i].parent + 1)].push_back(static_cast<int>(i));
    return children;
}

// Writes the children of `parent` as a list, nested to the full depth when recursive. A section
// without children writes nothing, which ends the recursion and avoids empty lists. `ids` and
// `children` must have been built from the same file, as they are indexed by section.
void writeContentsList(const StatuteFile& file, const std::vector<std::string>& ids,
                       const std::vector<std::vector<int>>& children, int parent, std::string& html, bool recursive) {
    const std::vector<int>& list = children[static_cast<std::size_t>(parent + 1)];
    if (list.empty())
        return;
    html += "<ul class=\"inhalt\">\n";
    for (int i : list) {
        html += "<li><a href=\"";
        appendHtmlEscaped(html, ids[static_cast<std::size_t>(i)]);
        html += "\">";
        appendHtmlEscaped(html, file.sections[static_cast<std::size_t>(i)].title);
        html += "</a>";
        if (recursive)
            writeContentsList(file, ids, children, i, html, true);
        html += "</li>\n";
    }
    html += "</ul>\n";
}

// The second character decides: "a12" and "aIV" are articles, while a key that goes on with
// another letter, such as "anl1", is not.
bool isArticleKey(const std::string& key) {
    return key.size() > 1 && key[0] == 'a' && (isDigit(key[1]) || key[1] == 'I' || key[1] == 'V' || key[1] == 'X');
}

// Titles that tell the units of a statute apart: a unit inside an annex names
// the annex ("Anhang 1 Abschnitt 1 - Krane"), a paragraph inside an article
// the article ("Art 247 § 16"); a title that still repeats another names its
// parents until it does not, and one that repeats a sibling's is counted on
// ("(Monatsbeträge in DM) (2)").
std::vector<std::string> sectionTitles(const StatuteFile& file, const std::string& abbreviation) {
    const std::size_t n = file.sections.size();
    std::vector<std::string> owners(n);                  // the annex's or article's label
    std::vector<std::vector<std::string>> parents(n);    // labels of the parents named, innermost first
    std::vector<int> next(n);                            // the parent to name next; -1 when none is left
    std::vector<int> ownerOf(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const Section& s = file.sections[i];
        next[i] = s.parent;
        const int annex = annexOf(file, static_cast<int>(i));
        int owner = -1;
        // The annex takes precedence: a paragraph in an article of an annex is named after the
        // annex. The annex's own heading is not its own owner.
        if (annex >= 0 && annex != static_cast<int>(i))
            owner = annex;
        else if (startsWith(s.designation.key, "p") && s.parent >= 0 &&
                 isArticleKey(file.sections[static_cast<std::size_t>(s.parent)].designation.key))
            owner = s.parent;
        if (owner < 0)
            continue;
        // The skip below leaves ownerOf at -1, so this parent can still be named later if the
        // title turns out to repeat.
        const Section& o = file.sections[static_cast<std::size_t>(owner)];
        // A heading that only repeats its annex's title is named as it stands.
        if (!o.designation.rest.empty() && s.title == o.designation.rest)
            continue;
        std::string label = shortLabel(o);
        // The blank matters: without it a title starting with "Anhang 10" would pass as already
        // naming "Anhang 1".
        if (!startsWith(s.title, label + " "))
            owners[i] = label;
        // Set even when the title already carries the label, so the rounds below do not put the
        // same label in a second time.
        ownerOf[i] = owner;
    }
    // "## § 24" with nothing below it, then "## Leistungshöhe": the title
    // heading is the paragraph's, and is named with its number.
    std::vector<std::string> own(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Section& s = file.sections[i];
        own[i] = s.title;
        // Only an unnumbered heading directly after a bare paragraph heading with the same parent
        // and an empty body takes its number: "§ 24" and "Leistungshöhe" give "§ 24
        // Leistungshöhe".
        if (i == 0 || !s.designation.key.empty())
            continue;
        const Section& before = file.sections[i - 1];
        if (startsWith(before.designation.key, "p") && before.designation.rest.empty() && before.parent == s.parent &&
            trim(before.body).empty())
            own[i] = before.title + " " + s.title;
    }
    // Order is owner, parents from the outside in, then the section's own title. The parents are
    // stored innermost first, hence the reverse walk: owner "Anhang 1", parents "Teil B" and
    // "Abschnitt 2", own "Krane" give "Anhang 1 Abschnitt 2 Teil B Krane".
    auto compose = [&](std::size_t i) {
        std::string title = owners[i];
        for (auto it = parents[i].rbegin(); it != parents[i].rend(); ++it)
            title += (title.empty() ? "" : " ") + *it;
        return title + (title.empty() ? "" : " ") + own[i];
    };
    std::vector<std::string> titles(n);
    for (std::size_t i = 0; i < n; ++i)
        titles[i] = compose(i);
    // Uses are counted before a round changes anything, so all titles of a repeated group gain a
    // parent together, not just the later ones. Each round adds at most one parent per title; the
    // loop stops early once no title changes.
    for (int round = 0; round < 8; ++round) {
        std::unordered_map<std::string, int> uses;
        for (const std::string& title : titles)
            ++uses[title];
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (uses[titles[i]] < 2)
                continue;
            // The owner's label is already in the title, so the walk goes on with the owner's
            // parent.
            if (next[i] >= 0 && next[i] == ownerOf[i])
                next[i] = file.sections[static_cast<std::size_t>(next[i])].parent;
            if (next[i] < 0)
                continue;
            const Section& parent = file.sections[static_cast<std::size_t>(next[i])];
            parents[i].push_back(shortLabel(parent));
            next[i] = parent.parent;
            titles[i] = compose(i);
            changed = true;
        }
        if (!changed)
            break;
    }
    // What still repeats has no parent left to name or has used up the rounds. The first keeps its
    // title; the second and third get " (2)" and " (3)".
    std::unordered_map<std::string, int> seen;
    for (std::string& title : titles)
        if (int count = ++seen[title]; count > 1)
            title += " (" + std::to_string(count) + ")";
    for (std::string& title : titles)
        title = sectionTopicTitle(abbreviation, title);
    return titles;
}

}  // namespace

namespace {

// The line the conversion on this thread has reached: 1 at the start, then the preamble's, then
// each section's heading. convertingLine reads it, so it must be called on the thread that ran
// convertStatute.
thread_local int currentLine = 0;

Footnotes footnotesOf(const StatuteFile& file) {
    Footnotes notes;
    // emplace keeps the first note when a label is defined twice.
    for (const Footnote& note : file.footnotes)
        notes.byLabel.emplace(note.label, &note);
    collectReferences(file.preamble, notes.referenced);
    for (const Section& s : file.sections) {
        collectReferences(s.body, notes.referenced);
        collectReferences(s.heading, notes.referenced);
    }
    return notes;
}

// Annexes that number their own paragraphs or articles.
std::unordered_map<int, LocalHeadings> annexHeadings(const StatuteFile& file, const std::vector<std::string>& ids) {
    std::unordered_map<int, LocalHeadings> annexes;
    for (std::size_t i = 0; i < file.sections.size(); ++i) {
        const std::string& key = file.sections[i].designation.key;
        int annex = annexOf(file, static_cast<int>(i));
        // An annex without paragraphs or articles of its own gets no entry at all, and
        // sectionTopic then passes a null pointer for its sections.
        if (annex < 0 || !annexLocalKind(key))
            continue;
        LocalHeadings& local = annexes[annex];
        local.ids.emplace(key, ids[i]);
        (key[0] == 'p' ? local.paragraphs : local.articles) = true;
    }
    return annexes;
}

// What every page of one statute is written from.
struct PageContext {
    // Nearly all members refer to locals or arguments of convertStatute, so a PageContext must not
    // outlive that call. Passing it as const does not protect the hooks, images and result: the
    // page writers change them through these references.
    const Catalogue& catalogue;
    int statute;
    const StatuteInfo& info;
    const std::string& fileName;
    const StatuteFile& file;
    const std::vector<std::string>& ids;
    const std::vector<std::vector<int>> children;
    const Footnotes& notes;
    Images& images;
    Hooks& hooks;
    ConvertedStatute& result;
};

std::vector<std::string> overviewKeywords(const StatuteInfo& info, const Catalogue& catalogue) {
    std::vector<std::string> keywords = {fitWindows1252(info.abbreviation), fitWindows1252(shortened(info.title, 250))};
    for (std::string& form : citationForms(info))
        keywords.push_back(std::move(form));
    // Empty when there is no such form. The search keeps it from being listed twice if
    // citationForms has already given it.
    std::string numbered = numberedOrdinanceForm(info, catalogue);
    if (!numbered.empty() && std::find(keywords.begin(), keywords.end(), numbered) == keywords.end())
        keywords.push_back(std::move(numbered));
    return keywords;
}

std::vector<build::TopicRecord::CategoryRef> overviewCategories(const StatuteInfo& info, const std::string& statuteTitle) {
    std::vector<build::TopicRecord::CategoryRef> categories;
    // Shortened before the page is appended, so " (S. 42)" at the end is never cut off.
    std::string listTitle = shortened(statuteTitle, 160);
    categories.push_back({kindCategoryKey(info), listTitle});
    if (!info.gazette.empty())
        categories.push_back({gazetteCategoryKey(info), info.page.empty() ? listTitle : listTitle + " (S. " + info.page + ")"});
    return categories;
}

// The metadata table of the overview; the amendments not yet worked in,
// often a long list, in a table of their own after the contents.
void writeMetadata(const PageContext& c, bool amendments, std::string& html) {
    // overviewTopic calls this twice, with false and then true; this one test splits the entries
    // so that each lands in exactly one of the two tables.
    auto amendment = [](const MetadataEntry& entry) { return entry.term == "Änderung durch"; };
    bool any = false;
    for (const MetadataEntry& entry : c.file.metadata) {
        if (amendment(entry) != amendments)
            continue;
        // Heading and table are opened at the first matching entry, so a statute without one gets
        // neither. Linking is turned off here and back on after the loop under the same condition.
        if (!any) {
            if (amendments)
                html += "<h2>Änderungen</h2>\n";
            html += "<table class=\"fundstelle\">\n";
            c.hooks.setLinking(false);
            any = true;
        }
        html += "<tr><th>";
        appendHtmlEscaped(html, entry.term);
        html += "</th><td>";
        std::string value = entry.term == "Ausfertigungsdatum" ? germanDate(entry.value) : entry.value;
        renderInline(value, c.hooks, html);
        html += "</td></tr>\n";
    }
    if (any) {
        c.hooks.setLinking(true);
        html += "</table>\n";
    }
}

// PDF attachments of the folder, taken in and listed.
void writePdfList(const PageContext& c, std::string& html) {
    std::vector<fs::path> pdfFiles;
    std::error_code ec;
    // The error code makes an unreadable folder end the loop instead of throwing; the page then
    // simply has no PDF list.
    for (fs::directory_iterator it(c.info.file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string extension = asciiLower(it->path().extension().string());
        if (extension == ".pdf" && it->is_regular_file(ec))
            pdfFiles.push_back(it->path());
    }
    // The order of a directory iterator is unspecified; sorting gives the same page on every run.
    std::sort(pdfFiles.begin(), pdfFiles.end());
    if (pdfFiles.empty())
        return;
    html += "<h2>Anlagen als PDF</h2>\n<ul class=\"pdf\">\n";
    for (const fs::path& pdf : pdfFiles) {
        // The statute's id in front keeps equally named PDFs of different statutes apart. The link
        // must use this same name, since the file is stored under it.
        std::string name = safeName(c.info.id + "-" + pdf.stem().string());
        c.result.pdfs.emplace_back(name, readFile(pdf));
        html += "<li><a href=\"pdf" + htmlEscaped(name) + "\">";
        appendHtmlEscaped(html, pdf.filename().string());
        html += "</a></li>\n";
    }
    html += "</ul>\n";
}

build::TopicRecord overviewTopic(const PageContext& c) {
    const StatuteInfo& info = c.info;
    const StatuteFile& file = c.file;
    const std::string letter = letterId(info.letter);
    const std::string statuteTitle = statuteTopicTitle(info.abbreviation, info.title);
    build::TopicRecord topic;
    topic.textId = info.id;
    topic.title = statuteTitle;
    topic.inContents = true;
    topic.parentId = letter;
    topic.level = statuteLevel;
    topic.printGroup = info.id;
    topic.where = {c.fileName, 1};
    topic.keywords = overviewKeywords(info, c.catalogue);
    topic.categories = overviewCategories(info, statuteTitle);
    // Must come before anything is rendered, as the hooks write citations with this page as their
    // own.
    c.hooks.setSelf(info.id);

    std::string& html = topic.html;
    html += "<div id=\"nsr\">\n<p class=\"kopfzeile\"><a href=\"";
    html += startTopicId;
    html += "\">Inhalt</a> \xE2\x80\xBA <a href=\"" + letter + "\">";
    html += letterLabel(info.letter);
    html += "</a></p>\n<h1>";
    appendHtmlEscaped(html, info.title);
    if (!info.abbreviation.empty()) {
        html += " <span class=\"abk\">";
        appendHtmlEscaped(html, info.abbreviation);
        html += "</span>";
    }
    html += "</h1>\n</div>\n<div id=\"nsb\" lang=\"de\">\n";
    writeMetadata(c, false, html);
    // A fresh set of marks for each page, so footnote numbers start at 1 on every page.
    FootnoteMarks marks;
    if (!file.preamble.empty()) {
        currentLine = file.preambleLine;
        c.images.setText(file.preamble, file.preambleLine);
        // Before the first heading: the enabling formula, if any.
        c.hooks.setEnabling(true);
        renderMarkdown(prepareMarkdown(file.preamble, marks), c.hooks, html);
        c.hooks.setEnabling(false);
    }
    writePdfList(c, html);
    if (!file.sections.empty()) {
        html += "<h2>Inhalt</h2>\n";
        writeContentsList(file, c.ids, c.children, -1, html, true);
    }
    // The amendments table comes before the footnotes; nothing that could number a mark may follow
    // writeFootnotes.
    writeMetadata(c, true, html);
    addUnreferencedNotes(-1, file, c.notes, marks);
    writeFootnotes(marks, c.notes, c.hooks, html);
    html += "</div>\n";
    return topic;
}

// The heading's own keyword and the terms the section defines; these are
// counted.
std::vector<std::string> sectionKeywords(const Section& s, std::string_view text, std::size_t& definitions) {
    // The heading's own keyword is not counted as a definition, and neither is a defined term that
    // repeats it or an earlier one. `text` is the whole statute's Markdown, not just this
    // section's.
    std::vector<std::string> keywords;
    std::string keyword = headingKeyword(s);
    if (keywordTerm(keyword))
        keywords.push_back(std::move(keyword));
    for (std::string& defined : definedTerms(s.title, s.body, text)) {
        if (!keywordTerm(defined) || std::find(keywords.begin(), keywords.end(), defined) != keywords.end())
            continue;
        keywords.push_back(std::move(defined));
        ++definitions;
    }
    return keywords;
}

// The way back: the statute, then the headings above this one.
void writeBreadcrumb(const PageContext& c, const Section& s, std::string& html) {
    const StatuteInfo& info = c.info;
    // The div and paragraph opened here stay open; sectionTopic closes both after the path and the
    // page heading.
    html += "<div id=\"nsr\">\n<p class=\"kopfzeile\"><a href=\"" + htmlEscaped(info.id) + "\" title=\"";
    appendHtmlEscaped(html, info.title);
    html += "\">";
    appendHtmlEscaped(html, info.abbreviation.empty() ? shortened(info.title, 60) : info.abbreviation);
    html += "</a>";
    // The parents are collected from the inside out and written in reverse, so the outermost
    // heading stands next to the statute.
    std::vector<int> chain;
    for (int p = s.parent; p >= 0; p = c.file.sections[static_cast<std::size_t>(p)].parent)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        html += " \xE2\x80\xBA <a href=\"" + htmlEscaped(c.ids[static_cast<std::size_t>(*it)]) + "\">";
        appendHtmlEscaped(html, shortLabel(c.file.sections[static_cast<std::size_t>(*it)]));
        html += "</a>";
    }
}

// Builds the page of section i. The shared hooks and images still hold the previous page's
// settings, so self, enabling, local headings and image text are all set anew before the first
// rendering; leaving one out would apply another section's value.
build::TopicRecord sectionTopic(const PageContext& c, std::size_t i, const std::string& title, std::string_view text,
                                const std::unordered_map<int, LocalHeadings>& annexes) {
    const StatuteFile& file = c.file;
    const Section& s = file.sections[i];
    currentLine = s.line;
    build::TopicRecord topic;
    topic.textId = c.ids[i];
    topic.title = title;
    const int annex = annexOf(file, static_cast<int>(i));
    topic.inContents = true;
    topic.parentId = s.parent < 0 ? c.info.id : c.ids[static_cast<std::size_t>(s.parent)];
    topic.level = sectionLevel(c.statute, s.depth);
    topic.printGroup = c.info.id;
    topic.where = {c.fileName, s.line};
    topic.htmlFirstLine = 0;
    topic.keywords = sectionKeywords(s, text, c.result.definitions);
    c.hooks.setSelf(c.ids[i]);
    c.hooks.setEnabling(s.designation.key == "ein");
    // For main text the annex is -1, which is never a key of the map, so the lookup fails and the
    // hooks get a null pointer.
    auto local = annexes.find(annex);
    c.hooks.setLocal(local == annexes.end() ? nullptr : &local->second);
    c.images.setText(s.body, s.bodyLine);

    std::string& html = topic.html;
    writeBreadcrumb(c, s, html);
    html += "</p>\n<h1>" + headingHtml(s.heading, c.hooks) + "</h1>\n</div>\n<div id=\"nsb\" lang=\"de\">\n";
    FootnoteMarks marks;
    renderMarkdown(prepareMarkdown(s.body, marks), c.hooks, html);
    // Lists only the direct children; the whole tree is on the overview page.
    writeContentsList(file, c.ids, c.children, static_cast<int>(i), html, false);
    addUnreferencedNotes(static_cast<int>(i), file, c.notes, marks);
    writeFootnotes(marks, c.notes, c.hooks, html);
    html += "</div>\n";
    return topic;
}

}  // namespace

// Finds paragraphs by the wording of their bodies, so the file must have been parsed with bodies;
// otherwise the set is empty. Paragraphs inside annexes have an empty key and are passed over.
std::unordered_set<std::string> empoweringParagraphs(const StatuteFile& file) {
    std::unordered_set<std::string> empowering;
    const std::vector<std::string> keys = citableKeys(file);
    for (std::size_t i = 0; i < file.sections.size(); ++i) {
        const std::string& body = file.sections[i].body;
        if (!keys[i].empty() && startsWith(keys[i], "p") &&
            (body.find("durch Rechtsverordnung") != std::string::npos || body.find("ermächtigt") != std::string::npos))
            empowering.insert(keys[i]);
    }
    return empowering;
}

// The preamble serves unless a section has the key "ein"; with several, the last one wins. The
// result is a view into `file` and is valid only as long as the file is.
std::string_view enablingFormula(const StatuteFile& file) {
    std::string_view formula = file.preamble;
    for (const Section& section : file.sections)
        if (section.designation.key == "ein")
            formula = section.body;
    return formula;
}

int convertingLine() { return currentLine; }

// `statute` is an index into the catalogue and is not checked. A file in the wrong form gives a
// result with one error and no topics; other exceptions pass through to the caller, who can ask
// convertingLine how far the work had come.
ConvertedStatute convertStatute(const Catalogue& catalogue, int statute, std::string_view text) {
    currentLine = 1;
    ConvertedStatute result;
    const StatuteInfo& info = catalogue.statutes[static_cast<std::size_t>(statute)];
    const std::string fileName = info.file.string();
    result.markdownBytes = text.size();

    StatuteFile file;
    try {
        file = parseStatuteFile(text, true);
    } catch (const StatuteFormatError& e) {
        result.errors.push_back({{fileName, e.line()}, e.what()});
        return result;
    }
    const std::vector<std::string> ids = sectionIds(file, info.id);
    const Footnotes notes = footnotesOf(file);

    Images images(info.file.parent_path(), info.id, result, fileName);
    CitationContext context{&catalogue, statute, {}};
    // An ordinance's own paragraphs that empower further ordinances, and the
    // act its enabling formula names.
    std::unordered_set<std::string> empowering;
    // The set is declared outside this block because the context keeps a pointer to it that the
    // hooks use on every page. enablingActOf is called last, so it already sees the ordinance flag
    // and the set.
    if (info.kind == "Verordnungen") {
        context.ordinance = true;
        empowering = empoweringParagraphs(file);
        context.empowering = &empowering;
        context.enablingAct = enablingActOf(enablingFormula(file), context);
    }
    // Hooks takes a copy of the context, so later changes to `context` would not reach the pages.
    Hooks hooks(context, images);
    const std::unordered_map<int, LocalHeadings> annexes = annexHeadings(file, ids);

    const PageContext pages{catalogue, statute, info, fileName, file, ids, childrenOf(file), notes, images, hooks, result};
    // The overview is the first topic; the sections follow in file order, with ids and titles
    // matched to them by index.
    result.topics.push_back(overviewTopic(pages));
    // One topic per heading.
    const std::vector<std::string> titles = sectionTitles(file, info.abbreviation);
    for (std::size_t i = 0; i < file.sections.size(); ++i)
        result.topics.push_back(sectionTopic(pages, i, titles[i], text, annexes));
    return result;
}

}  // namespace normaris::import

// Link figures by form of citation, read from a finished library; the shape
// of its contents is counted in the same pass.

#include <array>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "store/StatuteTitle.h"
#include "text/Ascii.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/LibraryReader.h"
#include "tools/fidelity/Structure.h"
#include "tools/fidelity/Words.h"
#include "tools/import/Importer.h"
#include "tools/import/TextUtil.h"

namespace fs = std::filesystem;

namespace normaris::import {

using namespace fidelity;

namespace {

// Two UTF-8 bytes. Offsets in this code count bytes, so the sign fills two places, and
// citationBefore steps back by 2 to reach the first of a pair.
constexpr std::string_view section = "\xC2\xA7";

// Where the last "§" before `at` in the same clause starts, or npos: at most
// 120 bytes back, not across ";" or the end of a sentence.
std::size_t citationBefore(const std::string& text, std::size_t at) {
    // Clamped at 0, because the unsigned subtraction would wrap near the start of the text.
    std::size_t from = at > 120 ? at - 120 : 0;
    std::size_t found = text.rfind(section, at);
    if (found == std::string::npos || found < from)
        return std::string::npos;
    // A colon with a space, or " vom ", between the sign and the name also breaks the connection;
    // the name then counts as having no citation.
    std::string_view between = std::string_view(text).substr(found, at - found);
    if (between.find(';') != std::string_view::npos || between.find(": ") != std::string_view::npos ||
        between.find(" vom ") != std::string_view::npos)
        return std::string::npos;
    // "§§" starts at its first sign.
    if (found >= 2 && text.compare(found - 2, 2, section) == 0)
        found -= 2;
    // This is the offset that countAt looks up among the link starts, so it has to be the first
    // byte of the citation. In "§ 11 des Sechsten Buches Sozialgesetzbuch" the name stands at byte
    // 26 and the result is 0.
    return found;
}

// Skips the spaces left of `at`, then runs back to the next space or "(". `begin` receives the
// word's start, so calls can be chained to walk leftwards; `at` is a copy, so the same variable
// may serve as both. At the start of the text the word is empty. The view points into `text`.
std::string_view wordBefore(const std::string& text, std::size_t at, std::size_t& begin) {
    std::size_t end = at;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    begin = end;
    while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '(')
        --begin;
    return std::string_view(text).substr(begin, end - begin);
}

// A hyphen does not end the word, so "Bundes-Immissionsschutzgesetzes" stays whole, as the table
// of common acts needs it.
std::string_view wordAt(const std::string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != ';' && text[end] != ')' &&
           text[end] != '.')
        ++end;
    return std::string_view(text).substr(at, end - at);
}

// A test of shape, not a list of numerals: "Sechsten" and "Drittes" pass, but so does another
// capitalised word with such an ending. That is why sgbNames also asks for "Buch" beside it.
bool ordinal(std::string_view word) {
    return word.size() > 4 && capitalised(word) &&
           (endsWith(word, "tes") || endsWith(word, "ten") || endsWith(word, "tem") || endsWith(word, "ter"));
}

// A word as the name tables compare it: lower case, without "es"/"s".
std::string stem(std::string_view word) {
    // "es" is tried before "s", otherwise "Gesetzes" would end as "gesetze". So
    // "Aufenthaltsgesetzes" gives "aufenthaltsgesetz" and "Gesetzbuchs" gives "gesetzbuch". Names
    // from titles and words from the text both pass through here, so they meet at the same key
    // even where the ending belonged to the word.
    std::string lower = germanLower(word);
    if (endsWith(lower, "es") && lower.size() > 6)
        lower.resize(lower.size() - 2);
    else if (endsWith(lower, "s") && lower.size() > 6)
        lower.pop_back();
    return lower;
}

// Expects the result of stem(): the endings are lower case and without a genitive, so "gesetzes"
// would fail. "verordnung" passes through "ordnung".
bool normWord(std::string_view lower) {
    for (std::string_view ending : {"gesetz", "gesetzbuch", "ordnung"})
        if (endsWith(lower, ending))
            return true;
    return false;
}

// "... des Berufsbildungsgesetzes vom 14. August 1969", "... in der am 1.
// Januar 2017 geltenden Fassung", "a. F.": a citation that says which
// version it means, which stays text unless that is the one in force.
bool dated(const std::string& text, std::size_t after) {
    // The clamp lets a caller pass npos for "no name to look behind": the rest is then empty and
    // the citation counts as undated.
    std::string_view rest = std::string_view(text).substr(std::min(after, text.size()));
    while (!rest.empty() && rest[0] != ' ' && rest[0] != '\n')
        rest.remove_prefix(1);  // the rest of the name
    // Line breaks and runs of blanks must not hide a mark, and the space put in front supplies the
    // one each mark begins with.
    const std::string window = " " + collapseWhitespace(rest.substr(0, 80));
    std::string_view words = window;
    // "(SGB IV) in der Fassung": one parenthesis between.
    if (startsWith(words, " (")) {
        // In " (SGB IV) in der Fassung" the parenthesis closes at 8, and what remains starts with
        // " in der ". One that closes at 40 or later stays in place, so no mark can match.
        std::size_t close = words.find(')');
        if (close != std::string_view::npos && close < 40)
            words.remove_prefix(close + 1);
    }
    // Only the words directly after the name count; a "vom" further on may belong to something
    // else.
    for (std::string_view mark : {" vom ", " in der ", " in seiner ", " a. F.", " a.F.", " alter Fassung", " i. d. F."})
        if (startsWith(words, mark))
            return true;
    return false;
}

// The tally of one form of citation, with the limit on the examples it keeps.
struct Counter {
    Counter(std::string name, std::size_t examples) : examples(examples) { form.form = std::move(name); }

    CitationForm form;
    std::size_t examples;
    // `at` is where the citation starts, `after` where the name of the act stands. A dated
    // citation leaves before `cited` is raised, so the two groups never overlap, and it gives no
    // example even when unlinked.
    void count(bool linked, const std::string& text, std::size_t at, const std::string& id, std::size_t after) {
        if (dated(text, after)) {
            ++form.dated;
            form.datedLinked += linked ? 1 : 0;
            return;
        }
        ++form.cited;
        if (linked) {
            ++form.linked;
        } else if (form.unlinked.size() < examples) {
            auto [from, to] = around(text, at, at, 40, 110);
            form.unlinked.push_back(id + ": " + collapseWhitespace(text.substr(from, to - from)));
        }
    }
};

// How many overview titles start with each word (its stem), the words
// after the abbreviation.
std::unordered_map<std::string, int> firstWordCounts(const fidelity::LibraryFile& library) {
    // An id without a dot is a statute's overview. All overviews are counted, not only those with
    // a year, so that a name shared with a yearless statute does not pass for unique in
    // namesOfTitle. A title without the dash is counted from its beginning.
    std::unordered_map<std::string, int> firstWords;
    build::Statement all = library.prepare("SELECT t.topic_title FROM topics AS t JOIN topic_ids AS i "
                                           "ON i.topicID = t.topicID WHERE instr(i.topic_textID, '.') = 0");
    while (all.step()) {
        std::string title = all.text(0);
        std::size_t dash = title.find(statuteTitleDash);
        std::vector<std::string_view> words =
            splitWords(std::string_view(title).substr(dash == std::string::npos ? 0 : dash + statuteTitleDash.size()));
        if (!words.empty())
            ++firstWords[stem(words[0])];
    }
    return firstWords;
}

// Built once by statuteNames and then only read while the topics are scanned.
struct StatuteNames {
    // Statutes whose abbreviation carries a year, by the names their titles
    // give: stem -> statute id, empty where two statutes share the name.
    std::unordered_map<std::string, std::string> yearNames;
    std::unordered_map<std::string, std::string> titles;  // statute id -> overview title

    const std::string& title(const std::string& statute) const {
        // Static, because the function returns a reference that must outlive the call when the
        // statute is unknown.
        static const std::string none;
        auto it = titles.find(statute);
        return it == titles.end() ? none : it->second;
    }
};

// The names a title "ABK 2015 – Name (Kurzname)" gives its statute.
std::vector<std::string> namesOfTitle(std::string_view full, std::unordered_map<std::string, int>& firstWords) {
    // `full` is the part after the dash. A name comes from the last parenthesis if it is a single
    // word once " - " and what follows are cut: "(Aufenthaltsgesetz - AufenthG)" gives
    // "Aufenthaltsgesetz". The first word is a name only if no other overview title starts with
    // its stem, which rules out a "Gesetz" that opens several titles. The same name may be
    // returned twice.
    std::vector<std::string> names;
    std::size_t open = full.rfind('('), close = full.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        std::string_view inner = full.substr(open + 1, close - open - 1);
        inner = inner.substr(0, inner.find(" - "));
        if (inner.find(' ') == std::string_view::npos)
            names.emplace_back(inner);
    }
    std::vector<std::string_view> words = splitWords(full);
    if (!words.empty() && firstWords[stem(words[0])] == 1)
        names.emplace_back(words[0]);
    return names;
}

StatuteNames statuteNames(const fidelity::LibraryFile& library) {
    std::unordered_map<std::string, int> firstWords = firstWordCounts(library);
    StatuteNames result;
    build::Statement overviews =
        library.prepare("SELECT i.topic_textID, t.topic_title FROM topics AS t JOIN topic_ids AS i "
                        "ON i.topicID = t.topicID WHERE instr(i.topic_textID, '.') = 0");
    while (overviews.step()) {
        std::string id = overviews.text(0), title = overviews.text(1);
        // Stored before the checks below, so that statutes without a year have their title here
        // too.
        result.titles[id] = title;
        std::size_t dash = title.find(statuteTitleDash);
        // Keeps both dash - 4 and dash - 5 from wrapping. In "ABK 2015" followed by the dash, the
        // dash is at 8, the year at 4 to 7 and the space at 3.
        if (dash == std::string::npos || dash < 5)
            continue;
        std::string_view year = std::string_view(title).substr(dash - 4, 4);
        if (title[dash - 5] != ' ' || !std::all_of(year.begin(), year.end(), isDigit))
            continue;
        for (const std::string& name :
             namesOfTitle(std::string_view(title).substr(dash + statuteTitleDash.size()), firstWords)) {
            std::string key = stem(name);
            // The length keeps out a bare "gesetz" (6) or "ordnung" (7), which would match nearly
            // any act.
            if (normWord(key) && key.size() > 8) {
                auto [it, inserted] = result.yearNames.emplace(key, id);
                // The same name twice from one title is no conflict. For two statutes the entry is
                // emptied rather than erased: an erased one could be claimed by a third statute,
                // whereas an empty id differs from every real one and stays empty.
                if (!inserted && it->second != id)
                    it->second.clear();
            }
        }
    }
    return result;
}

// Entries must have the form stem() gives and an ending normWord() accepts, or they never match.
// The two-word entry is the key that namedActs puts together itself. The number 20 also stands in
// the label in linkFigures.
const std::array<std::string_view, 20> commonActs = {
    "bürgerlichen gesetzbuch", "zivilprozessordnung", "strafgesetzbuch", "abgabenordnung", "handelsgesetzbuch",
    "strafprozessordnung", "grundgesetz", "einkommensteuergesetz", "gewerbeordnung", "verwaltungsverfahrensgesetz",
    "gerichtsverfassungsgesetz", "aktiengesetz", "umsatzsteuergesetz", "baugesetzbuch", "arbeitsgerichtsgesetz",
    "insolvenzordnung", "betriebsverfassungsgesetz", "bundes-immissionsschutzgesetz", "verwaltungsgerichtsordnung",
    "kreislaufwirtschaftsgesetz"};

// linkFigures fills these by position, so the order here must match its list of labels.
struct Counters {
    Counter sgbName, sgbAbbreviation, yearNamed, ordinance, common;
};

// The citations of one topic's text, each counted by its form.
class CitationScan {
public:
    // Keeps references to the text, the topic and the counters, so all three must outlive the
    // scan. Only the starts of links are kept: a citation counts as linked when a link begins
    // exactly at its first byte.
    CitationScan(const LinkedText& linked, const Topic& topic, Counters& counters)
        : m_text(linked.text), m_topic(topic), m_counters(counters) {
        for (const LinkedText::Link& link : linked.links)
            m_starts.insert(link.begin);
    }

    void sgbNames();
    void sgbAbbreviations();
    void ordinances();
    void namedActs(const StatuteNames& names);

private:
    // `anchor`: where the name of the statute stands (its end, for the
    // words after it).
    void countAt(Counter& counter, std::size_t at, std::size_t anchor) {
        // A name without a "§" before it is no citation and is dropped here, so callers can pass
        // on the result of citationBefore unchecked.
        if (at != std::string::npos)
            counter.count(m_starts.count(at) > 0, m_text, at, m_topic.id, anchor);
    }

    const std::string& m_text;
    const Topic& m_topic;
    Counters& m_counters;
    std::unordered_set<std::size_t> m_starts;
};

// Accepts the ordinal on either side: "Sechsten Buches Sozialgesetzbuch", also with "des" between,
// and "Sozialgesetzbuch Sechstes Buch". In the first, wordBefore yields "Buches" and then
// "Sechsten". Without an ordinal the book is unknown and nothing is counted.
void CitationScan::sgbNames() {
    const std::string& text = m_text;
    for (std::size_t at = text.find("Sozialgesetzbuch"); at != std::string::npos;
         at = text.find("Sozialgesetzbuch", at + 16)) {
        std::size_t begin = 0;
        std::string_view word = wordBefore(text, at, begin);
        if (word == "des")
            word = wordBefore(text, begin, begin);
        bool named = false;
        if (isOneOf(word, {"Buch", "Buches", "Buchs"}))
            named = ordinal(wordBefore(text, begin, begin));
        else if (ordinal(wordAt(text, at + 17)))
            named = text.compare(at + 17 + wordAt(text, at + 17).size(), 5, " Buch") == 0;
        if (named)
            countAt(m_counters.sgbName, citationBefore(text, at), at);
    }
}

void CitationScan::sgbAbbreviations() {
    const std::string& text = m_text;
    for (std::size_t at = text.find("SGB "); at != std::string::npos; at = text.find("SGB ", at + 4)) {
        std::size_t end = at + 4;
        while (end < text.size() && (text[end] == 'I' || text[end] == 'V' || text[end] == 'X'))
            ++end;
        // Needs at least one numeral letter and no letter or digit after it: in "SGB Verfahren"
        // the "V" is followed by "e", so it is passed over.
        if (end == at + 4 || (end < text.size() && text::isAlnum(text[end])))
            continue;
        countAt(m_counters.sgbAbbreviation, citationBefore(text, at), at);
    }
}

void CitationScan::ordinances() {
    const std::string& text = m_text;
    for (std::string_view lead : {"Rechtsverordnung nach ", "Rechtsverordnungen nach "})
        for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + lead.size())) {
            std::size_t p = at + lead.size();
            // Here the sign follows the lead directly, so its place is known without
            // citationBefore. With npos as anchor these citations always count as undated.
            if (text.compare(p, section.size(), section) == 0)
                countAt(m_counters.ordinance, p, std::string::npos);
        }
}

// Names: "des Aufenthaltsgesetzes", "der Zivilprozessordnung", "des
// Bürgerlichen Gesetzbuchs".
void CitationScan::namedActs(const StatuteNames& names) {
    const std::string& text = m_text;
    // Each space may begin a name. The cheap tests of length and capital come first, so that
    // stem() builds a string for few words only.
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
        std::string_view word = wordAt(text, at + 1);
        if (word.size() < 8 || !capitalised(word))
            continue;
        std::size_t begin = 0;
        std::string_view article = wordBefore(text, at, begin);
        std::string key = stem(word);
        if (!normWord(key))
            continue;
        // "Gesetzbuch" alone names no act. In "des Bürgerlichen Gesetzbuchs" the word before is
        // the adjective, so the article is one word further left, and `begin` moves there with it.
        if (key == "gesetzbuch") {
            std::string_view adjective = article;
            article = wordBefore(text, begin, begin);
            if (adjective != "Bürgerlichen")
                continue;
            key = "bürgerlichen gesetzbuch";
        }
        if (!isOneOf(article, {"des", "der"}))
            continue;
        auto year = names.yearNames.find(key);
        // Left out are names that two statutes share and a statute that cites itself by name.
        if (year != names.yearNames.end() && !year->second.empty() && year->second != m_topic.statute)
            countAt(m_counters.yearNamed, citationBefore(text, begin), at + 1);
        // Not an alternative to the test above: an act found in both tables is counted in both
        // forms, so the forms must not be added up.
        if (std::find(commonActs.begin(), commonActs.end(), key) != commonActs.end())
            countAt(m_counters.common, citationBefore(text, begin), at + 1);
    }
}

}  // namespace

FormReport linkFigures(const fs::path& path, std::size_t examples) {
    fidelity::LibraryFile library(path);
    const StatuteNames names = statuteNames(library);
    Counters counters{{"SGB mit Namen (\xC2\xA7 11 des Sechsten Buches Sozialgesetzbuch)", examples},
                      {"SGB mit Abkürzung (\xC2\xA7 11 SGB VI)", examples},
                      {"Gesetz mit Jahr in der Abkürzung, mit Namen (\xC2\xA7 43 des Aufenthaltsgesetzes)", examples},
                      {"Rechtsverordnung nach \xC2\xA7 N", examples},
                      {"20 häufige Gesetze mit Namen (BGB, ZPO, StGB, AO ...)", examples}};
    FormReport report;
    std::map<std::string, std::vector<std::string>> byTitle;  // title -> parents

    // The left joins keep topics that have no place in the navigation. inflateTopic expects the
    // length in the column after the text, and the fixed order makes the examples the same on each
    // run.
    build::Statement topics = library.prepare(
        "SELECT i.topic_textID, t.topic_title, t.topic, t.length, p.topic_textID, pt.topic_title FROM topics AS t "
        "JOIN topic_ids AS i ON i.topicID = t.topicID LEFT JOIN navigation AS n ON n.topicID = t.topicID "
        "LEFT JOIN topic_ids AS p ON p.topicID = n.parent_topicID "
        "LEFT JOIN topics AS pt ON pt.topicID = n.parent_topicID "
        "ORDER BY t.topicID");
    while (topics.step()) {
        Topic topic{topics.text(0), topics.text(1), topics.text(4), topics.text(5), {}};
        const std::size_t dot = topic.id.find('.');
        // Overviews give their titles through statuteNames but are not scanned themselves. For the
        // others the part before the first dot is the statute.
        if (dot == std::string::npos)
            continue;
        topic.statute = topic.id.substr(0, dot);
        byTitle[topic.title].push_back(topic.parent);
        checkAnnex(topic, names.title(topic.statute), examples, report.structure);

        std::string html, reason;
        // A damaged topic ends the whole run, since figures without it would look complete.
        if (!fidelity::inflateTopic(topics, 2, html, reason))
            throw ImportError("Das Thema " + topic.id + " ist beschädigt: " + reason);
        countLetteredOutside(html, topic, examples, report.structure);

        const LinkedText linked = linkedText(html);
        CitationScan scan(linked, topic, counters);
        scan.sgbNames();
        scan.sgbAbbreviations();
        scan.ordinances();
        scan.namedActs(names);
    }
    // Only possible after the loop: whether a title repeats is known once all topics are read.
    countRepeatedTitles(byTitle, examples, report.structure);
    // This list sets the order of the forms in the report. The counters are emptied by the move.
    for (Counter* counter : {&counters.sgbName, &counters.sgbAbbreviation, &counters.yearNamed, &counters.ordinance,
                             &counters.common})
        report.forms.push_back(std::move(counter->form));
    return report;
}

}  // namespace normaris::import

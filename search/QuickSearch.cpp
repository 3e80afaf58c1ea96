#include "search/QuickSearch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "search/ResultLines.h"
#include "search/SearchRules.h"
#include "store/Citation.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "store/QuickTitles.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace search {

namespace {

// More terms add little to a ranking and much to the query.
constexpr std::size_t maxTerms = 8;
constexpr std::size_t maxQueryLength = 300;

unsigned char lowerAnsi(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

std::string lowerText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(lowerAnsi(static_cast<unsigned char>(c)));
    return out;
}

bool isWordChar(unsigned char c) { return c != '_' && isTermCharacter(c); }

bool hasDigit(std::string_view word)
{
    return std::any_of(word.begin(), word.end(), normaris::text::isDigit);
}

// German function words carry nothing a paragraph is found by.
bool isStopWord(const std::string& lower)
{
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set;
        for (const char* w :
             {"der", "die", "das", "des", "dem", "den", "und", "oder", "von", "vom", "für", "im", "in", "zu",
              "zum", "zur", "bei", "beim", "mit", "ein", "eine", "einer", "eines", "einem", "einen", "auf", "an",
              "am", "aus", "als", "ist", "sind", "nach", "über", "um", "wie", "was", "wann", "wer", "wo",
              "welche", "welcher", "welches", "muss", "darf", "kann", "wird", "werden", "ab", "bis", "durch",
              "gegen", "ohne", "unter", "vor", "sich", "es", "er", "sie", "man", "auch", "nicht", "noch"})
            set.insert(ansi(w));
        return set;
    }();
    return words.count(lower) != 0;
}

// Words a citation is written with, not searched for: "Art.", "Abs.", "Nr.".
bool isCitationWord(const std::string& lower, bool dotFollows)
{
    if (lower == "art" || lower == "abs" || lower == "nr" || lower == "s" || lower == "buchst" || lower == "lit")
        return dotFollows;
    return lower == "absatz" || lower == "satz" || lower == "nummer";
}

// Calls f(begin, end) for each run of word characters.
template <typename F>
void forEachWord(std::string_view text, F f)
{
    for (std::size_t i = 0; i < text.size();) {
        if (!isWordChar(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < text.size() && isWordChar(static_cast<unsigned char>(text[i])))
            ++i;
        f(begin, i);
    }
}

void addUnique(std::vector<std::string>& list, const std::string& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// The spellings a German text may use for a word: ß and ss, ä and ae, ...
std::vector<std::string> spellings(const std::string& word)
{
    std::vector<std::string> out{word};
    const std::string sz = ansi("ß"), ae = ansi("ä"), oe = ansi("ö"), ue = ansi("ü");
    std::string folded = word;
    const auto add = [&](const std::string& variant) {
        if (variant != word)
            addUnique(out, variant);
    };
    add(replaceAll(word, sz, "ss"));
    add(replaceAll(word, "ss", sz));
    // "ue" stands for ü except after a vowel or q ("Feuer", "quer").
    std::string umlauts = word;
    for (const auto& [plain, umlaut] : {std::pair<const char*, std::string>{"ae", ae}, {"oe", oe}, {"ue", ue}}) {
        std::string next;
        for (std::size_t i = 0; i < umlauts.size(); ++i) {
            const bool afterVowel = i > 0 && std::string_view("aeiouq").find(umlauts[i - 1]) != std::string_view::npos;
            if (umlauts.compare(i, 2, plain) == 0 && !afterVowel) {
                next += umlaut;
                ++i;
            } else {
                next += umlauts[i];
            }
        }
        umlauts = next;
    }
    add(umlauts);
    add(replaceAll(umlauts, "ss", sz));
    return out;
}

// A light German stemmer: the word without its inflection ending, kept long
// enough to stay a word of its own as a prefix.
std::string stemOf(const std::string& word)
{
    if (hasDigit(word))
        return word;
    for (const char* ending : {"ern", "en", "er", "es", "e", "n", "s"}) {
        const std::size_t n = std::strlen(ending);
        if (word.size() >= n + 4 && word.compare(word.size() - n, n, ending) == 0)
            return word.substr(0, word.size() - n);
    }
    return word;
}

std::string quoted(const std::string& ansiWords, bool prefix)
{
    return '"' + utf8(ansiWords) + (prefix ? "*\"" : "\"");
}

QuickTerm wordTerm(const std::string& lower)
{
    QuickTerm term;
    term.text = lower;
    const std::vector<std::string> all = spellings(lower);
    for (const std::string& spelling : all) {
        term.exact.push_back(quoted(spelling, false));
        // Inflected forms count as the word itself; compounds only as forms.
        const std::string stem = stemOf(spelling);
        if (!hasDigit(stem) && stem.size() >= 4 && all.size() <= 2) {
            for (const char* ending : {"", "e", "en", "n", "s", "es", "er", "ern"})
                if (stem + ending != spelling)
                    addUnique(term.exact, quoted(stem + ending, false));
        }
        if (stem.size() >= 4 && !hasDigit(stem)) {
            addUnique(term.forms, quoted(stem, true));
            addUnique(term.marks, stem);
        } else {
            addUnique(term.marks, spelling);
        }
    }
    return term;
}

QuickTerm phraseTerm(const std::vector<std::string>& words)
{
    QuickTerm term;
    term.phrase = true;
    for (const std::string& w : words)
        term.text += (term.text.empty() ? "" : " ") + w;
    term.exact.push_back(quoted(term.text, false));
    const std::string& last = words.back();
    const std::string stem = stemOf(last);
    if (stem.size() >= 4 && !hasDigit(stem)) {
        std::string prefix = term.text.substr(0, term.text.size() - last.size()) + stem;
        term.forms.push_back(quoted(prefix, true));
    }
    for (const std::string& w : words)
        addUnique(term.marks, w.size() >= 3 || hasDigit(w) ? stemOf(w) : w);
    return term;
}

// Looks like a statute's abbreviation: "BGB", "BetrSichV", "GG", "StVO".
bool abbreviationShaped(const std::string& word)
{
    int upper = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (lowerAnsi(c) != c)
            ++upper;
    }
    return word.size() >= 2 && upper >= 2;
}

}  // namespace

QuickQuery parseQuickQuery(const std::string& input)
{
    QuickQuery query;
    query.text = input.substr(0, std::min(input.size(), maxQueryLength));
    const std::string& text = query.text;

    // Words, and whether each is tied to the one before by a hyphen, slash or
    // dot without blanks ("CE-Kennzeichnung", "2014/68/EU").
    struct Word {
        std::string original;
        std::string lower;
        bool joined = false;
        bool dotFollows = false;
    };
    std::vector<Word> words;
    forEachWord(text, [&](std::size_t begin, std::size_t end) {
        Word word;
        word.original = text.substr(begin, end - begin);
        word.lower = lowerText(word.original);
        word.joined = !words.empty() && begin >= 2 && std::string_view("-/.").find(text[begin - 1]) != std::string_view::npos &&
                      isWordChar(static_cast<unsigned char>(text[begin - 2]));
        word.dotFollows = end < text.size() && text[end] == '.';
        words.push_back(std::move(word));
    });

    // Pieces: runs of joined words, others one by one; citation words out.
    std::vector<std::vector<std::string>> pieces;
    std::vector<std::string> originals;
    for (const Word& word : words) {
        if (word.joined && !pieces.empty()) {
            pieces.back().push_back(word.lower);
            continue;
        }
        if (isCitationWord(word.lower, word.dotFollows))
            continue;
        pieces.push_back({word.lower});
        originals.push_back(word.original);
    }
    if (!pieces.empty() && pieces.front().size() == 1 && abbreviationShaped(originals.front()))
        query.leadingWord = originals.front();

    // Function words out, unless nothing else is left.
    std::vector<std::vector<std::string>> kept;
    for (const auto& piece : pieces)
        if (piece.size() > 1 || !isStopWord(piece.front()))
            kept.push_back(piece);
    if (kept.empty())
        kept = pieces;

    // A number or a short word belongs to the word before it ("Zone 1",
    // "Anhang 2"), or after it when it comes first.
    std::vector<std::vector<std::string>> grouped;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto& piece = kept[k];
        const bool small = piece.size() == 1 && (piece.front().size() < 3 || hasDigit(piece.front()));
        if (small && !grouped.empty() && !(k == 1 && !query.leadingWord.empty())) {
            grouped.back().push_back(piece.front());
        } else if (small && k + 1 < kept.size() && kept[k + 1].size() == 1 &&
                   !(k == 0 && !query.leadingWord.empty())) {
            grouped.push_back({piece.front(), kept[k + 1].front()});
            ++k;
        } else {
            grouped.push_back(piece);
        }
    }
    for (const auto& piece : grouped) {
        if (query.terms.size() == maxTerms)
            break;
        query.terms.push_back(piece.size() == 1 ? wordTerm(piece.front()) : phraseTerm(piece));
    }
    return query;
}

namespace {
void appendEscaped(std::string& out, std::string_view text);
}

std::string quickExpression(const std::vector<QuickTerm>& terms)
{
    // No column filter: SQLite's FTS3/4 parser drops (or, in parentheses,
    // ignores) the column of a quoted phrase. The hits are read by column
    // from matchinfo instead.
    std::string expression;
    const std::string prefix;
    for (const QuickTerm& term : terms) {
        for (const auto* items : {&term.exact, &term.forms})
            for (const std::string& item : *items)
                expression += (expression.empty() ? "" : " OR ") + prefix + item;
    }
    return expression;
}

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    appendEscaped(out, text);
    return out;
}

void interruptQuickSearch(CppSQLite3DB& db)
{
    if (db.handle())
        sqlite3_interrupt(db.handle());
}

// ---------------------------------------------------------------------------

namespace {

constexpr double k1 = 1.2;
constexpr double lengthWeight = 0.5;   // BM25's b
constexpr double formWeight = 0.4;     // a hit of an inflected or compound form, beside one of the word
constexpr double titleWeight = 2.0;    // a word of the topic's own title, in idf units
constexpr double titleFormWeight = 0.7; // a compound of the word in a title: "Mitbestimmungsrechte"
constexpr double headsWeight = 0.8;    // a word of a heading above it
constexpr double overviewWeight = 0.5; // a statute's own page lists all its headings
constexpr double containerWeight = 0.7; // a part or title lists the headings under it
constexpr double sizeWeight = 0.08;     // a big statute is more often the one meant
constexpr int rerankCount = 400;

struct TermStats {
    float exact = 0;
    float forms = 0;
    float title = 0;  // 1: the word, formWeight: a form of it
    float heads = 0;
};

struct Doc {
    int id = 0;
    double score = 0;
    int covered = 0;
    int group = 0;
    float titleLength = 0;  // words of the title, abbreviation and number included
    TermStats terms[maxTerms];
};

// The first varint of an FTS4 docsize blob: the length of column 0.
std::uint64_t firstVarint(const unsigned char* blob, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0, shift = 0; blob && i < bytes && i < 9; ++i, shift += 7) {
        value |= static_cast<std::uint64_t>(blob[i] & 0x7F) << shift;
        if (!(blob[i] & 0x80))
            break;
    }
    return value;
}

// Where a topic's Doc lies: a table by topic id, a map beyond it.
class DocIndex {
public:
    explicit DocIndex(int maxId) : m_slots(static_cast<std::size_t>(std::max(0, maxId)) + 1, -1) {}
    // (slot, whether it was added)
    std::pair<std::size_t, bool> insert(int id, std::size_t slot)
    {
        if (id >= 0 && static_cast<std::size_t>(id) < m_slots.size()) {
            int& known = m_slots[static_cast<std::size_t>(id)];
            if (known >= 0)
                return {static_cast<std::size_t>(known), false};
            known = static_cast<int>(slot);
            return {slot, true};
        }
        const auto [it, added] = m_other.emplace(id, slot);
        return {it->second, added};
    }

private:
    std::vector<int> m_slots;
    std::unordered_map<int, std::size_t> m_other;
};

// Item i of an expression: which term, and whether it is the word itself.
struct ItemRef {
    std::size_t term;
    bool exact;
};

std::vector<ItemRef> itemRefs(const std::vector<QuickTerm>& terms)
{
    std::vector<ItemRef> refs;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        for (std::size_t k = 0; k < terms[t].exact.size(); ++k)
            refs.push_back({t, true});
        for (std::size_t k = 0; k < terms[t].forms.size(); ++k)
            refs.push_back({t, false});
    }
    return refs;
}

const std::uint32_t* matchinfoOf(const CppSQLite3Query& row, int column, int& count)
{
    int bytes = 0;
    const unsigned char* blob = row.blobValue(column, bytes);
    count = bytes / 4;
    return reinterpret_cast<const std::uint32_t*>(blob);
}

// The full-text query with the statistics BM25 needs: FTS4 has its own
// ('n', 'a'); an FTS3 table has hits only.
const char* fulltextMatchSql(bool fts4)
{
    return fts4 ? "SELECT rowid, matchinfo(fulltext, 'pcnax') FROM fulltext WHERE fulltext MATCH ?"
                : "SELECT rowid, matchinfo(fulltext, 'pcx') FROM fulltext WHERE fulltext MATCH ?";
}

// One row's matchinfo of fulltextMatchSql, its lengths checked.
struct FulltextInfo {
    std::uint32_t phrases = 0;
    std::uint32_t columns = 0;
    double documents = 0;      // FTS4 only, else 0
    double averageLength = 0;  // of content; FTS4 only, else 0
    const std::uint32_t* x = nullptr;  // 3 values per phrase and column
};

bool readFulltextInfo(const CppSQLite3Query& row, bool fts4, FulltextInfo& out)
{
    int count = 0;
    const std::uint32_t* info = matchinfoOf(row, 1, count);
    if (count < 2)
        return false;
    out.phrases = info[0];
    out.columns = info[1];
    const std::size_t xAt = fts4 ? 3 + static_cast<std::size_t>(out.columns) : 2;
    if (out.columns == 0 || count < static_cast<int>(xAt + 3 * static_cast<std::size_t>(out.phrases) * out.columns))
        return false;
    out.documents = fts4 ? info[2] : 0;
    out.averageLength = fts4 ? info[3] : 0;
    out.x = info + xAt;
    return true;
}

// Plain text of a topic fragment (UTF-8): its body without the header line
// and heading, tags dropped, entities of the common kinds decoded.
std::string plainText(std::string_view html)
{
    const std::size_t body = html.find("<div id=\"nsb\"");
    if (body != std::string_view::npos)
        html = html.substr(body);
    std::string out;
    out.reserve(html.size());
    bool space = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            if (end == std::string_view::npos)
                break;
            const std::string_view tag = html.substr(i, end - i);
            for (const char* skipped : {"<script", "<style"}) {
                if (tag.rfind(skipped, 0) == 0) {
                    const std::string close = std::string("</") + (skipped + 1);
                    const std::size_t closing = html.find(close, end);
                    end = closing == std::string_view::npos ? html.size() - 1 : html.find('>', closing);
                    if (end == std::string_view::npos)
                        end = html.size() - 1;
                }
            }
            i = end;
            space = true;
            continue;
        }
        if (c == '&') {
            const std::size_t semi = html.find(';', i);
            if (semi != std::string_view::npos && semi - i <= 8) {
                const std::string_view entity = html.substr(i + 1, semi - i - 1);
                const char* decoded = entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">"
                                    : entity == "quot" ? "\"" : entity == "nbsp" ? " " : entity == "#160" ? " "
                                                                                                          : nullptr;
                if (decoded) {
                    if (space && !out.empty())
                        out += ' ';
                    space = false;
                    out += decoded;
                    i = semi;
                    continue;
                }
            }
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

bool startsWithAny(const std::string& lowerWord, const std::vector<std::string>& marks)
{
    for (const std::string& m : marks)
        if (!m.empty() && lowerWord.compare(0, m.size(), m) == 0)
            return true;
    return false;
}

// About 30 words around the first marked word, marked words in <b>.
std::string makeSnippet(const std::string& utf8Text, const std::vector<std::string>& marks)
{
    std::string text = utf8Text;
    Utf8ToAnsi(text);
    struct Token {
        std::size_t begin, end;
        bool marked;
    };
    std::vector<Token> tokens;
    std::size_t first = std::string::npos;
    forEachWord(text, [&](std::size_t begin, std::size_t end) {
        const bool marked = startsWithAny(lowerText(std::string_view(text).substr(begin, end - begin)), marks);
        if (marked && first == std::string::npos)
            first = tokens.size();
        tokens.push_back({begin, end, marked});
    });
    if (tokens.empty())
        return std::string();
    const std::size_t from = first == std::string::npos || first < 8 ? 0 : first - 8;
    const std::size_t to = std::min(tokens.size(), from + 32);
    std::string out;
    if (from > 0)
        out += "… ";
    std::size_t pos = tokens[from].begin;
    for (std::size_t k = from; k < to; ++k) {
        appendEscaped(out, utf8(text.substr(pos, tokens[k].begin - pos)));
        const std::string word = utf8(text.substr(tokens[k].begin, tokens[k].end - tokens[k].begin));
        if (tokens[k].marked) {
            out += "<b>";
            appendEscaped(out, word);
            out += "</b>";
        } else {
            appendEscaped(out, word);
        }
        pos = tokens[k].end;
    }
    const std::size_t tail = to < tokens.size() ? tokens[to].begin : text.size();
    std::string rest = text.substr(pos, tail - pos);
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    appendEscaped(out, utf8(rest));
    if (to < tokens.size())
        out += " …";
    return out;
}

// The terms without the single words (not prefixes) that `table` does not
// hold anywhere: the inflected forms made up for a word are mostly not
// words at all, and every item costs each row of the query.
std::vector<QuickTerm> heldBy(CppSQLite3DB& db, const char* table, const std::vector<QuickTerm>& terms)
{
    std::vector<QuickTerm> out = terms;
    CppSQLite3Statement st =
        db.prepare((std::string("SELECT 1 FROM ") + table + " WHERE " + table + " MATCH ? LIMIT 1").c_str());
    for (QuickTerm& term : out) {
        std::vector<std::string> kept;
        for (const std::string& item : term.exact) {
            const bool single = item.size() > 2 && item.find(' ') == std::string::npos && item.find('*') == std::string::npos;
            if (single) {
                st.reset();
                st.bindText(1, item);
                if (st.query().atEnd())
                    continue;
            }
            kept.push_back(item);
        }
        term.exact = std::move(kept);
    }
    return out;
}

// Size and first topic of each print group: by number for the usual small
// numbers, in a map beyond them.
class GroupTable {
public:
    void add(int group, int topic)
    {
        Entry& e = entry(group);
        ++e.size;
        if (e.first == 0 || topic < e.first)
            e.first = topic;
    }
    int size(int group) const { return find(group).size; }
    int first(int group) const { return find(group).first; }

private:
    struct Entry {
        int size = 0;
        int first = 0;
    };
    static constexpr int direct = 1 << 20;
    Entry& entry(int group)
    {
        if (group >= 0 && group < direct) {
            if (static_cast<std::size_t>(group) >= m_byNumber.size())
                m_byNumber.resize(static_cast<std::size_t>(group) + 1);
            return m_byNumber[static_cast<std::size_t>(group)];
        }
        return m_other[group];
    }
    const Entry& find(int group) const
    {
        static const Entry none;
        if (group >= 0 && static_cast<std::size_t>(group) < m_byNumber.size())
            return m_byNumber[static_cast<std::size_t>(group)];
        const auto it = m_other.find(group);
        return it == m_other.end() ? none : it->second;
    }
    std::vector<Entry> m_byNumber;
    std::unordered_map<int, Entry> m_other;
};

}  // namespace

struct QuickSearch::Impl {
    CppSQLite3DB& db;
    int titleIndex = -1;       // -1 not yet known
    int docsizes = -1;
    int maxTopic = -1;
    bool groupsLoaded = false;
    std::vector<int> groupOf;  // by topicID; 0: in no print group
    GroupTable groups;
    std::vector<char> parents;  // by topicID: 1 for a topic with topics under it

    explicit Impl(CppSQLite3DB& connection) : db(connection) {}

    bool hasTitles()
    {
        if (titleIndex < 0)
            titleIndex = db.hasTable(quickTitlesTable) ? 1 : 0;
        return titleIndex == 1;
    }
    bool hasDocsizes()
    {
        if (docsizes < 0)
            docsizes = db.hasTable("fulltext_docsize") ? 1 : 0;
        return docsizes == 1;
    }

    void loadGroups()
    {
        if (groupsLoaded)
            return;
        if (loadTopicInfo()) {
            groupsLoaded = true;
            return;
        }
        CppSQLite3Query rows = db.query("SELECT topicID, MIN(printgroup) FROM printgroup GROUP BY topicID");
        for (; !rows.atEnd(); rows.next()) {
            const int topic = rows.intValue(0, 0);
            const int group = rows.intValue(1, 0);
            if (topic <= 0 || topic > 50'000'000)
                continue;
            if (static_cast<std::size_t>(topic) >= groupOf.size())
                groupOf.resize(static_cast<std::size_t>(topic) + 1, 0);
            groupOf[static_cast<std::size_t>(topic)] = group;
            groups.add(group, topic);
        }
        // Every row, not DISTINCT: a table by id is cheaper than SQLite's sort.
        parents.assign(static_cast<std::size_t>(maxTopicId()) + 1, 0);
        CppSQLite3Query up = db.query("SELECT parent_topicID FROM navigation WHERE parent_topicID IS NOT NULL");
        for (; !up.atEnd(); up.next()) {
            const int parent = up.intValue(0, 0);
            if (parent > 0 && static_cast<std::size_t>(parent) < parents.size())
                parents[static_cast<std::size_t>(parent)] = 1;
        }
        groupsLoaded = true;
    }
    // The library's own copy of the rows loadGroups reads, in one row; false
    // when it has none or one that does not fit its topics.
    bool loadTopicInfo()
    {
        if (!db.hasTable(quickTopicsTable))
            return false;
        CppSQLite3Query row = db.query("SELECT groups, parents FROM quicktopics LIMIT 1");
        if (row.atEnd())
            return false;
        int groupBytes = 0, parentBytes = 0;
        const unsigned char* g = row.blobValue(0, groupBytes);
        const unsigned char* p = row.blobValue(1, parentBytes);
        const std::size_t limit = static_cast<std::size_t>(quickTopicsMaxId) + 1;
        if (groupBytes < 0 || parentBytes < 0 || groupBytes % 4 != 0 ||
            static_cast<std::size_t>(groupBytes / 4) > limit || static_cast<std::size_t>(parentBytes) > limit ||
            (groupBytes > 0 && !g) || (parentBytes > 0 && !p))
            return false;
        groupOf.assign(static_cast<std::size_t>(groupBytes / 4), 0);
        for (std::size_t topic = 1; topic < groupOf.size(); ++topic) {
            const unsigned char* at = g + 4 * topic;
            const auto group = static_cast<int>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                                static_cast<std::uint32_t>(at[2]) << 16 |
                                                static_cast<std::uint32_t>(at[3]) << 24);
            if (group == 0)
                continue;
            groupOf[topic] = group;
            groups.add(group, static_cast<int>(topic));
        }
        parents.assign(p, p + parentBytes);
        return true;
    }
    // What the ranking knows of a topic before it reads a word.
    double prior(const Doc& doc) const
    {
        double weight = 1;
        if (firstTopic(doc.group) == doc.id)
            weight = overviewWeight;
        else if (doc.id > 0 && static_cast<std::size_t>(doc.id) < parents.size() && parents[static_cast<std::size_t>(doc.id)])
            weight = containerWeight;
        const int size = groups.size(doc.group);
        if (size > 1)
            weight *= 1 + sizeWeight * std::log(static_cast<double>(size));
        return weight;
    }
    int maxTopicId()
    {
        if (maxTopic < 0)
            maxTopic = std::clamp(db.queryInt("SELECT MAX(topicID) FROM topics"), 0, 20'000'000);
        return maxTopic;
    }
    int group(int topic) const
    {
        return topic > 0 && static_cast<std::size_t>(topic) < groupOf.size() ? groupOf[static_cast<std::size_t>(topic)]
                                                                             : 0;
    }
    // A topic in no print group is a group of its own.
    int groupKey(int topic) const
    {
        const int g = group(topic);
        return g != 0 ? g : -topic;
    }
    int firstTopic(int key) const
    {
        if (key < 0)
            return -key;
        return groups.first(key);
    }

    int topicIdOf(const std::string& textId)
    {
        CppSQLite3Statement st = db.prepare("SELECT topicID FROM topic_ids WHERE topic_textID = ?");
        st.bindText(1, textId);
        CppSQLite3Query row = st.query();
        return row.atEnd() ? 0 : row.intValue(0, 0);
    }
    std::string textIdOf(int topic)
    {
        CppSQLite3Statement st = db.prepare("SELECT topic_textID FROM topic_ids WHERE topicID = ?");
        st.bindInt(1, topic);
        CppSQLite3Query row = st.query();
        return row.atEnd() ? std::string() : std::string(row.textValue(0, ""));
    }
    std::string titleOf(int topic)
    {
        CppSQLite3Statement st = db.prepare("SELECT topic_title FROM topics WHERE topicID = ?");
        st.bindInt(1, topic);
        CppSQLite3Query row = st.query();
        return row.atEnd() ? std::string() : std::string(row.textValue(0, ""));
    }

    // The print group of the one statute whose own page carries `word` as a
    // keyword ("BetrSichV", "BGB"), or 0.
    int statuteNamed(const std::string& word)
    {
        loadGroups();
        int found = 0;
        for (const char* sql : {"SELECT tk.topicID FROM keywords AS k JOIN topic_keywords AS tk ON "
                                "tk.keywordID = k.keywordID WHERE k.keyword = ?",
                                "SELECT tk.topicID FROM keywords AS k JOIN topic_keywords AS tk ON "
                                "tk.keywordID = k.keywordID WHERE k.keyword = ? COLLATE NOCASE"}) {
            CppSQLite3Statement st = db.prepare(sql);
            st.bindText(1, word);
            for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next()) {
                const int topic = row.intValue(0, 0);
                const int g = group(topic);
                if (g == 0 || firstTopic(g) != topic)
                    continue;
                if (found != 0 && found != g)
                    return 0;
                found = g;
            }
            if (found != 0)
                return found;
        }
        return 0;
    }

    double scoreOf(const Doc& doc, const std::vector<double>& idf, double lengthNorm) const;
    void titlesFromPages(std::vector<Doc>& docs, const std::vector<QuickTerm>& terms);
};

double QuickSearch::Impl::scoreOf(const Doc& doc, const std::vector<double>& idf, double lengthNorm) const
{
    // A title that says little else than the words ("StGB § 242 Diebstahl")
    // names the paragraph better than one that mentions them.
    int inTitle = 0;
    for (std::size_t t = 0; t < idf.size(); ++t)
        inTitle += doc.terms[t].title > 0 ? 1 : 0;
    // Unknown before the best are reread: counted as fitting, so that no
    // title that does fit falls out of the best before it is known.
    const double fit = doc.titleLength > 0 ? std::min(1.0, (inTitle + 2.0) / doc.titleLength) : 1.0;
    double score = 0;
    for (std::size_t t = 0; t < idf.size(); ++t) {
        const TermStats& s = doc.terms[t];
        const double tf = s.exact + formWeight * std::max(0.0f, s.forms - s.exact);
        if (tf > 0)
            score += idf[t] * tf * (k1 + 1) / (tf + k1 * lengthNorm);
        score += idf[t] * (titleWeight * s.title * (0.5 + fit) + headsWeight * s.heads);
    }
    return score;
}

QuickSearch::QuickSearch(CppSQLite3DB& db) : d(std::make_unique<Impl>(db)) {}
QuickSearch::~QuickSearch() = default;

bool QuickSearch::hasTitleIndex() const { return d->hasTitles(); }

CppSQLite3DB& QuickSearch::connection() { return d->db; }

std::string QuickSearch::statuteOf(const std::string& textId)
{
    Impl& m = *d;
    m.loadGroups();
    const int topic = textId.empty() ? 0 : m.topicIdOf(textId);
    const int group = m.group(topic);
    if (group == 0 || m.groups.size(group) < 2)
        return std::string();
    return m.textIdOf(m.firstTopic(group));
}

void QuickSearch::Impl::titlesFromPages(std::vector<Doc>& docs, const std::vector<QuickTerm>& terms)
{
    // Without the title index the titles of the best hits are read: a word
    // of the title counts as in the index.
    const std::size_t n = std::min<std::size_t>(docs.size(), rerankCount);
    for (std::size_t k = 0; k < n; ++k) {
        std::string title = titleOf(docs[k].id);
        Utf8ToAnsi(title);
        const std::string lower = lowerText(title);
        std::vector<std::string> words;
        forEachWord(lower, [&](std::size_t begin, std::size_t end) { words.push_back(lower.substr(begin, end - begin)); });
        docs[k].titleLength = static_cast<float>(words.size());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            for (const std::string& w : words) {
                if (w == terms[t].text) {
                    docs[k].terms[t].title = 1;
                } else if (startsWithAny(w, terms[t].marks)) {
                    docs[k].terms[t].title = std::max(docs[k].terms[t].title, static_cast<float>(formWeight));
                }
            }
            if (terms[t].phrase && lower.find(terms[t].text) != std::string::npos)
                docs[k].terms[t].title = 1;
        }
    }
}

QuickResult QuickSearch::run(const std::string& text, const QuickOptions& options)
{
    Impl& m = *d;
    QuickResult result;
    result.titleIndex = m.hasTitles();
    result.page = std::max(0, options.page);
    const int pageSize = std::clamp(options.pageSize, 1, 200);
    QuickQuery query = parseQuickQuery(text);
    m.loadGroups();

    int scope = 0;
    if (!options.scope.empty()) {
        const int topic = m.topicIdOf(options.scope);
        if (topic != 0)
            scope = m.groupKey(topic);
    }

    // A citation goes straight to its paragraph; after it, what else in its
    // statute names that number.
    int cited = 0;
    if (const std::optional<Citation> citation = parseCitation(query.text)) {
        const std::string textId = findCitedTopic(m.db, query.text);
        if (!textId.empty())
            cited = m.topicIdOf(textId);
        if (cited != 0) {
            query = parseQuickQuery(citation->number);
            query.text = text;
            if (scope == 0)
                scope = m.groupKey(cited);
        }
    }
    // "BetrSichV wiederkehrende Prüfung": the rest within that statute; the
    // name alone opens the statute's own page first.
    if (cited == 0 && !query.leadingWord.empty()) {
        if (const int named = m.statuteNamed(query.leadingWord)) {
            if (query.terms.size() > 1 && scope == 0) {
                scope = named;
                query.terms.erase(query.terms.begin());
            } else if (query.terms.size() == 1) {
                cited = m.firstTopic(named);
            }
        }
    }
    if (scope != 0) {
        result.scopeTextId = m.textIdOf(m.firstTopic(scope));
        result.scopeTitle = m.titleOf(m.firstTopic(scope));
    }
    for (const QuickTerm& term : query.terms)
        for (const std::string& mark : term.marks)
            addUnique(result.marks, mark);

    const std::vector<QuickTerm>& terms = query.terms;
    DocIndex index(m.maxTopicId());
    std::vector<Doc> docs;
    double averageLength = 0;
    std::vector<double> idf(terms.size(), 0);
    const auto docFor = [&](int id) -> Doc* {
        if (scope != 0 && m.groupKey(id) != scope)
            return nullptr;
        const auto [slot, added] = index.insert(id, docs.size());
        if (added) {
            docs.emplace_back();
            docs.back().id = id;
        }
        return &docs[slot];
    };

    if (!terms.empty()) {
        const std::vector<QuickTerm> textTerms = heldBy(m.db, "fulltext", terms);
        const std::string textExpression = quickExpression(textTerms);
        std::vector<double> df(terms.size(), 0);
        std::vector<double> exactDf(terms.size(), 0);
        double total = 0;
        if (!textExpression.empty()) {
            const std::vector<ItemRef> refs = itemRefs(textTerms);
            const bool fts4 = m.hasDocsizes();
            CppSQLite3Statement st = m.db.prepare(fulltextMatchSql(fts4));
            st.bindText(1, textExpression);
            bool first = true;
            for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next()) {
                FulltextInfo fi;
                if (!readFulltextInfo(row, fts4, fi) || fi.phrases != refs.size())
                    continue;
                const std::uint32_t phrases = fi.phrases, columns = fi.columns;
                if (first) {
                    total = fi.documents;
                    averageLength = fi.averageLength;
                    for (std::size_t p = 0; p < phrases; ++p) {
                        const double docsWith = fi.x[3 * p * columns + 2];
                        df[refs[p].term] = std::max(df[refs[p].term], docsWith);
                        if (refs[p].exact)
                            exactDf[refs[p].term] += docsWith;
                    }
                    first = false;
                }
                Doc* doc = docFor(row.intValue(0, 0));
                if (!doc)
                    continue;
                for (std::size_t p = 0; p < phrases; ++p) {
                    const float hits = static_cast<float>(fi.x[3 * p * columns]);
                    TermStats& s = doc->terms[refs[p].term];
                    if (refs[p].exact)
                        s.exact += hits;
                    else
                        s.forms = std::max(s.forms, hits);
                }
            }
        }
        if (total <= 0)
            total = std::max(1, m.db.queryInt("SELECT COUNT(*) FROM topics"));
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const double n = exactDf[t] > 0 ? exactDf[t] : df[t];
            idf[t] = std::log(1 + (total - n + 0.5) / (n + 0.5));
        }
        const std::vector<QuickTerm> titleTerms =
            m.hasTitles() ? heldBy(m.db, quickTitlesTable, terms) : std::vector<QuickTerm>();
        const std::string titleExpression = quickExpression(titleTerms);
        if (m.hasTitles() && !titleExpression.empty()) {
            const std::vector<ItemRef> refs = itemRefs(titleTerms);
            // Only whether a phrase is in a column ('b'): counting its hits
            // and their totals over the table ('x') costs half the query.
            CppSQLite3Statement st = m.db.prepare(
                "SELECT rowid, matchinfo(quicktitles, 'pcb') FROM quicktitles WHERE quicktitles MATCH ?");
            st.bindText(1, titleExpression);
            for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next()) {
                int count = 0;
                const std::uint32_t* info = matchinfoOf(row, 1, count);
                if (count < 2)
                    continue;
                const std::uint32_t phrases = info[0], columns = info[1];
                const std::size_t words = (static_cast<std::size_t>(columns) + 31) / 32;
                if (phrases != refs.size() || columns < 2 || columns > 64 ||
                    count < static_cast<int>(2 + words * phrases))
                    continue;
                Doc* doc = nullptr;
                for (std::size_t p = 0; p < phrases; ++p) {
                    const std::uint32_t bits = info[2 + p * words];
                    const std::uint32_t x[4] = {bits & 1u, 0, 0, (bits >> 1) & 1u};
                    if (x[0] == 0 && x[3] == 0)
                        continue;
                    if (!doc)
                        doc = docFor(row.intValue(0, 0));
                    if (!doc)
                        break;
                    const float weight = refs[p].exact ? 1.0f : static_cast<float>(titleFormWeight);
                    TermStats& s = doc->terms[refs[p].term];
                    if (x[0] > 0)
                        s.title = std::max(s.title, weight);
                    if (x[3] > 0)
                        s.heads = std::max(s.heads, weight);
                }

            }
        }
    } else if (scope != 0 && cited == 0) {
        // The statute's name alone: its own page first, then its contents.
        const int firstTopic = m.firstTopic(scope);
        if (Doc* doc = docFor(firstTopic))
            doc->score = 1;
    }

    if (cited != 0 && index.insert(cited, docs.size()).second) {
        docs.emplace_back();
        docs.back().id = cited;
    }

    // Every word, in the text or in a title above it; else the most words.
    int best = 0;
    for (Doc& doc : docs) {
        doc.covered = 0;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const TermStats& s = doc.terms[t];
            if (s.exact > 0 || s.forms > 0 || s.title > 0 || s.heads > 0)
                ++doc.covered;
        }
        best = std::max(best, doc.covered);
    }
    if (!terms.empty())
        result.allWords = best == static_cast<int>(terms.size());
    // Sorted as small keys, each Doc then moved once: sorting the Docs
    // themselves moves every one of them many times.
    struct Key {
        double score;
        int id;
        std::uint32_t slot;
    };
    std::vector<Key> keys;
    keys.reserve(docs.size());
    for (std::size_t k = 0; k < docs.size(); ++k) {
        Doc& doc = docs[k];
        if (doc.covered == best || doc.id == cited || terms.empty()) {
            doc.group = m.groupKey(doc.id);
            if (!terms.empty())
                doc.score = m.scoreOf(doc, idf, 1.0);
            doc.score *= m.prior(doc);
            keys.push_back({doc.score, doc.id, static_cast<std::uint32_t>(k)});
        }
    }
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; });
    std::vector<Doc> kept;
    kept.reserve(keys.size());
    for (const Key& key : keys)
        kept.push_back(docs[key.slot]);
    keys = {};
    docs = {};
    const auto byScore = [](const Doc& a, const Doc& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; };
    if (!terms.empty()) {
        if (!m.hasTitles())
            m.titlesFromPages(kept, terms);
        const std::size_t n = std::min<std::size_t>(kept.size(), rerankCount);
        if (m.hasTitles()) {
            // Title lengths of the best only: reading them for every row
            // would double the title query.
            CppSQLite3Statement st = m.db.prepare("SELECT size FROM quicktitles_docsize WHERE docid = ?");
            for (std::size_t k = 0; k < n; ++k) {
                st.reset();
                st.bindInt(1, kept[k].id);
                CppSQLite3Query row = st.query();
                if (!row.atEnd()) {
                    int bytes = 0;
                    const unsigned char* blob = row.blobValue(0, bytes);
                    kept[k].titleLength = static_cast<float>(firstVarint(blob, bytes));
                }
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            kept[k].score = m.scoreOf(kept[k], idf, 1.0);
            kept[k].score *= m.prior(kept[k]);
        }
        if (averageLength > 0 && m.hasDocsizes()) {
            CppSQLite3Statement st = m.db.prepare("SELECT size FROM fulltext_docsize WHERE docid = ?");
            for (std::size_t k = 0; k < n; ++k) {
                st.reset();
                st.bindInt(1, kept[k].id);
                CppSQLite3Query row = st.query();
                if (row.atEnd())
                    continue;
                int bytes = 0;
                const unsigned char* blob = row.blobValue(0, bytes);
                const std::uint64_t length = firstVarint(blob, bytes);
                const double norm = 1 - lengthWeight + lengthWeight * static_cast<double>(length) / averageLength;
                kept[k].score = m.scoreOf(kept[k], idf, norm);
                kept[k].score *= m.prior(kept[k]);
            }
        }
        std::sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), byScore);
    }
    if (cited != 0) {
        const auto it = std::find_if(kept.begin(), kept.end(), [&](const Doc& doc) { return doc.id == cited; });
        if (it != kept.end()) {
            std::rotate(kept.begin(), it, it + 1);
            result.cited = true;
        }
    }
    result.hitCount = static_cast<int>(kept.size());

    if (kept.empty()) {
        result.hint = terms.empty() ? "Geben Sie einen Begriff, einen Paragraphen (etwa „§ 823 BGB“) oder eine "
                                      "Vorschrift ein."
                    : scope != 0    ? "In dieser Vorschrift kommen die Wörter nicht vor. Versuchen Sie es ohne die "
                                      "Abkürzung der Vorschrift."
                                    : "Prüfen Sie die Schreibweise oder versuchen Sie weniger oder andere Wörter.";
        return result;
    }

    // The page: groups by their best hit, or one list by title.
    struct Shown {
        int key;
        int total;
        std::vector<const Doc*> hits;
    };
    std::vector<Shown> page;
    if (options.order == QuickOrder::Title) {
        ResultLines lines;
        std::unordered_map<int, const Doc*> byId;
        // One statement for every title, in the order of the rows.
        std::vector<const Doc*> byRow;
        byRow.reserve(kept.size());
        for (const Doc& doc : kept)
            byRow.push_back(&doc);
        std::sort(byRow.begin(), byRow.end(), [](const Doc* a, const Doc* b) { return a->id < b->id; });
        CppSQLite3Statement titles = m.db.prepare("SELECT topic_title FROM topics WHERE topicID = ?");
        for (const Doc* doc : byRow) {
            titles.reset();
            titles.bindInt(1, doc->id);
            CppSQLite3Query row = titles.query();
            const char* title = row.atEnd() ? "" : row.textValue(0, "");
            lines.addUtf8(title, std::strlen(title), doc->id);
            byId.emplace(doc->id, doc);
        }
        lines.sort();
        result.pageCount = static_cast<int>((lines.size() + pageSize - 1) / pageSize);
        result.page = std::min(result.page, result.pageCount - 1);
        Shown shown{0, result.hitCount, {}};
        for (std::size_t k = static_cast<std::size_t>(result.page) * pageSize;
             k < lines.size() && shown.hits.size() < static_cast<std::size_t>(pageSize); ++k)
            shown.hits.push_back(byId[lines.id(k)]);
        page.push_back(std::move(shown));
    } else {
        std::vector<int> order;
        std::unordered_map<int, Shown> groups;
        const int perGroup = scope != 0 ? pageSize : std::max(1, options.hitsPerGroup);
        for (const Doc& doc : kept) {
            auto [it, added] = groups.emplace(doc.group, Shown{doc.group, 0, {}});
            if (added)
                order.push_back(doc.group);
            ++it->second.total;
            if (static_cast<int>(it->second.hits.size()) < perGroup || scope != 0)
                it->second.hits.push_back(&doc);
        }
        // Pages of whole groups, each at most pageSize hits shown.
        std::vector<std::vector<Shown*>> pages(1);
        int onPage = 0;
        for (const int key : order) {
            if (scope != 0)
                break;
            Shown& g = groups[key];
            const int size = static_cast<int>(g.hits.size());
            if (onPage > 0 && onPage + size > pageSize) {
                pages.emplace_back();
                onPage = 0;
            }
            pages.back().push_back(&g);
            onPage += size;
        }
        if (scope != 0) {
            Shown& g = groups[order.front()];
            result.pageCount = static_cast<int>((g.hits.size() + pageSize - 1) / pageSize);
            result.page = std::min(result.page, result.pageCount - 1);
            Shown slice{g.key, g.total, {}};
            for (std::size_t k = static_cast<std::size_t>(result.page) * pageSize;
                 k < g.hits.size() && slice.hits.size() < static_cast<std::size_t>(pageSize); ++k)
                slice.hits.push_back(g.hits[k]);
            page.push_back(std::move(slice));
        } else {
            result.pageCount = static_cast<int>(pages.size());
            result.page = std::min(result.page, result.pageCount - 1);
            for (Shown* g : pages[static_cast<std::size_t>(result.page)])
                page.push_back(std::move(*g));
        }
    }

    // Only what is shown is read: ids, titles and the text for the snippet.
    CppSQLite3Statement topicRow =
        m.db.prepare("SELECT topic, length, topic_title FROM topics WHERE topicID = ?");
    for (const Shown& shown : page) {
        QuickGroup group;
        group.total = shown.total;
        if (options.order == QuickOrder::Relevance) {
            const int first = m.firstTopic(shown.key);
            group.textId = m.textIdOf(first);
            group.title = m.titleOf(first);
        }
        for (const Doc* doc : shown.hits) {
            QuickHit hit;
            hit.topicId = doc->id;
            hit.score = doc->score;
            hit.textId = m.textIdOf(doc->id);
            topicRow.reset();
            topicRow.bindInt(1, doc->id);
            CppSQLite3Query row = topicRow.query();
            if (!row.atEnd()) {
                hit.title = row.textValue(2, "");
                if (options.snippets) {
                    try {
                        int length = 0;
                        const std::unique_ptr<char[]> html = ContentDatabase::inflateRow(row, length);
                        hit.snippet = makeSnippet(plainText(std::string_view(html.get(), static_cast<std::size_t>(length))),
                                                  result.marks);
                    } catch (const BaseException&) {
                        // A damaged topic is still a hit; it has no snippet.
                    }
                }
            }
            group.hits.push_back(std::move(hit));
        }
        result.groups.push_back(std::move(group));
    }
    if (!result.allWords && !result.cited)
        result.hint = "Kein Thema enthält alle Wörter; gezeigt werden die Themen mit den meisten.";
    return result;
}

std::vector<int> rankExpression(CppSQLite3DB& db, const std::string& utf8Expression)
{
    const bool fts4 = db.hasTable("fulltext_docsize");
    const double total = fts4 ? 0 : std::max(1, db.queryInt("SELECT COUNT(*) FROM topics"));
    CppSQLite3Statement st = db.prepare(fulltextMatchSql(fts4));
    st.bindText(1, utf8Expression);
    std::vector<std::pair<double, int>> scored;
    for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next()) {
        FulltextInfo fi;
        if (!readFulltextInfo(row, fts4, fi))
            continue;
        const std::uint32_t phrases = fi.phrases, columns = fi.columns;
        const double documents = fts4 ? fi.documents : total;
        double score = 0;
        for (std::size_t p = 0; p < phrases; ++p) {
            for (std::size_t c = 0; c < columns; ++c) {
                const std::uint32_t* x = fi.x + 3 * (p * columns + c);
                const double n = x[2];
                const double tf = x[0];
                if (tf > 0)
                    score += std::log(1 + (documents - n + 0.5) / (n + 0.5)) * tf * (k1 + 1) / (tf + k1);
            }
        }
        scored.emplace_back(-score, row.intValue(0, 0));
    }
    std::sort(scored.begin(), scored.end());
    std::vector<int> ids;
    ids.reserve(scored.size());
    for (const auto& [score, id] : scored)
        ids.push_back(id);
    return ids;
}

std::vector<QuickSearch::Suggestion> QuickSearch::suggest(const std::string& text, int limit)
{
    Impl& m = *d;
    std::vector<Suggestion> out;
    std::string typed = text.substr(0, std::min(text.size(), maxQueryLength));
    while (!typed.empty() && typed.back() == ' ')
        typed.pop_back();
    while (!typed.empty() && typed.front() == ' ')
        typed.erase(0, 1);
    if (typed.empty() || limit <= 0)
        return out;
    m.loadGroups();
    std::unordered_set<std::string> listed;
    const auto add = [&](Suggestion::Kind kind, std::string shown, std::string textId) {
        if (static_cast<int>(out.size()) >= limit || !listed.insert(textId.empty() ? shown : textId).second)
            return;
        out.push_back(Suggestion{kind, std::move(shown), std::move(textId)});
    };
    if (parseCitation(typed)) {
        const std::string textId = findCitedTopic(m.db, typed);
        if (!textId.empty()) {
            const int topic = m.topicIdOf(textId);
            add(Suggestion::Kind::Citation, m.titleOf(topic), textId);
        }
    }
    // Keywords that begin with the typed text, in the case typed and with a
    // capital first letter; those of a statute's own page name the statute.
    std::string capital = typed;
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    if (static_cast<unsigned char>(capital[0]) >= 0xE0 && static_cast<unsigned char>(capital[0]) != 0xF7)
        capital[0] = static_cast<char>(static_cast<unsigned char>(capital[0]) - 32);
    std::vector<std::pair<std::string, int>> keywords;
    std::string upper = typed;
    for (char& c : upper) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
            c = static_cast<char>(byte - 32);
    }
    std::vector<std::string> starts{typed};
    for (const std::string* other : {&capital, &upper})
        if (std::find(starts.begin(), starts.end(), *other) == starts.end())
            starts.push_back(*other);
    for (const std::string& start : starts) {
        CppSQLite3Statement st = m.db.prepare(
            "SELECT keyword, keywordID FROM keywords WHERE keyword >= ? AND keyword < ? ORDER BY length(keyword), keyword LIMIT 200");
        st.bindText(1, start);
        st.bindText(2, start + "\xFF");
        for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next())
            keywords.emplace_back(row.textValue(0, ""), row.intValue(1, 0));
    }
    std::vector<std::pair<std::string, std::string>> plain;
    CppSQLite3Statement topicsOf =
        m.db.prepare("SELECT topicID FROM topic_keywords WHERE keywordID = ? LIMIT 2");
    for (const auto& [keyword, id] : keywords) {
        if (static_cast<int>(out.size()) >= limit)
            break;
        topicsOf.reset();
        topicsOf.bindInt(1, id);
        std::vector<int> topics;
        for (CppSQLite3Query row = topicsOf.query(); !row.atEnd(); row.next())
            topics.push_back(row.intValue(0, 0));
        if (topics.size() == 1 && m.firstTopic(m.groupKey(topics.front())) == topics.front()) {
            add(Suggestion::Kind::Statute, m.titleOf(topics.front()), m.textIdOf(topics.front()));
        } else if (plain.size() < 6) {
            plain.emplace_back(utf8(keyword), topics.size() == 1 ? m.textIdOf(topics.front()) : std::string());
        }
    }
    for (auto& [shown, textId] : plain)
        add(textId.empty() ? Suggestion::Kind::Keyword : Suggestion::Kind::Topic, std::move(shown), std::move(textId));
    return out;
}

}  // namespace search

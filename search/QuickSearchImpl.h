#pragma once

// Internal to the quick search: what its files share (word forms, snippets,
// the ranking's constants and per-connection state). Not for other callers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sqlite3.h>

#include "search/QuickSearch.h"
#include "search/SearchRules.h"
#include "store/CppSQLite3.h"
#include "store/QuickTitles.h"

namespace search::quick {

// More terms add little to a ranking and much to the query.
constexpr std::size_t maxTerms = 8;
constexpr std::size_t maxQueryLength = 300;

// Called for every character of a text: inline.
inline unsigned char lowerAnsi(unsigned char c)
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

inline std::string lowerText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(lowerAnsi(static_cast<unsigned char>(c)));
    return out;
}

inline bool isWordChar(unsigned char c) { return c != '_' && isTermCharacter(c); }
bool hasDigit(std::string_view word);
bool isStopWord(const std::string& lower);
bool isCitationWord(const std::string& lower, bool dotFollows);
void addUnique(std::vector<std::string>& list, const std::string& item);
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
std::vector<std::string> spellings(const std::string& word);
std::string stemOf(const std::string& word);
std::string quoted(const std::string& ansiWords, bool prefix);
QuickTerm wordTerm(const std::string& lower);
// The words the statutes use for an everyday word, or null.
const std::vector<std::string>* statuteWordsFor(const std::string& lower);
// How many words from `at` on make an everyday phrase ("am Steuer",
// "rechts vor links"); 1 where none begins.
std::size_t everydayPhraseAt(const std::vector<std::string>& lowerWords, std::size_t at);
QuickTerm phraseTerm(const std::vector<std::string>& words);
bool abbreviationShaped(const std::string& word);

std::string plainText(std::string_view html);
bool startsWithAny(const std::string& lowerWord, const std::vector<std::string>& marks);
std::string makeSnippet(const std::string& utf8Text, const std::vector<std::string>& marks);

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

inline std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    forEachWord(text, [&](std::size_t begin, std::size_t end) { words.push_back(text.substr(begin, end - begin)); });
    return words;
}

constexpr double k1 = 1.2;
constexpr double lengthWeight = 0.5;   // BM25's b
constexpr double formWeight = 0.4;     // a hit of an inflected or compound form, beside one of the word
constexpr double titleWeight = 2.0;    // a word of the topic's own title, in idf units
constexpr double titleFormWeight = 0.7; // a compound of the word in a title: "Mitbestimmungsrechte"
constexpr double headsWeight = 0.8;    // a word of a heading above it
constexpr double overviewWeight = 0.5; // a statute's own page lists all its headings
constexpr double containerWeight = 0.7; // a part or title lists the headings under it
constexpr double sizeWeight = 0.08;     // a big statute is more often the one meant
constexpr double partWeight = 0.5;      // a part of a rare compound, beside the compound itself
// A topic and a statute the law cites often are central to it: per log of
// the topics citing the topic, and of the citations from other statutes
// into the statute.
constexpr double citedWeight = 0.05;
constexpr double statuteCitedWeight = 0.1;
constexpr double lackingWeight = 0.6;  // a topic with one word fewer than the best
constexpr int rerankCount = 400;
constexpr std::size_t nearRerankCount = 20;
constexpr std::size_t nearStatutes = 3;  // the statutes at the top where a topic a word short is shown


struct TermStats {
    float exact = 0;
    float forms = 0;
    float title = 0;  // 1: the word, formWeight: a form of it
    float heads = 0;
    bool any() const { return exact > 0 || forms > 0 || title > 0 || heads > 0; }
};

struct Doc {
    int id = 0;
    double score = 0;
    int covered = 0;
    int group = 0;
    float titleLength = 0;  // words of the title, abbreviation and number included
    float lacking = 1;      // lackingWeight for a topic with one word fewer than the best
    TermStats terms[maxTerms];
};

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
    void addCited(int group, int count) { entry(group).cited += count; }
    int size(int group) const { return find(group).size; }
    int first(int group) const { return find(group).first; }
    // weigh(f) sets every group's weight to f(size, cited) once all are added.
    double weight(int group) const { return find(group).weight; }
    template <typename F>
    void weigh(F f)
    {
        for (Entry& e : m_byNumber)
            e.weight = f(e.size, e.cited);
        for (auto& [group, e] : m_other)
            e.weight = f(e.size, e.cited);
    }

private:
    struct Entry {
        int size = 0;
        int first = 0;
        int cited = 0;  // citations of its topics from other groups
        double weight = 1;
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

// The queries of one search in one read of the file: each on its own would
// take the file's lock and look for a journal anew. Only where no other
// transaction is open. One a stopped search could not end (its COMMIT
// interrupted too) is ended by the next search.
class ReadTransaction {
public:
    ReadTransaction(CppSQLite3DB& db, bool& leftOpen) : m_db(db), m_leftOpen(leftOpen)
    {
        sqlite3* handle = db.handle();
        if (!handle)
            return;
        if (m_leftOpen && !sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        m_leftOpen = false;
        if (sqlite3_get_autocommit(handle)) {
            db.execute("BEGIN");
            m_began = true;
        }
    }
    ~ReadTransaction()
    {
        if (!m_began || sqlite3_get_autocommit(m_db.handle()))
            return;
        sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
        m_leftOpen = !sqlite3_get_autocommit(m_db.handle());
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    CppSQLite3DB& m_db;
    bool& m_leftOpen;
    bool m_began = false;
};

}  // namespace search::quick

namespace search {

using namespace quick;

struct QuickSearch::Impl {
    CppSQLite3DB& db;
    int titleIndex = -1;       // -1 not yet known
    int docsizes = -1;
    int fulltextTable = -1;
    int maxTopic = -1;
    bool groupsLoaded = false;
    std::vector<int> groupOf;  // by topicID; 0: in no print group
    GroupTable groups;
    std::vector<char> parents;  // by topicID: 1 for a topic with topics under it
    std::vector<unsigned char> cited;  // by topicID: topics citing it, at most 255; empty without quickcited
    double citedFactor[256] = {};      // the prior's factor for each count of `cited`

    bool readLeftOpen = false;  // a stopped search's read transaction, to end
    int termCounts = -1;  // the full-text index's terms readable: -1 not yet known
    std::unordered_map<std::string, double> topicCounts;

    explicit Impl(CppSQLite3DB& connection) : db(connection) {}

    bool termsReadable();
    void splitCompounds(std::vector<QuickTerm>& terms);
    void loosenPhrases(std::vector<QuickTerm>& terms);

    bool hasTitles()
    {
        if (titleIndex < 0)
            titleIndex = db.hasTable(quickTitlesTable) ? 1 : 0;
        return titleIndex == 1;
    }
    bool hasFulltext()
    {
        if (fulltextTable < 0)
            fulltextTable = db.hasTable("fulltext") ? 1 : 0;
        return fulltextTable == 1;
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
            loadCited();
            weighGroups();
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
        loadCited();
        weighGroups();
        groupsLoaded = true;
    }
    // The citation counts, once the groups are known; none when the library
    // has no table or one that does not fit its topics.
    void loadCited()
    {
        if (!db.hasTable(quickCitedTable))
            return;
        CppSQLite3Query row = db.query("SELECT topics, statutes FROM quickcited LIMIT 1");
        if (row.atEnd())
            return;
        int topicBytes = 0, statuteBytes = 0;
        const unsigned char* t = row.blobValue(0, topicBytes);
        const unsigned char* s = row.blobValue(1, statuteBytes);
        if (topicBytes <= 0 || !t || static_cast<std::size_t>(topicBytes) > static_cast<std::size_t>(quickTopicsMaxId) + 1 ||
            statuteBytes < 0 || statuteBytes % 8 != 0 || (statuteBytes > 0 && !s))
            return;
        cited.assign(t, t + topicBytes);
        const auto word = [](const unsigned char* at) {
            return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                   static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
        };
        for (int at = 0; at < statuteBytes; at += 8) {
            const auto first = static_cast<int>(std::min<std::uint32_t>(word(s + at), quickTopicsMaxId));
            const int g = group(first);
            if (g != 0 && groups.first(g) == first)
                groups.addCited(g, static_cast<int>(std::min<std::uint32_t>(word(s + at + 4), 1u << 30)));
        }
        for (int n = 0; n < 256; ++n)
            citedFactor[static_cast<std::size_t>(n)] = 1 + citedWeight * std::log1p(static_cast<double>(n));
    }
    // Each group's share of the prior, once its size and citations are known.
    void weighGroups()
    {
        const bool withCitations = !cited.empty();
        groups.weigh([withCitations](int size, int citations) {
            double weight = 1;
            if (size > 1)
                weight *= 1 + sizeWeight * std::log(static_cast<double>(size));
            if (withCitations)
                weight *= 1 + statuteCitedWeight * std::log1p(static_cast<double>(citations));
            return weight;
        });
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
        double weight = doc.lacking;
        if (firstTopic(doc.group) == doc.id)
            weight = overviewWeight;
        else if (doc.id > 0 && static_cast<std::size_t>(doc.id) < parents.size() && parents[static_cast<std::size_t>(doc.id)])
            weight = containerWeight;
        weight *= groups.weight(doc.group);
        if (doc.id > 0 && static_cast<std::size_t>(doc.id) < cited.size())
            weight *= citedFactor[cited[static_cast<std::size_t>(doc.id)]];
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

    // The statutes the suggestions offer: the first topic of each print
    // group of more than one topic, its title "<Abk.> – <Titel>".
    struct StatuteName {
        int topic = 0;
        int size = 0;
        std::string title;         // UTF-8
        std::string abbreviation;  // folded (suggestFolded)
        std::string folded;        // the whole title folded
    };
    std::vector<StatuteName> statuteNames;
    bool statuteNamesLoaded = false;
    void loadStatuteNames();
    void suggestTopics(const std::vector<std::string>& lowerWords, const std::vector<std::string>& words, int limit,
                       std::unordered_set<int>& statutesSeen, std::vector<QuickSearch::Suggestion>& topics);

    double scoreOf(const Doc& doc, const std::vector<double>& idf, double lengthNorm) const;
    void titlesFromPages(std::vector<Doc>& docs, const std::vector<QuickTerm>& terms);
};

}  // namespace search

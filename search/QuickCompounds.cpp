#include "search/QuickSearchImpl.h"

#include <cmath>

#include <sqlite3.h>

#include "store/CppSQLite3.h"
#include "text/Encoding.h"

namespace search {

namespace {

// A word found in fewer topics than this is worth reading as its parts:
// "Höchstarbeitszeit", "Kündigungsschutzklage". A common compound stays whole.
constexpr double rareWord = 30;
constexpr std::size_t shortestCompound = 8;
constexpr std::size_t shortestPart = 4;
constexpr std::size_t shortestEnding = 6;

std::string reversed(std::string word) { return std::string(word.rbegin(), word.rend()); }

}  // namespace

// Whether the full-text index's terms can be counted: through a table of
// the connection's own temp schema, made once.
bool QuickSearch::Impl::termsReadable()
{
    if (termCounts < 0) {
        termCounts = 0;
        if (hasFulltext()) {
            try {
                db.execute("CREATE VIRTUAL TABLE IF NOT EXISTS temp.quickterms USING fts4aux(main, fulltext)");
                termCounts = 1;
            } catch (const CppSQLite3Exception& e) {
                // An old SQLite or a damaged index: no splitting, nothing
                // lost. A cancelled search asks again next time.
                if (e.code() == SQLITE_INTERRUPT) {
                    termCounts = -1;
                    throw;
                }
            }
        }
    }
    return termCounts == 1;
}

namespace {

// The term counts one search asks for, each statement compiled once and
// each answer kept in the connection's cache.
class TermCounts {
public:
    TermCounts(CppSQLite3DB& db, std::unordered_map<std::string, double>& cache) : m_db(db), m_cache(cache) {}

    // How many topics hold the word or one of its forms, in any of its
    // spellings (at least): its stem and what may follow it.
    double with(const std::string& lowerWord)
    {
        std::vector<std::string> stems;
        for (const std::string& spelling : spellings(lowerWord))
            stems.push_back(stemOf(spelling));
        return mostBeginningWith(lowerWord, stems);
    }

    // How many topics hold a word ending in `lowerEnd` (at least), read
    // from the reversed words.
    double endingWith(const std::string& lowerEnd)
    {
        std::vector<std::string> ends;
        for (const std::string& spelling : spellings(lowerEnd))
            ends.push_back(reversed(spelling));
        return mostBeginningWith('~' + lowerEnd, ends);
    }

    // How many topics hold the word itself or an inflected form of it (the
    // most of one of them), in any of its spellings.
    double withWord(const std::string& lower)
    {
        const std::string key = '=' + lower;
        if (const auto it = m_cache.find(key); it != m_cache.end())
            return it->second;
        if (!m_exact.isCompiled())
            m_exact = m_db.prepare("SELECT MAX(documents) FROM temp.quickterms WHERE term = ? AND col = '*'");
        double most = 0;
        for (const std::string& spelling : spellings(lower))
            for (const char* ending : {"", "e", "en", "n", "s", "es"})
                most = std::max(most, countOf(m_exact, utf8(spelling + ending), nullptr));
        m_cache.emplace(key, most);
        return most;
    }

private:
    // The most topics of one word that begins with one of `beginnings`: a
    // floor of how many hold any of them.
    double mostBeginningWith(const std::string& key, const std::vector<std::string>& beginnings)
    {
        if (const auto it = m_cache.find(key); it != m_cache.end())
            return it->second;
        if (!m_range.isCompiled())
            m_range =
                m_db.prepare("SELECT MAX(documents) FROM temp.quickterms WHERE term >= ? AND term < ? AND col = '*'");
        double most = 0;
        for (const std::string& beginning : beginnings) {
            const std::string from = utf8(beginning);
            const std::string to = from + '\xFF';  // above every UTF-8 text that begins with it
            most = std::max(most, countOf(m_range, from, &to));
        }
        m_cache.emplace(key, most);
        return most;
    }

    static double countOf(CppSQLite3Statement& st, const std::string& first, const std::string* second)
    {
        st.reset();
        st.bindText(1, first);
        if (second)
            st.bindText(2, *second);
        CppSQLite3Query row = st.query();
        return row.atEnd() ? 0 : static_cast<double>(row.int64Value(0, 0));
    }

    CppSQLite3DB& m_db;
    std::unordered_map<std::string, double>& m_cache;
    CppSQLite3Statement m_range;
    CppSQLite3Statement m_exact;
};

}  // namespace

// A phrase no topic holds is searched as its words: one the user did not
// type as one ("Minijob 450" of "Minijob 450 Euro"), or one typed alone
// ("Druckgeräte-Richtlinie"). Beside other words a typed phrase stays, and
// the topics with the most words are shown.
void QuickSearch::Impl::loosenPhrases(std::vector<QuickTerm>& terms)
{
    const bool alone = terms.size() == 1;
    std::vector<QuickTerm> out;
    CppSQLite3Statement st = db.prepare("SELECT 1 FROM fulltext WHERE fulltext MATCH ? LIMIT 1");
    for (QuickTerm& term : terms) {
        if (!term.phrase || !(term.grouped || alone) || term.partOf >= 0) {
            out.push_back(std::move(term));
            continue;
        }
        st.reset();
        st.bindText(1, quickExpression({term}));
        if (!st.query().atEnd()) {
            out.push_back(std::move(term));
            continue;
        }
        std::vector<std::string> words;
        for (const std::string& word : wordsOf(term.text))
            if ((word.size() >= 3 || hasDigit(word)) && !isStopWord(word))
                words.push_back(word);
        if (words.empty())
            out.push_back(std::move(term));
        for (const std::string& word : words)
            out.push_back(wordTerm(word));
    }
    if (out.size() > maxTerms)
        out.resize(maxTerms);
    terms = std::move(out);
}

// A rare compound as its most common split (by the geometric mean of the
// parts' counts, the usual measure for splitting compounds): the modifier
// without its linking "s", "es", "n" or "en", the head also matched as the
// end of other compounds ("fortzahlung" in "Entgeltfortzahlung").
void QuickSearch::Impl::splitCompounds(std::vector<QuickTerm>& terms)
{
    if (topicCounts.size() > 50'000)  // a long session's words, not the library's
        topicCounts.clear();
    TermCounts counts(db, topicCounts);
    const std::size_t words = terms.size();
    for (std::size_t t = 0; t < words && terms.size() + 2 <= maxTerms; ++t) {
        const QuickTerm& term = terms[t];
        const std::string word = term.text;
        if (term.phrase || term.partOf >= 0 || word.size() < shortestCompound || hasDigit(word))
            continue;
        if (!termsReadable())
            return;
        const double whole = counts.with(word);
        if (whole >= rareWord)
            continue;
        double best = whole;
        std::string modifier, head;
        for (std::size_t at = shortestPart; at + shortestPart <= word.size(); ++at) {
            const std::string rest = word.substr(at);
            // A short ending ("lung") is the end of too many words to count.
            const double headCount =
                std::max(counts.with(rest), rest.size() >= shortestEnding ? counts.endingWith(rest) : 0.0);
            // Each part is a word beyond the compound, not just its beginning.
            if (headCount <= whole)
                continue;
            const std::string front = word.substr(0, at);
            for (const char* link : {"", "s", "es", "n", "en"}) {
                const std::size_t n = std::char_traits<char>::length(link);
                if (front.size() < shortestPart + n || front.compare(front.size() - n, n, link) != 0)
                    continue;
                const std::string candidate = front.substr(0, front.size() - n);
                // The word and its forms, not what begins with it: a short
                // beginning ("besch") begins a great many words, each
                // counted from its own list of topics.
                const double modifierCount = counts.withWord(candidate);
                if (modifierCount <= 0)
                    continue;
                const double count = std::sqrt(modifierCount * headCount);
                if (count > best) {
                    best = count;
                    modifier = candidate;
                    head = rest;
                }
            }
        }
        if (head.empty())
            continue;
        QuickTerm front = wordTerm(modifier);
        front.partOf = static_cast<int>(t);
        QuickTerm back = wordTerm(head);
        back.partOf = static_cast<int>(t);
        for (const std::string& spelling : spellings(head))
            addUnique(back.suffixes, quoted(reversed(spelling), true));
        terms.push_back(std::move(front));
        terms.push_back(std::move(back));
    }
}

}  // namespace search

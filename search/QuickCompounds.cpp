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

// How many topics hold the word or one of its forms, in any of its
// spellings (at least); -1 when the library cannot say.
double QuickSearch::Impl::topicsWith(const std::string& lowerWord)
{
    if (termCounts < 0) {
        termCounts = 0;
        if (db.hasTable("fulltext")) {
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
    if (termCounts == 0)
        return -1;
    // The word as it is searched: its stem and what may follow it.
    std::vector<std::string> stems;
    for (const std::string& spelling : spellings(lowerWord))
        stems.push_back(stemOf(spelling));
    return mostTopics(lowerWord, stems);
}

// The most topics of one word that begins with one of `beginnings`: a floor
// of how many hold any of them. Counted once per key.
double QuickSearch::Impl::mostTopics(const std::string& key, const std::vector<std::string>& beginnings)
{
    if (const auto it = topicCounts.find(key); it != topicCounts.end())
        return it->second;
    CppSQLite3Statement st =
        db.prepare("SELECT MAX(documents) FROM temp.quickterms WHERE term >= ? AND term < ? AND col = '*'");
    double most = 0;
    for (const std::string& beginning : beginnings) {
        const std::string from = utf8(beginning);
        st.reset();
        st.bindText(1, from);
        st.bindText(2, from + '\xFF');  // above every UTF-8 text that begins with it
        CppSQLite3Query row = st.query();
        if (!row.atEnd())
            most = std::max(most, static_cast<double>(row.int64Value(0, 0)));
    }
    topicCounts.emplace(key, most);
    return most;
}

// How many topics hold a word ending in `lowerEnd` (at least), read from
// the reversed words.
double QuickSearch::Impl::topicsEndingWith(const std::string& lowerEnd)
{
    if (termCounts != 1)
        return -1;
    std::vector<std::string> ends;
    for (const std::string& spelling : spellings(lowerEnd))
        ends.push_back(reversed(spelling));
    return mostTopics('~' + lowerEnd, ends);
}

// How many topics hold the word itself or an inflected form of it (the
// most of one of them), in any of its spellings.
double QuickSearch::Impl::topicsWithWord(const std::string& lower)
{
    const std::string key = '=' + lower;
    if (const auto it = topicCounts.find(key); it != topicCounts.end())
        return it->second;
    CppSQLite3Statement st = db.prepare("SELECT MAX(documents) FROM temp.quickterms WHERE term = ? AND col = '*'");
    double most = 0;
    for (const std::string& spelling : spellings(lower)) {
        for (const char* ending : {"", "e", "en", "n", "s", "es"}) {
            st.reset();
            st.bindText(1, utf8(spelling + ending));
            CppSQLite3Query row = st.query();
            if (!row.atEnd())
                most = std::max(most, static_cast<double>(row.int64Value(0, 0)));
        }
    }
    topicCounts.emplace(key, most);
    return most;
}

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
        forEachWord(term.text, [&](std::size_t begin, std::size_t end) {
            const std::string word = term.text.substr(begin, end - begin);
            if ((word.size() >= 3 || hasDigit(word)) && !isStopWord(word))
                words.push_back(word);
        });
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
    const std::size_t words = terms.size();
    for (std::size_t t = 0; t < words && terms.size() + 2 <= maxTerms; ++t) {
        const QuickTerm& term = terms[t];
        const std::string word = term.text;
        if (term.phrase || term.partOf >= 0 || word.size() < shortestCompound || hasDigit(word))
            continue;
        const double whole = topicsWith(word);
        if (whole < 0)
            return;
        if (whole >= rareWord)
            continue;
        double best = whole;
        std::string modifier, head;
        for (std::size_t at = shortestPart; at + shortestPart <= word.size(); ++at) {
            const std::string rest = word.substr(at);
            // A short ending ("lung") is the end of too many words to count.
            const double headCount =
                std::max(topicsWith(rest), rest.size() >= shortestEnding ? topicsEndingWith(rest) : 0.0);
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
                const double modifierCount = topicsWithWord(candidate);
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

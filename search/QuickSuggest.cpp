#include "search/QuickSearchImpl.h"

#include <unordered_map>
#include <unordered_set>

#include "store/Citation.h"
#include "store/CppSQLite3.h"
#include "text/Encoding.h"

namespace search {

namespace {

// Rows of each kind a list of ten starts with; what a kind leaves free
// goes to the others.
constexpr int statuteRows = 4;
constexpr int keywordRows = 4;
constexpr int topicRows = 3;
// Title candidates read for one keystroke: enough for the best of a word,
// bounded for a beginning that thousands of titles share.
constexpr int topicCandidates = 200;

// Lower case with umlauts and ß spelled out, so "Strasse" meets "Straße"
// and "Pruefung" "Prüfung".
std::string suggestFolded(std::string_view ansiText)
{
    std::string out;
    out.reserve(ansiText.size() + 4);
    for (const char c : ansiText) {
        switch (lowerAnsi(static_cast<unsigned char>(c))) {
        case 0xE4: out += "ae"; break;
        case 0xF6: out += "oe"; break;
        case 0xFC: out += "ue"; break;
        case 0xDF: out += "ss"; break;
        default: out += static_cast<char>(lowerAnsi(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// 0: no word of `text` begins with `word`; 1: one begins with it; 2: one is it.
int wordMatch(std::string_view text, const std::string& word)
{
    int best = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        if (at > 0 && isWordChar(static_cast<unsigned char>(text[at - 1])))
            continue;
        const std::size_t end = at + word.size();
        if (end == text.size() || !isWordChar(static_cast<unsigned char>(text[end])))
            return 2;
        best = 1;
    }
    return best;
}

// Every typed word begins a word of the text; how many are whole words, or
// -1 when one is missing.
int wholeWords(std::string_view text, const std::vector<std::string>& words)
{
    int whole = 0;
    for (const std::string& word : words) {
        const int match = wordMatch(text, word);
        if (match == 0)
            return -1;
        whole += match == 2 ? 1 : 0;
    }
    return whole;
}

}  // namespace

void QuickSearch::Impl::loadStatuteNames()
{
    if (statuteNamesLoaded)
        return;
    loadGroups();
    std::vector<StatuteName> names;
    CppSQLite3Statement st = db.prepare("SELECT topic_title FROM topics WHERE topicID = ?");
    for (std::size_t topic = 1; topic < groupOf.size(); ++topic) {
        const int g = groupOf[topic];
        if (g == 0 || groups.first(g) != static_cast<int>(topic) || groups.size(g) < 2)
            continue;
        st.reset();
        st.bindInt(1, static_cast<int>(topic));
        CppSQLite3Query row = st.query();
        if (row.atEnd())
            continue;
        StatuteName name;
        name.topic = static_cast<int>(topic);
        name.size = groups.size(g);
        name.title = row.textValue(0, "");
        std::string ansiTitle = name.title;
        Utf8ToAnsi(ansiTitle);
        const std::size_t dash = ansiTitle.find(" \x96 ");
        if (dash == std::string::npos || dash == 0)
            continue;
        name.abbreviation = suggestFolded(std::string_view(ansiTitle).substr(0, dash));
        name.folded = suggestFolded(ansiTitle);
        names.push_back(std::move(name));
    }
    statuteNames = std::move(names);
    statuteNamesLoaded = true;
}

void QuickSearch::prepareSuggestions() { d->loadStatuteNames(); }

// Topics whose titles hold `lowerWords` (the last perhaps begun), one a
// statute, added to `topics` up to `limit`.
void QuickSearch::Impl::suggestTopics(const std::vector<std::string>& lowerWords, const std::vector<std::string>& words,
                                      int limit, std::unordered_set<int>& statutesSeen, std::vector<Suggestion>& topics)
{
    std::vector<std::string> kept;
    std::vector<std::string> keptFolded;
    for (std::size_t i = 0; i < lowerWords.size(); ++i)
        if (i + 1 == lowerWords.size() || (lowerWords[i].size() >= 2 && !isStopWord(lowerWords[i]))) {
            kept.push_back(lowerWords[i]);
            keptFolded.push_back(words[i]);
        }
    const auto expression = [&](bool lastBegun) {
        std::string out;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            std::string alternatives;
            // In the title or a heading above it: a word of every
            // column, the title itself checked below.
            const bool prefix = lastBegun && (i + 1 == kept.size() || kept[i].size() >= 4);
            for (const std::string& spelling : spellings(kept[i]))
                alternatives += (alternatives.empty() ? "" : " OR ") + spelling + (prefix ? "*" : "");
            out += (out.empty() ? "" : " ") + alternatives;
        }
        return utf8(out);
    };
    std::vector<int> candidates;
    std::unordered_set<int> seen;
    CppSQLite3Statement st = db.prepare("SELECT docid FROM quicktitles WHERE quicktitles MATCH ? LIMIT ?");
    for (const bool begun : {false, true}) {
        if (begun && kept.back().size() < 4)
            break;
        st.reset();
        st.bindText(1, expression(begun));
        st.bindInt(2, topicCandidates);
        for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next()) {
            const int id = row.intValue(0, 0);
            if (seen.insert(id).second)
                candidates.push_back(id);
        }
    }
    struct TopicHit {
        int whole;
        int size;
        std::string title;
        int id;
    };
    std::vector<TopicHit> hits;
    for (const int id : candidates) {
        const int key = groupKey(id);
        if (firstTopic(key) == id)
            continue;  // a statute's own page: listed as the statute
        std::string title = titleOf(id);
        std::string ansiTitle = title;
        Utf8ToAnsi(ansiTitle);
        std::string foldedTitle = suggestFolded(ansiTitle);
        // The abbreviation every title of a statute begins with finds nothing.
        const std::size_t sign = foldedTitle.find('\xA7');
        const std::size_t space = foldedTitle.find(' ');
        if (space != std::string::npos)
            foldedTitle.erase(0, sign != std::string::npos && sign > space ? sign : space + 1);
        // A word may be in a heading above; one at least is in the title.
        int whole = 0;
        for (const std::string& word : keptFolded)
            whole += wordMatch(foldedTitle, word);
        if (whole == 0)
            continue;
        hits.push_back(TopicHit{whole, key > 0 ? groups.size(key) : 1, std::move(title), id});
    }
    std::sort(hits.begin(), hits.end(), [](const TopicHit& a, const TopicHit& b) {
        if (a.whole != b.whole)
            return a.whole > b.whole;
        if (a.size != b.size)
            return a.size > b.size;
        return a.title.size() != b.title.size() ? a.title.size() < b.title.size() : a.id < b.id;
    });
    // One topic a statute: a title many statutes share once for each.
    for (std::size_t i = 0; i < hits.size() && static_cast<int>(topics.size()) < limit; ++i)
        if (statutesSeen.insert(groupKey(hits[i].id)).second)
            topics.push_back(Suggestion{Suggestion::Kind::Topic, hits[i].title, textIdOf(hits[i].id)});
}

std::vector<QuickSearch::Suggestion> QuickSearch::suggest(const std::string& text, int limit)
{
    Impl& m = *d;
    const ReadTransaction read(m.db, m.readLeftOpen);
    std::vector<Suggestion> out;
    std::string typed = text.substr(0, std::min(text.size(), maxQueryLength));
    while (!typed.empty() && typed.back() == ' ')
        typed.pop_back();
    while (!typed.empty() && typed.front() == ' ')
        typed.erase(0, 1);
    if (typed.empty() || limit <= 0)
        return out;
    m.loadStatuteNames();
    const std::string folded = suggestFolded(typed);
    const std::vector<std::string> words = wordsOf(folded);

    std::vector<Suggestion> cited;
    if (parseCitation(typed)) {
        const std::string textId = findCitedTopic(m.db, typed);
        if (!textId.empty())
            cited.push_back(Suggestion{Suggestion::Kind::Citation, m.titleOf(m.topicIdOf(textId)), textId});
    }

    // Statutes by abbreviation, then by the words of their titles; among
    // equals the bigger statute, the one more often meant, first.
    struct StatuteHit {
        int rank;
        const Impl::StatuteName* name;
    };
    std::vector<StatuteHit> statuteHits;
    for (const Impl::StatuteName& name : m.statuteNames) {
        int rank;
        const std::string_view named = std::string_view(name.folded).substr(name.abbreviation.size() + 3);
        if (name.abbreviation == folded)
            rank = 0;
        else if (name.abbreviation.compare(0, folded.size(), folded) == 0)
            rank = 1;
        else if (const int whole = words.empty() ? -1 : wholeWords(named, words); whole >= 0)
            // The name itself begins with the word: "Kündigungsschutzgesetz".
            rank = named.compare(0, words.front().size(), words.front()) == 0 ? 2 : whole > 0 ? 3 : 4;
        else
            continue;
        statuteHits.push_back(StatuteHit{rank, &name});
    }
    const auto statuteOrder = [](const StatuteHit& a, const StatuteHit& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.name->size != b.name->size)
            return a.name->size > b.name->size;
        return a.name->title.size() != b.name->title.size() ? a.name->title.size() < b.name->title.size()
                                                            : a.name->topic < b.name->topic;
    };
    // A word that only begins one inside a title says little beside an
    // abbreviation that begins with it ("BGB" and "BGBl.").
    if (std::any_of(statuteHits.begin(), statuteHits.end(), [](const StatuteHit& h) { return h.rank <= 1; }))
        statuteHits.erase(std::remove_if(statuteHits.begin(), statuteHits.end(),
                                         [](const StatuteHit& h) { return h.rank >= 4; }),
                          statuteHits.end());
    const std::size_t statuteCount = std::min<std::size_t>(statuteHits.size(), static_cast<std::size_t>(limit));
    std::partial_sort(statuteHits.begin(), statuteHits.begin() + static_cast<std::ptrdiff_t>(statuteCount),
                      statuteHits.end(), statuteOrder);
    std::vector<Suggestion> statutes;
    for (std::size_t i = 0; i < statuteCount; ++i)
        statutes.push_back(Suggestion{Suggestion::Kind::Statute, statuteHits[i].name->title,
                                      m.textIdOf(statuteHits[i].name->topic)});
    const bool abbreviationFirst = !statuteHits.empty() && statuteHits.front().rank <= 1;

    // Keywords that begin with the typed text, in the case typed and with a
    // capital first letter; those of a statute's own page name the statute.
    std::vector<Suggestion> keywords;
    {
        std::string capital = typed;
        capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
        if (static_cast<unsigned char>(capital[0]) >= 0xE0 && static_cast<unsigned char>(capital[0]) != 0xF7)
            capital[0] = static_cast<char>(static_cast<unsigned char>(capital[0]) - 32);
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
        // "Kuendigung" and "Strasse" as typed without umlauts and ß, with a capital.
        const std::vector<std::string> spelled = spellings(lowerText(typed));
        for (std::size_t i = 1; i < spelled.size() && i < 4; ++i) {
            std::string variant = spelled[i];
            const auto first = static_cast<unsigned char>(variant[0]);
            if ((first >= 'a' && first <= 'z') || (first >= 0xE0 && first <= 0xFE && first != 0xF7))
                variant[0] = static_cast<char>(first - 32);
            if (std::find(starts.begin(), starts.end(), variant) == starts.end())
                starts.push_back(std::move(variant));
        }
        std::vector<std::pair<std::string, int>> found;
        CppSQLite3Statement st = m.db.prepare(
            "SELECT keyword, keywordID FROM keywords WHERE keyword >= ? AND keyword < ? ORDER BY length(keyword), keyword LIMIT 200");
        for (const std::string& start : starts) {
            st.reset();
            st.bindText(1, start);
            st.bindText(2, start + "\xFF");
            for (CppSQLite3Query row = st.query(); !row.atEnd(); row.next())
                found.emplace_back(row.textValue(0, ""), row.intValue(1, 0));
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
        CppSQLite3Statement topicsOf = m.db.prepare("SELECT topicID FROM topic_keywords WHERE keywordID = ? LIMIT 2");
        for (const auto& [keyword, id] : found) {
            if (static_cast<int>(keywords.size()) >= limit)
                break;
            topicsOf.reset();
            topicsOf.bindInt(1, id);
            std::vector<int> topics;
            for (CppSQLite3Query row = topicsOf.query(); !row.atEnd(); row.next())
                topics.push_back(row.intValue(0, 0));
            if (topics.size() == 1 && m.firstTopic(m.groupKey(topics.front())) == topics.front()) {
                // The statute's own keyword: a statute row, first when it is what was typed.
                Suggestion statute{Suggestion::Kind::Statute, m.titleOf(topics.front()), m.textIdOf(topics.front())};
                if (lowerText(keyword) == lowerText(typed))
                    statutes.insert(statutes.begin(), std::move(statute));
                else
                    statutes.push_back(std::move(statute));
            } else {
                keywords.push_back(Suggestion{Suggestion::Kind::Keyword, utf8(keyword),
                                              topics.size() == 1 ? m.textIdOf(topics.front()) : std::string()});
            }
        }
    }

    // Topics whose titles hold the words, the last perhaps begun; not for a
    // citation (its paragraph is listed) nor for a word of two letters.
    // Then those with the statutes' words for an everyday one ("Kaution":
    // "Mietsicherheiten").
    std::vector<Suggestion> topics;
    const std::vector<std::string> lowerWords = wordsOf(lowerText(typed));
    if (cited.empty() && m.hasTitles() && !lowerWords.empty() && lowerWords.back().size() >= 3 &&
        lowerWords.size() == words.size()) {
        std::unordered_set<int> statutesSeen;
        m.suggestTopics(lowerWords, words, limit, statutesSeen, topics);
        std::vector<std::string> everyday, everydayFolded;
        bool replaced = false;
        for (std::size_t i = 0; i < lowerWords.size(); ++i) {
            const std::vector<std::string>* others =
                i + 1 < lowerWords.size() || lowerWords[i].size() >= 4 ? statuteWordsFor(lowerWords[i]) : nullptr;
            if (!others || others->front() == lowerWords[i]) {
                everyday.push_back(lowerWords[i]);
                everydayFolded.push_back(words[i]);
                continue;
            }
            replaced = true;
            for (const std::string& word : wordsOf(others->front())) {
                everyday.push_back(word);
                everydayFolded.push_back(suggestFolded(word));
            }
        }
        if (replaced && static_cast<int>(topics.size()) < limit)
            m.suggestTopics(everyday, everydayFolded, limit, statutesSeen, topics);
    }

    // The kinds in the order a user reads them: a citation first, statutes
    // before keywords when the text is (the beginning of) an abbreviation.
    std::vector<std::vector<Suggestion>*> kinds{&cited};
    std::vector<int> quota{1};
    if (abbreviationFirst) {
        kinds.insert(kinds.end(), {&statutes, &keywords, &topics});
        quota.insert(quota.end(), {statuteRows, keywordRows, topicRows});
    } else {
        kinds.insert(kinds.end(), {&keywords, &statutes, &topics});
        quota.insert(quota.end(), {keywordRows, statuteRows, topicRows});
    }
    // Each kind without what an earlier row already offers.
    std::unordered_set<std::string> listed;
    for (std::vector<Suggestion>* kind : kinds) {
        std::vector<Suggestion> unique;
        for (Suggestion& s : *kind)
            if (listed.insert(s.textId.empty() ? "\t" + s.text : s.textId).second)
                unique.push_back(std::move(s));
        *kind = std::move(unique);
    }
    std::vector<int> taken(kinds.size(), 0);
    int free = limit;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        taken[k] = std::min({quota[k], static_cast<int>(kinds[k]->size()), free});
        free -= taken[k];
    }
    for (std::size_t k = 0; k < kinds.size() && free > 0; ++k) {
        const int more = std::min(static_cast<int>(kinds[k]->size()) - taken[k], free);
        taken[k] += more;
        free -= more;
    }
    for (std::size_t k = 0; k < kinds.size(); ++k)
        for (int i = 0; i < taken[k]; ++i)
            out.push_back(std::move((*kinds[k])[static_cast<std::size_t>(i)]));
    return out;
}

}  // namespace search

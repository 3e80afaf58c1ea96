#include "search/QuickSearchImpl.h"

#include <unordered_set>

#include "store/Citation.h"
#include "store/CppSQLite3.h"
#include "store/Encoding.h"

namespace search {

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

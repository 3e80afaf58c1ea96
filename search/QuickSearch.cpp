/*
 * Turns a typed query into one page of ranked topics, and ranks raw full-text expressions
 * separately. A search first settles its scope and cited topic, then collects one Doc per topic
 * from the full-text table and, where there is one, the title index. Both queries write into the
 * same per-term statistics, so term indexes must stay the same from parsing to scoring. Topics are
 * cut by how many words they cover, scored cheaply, and only the best are scored again with title
 * and text lengths. Grouping and paging come last, and titles and snippets are then read for the
 * shown hits.
 */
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

#include "search/QuickSearchImpl.h"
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

// The first varint of an FTS4 docsize blob: the length of column 0.
std::uint64_t firstVarint(const unsigned char* blob, int bytes)
{
    // Seven bits per byte, lowest group first; a set high bit means another byte follows. The
    // bytes 0x85 0x01 give 5 + (1 << 7) = 133. Nine bytes at most keep the shift at 56 or below,
    // inside 64 bits. A null or empty blob gives 0, which callers treat as an unknown length.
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
    // One slot for each id from 0 to maxId, so a maxId of 5 makes 6 slots. -1 marks an id not seen
    // yet, because 0 is a valid position.
    explicit DocIndex(int maxId) : m_slots(static_cast<std::size_t>(std::max(0, maxId)) + 1, -1) {}
    // (slot, whether it was added)
    std::pair<std::size_t, bool> insert(int id, std::size_t slot)
    {
        // The caller passes the position the new Doc would get and must append that Doc when told
        // it was added; otherwise later ids point at the wrong one. Negative ids and ids above the
        // table go to the map.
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

// Item i of an expression: which term, whether it is the word itself, and
// whether it matches the ends of words (in the reversed column).
struct ItemRef {
    // Index into the query's terms, and so also into idf and Doc::terms.
    std::size_t term;
    bool exact;
    bool suffix = false;
};

// matchinfo numbers phrases by their place in the expression, so this order (exact, forms,
// suffixes, term by term) has to be the order in which quickExpression writes them. A changed
// order with the same count would pass the callers' size check and credit hits to the wrong terms.
std::vector<ItemRef> itemRefs(const std::vector<QuickTerm>& terms)
{
    std::vector<ItemRef> refs;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        for (std::size_t k = 0; k < terms[t].exact.size(); ++k)
            refs.push_back({t, true});
        for (std::size_t k = 0; k < terms[t].forms.size(); ++k)
            refs.push_back({t, false});
        for (std::size_t k = 0; k < terms[t].suffixes.size(); ++k)
            refs.push_back({t, false, true});
    }
    return refs;
}

// matchinfo is an array of 32-bit integers in the machine's byte order, so the byte count divided
// by 4 bounds the reads. The pointer reaches into the current row: use it before the statement
// steps on.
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
    // The letters fix the layout that readFulltextInfo decodes, so both change together. With 2
    // phrases and 2 columns, FTS4 yields 2 + 1 + 2 + 12 = 17 values and FTS3 yields 2 + 12 = 14.
    return fts4 ? "SELECT rowid, matchinfo(fulltext, 'pcnax') FROM fulltext WHERE fulltext MATCH ?"
                : "SELECT rowid, matchinfo(fulltext, 'pcx') FROM fulltext WHERE fulltext MATCH ?";
}

// One row's matchinfo of fulltextMatchSql, its lengths checked.
struct FulltextInfo {
    std::uint32_t phrases = 0;
    std::uint32_t columns = 0;
    double documents = 0;      // FTS4 only, else 0
    double averageLength = 0;  // of content; FTS4 only, else 0
    // The triple of phrase p in column c starts at 3 * (p * columns + c): hits in this row, hits
    // in all rows, rows with a hit. It points into the row's blob and is valid no longer than
    // that.
    const std::uint32_t* x = nullptr;  // 3 values per phrase and column
};

// False means the blob is too short for the counts it announces, or has no columns; the callers
// then skip the row. Only after true may x be indexed up to 3 * phrases * columns.
bool readFulltextInfo(const CppSQLite3Query& row, bool fts4, FulltextInfo& out)
{
    int count = 0;
    const std::uint32_t* info = matchinfoOf(row, 1, count);
    if (count < 2)
        return false;
    out.phrases = info[0];
    out.columns = info[1];
    // FTS4 puts the row count and one average length per column between the two counts and the
    // triples, hence 3 + columns; without them the triples start at 2.
    const std::size_t xAt = fts4 ? 3 + static_cast<std::size_t>(out.columns) : 2;
    if (out.columns == 0 || count < static_cast<int>(xAt + 3 * static_cast<std::size_t>(out.phrases) * out.columns))
        return false;
    out.documents = fts4 ? info[2] : 0;
    // The first of the averages, that of column 0. It exists because columns is at least 1 here.
    out.averageLength = fts4 ? info[3] : 0;
    out.x = info + xAt;
    return true;
}

// The terms without the single words (not prefixes) that `table` does not
// hold anywhere: the inflected forms made up for a word are mostly not
// words at all, and every item costs each row of the query.
std::vector<QuickTerm> heldBy(CppSQLite3DB& db, const char* table, const std::vector<QuickTerm>& terms)
{
    // The result keeps a term even when its exact items are all dropped, so its size and order
    // match the input and indexes stay valid. Forms and suffixes are not tested.
    std::vector<QuickTerm> out = terms;
    CppSQLite3Statement st =
        db.prepare((std::string("SELECT 1 FROM ") + table + " WHERE " + table + " MATCH ? LIMIT 1").c_str());
    for (QuickTerm& term : out) {
        std::vector<std::string> kept;
        for (const std::string& item : term.exact) {
            // Items with a blank or an asterisk, and very short ones, are kept without asking the
            // table.
            const bool single = item.size() > 2 && item.find(' ') == std::string::npos && item.find('*') == std::string::npos;
            if (single) {
                // The statement is reused for each item, and SQLite accepts a new binding only
                // after a reset.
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

}  // namespace

// Adds up, per term, a BM25 share for the text and a flat share for title and headings. The caller
// passes a lengthNorm of 1 while the text length is unknown, and multiplies by prior() afterwards,
// as that is not part of this sum.
double QuickSearch::Impl::scoreOf(const Doc& doc, const std::vector<double>& idf, double lengthNorm) const
{
    // A title that says little else than the words ("StGB § 242 Diebstahl")
    // names the paragraph better than one that mentions them.
    int inTitle = 0;
    // The number of terms in the title feeds fit. One matching term in a title of 10 words gives
    // (1 + 2) / 10 = 0.3 and a title factor of 0.8; in a title of 3 words it gives 1 and a factor
    // of 1.5.
    for (std::size_t t = 0; t < idf.size(); ++t)
        inTitle += doc.terms[t].title > 0 ? 1 : 0;
    // Unknown before the best are reread: counted as fitting, so that no
    // title that does fit falls out of the best before it is known.
    const double fit = doc.titleLength > 0 ? std::min(1.0, (inTitle + 2.0) / doc.titleLength) : 1.0;
    double score = 0;
    for (std::size_t t = 0; t < idf.size(); ++t) {
        const TermStats& s = doc.terms[t];
        // Only form hits beyond the exact ones count, at the lower weight: 3 exact and 5 form hits
        // make 3 + formWeight * 2. The floor of 0 keeps a term with more exact than form hits from
        // losing score.
        const double tf = s.exact + formWeight * std::max(0.0f, s.forms - s.exact);
        if (tf > 0)
            score += idf[t] * tf * (k1 + 1) / (tf + k1 * lengthNorm);
        // Title and heading hits count even where the text itself has no hit, since tf may be 0
        // here.
        score += idf[t] * (titleWeight * s.title * (0.5 + fit) + headsWeight * s.heads);
    }
    return score;
}

QuickSearch::QuickSearch(CppSQLite3DB& db) : d(std::make_unique<Impl>(db)) {}
QuickSearch::~QuickSearch() = default;

bool QuickSearch::hasTitleIndex() const { return d->hasTitles(); }

CppSQLite3DB& QuickSearch::connection() { return d->db; }

// Gives the text id of the first topic in the same group. A topic in group 0, or in a group of
// fewer than two topics, gives an empty string.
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

// Expects docs sorted best first, as only the first rerankCount titles are read. It runs after
// coverage has been counted, so what it finds changes scores but not which topics were kept; the
// caller has to score again afterwards.
void QuickSearch::Impl::titlesFromPages(std::vector<Doc>& docs, const std::vector<QuickTerm>& terms)
{
    // Without the title index the titles of the best hits are read: a word
    // of the title counts as in the index.
    const std::size_t n = std::min<std::size_t>(docs.size(), rerankCount);
    for (std::size_t k = 0; k < n; ++k) {
        std::string title = titleOf(docs[k].id);
        // Converted before lowering and splitting, so that the title is in the encoding the terms
        // are compared in.
        Utf8ToAnsi(title);
        const std::string lower = lowerText(title);
        const std::vector<std::string> words = wordsOf(lower);
        docs[k].titleLength = static_cast<float>(words.size());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            for (const std::string& w : words) {
                // The whole word counts 1, a word that merely begins with one of the marks counts
                // formWeight. The maximum below keeps a later, weaker match from lowering a full
                // one.
                if (w == terms[t].text) {
                    docs[k].terms[t].title = 1;
                } else if (startsWithAny(w, terms[t].marks)) {
                    docs[k].terms[t].title = std::max(docs[k].terms[t].title, static_cast<float>(formWeight));
                }
            }
            // A phrase spans several words and can't equal one of them, so it is looked for in the
            // whole lowered title.
            if (terms[t].phrase && lower.find(terms[t].text) != std::string::npos)
                docs[k].terms[t].title = 1;
        }
    }
}

QuickResult QuickSearch::run(const std::string& text, const QuickOptions& options)
{
    Impl& m = *d;
    // Declared before the first statement of this method, so it is destroyed after them.
    const ReadTransaction read(m.db, m.readLeftOpen);
    QuickResult result;
    result.titleIndex = m.hasTitles();
    // Only the lower bound is applied here; the upper one has to wait until the page count is
    // known. The clamp on the page size also keeps the later divisions from dividing by 0.
    result.page = std::max(0, options.page);
    const int pageSize = std::clamp(options.pageSize, 1, 200);
    QuickQuery query = parseQuickQuery(text);
    m.loadGroups();

    // 0 means the whole database. A scope text id for which no topic is found leaves it at 0, so
    // the search is then unrestricted.
    int scope = 0;
    if (!options.scope.empty()) {
        const int topic = m.topicIdOf(options.scope);
        if (topic != 0)
            scope = m.groupKey(topic);
    }

    // A citation goes straight to its paragraph; after it, what else in its
    // statute names that number.
    int cited = 0;
    // If the citation leads to no topic, the query stays as typed and is searched as words. A
    // scope given in the options wins over the statute of the cited topic.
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
        // With more words the name becomes the scope and its term is removed, since paragraphs
        // need not repeat their statute's name. Alone, it stays a search term without a scope, and
        // the statute's first topic is only put on top.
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
    if (m.hasFulltext())
        m.loosenPhrases(query.terms);
    // partOf holds indexes into query.terms, so the leading word has to be erased before compounds
    // are split, and the list must not change after this.
    m.splitCompounds(query.terms);
    for (const QuickTerm& term : query.terms)
        for (const std::string& mark : term.marks)
            addUnique(result.marks, mark);

    const std::vector<QuickTerm>& terms = query.terms;
    DocIndex index(m.maxTopicId());
    std::vector<Doc> docs;
    double averageLength = 0;
    std::vector<double> idf(terms.size(), 0);
    // Finds or creates the Doc of a topic; null means it lies outside the scope. The pointer is
    // good only until the next call, because adding a Doc can move the whole vector.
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
        // A filtered copy for the expression only: terms keeps its full items, and both lists
        // share their indexes.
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
                // A phrase count that differs from refs means hits could not be assigned to terms,
                // so the row is left out.
                if (!readFulltextInfo(row, fts4, fi) || fi.phrases != refs.size())
                    continue;
                const std::uint32_t phrases = fi.phrases, columns = fi.columns;
                // Row totals, the average length and the rows per phrase are the same in each row,
                // so the first usable one is enough. It is read before the scope test, so the
                // weights describe the whole table even in a scoped search.
                if (first) {
                    total = fi.documents;
                    averageLength = fi.averageLength;
                    for (std::size_t p = 0; p < phrases; ++p) {
                        // Suffix items match reversed words and are counted in column 1, the
                        // others in column 0.
                        const std::size_t column = refs[p].suffix && columns > 1 ? 1 : 0;
                        const double docsWith = fi.x[3 * (p * columns + column) + 2];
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
                    const std::size_t column = refs[p].suffix && columns > 1 ? 1 : 0;
                    const float hits = static_cast<float>(fi.x[3 * (p * columns + column)]);
                    TermStats& s = doc->terms[refs[p].term];
                    // Exact items add up, whereas of the forms only the largest count is kept, so
                    // that forms matching the same words are not counted twice.
                    if (refs[p].exact)
                        s.exact += hits;
                    else
                        s.forms = std::max(s.forms, hits);
                }
            }
        }
        // Without FTS4 statistics, or without a usable row, the number of topics stands in; at
        // least 1 keeps the logarithm below defined.
        if (total <= 0)
            total = std::max(1, m.db.queryInt("SELECT COUNT(*) FROM topics"));
        for (std::size_t t = 0; t < terms.size(); ++t) {
            // The formula equals log((total + 1) / (n + 0.5)), so rare words weigh more: of 1000
            // topics, 9 with the word give about 4.66, 499 give about 0.70. Exact counts are
            // preferred, as forms can be far more common than the word. Parts of a compound weigh
            // partWeight of that.
            const double n = exactDf[t] > 0 ? exactDf[t] : df[t];
            idf[t] = std::log(1 + (total - n + 0.5) / (n + 0.5)) * (terms[t].partOf >= 0 ? partWeight : 1.0);
        }
        // Filtered anew, because a word missing from the text table may still occur in titles, and
        // the other way round.
        std::vector<QuickTerm> titleTerms =
            m.hasTitles() ? heldBy(m.db, quickTitlesTable, terms) : std::vector<QuickTerm>();
        // Titles have no reversed column.
        for (QuickTerm& term : titleTerms)
            term.suffixes.clear();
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
                // Each phrase has one bit per column, packed into 32-bit words: up to 32 columns
                // take one word, 33 to 64 take two. Phrase p therefore starts at 2 + p * words.
                const std::size_t words = (static_cast<std::size_t>(columns) + 31) / 32;
                if (phrases != refs.size() || columns < 2 || columns > 64 ||
                    count < static_cast<int>(2 + words * phrases))
                    continue;
                Doc* doc = nullptr;
                for (std::size_t p = 0; p < phrases; ++p) {
                    const std::uint32_t bits = info[2 + p * words];
                    // Keeps the positions of the 'x' layout: index 0 is column 0 (title), index 3
                    // is column 1 (headings). Bits of binary 10 mean headings only.
                    const std::uint32_t x[4] = {bits & 1u, 0, 0, (bits >> 1) & 1u};
                    if (x[0] == 0 && x[3] == 0)
                        continue;
                    // Fetched at the first hit only, so a row without a hit in these two columns
                    // creates no Doc. Out of scope, the row is given up at once.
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

    // The cited topic gets a Doc even if no word matched it. This goes past docFor on purpose of
    // the insert result alone, so the scope is not tested here.
    if (cited != 0 && index.insert(cited, docs.size()).second) {
        docs.emplace_back();
        docs.back().id = cited;
    }

    // Every word, in the text or in a title above it; else the most words.
    // A compound counts as found where all of its parts are.
    int best = 0;
    // Counts only the user's own words; parts are listed under their compound. With one compound
    // split in two, words is 1: a topic with both parts covers 1, a topic with a single part
    // covers 0.
    int words = 0;
    std::vector<std::vector<std::size_t>> partsOf(terms.size());
    for (std::size_t t = 0; t < terms.size(); ++t) {
        if (terms[t].partOf < 0)
            ++words;
        else
            partsOf[static_cast<std::size_t>(terms[t].partOf)].push_back(t);
    }
    for (Doc& doc : docs) {
        doc.covered = 0;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            if (terms[t].partOf >= 0)
                continue;
            const std::vector<std::size_t>& parts = partsOf[t];
            if (doc.terms[t].any() || (!parts.empty() && std::all_of(parts.begin(), parts.end(), [&](std::size_t p) {
                    return doc.terms[p].any();
                })))
                ++doc.covered;
        }
        best = std::max(best, doc.covered);
    }
    // best is the highest coverage reached by one topic, so this is true only if some topic has
    // all the words.
    if (!terms.empty())
        result.allWords = best == words;
    // Sorted as small keys, each Doc then moved once: sorting the Docs
    // themselves moves every one of them many times.
    struct Key {
        double score;
        int id;
        std::uint32_t slot;
    };
    std::vector<Key> keys, nearKeys;
    keys.reserve(docs.size());
    for (std::size_t k = 0; k < docs.size(); ++k) {
        Doc& doc = docs[k];
        // One word short, ranked lower: a paragraph on the subject often
        // lacks one of the user's words ("Schutzfrist" without "Mutterschutz").
        const bool near = best >= 2 && doc.covered == best - 1 && doc.id != cited;
        // With best at 3, topics covering 3 go on, those covering 2 go on as near, and those
        // covering 1 are dropped. Near needs a best of 2, or it would admit topics without any
        // word. The cited topic is never near, so neither cut below can remove it.
        if (doc.covered == best || doc.id == cited || terms.empty() || near) {
            // lackingWeight has to be below 1, because the later filter recognizes near topics by
            // that.
            doc.lacking = near ? static_cast<float>(lackingWeight) : 1.0f;
            doc.group = m.groupKey(doc.id);
            // First pass: no lengths are known yet, so the norm is 1 and the title counts as
            // fitting.
            if (!terms.empty())
                doc.score = m.scoreOf(doc, idf, 1.0);
            doc.score *= m.prior(doc);
            (near ? nearKeys : keys).push_back({doc.score, doc.id, static_cast<std::uint32_t>(k)});
        }
    }
    // Only the best of those a word short go on: they can be many
    // thousands, and the rest would not be reread or shown.
    const auto higher = [](const Key& a, const Key& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; };
    if (nearKeys.size() > nearRerankCount) {
        // Moves the best to the front without sorting them; the order comes from the sort of the
        // merged keys.
        std::nth_element(nearKeys.begin(), nearKeys.begin() + static_cast<std::ptrdiff_t>(nearRerankCount),
                         nearKeys.end(), higher);
        nearKeys.resize(nearRerankCount);
    }
    // Taken before the near topics are appended; later a kept list longer than this shows that
    // there are some.
    const std::size_t whole = keys.size();
    keys.insert(keys.end(), nearKeys.begin(), nearKeys.end());
    nearKeys = {};
    std::sort(keys.begin(), keys.end(), higher);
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
        // Of the topics a word short only the best few: each reread costs
        // two lookups.
        const std::size_t n = std::min<std::size_t>({kept.size(), rerankCount, whole + nearRerankCount});
        if (m.hasTitles()) {
            // Title lengths of the best only: reading them for every row
            // would double the title query.
            CppSQLite3Statement st = m.db.prepare("SELECT size FROM quicktitles_docsize WHERE docid = ?");
            for (std::size_t k = 0; k < n; ++k) {
                st.reset();
                st.bindInt(1, kept[k].id);
                CppSQLite3Query row = st.query();
                // A topic without a size row keeps titleLength 0, which scoreOf treats as a
                // fitting title.
                if (!row.atEnd()) {
                    int bytes = 0;
                    const unsigned char* blob = row.blobValue(0, bytes);
                    kept[k].titleLength = static_cast<float>(firstVarint(blob, bytes));
                }
            }
        }
        // Second pass, now with the title lengths. This score stands where the text length cannot
        // be read.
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
                // A text of average length gives 1, one twice as long gives 1 + lengthWeight,
                // which lowers its score for the same number of hits.
                const double norm = 1 - lengthWeight + lengthWeight * static_cast<double>(length) / averageLength;
                kept[k].score = m.scoreOf(kept[k], idf, norm);
                kept[k].score *= m.prior(kept[k]);
            }
        }
        // Only the rescored topics are sorted again. Those behind them keep their first-pass order
        // and stay behind, as the two kinds of score are not comparable.
        std::sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), byScore);
        // A topic a word short is shown in the first few statutes of the
        // page; further down it would only lengthen it.
        if (whole < kept.size()) {
            // Relies on the sort just done: it gathers the groups of the best hits until
            // nearStatutes different ones are found. Near topics of other groups are then removed,
            // while topics with full coverage all stay.
            std::unordered_set<int> first;
            for (std::size_t k = 0; k < n && first.size() < nearStatutes; ++k)
                first.insert(kept[k].group);
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [&](const Doc& doc) { return doc.lacking < 1 && !first.count(doc.group); }),
                       kept.end());
        }
    }
    if (cited != 0) {
        const auto it = std::find_if(kept.begin(), kept.end(), [&](const Doc& doc) { return doc.id == cited; });
        if (it != kept.end()) {
            // Brings the cited topic to the front and leaves the order of the others unchanged,
            // which also makes its group the first one.
            std::rotate(kept.begin(), it, it + 1);
            result.cited = true;
        }
    }
    result.hitCount = static_cast<int>(kept.size());

    // The paging below needs at least one hit: without any, the page count in title order would be
    // 0 and the page -1, and a scoped search would take the front of an empty list.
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
        // Pointers into kept, which must therefore not be changed or sorted from here on.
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
            // A topic without a row is listed under an empty title, so the lines still match
            // hitCount.
            const char* title = row.atEnd() ? "" : row.textValue(0, "");
            lines.addUtf8(title, std::strlen(title), doc->id);
            byId.emplace(doc->id, doc);
        }
        lines.sort();
        // Rounds up: 41 lines at 20 a page make (41 + 19) / 20 = 3 pages. A page number past the
        // end shows the last page.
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
        // In a scoped search the limit is not applied, since the hits themselves are paged there.
        const int perGroup = scope != 0 ? pageSize : std::max(1, options.hitsPerGroup);
        for (const Doc& doc : kept) {
            auto [it, added] = groups.emplace(doc.group, Shown{doc.group, 0, {}});
            // The map has no order of its own. kept runs from best to worst, so noting each group
            // at its first hit orders the groups by their best one.
            if (added)
                order.push_back(doc.group);
            // Counts hits beyond the limit too, so the total can be larger than the list shown.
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
            // Groups are not split: at 10 a page, groups of 4, 4 and 4 hits make pages of 8 and 4.
            // Testing onPage keeps a group larger than a page from leaving an empty page before
            // it.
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
            // The total stays that of the whole group, although only one page of its hits is
            // copied.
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
        // A list by title mixes statutes and has the key 0, so it gets no heading.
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
            // If the row is missing, the hit is still returned, with its ids and score but no
            // title.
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

// Plain BM25 over each phrase and column, without length, title or prior weights, and without a
// limit on the number of ids. The expression goes to MATCH as it is given.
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
                // Rows with the phrase in this one column, so a phrase that is rare in one column
                // and common in another is weighted separately in each.
                const double n = x[2];
                const double tf = x[0];
                if (tf > 0)
                    score += std::log(1 + (documents - n + 0.5) / (n + 0.5)) * tf * (k1 + 1) / (tf + k1);
            }
        }
        // The negative score lets the plain ascending sort put the best first and break ties by
        // the smaller id: id 7 with 2.5, id 3 with 2.5 and id 1 with 1.0 come out as 3, 7, 1.
        scored.emplace_back(-score, row.intValue(0, 0));
    }
    std::sort(scored.begin(), scored.end());
    std::vector<int> ids;
    ids.reserve(scored.size());
    for (const auto& [score, id] : scored)
        ids.push_back(id);
    return ids;
}


}  // namespace search

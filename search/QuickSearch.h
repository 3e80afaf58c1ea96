#pragma once

// The quick search: what a user types into the one search field, understood
// without refusals (words, hyphenated words, numbers, citations, a leading
// statute abbreviation, German spellings and word forms), ranked by
// relevance over the full-text index and the title index, grouped by
// statute and paged. No Qt; one QuickSearch per connection, so a worker can
// run it on a connection of its own.
//
// Texts handed in are program text (Windows-1252); titles and snippets
// handed out are UTF-8, as the pages that show them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CppSQLite3DB;

namespace search {

// One word or phrase of the query and the MATCH items that find it.
struct QuickTerm {
    std::string text;                // lower case, program text ("prüfung", "ce kennzeichnung")
    bool phrase = false;
    std::vector<std::string> exact;  // items (UTF-8) that are the word itself, spellings included
    std::vector<std::string> forms;  // items for its inflected and compound forms (prefixes)
    std::vector<std::string> marks;  // beginnings of words to mark on a page (program text)
    std::vector<std::string> suffixes;  // reversed prefixes, matched in the reversed-word column
    bool grouped = false;               // a phrase made of words typed apart ("Zone 1")
    int partOf = -1;                    // a part of the compound that is term `partOf`
};

struct QuickQuery {
    std::string text;                // as typed
    std::string leadingWord;         // first word, if it may name a statute ("BetrSichV")
    std::vector<QuickTerm> terms;    // all terms, the leading word's included
};

// Splits and understands the typed text; needs no library.
QuickQuery parseQuickQuery(const std::string& text);

// The MATCH expression (UTF-8) of all items of the terms, joined by OR; the
// items match in every column, the ranking counts the content column only.
std::string quickExpression(const std::vector<QuickTerm>& terms);

enum class QuickOrder { Relevance, Title };

struct QuickOptions {
    QuickOrder order = QuickOrder::Relevance;
    int page = 0;             // 0-based
    int pageSize = 50;        // hits shown on one page, at most
    int hitsPerGroup = 3;     // hits shown under a statute (relevance order)
    std::string scope;        // text id of a topic: only its statute is searched
    bool snippets = true;
};

struct QuickHit {
    int topicId = 0;
    std::string textId;       // program text
    std::string title;        // UTF-8
    std::string snippet;      // UTF-8 HTML, the words in <b>
    double score = 0;
};

struct QuickGroup {
    std::string title;        // UTF-8: the statute's own title
    std::string textId;       // program text: the statute's first topic
    int total = 0;            // hits in this statute
    std::vector<QuickHit> hits;  // those shown
};

struct QuickResult {
    std::vector<QuickGroup> groups;  // this page (one group without title in title order)
    int hitCount = 0;                // all hits of the query
    int pageCount = 0;
    int page = 0;
    bool allWords = true;            // false: no topic holds every word, the best are shown
    bool cited = false;              // the first hit is the cited paragraph
    bool titleIndex = true;          // false: the library lacks the title index
    std::string scopeTitle;          // UTF-8: the statute searched alone
    std::string scopeTextId;         // program text
    std::vector<std::string> marks;  // words to mark on an opened hit (program text)
    std::string hint;                // UTF-8: why nothing was found, or empty
};

// The topic ids an expression of the full-text window finds (UTF-8), best
// first by BM25 over its phrases.
std::vector<int> rankExpression(CppSQLite3DB& db, const std::string& utf8Expression);

// Stops a running search from another thread (sqlite3_interrupt).
void interruptQuickSearch(CppSQLite3DB& db);

class QuickSearch {
public:
    explicit QuickSearch(CppSQLite3DB& db);
    ~QuickSearch();
    QuickSearch(const QuickSearch&) = delete;
    QuickSearch& operator=(const QuickSearch&) = delete;

    // Never throws for what a user types: a query that finds nothing comes
    // back with a hint. SQLite failures (an interrupt included) throw
    // CppSQLite3Exception.
    QuickResult run(const std::string& text, const QuickOptions& options = {});

    struct Suggestion {
        enum class Kind { Citation, Statute, Keyword, Topic } kind;
        std::string text;     // UTF-8, as listed
        std::string textId;   // program text: the topic it opens; empty: search for `text`
    };
    // Statutes (by abbreviation and title), keywords, a citation and
    // topics for what is typed so far, each kind in a block of its own.
    std::vector<Suggestion> suggest(const std::string& text, int limit = 10);
    // Reads what the suggestions keep in memory, so the first key need not.
    void prepareSuggestions();

    bool hasTitleIndex() const;
    // The text id of the first topic of the statute (print group of more
    // than one topic) that holds the topic; empty when there is none.
    std::string statuteOf(const std::string& textId);
    CppSQLite3DB& connection();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace search

#include "search/QuickSearchImpl.h"

#include <sqlite3.h>

#include "store/CppSQLite3.h"
#include "text/Encoding.h"

namespace search {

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

    // An everyday phrase is one word of its own.
    {
        std::vector<std::string> lowers;
        for (const Word& word : words)
            lowers.push_back(word.lower);
        std::vector<Word> merged;
        for (std::size_t k = 0; k < words.size();) {
            const std::size_t n = words[k].joined ? 1 : everydayPhraseAt(lowers, k);
            Word word = words[k];
            for (std::size_t j = 1; j < n; ++j) {
                word.original += ' ' + words[k + j].original;
                word.lower += ' ' + words[k + j].lower;
                word.dotFollows = words[k + j].dotFollows;
            }
            merged.push_back(std::move(word));
            k += n;
        }
        words = std::move(merged);
    }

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
    std::vector<bool> byUs;  // put together here, not typed as one
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto& piece = kept[k];
        const bool small = piece.size() == 1 && (piece.front().size() < 3 || hasDigit(piece.front()));
        if (small && !grouped.empty() && !(k == 1 && !query.leadingWord.empty())) {
            grouped.back().push_back(piece.front());
            byUs.back() = true;
        } else if (small && k + 1 < kept.size() && kept[k + 1].size() == 1 &&
                   !(k == 0 && !query.leadingWord.empty())) {
            grouped.push_back({piece.front(), kept[k + 1].front()});
            byUs.push_back(true);
            ++k;
        } else {
            grouped.push_back(piece);
            byUs.push_back(false);
        }
    }
    for (std::size_t k = 0; k < grouped.size(); ++k) {
        if (query.terms.size() == maxTerms)
            break;
        const auto& piece = grouped[k];
        query.terms.push_back(piece.size() == 1 ? wordTerm(piece.front()) : phraseTerm(piece));
        query.terms.back().grouped = byUs[k];
    }
    return query;
}

std::string quickExpression(const std::vector<QuickTerm>& terms)
{
    // No column filter: SQLite's FTS3/4 parser drops (or, in parentheses,
    // ignores) the column of a quoted phrase. The hits are read by column
    // from matchinfo instead.
    std::string expression;
    const std::string prefix;
    for (const QuickTerm& term : terms) {
        for (const auto* items : {&term.exact, &term.forms, &term.suffixes})
            for (const std::string& item : *items)
                expression += (expression.empty() ? "" : " OR ") + prefix + item;
    }
    return expression;
}

void interruptQuickSearch(CppSQLite3DB& db)
{
    if (db.handle())
        sqlite3_interrupt(db.handle());
}

}  // namespace search

#pragma once

// The rules of the full-text search that do not depend on a window: how the
// query text is checked and split into terms, and how terms become the MATCH
// expression of the full-text table. Shared by the search window and
// "normaris-build search". Texts are program text (Windows-1252), one byte
// per character; the warnings are UTF-8 literals for ansi().

#include <string>
#include <vector>

namespace search {

// The search options of the window (its radio buttons).
enum SearchOption { AllWords = 0, AnyWord = 1, Phrase = 2 };

// Matching-mode codes handed to the expression builder; there is no code 2.
inline constexpr int modeExact = 0;   // "den eingegebenen Buchstaben entsprechen"
inline constexpr int modePrefix = 1;  // "mit den eingegebenen Buchstaben beginnen"
inline constexpr int modeSuffix = 3;  // "mit den eingegebenen Buchstaben enden"
inline constexpr int modeEither = 4;  // "... beginnen oder enden"

inline constexpr int modeCount = 4;
// The texts of the mode list, in its order (UTF-8).
extern const char* const modeTexts[modeCount];
// Code of the mode list's entry `index`; out-of-range indices give modeExact.
int modeCodeOfIndex(int index);

inline constexpr std::size_t minimumTermLength = 3;
inline constexpr std::size_t maximumTerms = 3;

// The warnings, UTF-8.
extern const char* const quoteInPhrase;
extern const char* const phraseTooShort;
extern const char* const termNotAlphanumeric;
extern const char* const termTooShort;
extern const char* const tooManyTerms;

// A letter or digit of Windows-1252, or '_'.
bool isTermCharacter(unsigned char c);

// Empties `terms`, splits `query` at ",:; " and checks each term in order:
// characters first, then length, then that it is more than underscores.
// Returns null on success (also for no term), else the warning; the terms
// accepted so far stay in `terms`.
const char* splitTerms(const std::string& query, std::vector<std::string>& terms);

// Null when `phrase` may be searched as a phrase, else the warning.
const char* checkPhrase(const std::string& phrase);

// The MATCH expression for the terms: items of the mode joined by " AND ",
// or " OR " with anyWord. Suffix items search the reversed term in `rev`.
std::string buildExpression(const std::vector<std::string>& terms, int modeCode, bool anyWord);

// What one press of "Suchen" does with the window's state.
struct SearchPlan {
    const char* warning = nullptr;  // set: show it and stop
    // true: run the terms query (terms, modeCode, anyWord); false: run the
    // expression as it is.
    bool useTerms = false;
    // true: the expression is a phrase, to be matched in content only.
    bool phrase = false;
    int modeCode = modeExact;
    bool anyWord = false;
    std::string expression;
};

// Rebuilds `terms` as the window does (emptied in expert mode, the phrase as
// its one term, the split terms otherwise) and says which query to run.
SearchPlan planSearch(const std::string& query, int option, int modeIndex, bool expert,
                      std::vector<std::string>& terms);

}  // namespace search

/*
 * Checks a query and turns it into the MATCH expression of the full-text table. planSearch picks
 * one of three routes: expert text passes unchanged, a phrase is checked and quoted, and anything
 * else is split into terms. For terms it returns only the settings; the caller looks at the
 * warning first and then hands terms and settings to buildExpression. Nothing is kept between
 * calls.
 */
#include "search/SearchRules.h"

#include <algorithm>
#include <cstring>

namespace search {

const char* const modeTexts[modeCount] = {
    "den eingegebenen Buchstaben entsprechen",
    "mit den eingegebenen Buchstaben beginnen",
    "mit den eingegebenen Buchstaben enden",
    "mit den eingegebenen Buchstanben beginnen oder enden",
};

const char* const quoteInPhrase = "Die Suchbabfrage darf keine Anführungszeichen enthalten";
const char* const phraseTooShort = "Die Suchabfrage muss aus mindestens 3 Zeichen bestehen";
const char* const termNotAlphanumeric =
    "Die Suchbegriffe dürfen nur alphanumerische Zeichen enthalten und müssen durch einen Beistrich getrennt "
    "werden.";
const char* const termTooShort = "Die Suchbegriffe müssen aus mindestens 3 Zeichen bestehen";
const char* const tooManyTerms = "Bitte geben Sie maximal 3 Suchbegriffe ein!";

int modeCodeOfIndex(int index)
{
    // Same order as modeTexts. With no code 2, an index is not always its own code: index 2 gives
    // 3 and index 3 gives 4.
    static constexpr int codes[modeCount] = {modeExact, modePrefix, modeSuffix, modeEither};
    return index >= 0 && index < modeCount ? codes[index] : modeExact;
}

bool isTermCharacter(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return true;
    switch (c) {
    // Letters of 0x80..0xBF: ƒ Š Œ Ž š œ ž Ÿ ª µ º; superscript digits ² ³ ¹,
    // which the index keeps inside words (cm³).
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA: case 0xB2: case 0xB3: case 0xB9:
        return true;
    default:
        // À..ÿ without × and ÷.
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

const char* splitTerms(const std::string& query, std::vector<std::string>& terms)
{
    terms.clear();
    static constexpr const char* separators = ",:; ";
    std::size_t pos = 0;
    while (pos < query.size()) {
        // Whole runs of separators are skipped, so no empty term arises: in "Miete, Pacht" the
        // first term ends at 5 and the next begins at 7.
        pos = query.find_first_not_of(separators, pos);
        if (pos == std::string::npos)
            break;
        std::size_t end = query.find_first_of(separators, pos);
        if (end == std::string::npos)
            end = query.size();
        const std::string term = query.substr(pos, end - pos);
        pos = end;
        for (const char c : term) {
            if (!isTermCharacter(static_cast<unsigned char>(c)))
                return termNotAlphanumeric;
        }
        if (term.size() < minimumTermLength)
            return termTooShort;
        // The index splits words at '_', so underscores alone are no word
        // at all: the match would fail as malformed or lose the other terms.
        if (term.find_first_not_of('_') == std::string::npos)
            return termNotAlphanumeric;
        terms.push_back(term);
    }
    // Counted last, so a fourth term that is too short is reported as too short, not as one too
    // many.
    return terms.size() > maximumTerms ? tooManyTerms : nullptr;
}

const char* checkPhrase(const std::string& phrase)
{
    // planSearch wraps the phrase in double quotes, so one inside it would end the phrase early.
    if (phrase.find('"') != std::string::npos || phrase.find('\'') != std::string::npos)
        return quoteInPhrase;
    if (phrase.size() < minimumTermLength)
        return phraseTooShort;
    return nullptr;
}

std::string buildExpression(const std::vector<std::string>& terms, int modeCode, bool anyWord)
{
    std::string expression;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const std::string& term = terms[i];
        if (i > 0)
            expression += anyWord ? " OR " : " AND ";
        // One byte is one character here, so this reverses characters; the
        // caller converts the whole expression to UTF-8 afterwards.
        std::string reversed(term.rbegin(), term.rend());
        // The index takes a wildcard only at the end of a word, so an ending is searched as the
        // beginning of the reversed word: "recht" becomes rev:thcer*. The brackets of modeEither
        // keep its two halves together, since AND binds tighter than OR.
        switch (modeCode) {
        case modePrefix: expression += "content:" + term + "*"; break;
        case modeSuffix: expression += "rev:" + reversed + "*"; break;
        case modeEither: expression += "(content:" + term + "* OR rev:" + reversed + "*)"; break;
        default: expression += "content:" + term; break;
        }
    }
    return expression;
}

SearchPlan planSearch(const std::string& query, int option, int modeIndex, bool expert,
                      std::vector<std::string>& terms)
{
    SearchPlan plan;
    // Expert mode wins over option and modeIndex; useTerms stays false, so the text is run as
    // typed.
    if (expert) {
        terms.clear();
        plan.expression = query;
        return plan;
    }
    if (option == Phrase) {
        plan.warning = checkPhrase(query);
        if (!plan.warning) {
            terms.assign(1, query);
            plan.expression = '"' + query + '"';
            plan.phrase = true;
        }
        return plan;
    }
    // The settings below are filled in even when splitTerms refuses the query, so only the warning
    // tells whether they may be used.
    plan.warning = splitTerms(query, terms);
    plan.useTerms = true;
    plan.modeCode = modeCodeOfIndex(modeIndex);
    plan.anyWord = option == AnyWord;
    return plan;
}

}  // namespace search

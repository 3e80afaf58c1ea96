// The rules of the full-text search: splitting and checking the query text,
// the phrase checks, the expression builder and what one search does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/SearchRules.h"
#include "text/Encoding.h"

using namespace search;

namespace {

using Terms = std::vector<std::string>;

struct SplitCase {
    const char* query;   // UTF-8
    const char* warning;  // null: accepted
    Terms terms;         // UTF-8, what the term list holds afterwards
};

Terms utf8Terms(const Terms& terms)
{
    Terms out;
    for (const std::string& term : terms)
        out.push_back(utf8(term));
    return out;
}

}  // namespace

TEST(SearchRules, SplittingAndValidation)
{
    const SplitCase cases[] = {
        {"", nullptr, {}},
        {" ,;: ", nullptr, {}},
        {"abc,def", nullptr, {"abc", "def"}},
        {"abc,,def", nullptr, {"abc", "def"}},
        {"abc;def:", nullptr, {"abc", "def"}},
        {" abc , def ", nullptr, {"abc", "def"}},
        {",abc  def;", nullptr, {"abc", "def"}},
        {"Über Maß ÄRZTE_1", nullptr, {"Über", "Maß", "ÄRZTE_1"}},
        {"cm³ mm²", nullptr, {"cm³", "mm²"}},
        {"ab", termTooShort, {}},
        // Characters are checked before the length, term by term.
        {"abc,d-e", termNotAlphanumeric, {"abc"}},
        {"abc,de,f-g", termTooShort, {"abc"}},
        {"abc d'Ar", termNotAlphanumeric, {"abc"}},
        {"abc \"def\"", termNotAlphanumeric, {"abc"}},
        {"Preis€", termNotAlphanumeric, {}},
        {"a×b", termNotAlphanumeric, {}},
        // Underscores join nothing the index holds: alone they are no term.
        {"abc ___", termNotAlphanumeric, {"abc"}},
        {"___ abc", termNotAlphanumeric, {}},
        {"__", termTooShort, {}},
        {"a__ _b_", nullptr, {"a__", "_b_"}},
        // Every term is checked before the count.
        {"abc def ghi", nullptr, {"abc", "def", "ghi"}},
        {"abc def ghi jkl", tooManyTerms, {"abc", "def", "ghi", "jkl"}},
        {"abc def ghi jkl x", termTooShort, {"abc", "def", "ghi", "jkl"}},
    };
    for (const SplitCase& c : cases) {
        Terms terms = {"alt"};
        const char* warning = splitTerms(ansi(c.query), terms);
        EXPECT_EQ(warning, c.warning) << c.query;
        EXPECT_EQ(utf8Terms(terms), c.terms) << c.query;
    }
}

TEST(SearchRules, WarningsAreTheProgramsTexts)
{
    EXPECT_STREQ(termNotAlphanumeric, "Die Suchbegriffe dürfen nur alphanumerische Zeichen enthalten und müssen "
                                      "durch einen Beistrich getrennt werden.");
    EXPECT_STREQ(termTooShort, "Die Suchbegriffe müssen aus mindestens 3 Zeichen bestehen");
    EXPECT_STREQ(tooManyTerms, "Bitte geben Sie maximal 3 Suchbegriffe ein!");
    EXPECT_STREQ(quoteInPhrase, "Die Suchbabfrage darf keine Anführungszeichen enthalten");
    EXPECT_STREQ(phraseTooShort, "Die Suchabfrage muss aus mindestens 3 Zeichen bestehen");
}

TEST(SearchRules, ExpressionForEveryOptionAndMode)
{
    struct Row {
        bool any;
        int modeIndex;
        const char* expression;
    };
    const Row rows[] = {
        {false, 0, "content:abc AND content:def"},
        {false, 1, "content:abc* AND content:def*"},
        {false, 2, "rev:cba* AND rev:fed*"},
        {false, 3, "(content:abc* OR rev:cba*) AND (content:def* OR rev:fed*)"},
        {true, 0, "content:abc OR content:def"},
        {true, 1, "content:abc* OR content:def*"},
        {true, 2, "rev:cba* OR rev:fed*"},
        {true, 3, "(content:abc* OR rev:cba*) OR (content:def* OR rev:fed*)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(buildExpression({"abc", "def"}, modeCodeOfIndex(row.modeIndex), row.any), row.expression)
            << row.any << " " << row.modeIndex;

    EXPECT_EQ(buildExpression({}, modeEither, false), "");
    EXPECT_EQ(buildExpression({"abc"}, modeSuffix, true), "rev:cba*");
    // Reversed by characters of Windows-1252, then converted as a whole.
    std::string expression = buildExpression({ansi("über")}, modeSuffix, false);
    AnsiToUtf8(expression);
    EXPECT_EQ(expression, "rev:rebü*");
    expression = buildExpression({ansi("Maß"), ansi("Ärzte")}, modeEither, true);
    AnsiToUtf8(expression);
    EXPECT_EQ(expression, "(content:Maß* OR rev:ßaM*) OR (content:Ärzte* OR rev:etzrÄ*)");
}

TEST(SearchRules, ModeListAndCodes)
{
    EXPECT_STREQ(modeTexts[0], "den eingegebenen Buchstaben entsprechen");
    EXPECT_STREQ(modeTexts[1], "mit den eingegebenen Buchstaben beginnen");
    EXPECT_STREQ(modeTexts[2], "mit den eingegebenen Buchstaben enden");
    EXPECT_STREQ(modeTexts[3], "mit den eingegebenen Buchstanben beginnen oder enden");
    EXPECT_EQ(modeCodeOfIndex(0), 0);
    EXPECT_EQ(modeCodeOfIndex(1), 1);
    EXPECT_EQ(modeCodeOfIndex(2), 3);
    EXPECT_EQ(modeCodeOfIndex(3), 4);
}

TEST(SearchRules, PlanOfOneSearch)
{
    Terms terms = {"alt"};
    // Expert mode: the text as typed, no check, no terms.
    SearchPlan plan = planSearch("a", Phrase, 2, true, terms);
    EXPECT_EQ(plan.warning, nullptr);
    EXPECT_FALSE(plan.useTerms);
    EXPECT_EQ(plan.expression, "a");
    EXPECT_TRUE(terms.empty());

    // Phrase: quoted, the whole text the one term; the mode plays no part.
    plan = planSearch("abc def", Phrase, 3, false, terms);
    EXPECT_EQ(plan.warning, nullptr);
    EXPECT_FALSE(plan.useTerms);
    EXPECT_EQ(plan.expression, "\"abc def\"");
    EXPECT_TRUE(plan.phrase);
    EXPECT_EQ(terms, Terms{"abc def"});
    plan = planSearch("a,c", Phrase, 0, false, terms);
    EXPECT_EQ(plan.expression, "\"a,c\"");

    // Refused phrases leave the terms of the previous attempt.
    for (const char* refused : {"ab\"c", "\"", "x'y", "it's here"}) {
        plan = planSearch(refused, Phrase, 0, false, terms);
        EXPECT_EQ(plan.warning, quoteInPhrase) << refused;
    }
    // Quotes are found before the length is checked.
    EXPECT_EQ(planSearch("'", Phrase, 0, false, terms).warning, quoteInPhrase);
    EXPECT_EQ(planSearch("ab", Phrase, 0, false, terms).warning, phraseTooShort);
    EXPECT_EQ(terms, Terms{"a,c"});

    // Words: split, mode code, any-word flag.
    plan = planSearch("abc def", AnyWord, 2, false, terms);
    EXPECT_EQ(plan.warning, nullptr);
    EXPECT_TRUE(plan.useTerms);
    EXPECT_EQ(plan.modeCode, modeSuffix);
    EXPECT_TRUE(plan.anyWord);
    EXPECT_EQ(terms, (Terms{"abc", "def"}));
    plan = planSearch("abc", AllWords, 3, false, terms);
    EXPECT_EQ(plan.modeCode, modeEither);
    EXPECT_FALSE(plan.anyWord);
    plan = planSearch("abc,d", AllWords, 0, false, terms);
    EXPECT_EQ(plan.warning, termTooShort);
    EXPECT_EQ(terms, Terms{"abc"});
}

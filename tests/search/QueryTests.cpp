// The search queries of ContentDatabase on the fixture library: the full-text
// match in every mode (on both forms of the full-text table), the keyword
// position and paging, the keyword and category lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

using namespace searchtest;

namespace {

using Titles = std::multiset<std::string>;  // UTF-8

// Collects the titles, column 1, of the rows that are left. The query already stands on its first
// row, so atEnd is asked before the first next. The multiset ignores the order but keeps
// duplicates, so a topic returned twice fails a comparison; a null title becomes an empty text.
Titles titlesOf(CppSQLite3Query query)
{
    Titles titles;
    for (; !query.atEnd(); query.next()) {
        std::string title = query.textValue(1, "");
        titles.insert(title);
    }
    return titles;
}

// Gives the texts of a list in UTF-8, sorted by bytes so that expectations do not depend on the
// order of the list; duplicates stay.
std::vector<std::string> texts(const CIntStringList& list)
{
    std::vector<std::string> out;
    for (const CIntString& item : list)
        out.push_back(utf8(item.text));
    std::sort(out.begin(), out.end());
    return out;
}

class Fulltext : public ::testing::TestWithParam<FulltextForm> {
protected:
    void SetUp() override
    {
        buildSearchLibrary(dir.path() / "normaris.dat", GetParam());
        db = std::make_unique<ContentDatabase>(dir.file("normaris.dat"));
    }

    // Splits the query at single blanks and searches for the parts as separate terms. In program
    // text ü is one byte, so druck prüfung is cut into bytes 0 to 5 and 6 to 13, ends excluded. An
    // empty query gives an empty list.
    Titles terms(const char* query, int modeCode, bool any = false)
    {
        std::vector<std::string> list;
        const std::string text = ansi(query);
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t end = std::min(text.find(' ', pos), text.size());
            list.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return titlesOf(db->fullTextTermsQuery(list, modeCode, any));
    }
    Titles expression(const char* utf8Expression) { return titlesOf(db->fullTextQuery(ansi(utf8Expression))); }

    // Declared before db and so destroyed after it: the database object goes before its directory
    // does.
    normaris::test::TempDir dir;
    std::unique_ptr<ContentDatabase> db;
};

}  // namespace

TEST_P(Fulltext, EveryModeFindsItsWords)
{
    // Code 0 wants the whole word. Code 1 lets prüf find Bahn too, which has no word Prüfung by
    // itself. Code 3 finds the same four topics as the expression rev:gnufürp* further down, that
    // is words ending in prüfung, and code 4 adds Bahn to them.
    EXPECT_EQ(terms("Prüfung", 0), (Titles{"Apotheke", "Zoll"}));
    EXPECT_EQ(terms("prüf", 1), (Titles{"Apotheke", "Bahn", "Zoll"}));
    EXPECT_EQ(terms("prüfung", 3), (Titles{"Apotheke", "Arzt", "Ärzte", "Zoll"}));
    EXPECT_EQ(terms("PRÜFUNG", 4), (Titles{"Apotheke", "Arzt", "Ärzte", "Bahn", "Zoll"}));
    // Case folds for umlauts too; umlauts stay apart from their base letters.
    EXPECT_EQ(terms("ÜBER", 0), (Titles{"Bahn"}));
    EXPECT_EQ(terms("uber", 0), Titles{});
    // Matching keeps ß and ss apart, unlike the order of the result lines, where ß sorts as ss.
    EXPECT_EQ(terms("straße", 0), (Titles{"Zoll"}));
    EXPECT_EQ(terms("strasse", 0), Titles{});
    // Two and three terms, all or any.
    EXPECT_EQ(terms("prüfung zoll", 0), (Titles{"Zoll"}));
    // With any set a topic needs just one of the terms; without it, as with druck prüfung apotheke
    // below, it needs all of them.
    EXPECT_EQ(terms("arzt bahn", 0, true), (Titles{"Arzt", "Bahn"}));
    EXPECT_EQ(terms("druck prüfung brücken", 1, true), (Titles{"Apotheke", "Arzt", "Ärzte", "Bahn", "Zoll"}));
    EXPECT_EQ(terms("druck prüfung apotheke", 1), (Titles{"Apotheke"}));
    // No term: the empty expression finds nothing.
    EXPECT_EQ(terms("", 0), Titles{});
}

TEST_P(Fulltext, PhraseExpertAndErrors)
{
    EXPECT_EQ(expression("\"wiederkehrende Prüfung\""), (Titles{"Zoll"}));
    EXPECT_EQ(expression("\"Prüfung wiederkehrende\""), Titles{});
    EXPECT_EQ(expression("content:Druck* NOT content:Arzt"), (Titles{"Apotheke", "Ärzte"}));
    // Words in the rev column are spelled backwards, so a prefix there finds endings: nekcürb*
    // stands for words ending in brücken. The brackets keep the OR together before the AND narrows
    // it to Bahn.
    EXPECT_EQ(expression("(content:bahn OR content:zoll) AND rev:nekcürb*"), (Titles{"Bahn"}));
    EXPECT_THROW(expression("AND Druck"), CppSQLite3Exception);
    // The prepared statement goes on working after a failure.
    EXPECT_EQ(expression("content:Zoll"), (Titles{"Zoll"}));
}

// A phrase is a phrase of the text, never of the reversed words: "llo"
// reversed is "oll", "Zoll" reversed "lloZ".
TEST_P(Fulltext, PhraseMatchesTheTextOnly)
{
    const auto phrase = [&](const char* text) { return titlesOf(db->fullTextPhraseQuery(ansi(text))); };
    EXPECT_EQ(phrase("\"lloz\""), Titles{});
    EXPECT_EQ(expression("\"lloz\""), (Titles{"Zoll"}));  // the plain form finds it in rev
    EXPECT_EQ(phrase("\"zoll\""), (Titles{"Zoll"}));
    EXPECT_EQ(phrase("\"wiederkehrende Prüfung\""), (Titles{"Zoll"}));
    EXPECT_EQ(phrase("\"Prüfung wiederkehrende\""), Titles{});
    // A phrase's own words are matched whatever rev holds as well.
    EXPECT_EQ(phrase("\"über Brücken\""), (Titles{"Bahn"}));
}

// Callers must expect a hit whose id and title are null. intValue then gives its second argument,
// so the id reads as 0.
TEST_P(Fulltext, RowWithoutTopicHasNullColumns)
{
    CppSQLite3Query query = db->fullTextQuery("content:Waisenwort");
    ASSERT_FALSE(query.atEnd());
    EXPECT_EQ(query.columnType(0), SQLITE_NULL);
    EXPECT_EQ(query.columnType(1), SQLITE_NULL);
    EXPECT_EQ(query.intValue(0, 0), 0);
    query.next();
    EXPECT_TRUE(query.atEnd());
}

TEST_P(Fulltext, RowIdsAreTopicIds)
{
    CppSQLite3Query query = db->fullTextQuery(ansi("rev:gnufürp*"));
    std::set<std::string> ids;
    for (; !query.atEnd(); query.next())
        ids.insert(db->topicTextId(query.intValue(0, 0)));
    EXPECT_EQ(ids, (std::set<std::string>{"aerzte", "apo", "arzt", "zoll"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, Fulltext, ::testing::ValuesIn(normaris::build::fulltextForms),
                         [](const auto& info) { return std::string(normaris::build::fulltextFormName(info.param)); });

// ------------------------------------------------------------ keywords

class Lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildSearchLibrary(dir.path() / "normaris.dat");
        db = std::make_unique<ContentDatabase>(dir.file("normaris.dat"));
    }
    normaris::test::TempDir dir;
    std::unique_ptr<ContentDatabase> db;
};

// Keywords in list order: 0 Abfall, 1 "Abfall Recht", 2 Abfallbehandlung,
// 3 Druckgerät, 4 O'Brien, 5 Zoll, 6 Ärzte (Windows-1252 order).
TEST_F(Lists, PositionForTypedText)
{
    ASSERT_EQ(db->keywordCount(), 7);
    // The position is the number of keywords that lie before the typed text. Abfall passes rows 0
    // and 1 and gives 2; Abfallc also passes Abfallbehandlung and gives 3. The last text lies
    // behind all keywords and gives 7, one past the last row.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"Abfa", 0},
        // Equal, and continued with a blank, lie before the position.
        {"Abfall", 2},
        {"Abfallb", 2},
        {"Abfallc", 3},
        {"O'B", 4},
        {"O'Brien", 5},
        {"Zoll", 6},
        {"zoll", 6},
        {"\xc3\xbf", 7},
    };
    for (const auto& [typed, row] : cases)
        EXPECT_EQ(db->countKeywordsUpTo(ansi(typed)), row) << typed;
}

TEST_F(Lists, PagesFillTheCache)
{
    KeywordCache cache;
    db->loadKeywordRange(cache, 0, 3);
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[0].text, "Abfall");
    EXPECT_EQ(cache[1].text, "Abfall Recht");
    EXPECT_EQ(cache[2].text, "Abfallbehandlung");
    EXPECT_GT(cache[0].value, 0);

    // Near the end fewer rows come back; entries already there stay, an
    // empty entry counts as missing.
    cache[5] = {"vorhanden", 42};
    cache[6] = {"", 0};
    // The end of a range is excluded, and of rows 4 to 43 just 4, 5 and 6 exist. Row 4 is new, 5
    // keeps its entry and 6 is filled anew, which makes six entries with the three from before.
    db->loadKeywordRange(cache, 4, 44);
    EXPECT_EQ(cache.size(), 6u);
    EXPECT_EQ(cache[4].text, "O'Brien");
    EXPECT_EQ(cache[5].text, "vorhanden");
    EXPECT_EQ(cache[5].value, 42);
    EXPECT_EQ(cache[6].text, ansi("Ärzte"));
    EXPECT_TRUE(hasCachedRow(cache, 6));

    // A start past the last row is no error and adds nothing.
    db->loadKeywordRange(cache, 7, 47);
    EXPECT_EQ(cache.size(), 6u);

    // Empty and reversed ranges are refused. The last pair is about overflow: INT_MIN minus
    // INT_MAX wraps to 1 in 32 bits and would look like a range of one row.
    for (const auto& [from, to] : {std::pair{3, 3}, std::pair{5, 4}, std::pair{INT_MAX, INT_MIN}}) {
        try {
            db->loadKeywordRange(cache, from, to);
            ADD_FAILURE() << from << ".." << to;
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.message(), "to - from <= 1");
        }
    }
    EXPECT_THROW(db->loadKeywordRange(cache, -1, 5), DatabaseException);
    // The paging statement works on after refusals.
    KeywordCache fresh;
    db->loadKeywordRange(fresh, 6, 7);
    EXPECT_EQ(fresh[6].text, ansi("Ärzte"));
}

TEST_F(Lists, TopicsOfAKeyword)
{
    KeywordCache cache;
    db->loadKeywordRange(cache, 0, 7);
    CIntStringList topics;
    db->listKeywordTopics(cache[0].value, topics);
    EXPECT_EQ(texts(topics), (std::vector<std::string>{"Apotheke", "Zoll"}));
    for (const CIntString& topic : topics)
        EXPECT_FALSE(db->topicTextId(topic.value).empty());
    topics.clear();
    db->listKeywordTopics(cache[6].value, topics);
    ASSERT_EQ(topics.size(), 1u);
    // Titles are converted to program text.
    EXPECT_EQ(topics[0].text, ansi("Ärzte"));
    topics.clear();
    // An unknown keyword id gives an empty list and no exception.
    db->listKeywordTopics(12345, topics);
    EXPECT_TRUE(topics.empty());
}

// ------------------------------------------------------------ categories

TEST_F(Lists, CategoriesAndTheirTopics)
{
    CIntStringList list;
    db->listCategories("g", list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Bauordnungen", "Gesetze A"}));
    list.clear();
    db->listCategories("x", list);
    EXPECT_TRUE(list.empty());
    db->listCategories("", list);
    EXPECT_TRUE(list.empty());

    // A topic in two categories of the type is listed under each list title.
    db->listCategoryTypeTopics("g", list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Apotheke (A)", "Apotheke (Bau)", "Bahn"}));
    list.clear();
    db->listCategoryTypeTopics("x", list);
    EXPECT_TRUE(list.empty());

    db->listCategoryTopics(1, list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Apotheke (A)", "Bahn"}));
    list.clear();

    // Category id 0 is a category like any other.
    {
        // Both tables change together so that the topic stays linked to its category.
        Sql sql(dir.file("normaris.dat"));
        sql.exec("UPDATE categories SET categoryID = 0 WHERE categoryID = 3");
        sql.exec("UPDATE topic_categories SET categoryID = 0 WHERE categoryID = 3");
    }
    ContentDatabase reopened(dir.file("normaris.dat"));
    reopened.listCategoryTopics(0, list);
    ASSERT_EQ(list.size(), 1u);
    // The text is the title the topic has in this category, not its own title Zoll.
    EXPECT_EQ(list[0].text, "Zoll im Amtsblatt");
    EXPECT_EQ(reopened.topicTextId(list[0].value), "zoll");
    list.clear();
    reopened.listCategories("n", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value, 0);
}

// The keyword list's German order as the builder stores it with the
// library, against the order made in memory for a library without it (or
// with a copy that does not fit its keywords): the same rows, and the same
// row for what is typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "search/KeywordOrder.h"
#include "store/ContentDatabase.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

namespace {

// Picked to collide or nearly so: two entries differ only in case, some start with an umlaut, some
// begin others ("BGB" and "BGBABest"), and "§ 10" and "§ 2" hold numbers.
const char* const keywords[] = {"Zoll", "Ärzte", "abfall", "Abfall", "Abfallbehandlung", "Druckgerät",
                                "druckgeräte", "Überwachung", "uber", "§ 10", "§ 2", "BGB", "BGBABest"};

// Loads the whole range into the cache first, then reads it row by row as UTF-8, so the result
// compares directly with the literals above.
std::vector<std::string> rowsOf(const search::KeywordOrder& order)
{
    KeywordCache cache;
    order.load(cache, 0, order.count());
    std::vector<std::string> rows;
    for (int row = 0; row < order.count(); ++row)
        rows.push_back(utf8(cache[row].text));
    return rows;
}

TEST(KeywordOrder, StoredOrderIsTheOrderMadeInMemory)
{
    normaris::test::TempDir dir;
    {
        using namespace normaris::build;
        FixtureLibrary lib;
        lib.topics.push_back(fixtureTopic("a", "A", "<p>a</p>"));
        for (const char* keyword : keywords)
            lib.topics.back().keywords.push_back(keyword);
        buildFixtureLibrary(lib, dir.file("normaris.dat"));
    }
    std::vector<std::string> stored;
    std::vector<int> found;
    // "zz", the empty string and "§ 3" equal no keyword; their rows are not asserted outright,
    // only compared later between the stored order and the one made in memory.
    const char* const typed[] = {"abf", "Abfall", "arz", "BGB", "uber", "Über", "zz", "", "§ 3"};
    {
        // This scope ends the connection before the library file is copied below.
        ContentDatabase db(dir.file("normaris.dat"));
        const search::KeywordOrder order(db.contentConnection());
        EXPECT_TRUE(order.stored());
        stored = rowsOf(order);
        for (const char* t : typed)
            found.push_back(order.find(ansi(t)));
    }
    // Entries differing only in case stay separate rows, so all 13 must come back.
    ASSERT_EQ(stored.size(), std::size(keywords));
    // Umlauts beside their base letters, a whole keyword before those it begins.
    const auto at = [&](const char* keyword) { return std::find(stored.begin(), stored.end(), keyword) - stored.begin(); };
    EXPECT_LT(at("Abfallbehandlung"), at("Ärzte"));
    EXPECT_LT(at("Ärzte"), at("BGB"));
    EXPECT_LT(at("BGB"), at("BGBABest"));
    EXPECT_LT(at("uber"), at("Zoll"));
    EXPECT_LT(at("Überwachung"), at("Zoll"));
    // Either case may sort first; the search must land on the earlier of the two.
    EXPECT_EQ(found[1], at("Abfall") < at("abfall") ? at("Abfall") : at("abfall"));
    EXPECT_EQ(found[3], at("BGB"));

    // Four bytes per keyword, so 13 keywords make 52 bytes: the right length, but with one id
    // repeated throughout.
    std::string sameId;
    for (std::size_t i = 0; i < std::size(keywords); ++i)
        sameId += "01000000";
    // The blobs are, in turn, too short at 3 bytes, 52 bytes of zeros, and the repeated id. "Leer"
    // then makes a 14th keyword the stored order does not cover, and last the table is gone.
    for (const std::string& damage :
         {std::string("UPDATE keywordorder SET ids = x'010000'"), std::string("UPDATE keywordorder SET ids = zeroblob(52)"),
          "UPDATE keywordorder SET ids = x'" + sameId + "'", std::string("INSERT INTO keywords(keyword) VALUES('Leer')"),
          std::string("DROP TABLE keywordorder")}) {
        normaris::test::TempDir copy;
        std::filesystem::copy_file(dir.file("normaris.dat"), copy.file("normaris.dat"));
        // Each damage goes into a fresh copy, so the cases cannot affect one another.
        searchtest::Sql(copy.file("normaris.dat")).exec(damage.c_str());
        ContentDatabase db(copy.file("normaris.dat"));
        const search::KeywordOrder order(db.contentConnection());
        EXPECT_FALSE(order.stored()) << damage;
        std::vector<std::string> rows = rowsOf(order);
        // The extra keyword is a row of its own and shifts those after it, so it is removed before
        // comparing and the found rows are not checked.
        if (damage.find("Leer") != std::string::npos) {
            rows.erase(std::find(rows.begin(), rows.end(), "Leer"));
        } else {
            for (std::size_t i = 0; i < std::size(typed); ++i)
                EXPECT_EQ(order.find(ansi(typed[i])), found[i]) << damage << " " << typed[i];
        }
        EXPECT_EQ(rows, stored) << damage;
    }
}

}  // namespace

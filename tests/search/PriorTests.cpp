// What the quick search knows of a topic before it reads a word: how often
// the topic and its statute are cited, and a topic one word short of the
// best, on three statutes of the same size, with and without the citations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/QuickSearch.h"
#include "store/ContentDatabase.h"
#include "tests/search/QuickFixture.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

using search::QuickResult;
using search::QuickSearch;
using searchtest::statuteTopic;

namespace {

// A and B alike, word for word; C cites B § 2 twice, so B is cited from
// another statute and B § 2 is the one topic cited at all.
void buildLibrary(const std::filesystem::path& path, bool citedBy)
{
    using namespace normaris::build;
    FixtureLibrary lib = searchtest::contentsOnly();
    lib.options.citedBy = citedBy;
    const auto add = [&](const char* id, const char* title, const char* body, const char* parent, const char* group) {
        lib.topics.push_back(statuteTopic(id, title, body, parent, group));
    };
    add("a", "A – Gesetz A", "Inhalt", "start", "a");
    add("a.p1", "A § 1 Regel", "Der Vorfall ist zu melden. Die Meldung erfolgt.", "a", "a");
    add("a.p2", "A § 2 Regel", "Ein Zusatz wird erhoben. Die Abgabe erfolgt.", "a", "a");
    add("b", "B – Gesetz B", "Inhalt", "start", "b");
    add("b.p1", "B § 1 Regel", "Der Vorfall ist zu melden. Die Meldung erfolgt.", "b", "b");
    add("b.p2", "B § 2 Regel", "Der Hergang ist zu melden. Die Meldung erfolgt.", "b", "b");
    add("c", "C – Gesetz C", "Inhalt", "start", "c");
    add("c.p1", "C § 1 Regel", "Siehe <a href=\"b.p2\">§ 2 B</a>.", "c", "c");
    add("c.p2", "C § 2 Regel", "Vgl. <a href=\"b.p2\">§ 2 B</a>.", "c", "c");
    buildFixtureLibrary(lib, path);
}

std::string idsOf(const QuickResult& result)
{
    std::string ids;
    for (const auto& group : result.groups)
        for (const auto& hit : group.hits)
            ids += (ids.empty() ? "" : " ") + hit.textId;
    return ids;
}

enum class Citations { Counted, TableDropped, TableDamaged, NotRecorded };

std::string run(Citations citations, const char* typed)
{
    normaris::test::TempDir dir;
    const std::string path = dir.file("normaris.dat");
    buildLibrary(path, citations != Citations::NotRecorded);
    if (citations == Citations::TableDropped)
        searchtest::Sql(path).exec("DROP TABLE quickcited");
    if (citations == Citations::TableDamaged)
        searchtest::Sql(path).exec("UPDATE quickcited SET statutes = x'0102030405'");
    ContentDatabase db(path);
    QuickSearch engine(db.contentConnection());
    return idsOf(engine.run(ansi(typed)));
}

}  // namespace

TEST(QuickPrior, CitedTopicsAndStatutesFirstAmongEquals)
{
    const struct {
        Citations citations;
        const char* typed;
        const char* ids;
    } cases[] = {
        // Equal text: B is cited from C, A is not.
        {Citations::Counted, "Vorfall", "b.p1 a.p1"},
        // Within B the cited § 2 before § 1.
        {Citations::Counted, "Meldung", "b.p2 b.p1 a.p1"},
        // Without the counts, the equals stay in library order.
        {Citations::TableDropped, "Vorfall", "a.p1 b.p1"},
        {Citations::TableDropped, "Meldung", "a.p1 b.p1 b.p2"},
        {Citations::TableDamaged, "Vorfall", "a.p1 b.p1"},
        {Citations::NotRecorded, "Vorfall", "a.p1 b.p1"},
        {Citations::NotRecorded, "Meldung", "a.p1 b.p1 b.p2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.citations, c.typed), c.ids) << c.typed << " " << static_cast<int>(c.citations);
}

TEST(QuickPrior, OneWordShortComesAfterTheBest)
{
    const struct {
        const char* typed;
        const char* ids;
    } cases[] = {
        // b.p2 holds both; the topics with "Meldung" alone follow it.
        {"Hergang Meldung", "b.p2 b.p1 a.p1"},
        // No topic holds all three: those with two first, then one short of them.
        {"Zusatz Abgabe Hergang", "a.p2 b.p2"},
        // One word: nothing is short of it.
        {"Hergang", "b.p2"},
        {"Zzyzxwort Hergang", "b.p2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(Citations::NotRecorded, c.typed), c.ids) << c.typed;
}

// Neighbour lookup of the contents tree: parent, previous and next topic.

#include <gtest/gtest.h>

#include <string>

#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tools/build/Fixture.h"

using namespace normaris::build;

namespace {

// Asks ContentDatabase for the neighbours of topics in a small library that SetUp builds afresh
// for each test. placed() gives a topic its parent, level and order number, and these numbers
// alone fix the expected answers. Two navigation rows are then changed by SQL, and only after that
// is the database opened. of() gathers the three outputs of fetchNavigation() into one value,
// which is compared with a table of cases.
TopicRecord placed(const std::string& id, const std::string& parent, int level, int order)
{
    TopicRecord topic = fixtureTopic(id, id, "<p>" + id + "</p>");
    topic.inContents = true;
    topic.parentId = parent;
    topic.level = level;
    topic.levelOrder = order;
    return topic;
}

void execute(const std::string& path, const char* sql)
{
    ASSERT_NO_THROW(normaris::test::Sql(path).exec(sql));
}

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FixtureLibrary lib;
        // Two sections; their paragraphs share level 2 across both parents,
        // with gaps in the order numbers.
        lib.topics = {
            placed("root", "", 0, 1),    placed("s1", "root", 1, 10), placed("s2", "root", 1, 20),
            placed("p1", "s1", 2, 100),  placed("p2", "s1", 2, 105),  placed("p3", "s2", 2, 230),
            placed("orphan", "", 3, 7),  placed("nolevel", "s1", 2, 150),
        };
        // Made without placed(), so the topic exists but gets no place in the contents; the miss
        // test relies on that.
        lib.topics.push_back(fixtureTopic("loose", "Lose", "<p>lose</p>"));
        path = dir.file("normaris.dat");
        buildFixtureLibrary(lib, path);
        // A row whose level is unknown, and a parent without a text id.
        execute(path,
                "UPDATE navigation SET level = NULL WHERE topicID = (SELECT topicID FROM topic_ids WHERE "
                "topic_textID = 'nolevel');"
                "UPDATE navigation SET parent_topicID = 999 WHERE topicID = (SELECT topicID FROM topic_ids WHERE "
                "topic_textID = 'orphan');");
        db = std::make_unique<ContentDatabase>(path);
    }

    struct Neighbours {
        std::string parent, next, previous;
    };
    Neighbours of(const std::string& id)
    {
        // The "x" shows an output that was never written: a topic without a neighbour must give an
        // empty string, not the old value.
        Neighbours n{"x", "x", "x"};
        db->fetchNavigation(id, n.parent, n.next, n.previous);
        return n;
    }

    // Declared before db, so the database is closed before the directory's destructor runs.
    normaris::test::TempDir dir;
    std::string path;
    std::unique_ptr<ContentDatabase> db;
};

// Level 2 holds the orders 100, 105 and 230, so p2 is followed by p3 although p3 lies under s2.
// The row "nolevel" has order 150, between the two, and must not turn up there because its level
// is NULL.
TEST_F(NavigationTest, NeighboursFollowLevelAndOrderWhateverTheParent)
{
    struct Case {
        const char* id;
        const char* parent;
        const char* next;
        const char* previous;
    } cases[] = {
        {"root", "", "", ""},
        {"s1", "root", "s2", ""},
        {"s2", "root", "", "s1"},
        {"p1", "s1", "p2", ""},
        {"p2", "s1", "p3", "p1"},   // p3 has another parent
        {"p3", "s2", "", "p2"},
        {"orphan", "", "", ""},     // parent row without a text id
        {"nolevel", "s1", "", ""},  // NULL level: no siblings
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Neighbours n = of(c.id);
        EXPECT_EQ(n.parent, c.parent);
        EXPECT_EQ(n.next, c.next);
        EXPECT_EQ(n.previous, c.previous);
    }
}

TEST_F(NavigationTest, TopicOutsideTheTreeIsNotFoundAndLeavesTheOutputs)
{
    std::string parent = "a", next = "b", previous = "c";
    EXPECT_THROW(db->fetchNavigation("loose", parent, next, previous), DataNotFoundException);
    EXPECT_THROW(db->fetchNavigation("unknown", parent, next, previous), DataNotFoundException);
    EXPECT_EQ(parent, "a");
    EXPECT_EQ(next, "b");
    EXPECT_EQ(previous, "c");
    // The cached statements keep working after a miss.
    EXPECT_EQ(of("p2").next, "p3");
}

}  // namespace

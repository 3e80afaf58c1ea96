/*
 * Checks the annotations and bookmarks that ContentDatabase keeps for the user, apart from the
 * tables of the content file. The fixture gives a test an empty content database and a data home
 * of its own. Results are read back through the class and, where the stored rows matter, with SQL
 * on the user connection.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "store/ContentDatabase.h"
#include "tests/store/Fixture.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"

using normaris::test::TempDir;

namespace {

class UserStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before ContentDatabase is created, so that a store placed under XDG_DATA_HOME
        // doesn't end up in the real home of whoever runs the tests.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        fixture::Db(dir.file("normaris.dat")).schema();
        db = std::make_unique<ContentDatabase>(dir.file("normaris.dat"));
    }

    std::vector<std::pair<std::string, std::string>> bookmarks()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (CppSQLite3Query q = db->listBookmarks(); !q.atEnd(); q.next())
            out.emplace_back(q.textValue("topic_textID"), q.textValue("title"));
        return out;
    }

    std::string annotation(const std::string& id)
    {
        // The preset text shows that loadAnnotation() empties the string when the id has no row.
        std::string comment = "stale";
        db->loadAnnotation(id, comment);
        return comment;
    }

    TempDir dir;
    TempDir home;
    std::unique_ptr<ContentDatabase> db;
};

TEST_F(UserStore, Annotations)
{
    EXPECT_EQ(annotation("a"), "");
    db->saveAnnotation("a", "erste\r\nZeile");
    db->saveAnnotation("a", "zweite");
    EXPECT_EQ(annotation("a"), "zweite");
    db->saveAnnotation("a", "");
    EXPECT_EQ(db->userConnection().queryInt("SELECT COUNT(*) FROM ann"), 1) << "an empty annotation keeps its row";
    db->deleteAnnotation("a");
    EXPECT_EQ(db->userConnection().queryInt("SELECT COUNT(*) FROM ann"), 0);
    EXPECT_EQ(annotation("a"), "");

    // The literal is split because the e would otherwise count as another hex digit of \xDF.
    db->saveAnnotation("it's", "Stra\xDF" "e");  // stored as program text, unconverted
    EXPECT_EQ(annotation("it's"), "Stra\xDF" "e");
    // The cast makes length() count bytes: ß is one byte here, giving 6, where UTF-8 would give 7.
    EXPECT_EQ(db->userConnection().queryInt("SELECT length(CAST(comment AS BLOB)) FROM ann"), 6);
    db->deleteAnnotation("it's");
    EXPECT_EQ(annotation("it's"), "");
}

// The lookup is compiled once, for every page: between pages it holds no
// lock another program would wait for, and a file whose tables another
// connection changed is read on.
TEST_F(UserStore, AnnotationLookupBetweenPages)
{
    db->saveAnnotation("a", "Notiz");
    normaris::test::Sql other(db->userStorePath(), normaris::test::Sql::Mode::ReadWrite);
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(annotation("a"), "Notiz");
        EXPECT_NO_THROW(other.exec("BEGIN EXCLUSIVE; COMMIT;"));
    }
    // The new table changes the schema, so the lookup compiled earlier must be compiled again
    // before it can find b.
    ASSERT_NO_THROW(other.exec("CREATE TABLE eigene(x); INSERT INTO ann VALUES('b', 'von außen');"));
    EXPECT_EQ(annotation("b"), "von außen");
    EXPECT_EQ(annotation("a"), "Notiz");
}

TEST_F(UserStore, BookmarksInByteOrderOfTheirTitles)
{
    db->deleteAllBookmarks();  // on an empty table
    db->saveBookmark("z", "Zoll");
    db->saveBookmark("a", "apfel");
    db->saveBookmark("u", "\xDC" "bersicht");  // Ü, after every ASCII letter
    db->saveBookmark("q", "it's");
    db->saveBookmark("it's", "Quote");
    db->saveBookmark("a", "Anfang");  // replaces
    using B = std::vector<std::pair<std::string, std::string>>;
    // Capitals sort before small letters, so "Zoll" (0x5A) precedes "it's" (0x69), and 0xDC comes
    // last.
    EXPECT_EQ(bookmarks(), (B{{"a", "Anfang"}, {"it's", "Quote"}, {"z", "Zoll"}, {"q", "it's"},
                              {"u", "\xDC" "bersicht"}}));
    db->deleteBookmark("it's");
    // Deleting an unknown id changes nothing: of five bookmarks, only the one removed above is
    // missing.
    db->deleteBookmark("nicht-da");
    EXPECT_EQ(bookmarks().size(), 4u);
    db->deleteAllBookmarks();
    EXPECT_TRUE(bookmarks().empty());
}

}  // namespace

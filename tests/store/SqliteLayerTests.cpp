/*
 * Pins down what callers of the SQLite wrapper rely on: error codes and exact message texts,
 * defaults for NULL, moving and reusing statements, and the grouping of large numbers. Tests on
 * the SqliteLayer fixture start from a new database whose table t holds three rows, the second
 * with a NULL title; the rest set up what they need themselves. Expected errors go through
 * failure(), which turns a thrown exception into a code and a text that can be compared like other
 * values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "store/CppSQLite3.h"
#include "store/NumberText.h"
#include "tests/support/TestEnv.h"

namespace {

using normaris::test::TempDir;

// Runs f and returns the message of the CppSQLite3Exception it throws.
template <typename F>
std::pair<int, std::string> failure(F&& f)
{
    try {
        f();
    } catch (const CppSQLite3Exception& e) {
        // The message is copied into a std::string because e is gone once the handler ends.
        // Exceptions of other types pass through and fail the test.
        return {e.code(), e.message()};
    }
    // Code 0 with this text matches no expected error, so a call that wrongly succeeds shows up as
    // a mismatch.
    return {0, "no exception"};
}

class SqliteLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.file("t.db").c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.execute("CREATE TABLE t(id INTEGER, title TEXT); INSERT INTO t VALUES(1,'eins'),(2,NULL),(3,'drei');");
    }
    // Declared before db and so destroyed after it: the directory object outlives the connection
    // to the file in it.
    TempDir dir;
    CppSQLite3DB db;
};

// 26 and 266 are real SQLite codes (SQLITE_NOTADB and SQLITE_IOERR_READ) that have no name here.
// An extended code isn't reduced to its primary one: 266 & 0xff would be 10, yet the result is
// UNKNOWN_ERROR.
TEST(SqliteNames, ResultCodeNames)
{
    const std::pair<int, const char*> rows[] = {
        {0, "SQLITE_OK"},      {1, "SQLITE_ERROR"},    {5, "SQLITE_BUSY"},      {14, "SQLITE_CANTOPEN"},
        {25, "SQLITE_RANGE"},  {26, "UNKNOWN_ERROR"},  {100, "SQLITE_ROW"},     {101, "SQLITE_DONE"},
        {1000, "CPPSQLITE_ERROR"}, {-1, "UNKNOWN_ERROR"}, {266, "UNKNOWN_ERROR"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_STREQ(resultCodeName(code), name) << code;
}

TEST_F(SqliteLayer, ErrorTextsAndCodes)
{
    CppSQLite3DB closed;
    // The calls run from top to bottom while the array is built, so a row sees what earlier ones
    // changed. A failed compile in query() gives only the code, while execute() adds SQLite's
    // text. Column names are case-sensitive, columns count from 0 and parameters from 1. In the
    // last row the INSERT stays in effect, and the second id 1 then makes the unique index fail.
    const std::pair<std::pair<int, std::string>, std::pair<int, std::string>> rows[] = {
        {failure([&] { db.query("SELEKT 1"); }), {1, "SQLITE_ERROR[1]: "}},
        {failure([&] { db.query("SELECT * FROM missing"); }), {1, "SQLITE_ERROR[1]: "}},
        {failure([&] { db.execute("DELETE FROM missing"); }), {1, "SQLITE_ERROR[1]: no such table: missing"}},
        {failure([&] { db.queryInt("SELECT id FROM t WHERE id = 99"); }),
         {1000, "CPPSQLITE_ERROR[1000]: Invalid scalar query"}},
        {failure([&] { closed.query("SELECT 1"); }), {1000, "CPPSQLITE_ERROR[1000]: Database not open"}},
        {failure([&] { closed.execute("SELECT 1"); }), {1000, "CPPSQLITE_ERROR[1000]: Database not open"}},
        {failure([&] { db.query("SELECT title FROM t").columnIndex("Title"); }),
         {1000, "CPPSQLITE_ERROR[1000]: Invalid field name requested"}},
        {failure([&] { db.query("SELECT title FROM t").textValue(1); }),
         {1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested"}},
        {failure([&] { db.query("SELECT title FROM t").intValue(-1); }),
         {1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested"}},
        {failure([&] { db.prepare("SELECT ?").bindInt(2, 7); }), {25, "SQLITE_RANGE[25]: Error binding int param"}},
        {failure([&] { db.prepare("SELECT ?").bindText(0, "x"); }),
         {25, "SQLITE_RANGE[25]: Error binding string param"}},
        {failure([&] { CppSQLite3Statement().execute(); }), {1000, "CPPSQLITE_ERROR[1000]: Database not open"}},
        {failure([&] { CppSQLite3Query().atEnd(); }), {1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer"}},
        {failure([&] { db.execute("INSERT INTO t VALUES(1, 'x'); CREATE UNIQUE INDEX u ON t(id);"); }),
         {19, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id"}},
    };
    for (const auto& [got, want] : rows) {
        EXPECT_EQ(got.first, want.first) << want.second;
        EXPECT_EQ(got.second, want.second);
    }
}

TEST(SqliteFile, NotADatabaseFailsAtFirstCompileWith26)
{
    TempDir dir;
    const std::string path = dir.file("plain.txt");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before SQLite opens it.
    std::ofstream(path) << "Dies ist keine Datenbank, sondern ein ganz gewoehnlicher Text.\n";
    CppSQLite3DB db;
    // This succeeds even on a text file, because SQLite reads the header only when it first needs
    // the schema, here in hasTable().
    db.open(path.c_str(), SQLITE_OPEN_READONLY);
    const auto [code, message] = failure([&] { db.hasTable("version"); });
    EXPECT_EQ(code, 26);
    EXPECT_EQ(message, "UNKNOWN_ERROR[26]: ");
}

TEST(SqliteFile, OpenFailureCarriesSqliteMessage)
{
    CppSQLite3DB db;
    const auto [code, message] = failure([&] { db.open("/nonexistent-dir/x.db", SQLITE_OPEN_READONLY); });
    EXPECT_EQ(code, SQLITE_CANTOPEN);
    EXPECT_EQ(message, "SQLITE_CANTOPEN[14]: unable to open database file");
    // SQLite usually hands out a handle even when opening fails, so having one mustn't count as
    // being open.
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SqliteLayer, QueriesDefaultsAndTypes)
{
    // query() already steps to the first row: an empty result is at its end at once, and a filled
    // one can be read before next() is called.
    CppSQLite3Query empty = db.query("SELECT * FROM t WHERE id > 10");
    EXPECT_TRUE(empty.atEnd());

    CppSQLite3Query q = db.query("SELECT id, title FROM t ORDER BY id");
    ASSERT_EQ(q.columnCount(), 2);
    EXPECT_EQ(q.columnIndex("title"), 1);
    EXPECT_EQ(q.intValue("id"), 1);
    EXPECT_STREQ(q.textValue("title", "leer"), "eins");
    q.next();
    EXPECT_EQ(q.columnType(1), SQLITE_NULL);
    // Row 2 holds NULL, for which the caller's default comes back, as text or as a number.
    EXPECT_STREQ(q.textValue(1, "leer"), "leer");
    EXPECT_EQ(q.intValue(1, -7), -7);
    q.next();
    q.next();
    EXPECT_TRUE(q.atEnd());

    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM t"), 3);
    // Text is converted by its leading number and raises no error: '-42abc' gives -42, and 'abc',
    // with no digits in front, gives 0.
    EXPECT_EQ(db.queryInt("SELECT '-42abc'"), -42);
    EXPECT_EQ(db.queryInt("SELECT 'abc'"), 0);
    EXPECT_TRUE(db.hasTable("t"));
    // The name has to be treated as data. Pasted into the SQL, its quote would end the literal and
    // the DROP would run, which the next check would notice.
    EXPECT_FALSE(db.hasTable("T'); DROP TABLE t; --"));
    EXPECT_TRUE(db.hasTable("t"));
}

TEST_F(SqliteLayer, AssignmentTransfersTheStatement)
{
    CppSQLite3Query source = db.query("SELECT id FROM t ORDER BY id");
    CppSQLite3Query target = db.query("SELECT title FROM t");
    // The target takes over the statement together with its position, so it reads id 1 without a
    // next(); the source is left with no statement and throws when used.
    target = std::move(source);
    EXPECT_EQ(target.intValue(0), 1);
    EXPECT_EQ(failure([&] { (void)source.atEnd(); }).second, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(SqliteLayer, StatementsRunAgainAfterResetAndAfterFailure)
{
    CppSQLite3Statement insert = db.prepare("INSERT INTO t VALUES(?, ?)");
    insert.bindInt(1, 4);
    insert.bindText(2, std::string("vier"));
    EXPECT_EQ(insert.execute(), 1);
    insert.bindInt(1, 5);  // the text binding stays
    EXPECT_EQ(insert.execute(), 1);
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM t WHERE title = 'vier'"), 2);

    db.execute("CREATE TABLE u(k INTEGER PRIMARY KEY NOT NULL)");
    CppSQLite3Statement unique = db.prepare("INSERT INTO u VALUES(?)");
    unique.bindInt(1, 1);
    unique.execute();
    EXPECT_EQ(failure([&] { unique.execute(); }).first, SQLITE_CONSTRAINT);
    // SQLite refuses to bind to a statement that has been stepped but not reset, so this works
    // only if execute() also resets after the constraint error.
    unique.bindInt(1, 2);
    EXPECT_EQ(unique.execute(), 1);

    unique.finalize();
    EXPECT_FALSE(unique.isCompiled());
    EXPECT_EQ(failure([&] { unique.bindInt(1, 3); }).second, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(SqliteLayer, CachedStatementRunTwiceGivesFreshResults)
{
    static CachedStatement cached("SELECT id FROM t WHERE id >= ? ORDER BY id");
    CppSQLite3Statement& first = cached.begin(db);
    first.bindInt(1, 1);
    CppSQLite3Query q1 = first.query();
    q1.next();
    EXPECT_EQ(q1.intValue(0), 2);

    // q1 was left on row 2. begin() has to rewind the shared statement, otherwise q2 wouldn't
    // start at id 1 again; q1 isn't read after this point.
    CppSQLite3Statement& second = cached.begin(db);
    EXPECT_EQ(&first, &second);  // compiled once
    second.bindInt(1, 1);
    CppSQLite3Query q2 = second.query();
    EXPECT_EQ(q2.intValue(0), 1);
    // The static object outlives the fixture's db, so its statement is released while that
    // connection is still open.
    releaseCachedStatements();
}

TEST_F(SqliteLayer, CachedStatementRetriesAfterFailedCompile)
{
    static CachedStatement cached("SELECT COUNT(*) FROM later");
    // The failed compile mustn't be remembered: once the table exists, the same object compiles on
    // the next begin().
    EXPECT_EQ(failure([&] { cached.begin(db); }).first, SQLITE_ERROR);
    db.execute("CREATE TABLE later(x)");
    CppSQLite3Query q = cached.begin(db).query();
    EXPECT_EQ(q.intValue(0), 0);
    releaseCachedStatements();
}

TEST_F(SqliteLayer, BlobValueAndExceptionCopies)
{
    db.execute("CREATE TABLE b(data BLOB); INSERT INTO b VALUES(x'00ff00')");
    CppSQLite3Query q = db.query("SELECT data FROM b");
    // The blob begins with a zero byte, so its size can come only from this output parameter; -1
    // shows that it was written.
    int length = -1;
    const unsigned char* data = q.blobValue(0, length);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(data[1], 0xff);

    CppSQLite3Exception original(5, "gesperrt");
    CppSQLite3Exception copy(original);
    // Assigning to the copy must leave the original's text alone, so the two can't share one
    // changeable buffer.
    copy = CppSQLite3Exception(1, "anders");
    EXPECT_STREQ(original.message(), "SQLITE_BUSY[5]: gesperrt");
    EXPECT_STREQ(copy.message(), "SQLITE_ERROR[1]: anders");
}

TEST(Encoding, CountsGroupedTheGermanWay)
{
    // The lowest value is written as -max - 1 because its magnitude doesn't fit a long long; for
    // the same reason groupedNumber() can't simply negate its argument.
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {13612, "13.612"}, {577, "577"}, {-1234567, "-1.234.567"},
        {9223372036854775807LL, "9.223.372.036.854.775.807"}, {-9223372036854775807LL - 1, "-9.223.372.036.854.775.808"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(groupedNumber(value), text) << value;
}

}  // namespace

// prefs.dat changed under a running store: deleted, replaced, cut to
// nothing, overwritten with junk, or locked by another program.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "tests/store/Fixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using normaris::test::TempDir;

namespace {

// The tests keep one ContentDatabase open and change prefs.dat behind its back. What counts is
// whether pages, which only ask, and changes, which look at the file first, notice it.
class ChangedStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        // The temporary is gone at the end of the statement, so the content file is closed before
        // open() uses it.
        fixture::Db(dir.file("normaris.dat")).schema();
        db = open();
        // The path comes from the store itself, so the damage hits the very file it has open.
        store = db->userStorePath();
        db->saveAnnotation("alt", "vorher");
    }

    std::unique_ptr<ContentDatabase> open() { return std::make_unique<ContentDatabase>(dir.file("normaris.dat")); }

    // As a dialog saves.
    void change(const std::function<void()>& body)
    {
        // Has to come before the change: a store whose file was deleted or swapped is opened anew,
        // and body then writes to the file now under that name.
        db->ensureUserStore();
        db->runUserChange(body);
    }

    bool hasBookmark(ContentDatabase& database, const std::string& id)
    {
        // The comparison is by content, because one side is a std::string. The query ends with the
        // loop, so it is not left open for later changes.
        for (CppSQLite3Query q = database.listBookmarks(); !q.atEnd(); q.next())
            if (q.textValue("topic_textID") == id)
                return true;
        return false;
    }

    TempDir dir;
    TempDir home;
    // Declared after both folders, so it is destroyed first and closes its files before they are
    // removed.
    std::unique_ptr<ContentDatabase> db;
    std::string store;
};

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary and closes within this statement; a caller can rename the file
    // right afterwards with all bytes in it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST_F(ChangedStore, DeletedReplacedOrEmptiedFileIsOpenedAgain)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& store)> damage;
        // Shows that reopening takes over a replacement file with its rows. Null skips the check,
        // as deleting or emptying leaves nothing to keep.
        const char* keeps;  // a bookmark that must be there afterwards, or null
    };
    const Case cases[] = {
        {"deleted", [](const std::string& store) { fs::remove(store); }, nullptr},
        {"replaced by rename",
         [](const std::string& store) {
             const std::string other = store + ".neu";
             // The new file has bookmarks but no table for annotations. Saving one below still has
             // to work, so the missing table must be added on reopening.
             fixture::Db(other).exec("CREATE TABLE bookmarks(topic_textID VARCHAR(20), title VARCHAR(100), "
                                     "PRIMARY KEY(topic_textID)); INSERT INTO bookmarks VALUES('x', 'X');");
             fs::rename(other, store);
         },
         "x"},
        {"cut to nothing", [](const std::string& store) { fs::resize_file(store, 0); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old connection is closed before its files are removed; SetUp then builds a fresh
        // library and store. The content file must go too, since SetUp creates its tables again.
        db.reset();
        fs::remove_all(home.path() / userFolderName);
        fs::remove(dir.file("normaris.dat"));
        SetUp();
        c.damage(store);
        ASSERT_NO_THROW(change([&] { db->saveBookmark("b", "B"); }));
        // The first change meets the altered file; this one runs on the connection the first left
        // behind.
        ASSERT_NO_THROW(change([&] { db->saveAnnotation("b", "Notiz"); }));
        EXPECT_EQ(db->annotationForPage("b"), ContentDatabase::PageAnnotation::Present);
        db.reset();
        // A deleted file lives on while a process has it open, and writes to it would seem to
        // succeed. Only a second opening by name proves that the entries reached the file now in
        // place.
        auto again = open();
        EXPECT_TRUE(hasBookmark(*again, "b"));
        if (c.keeps)
            EXPECT_TRUE(hasBookmark(*again, c.keeps));
        std::string comment;
        again->loadAnnotation("b", comment);
        EXPECT_EQ(comment, "Notiz");
    }
}

TEST_F(ChangedStore, JunkIsReportedAsDamagedAndPagesGoOn)
{
    // Long enough to cover the SQLite header and, at 4096 bytes a page, the first two pages.
    const std::string junk(8192, '\x5a');
    struct Case {
        const char* what;
        bool inPlace;
    } const cases[] = {{"overwritten", true}, {"replaced by rename", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.reset();
        // The first round reopens the store from SetUp; the second finds no prefs.dat, because the
        // first removed it, and creates a new one.
        db = open();
        if (c.inPlace) {
            // Opening with in and out keeps the file and its length, so the store's own open file
            // is overwritten rather than a new one put in its place.
            std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
            file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        } else {
            writeFile(store + ".neu", junk);
            fs::rename(store + ".neu", store);
        }
        // Renamed over, the old file stays open until a change looks.
        if (c.inPlace)
            EXPECT_EQ(db->annotationForPage("alt"), ContentDatabase::PageAnnotation::Unavailable);
        // Taken after the damage and before the change, so the comparison below shows whether the
        // failed save touched the file.
        std::ifstream in(store, std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            change([&] { db->saveBookmark("b", "B"); });
            ADD_FAILURE() << "saved into junk";
        } catch (const DatabaseException& e) {
            const std::string message = utf8(e.message());
            EXPECT_NE(message.find("womöglich beschädigt"), std::string::npos) << message;
            EXPECT_NE(message.find(utf8(store)), std::string::npos) << message;
        }
        // After the refused change both rounds agree: the annotation is unavailable, also where
        // the old file had still been open.
        EXPECT_EQ(db->annotationForPage("alt"), ContentDatabase::PageAnnotation::Unavailable);
        // The file is the user's: it stays as it is.
        std::ifstream after(store, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
        fs::remove(store);
    }
}

// Another program holds prefs.dat locked: a page asks only briefly and is
// told to come back; the lookup that comes later finds the annotation.
TEST_F(ChangedStore, LockedFileTellsPagesToComeBackLater)
{
    // The first pipe tells the parent that the lock is held, the second tells the child to let go.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // POSIX file locks belong to a process, so a real second process holds this one. The child
    // opens a connection of its own, as an SQLite connection must not be used across a fork, and
    // leaves with _exit so that no test code runs twice.
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* other = nullptr;
        char byte = 0;
        if (sqlite3_open(utf8(store).c_str(), &other) != SQLITE_OK ||
            sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        (void)!::write(ready[1], "l", 1);
        (void)!::read(release[0], &byte, 1);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ::_exit(0);
    }
    char byte = 0;
    // Waits until the child has the lock; without this the lookup could be quicker and find the
    // annotation.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(db->annotationForPage("alt"), ContentDatabase::PageAnnotation::Later);
    // Asking uses the wish up: the first call returns true, the second false, so a page is served
    // late only once.
    EXPECT_TRUE(db->lateAnnotationWanted("alt"));
    EXPECT_FALSE(db->lateAnnotationWanted("alt"));
    // A page that asks during a user change is put off in the same way, and its wish outlasts the
    // change.
    db->setUserChangeRunning(true);
    EXPECT_EQ(db->annotationForPage("neu"), ContentDatabase::PageAnnotation::Later);
    db->setUserChangeRunning(false);
    EXPECT_TRUE(db->lateAnnotationWanted("neu"));
    (void)!::write(release[1], "r", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Waiting for the child makes sure the lock is gone before the last lookup; exit code 0 says
    // that it had really held it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(db->annotationForPage("alt"), ContentDatabase::PageAnnotation::Present);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

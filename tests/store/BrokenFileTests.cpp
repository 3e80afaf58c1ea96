// Content databases and prefs.dat files damaged the ways users meet them:
// each gives its message or a clear German one, never a crash or a hang,
// and nothing already stored in prefs.dat is lost.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "tests/store/Fixture.h"
#include "tests/support/BrokenFiles.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using namespace normaris::test;

namespace {

// SetUp writes topics t1 to t40; readEverything asks for one id more, so t41 exercises the lookup
// of a topic that is not there.
constexpr int topicCount = 40;

// Each test gets its own content file and its own data folder, so damage done in one test is not
// seen by another. The content file is closed before a test copies, cuts or locks it.
class BrokenFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a ContentDatabase is opened: the place of prefs.dat is derived from
        // this variable, and prefsPath builds on the same folder.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        fixture::Db db(good);
        db.schema();
        db.version("1");
        for (int i = 1; i <= topicCount; ++i) {
            std::string html = "<p>Thema " + std::to_string(i) + "</p>";
            // Sixty numbered paragraphs give each topic a text of its own: topic 3 gets 300 to
            // 359. The numbers do not meet those of topic 4, because k stays below 100.
            for (int k = 0; k < 60; ++k)
                html += "<p>Absatz " + std::to_string(i * 100 + k) + " mit etwas Text</p>";
            db.topic(i, "t" + std::to_string(i), "Titel " + std::to_string(i), html);
        }
        db.blob("images", "bild.png", std::string(3000, 'p'));
        db.blob("resources", "common.css", std::string(3000, 'c'));
    }

    // The message of the DatabaseException the opening throws, "opened", or
    // the kind of anything else that escapes.
    static std::string openFailure(const std::string& path)
    {
        // The database lives only inside the try block, so it is closed again before "opened" is
        // returned and the caller may open or lock the file itself.
        try {
            ContentDatabase db(path);
        } catch (const DatabaseException& e) {
            // Program messages are Windows-1252 inside, while the expected texts in this source
            // are UTF-8, hence the conversion before comparing.
            return utf8(e.message());
        } catch (const CppSQLite3Exception& e) {
            // The prefix keeps raw SQLite errors apart from the program's own messages; the
            // cut-file test relies on it. An exception of another type passes through and fails
            // the test.
            return std::string("SQLite: ") + e.message();
        }
        return "opened";
    }

    // Every lookup either works or fails with the program's own exceptions.
    static void readEverything(ContentDatabase& db)
    {
        std::string html, title, bytes;
        StringSink sink(bytes);
        // Only the two exception families named here are swallowed. A std::bad_alloc from a
        // damaged length, for example, gets out and fails the calling test.
        const auto guarded = [](auto&& lookup) {
            try {
                lookup();
            } catch (const BaseException&) {
            } catch (const CppSQLite3Exception&) {
            }
        };
        for (int i = 1; i <= topicCount + 1; ++i) {
            const std::string id = "t" + std::to_string(i);
            guarded([&] { db.fetchTopic(id, html, title); });
            guarded([&] { db.topicTitle(id); });
            guarded([&] { db.topicTextId(i); });
        }
        guarded([&] { db.fetchImage("bild.png", sink); });
        guarded([&] { db.fetchResource("common.css", sink); });
        guarded([&] { db.keywordCount(); });
    }

    // Must match the path the store builds itself, since tests compare it letter by letter inside
    // messages.
    std::string prefsPath() const { return (home.path() / "Normaris" / "prefs.dat").string(); }

    TempDir dir;
    TempDir home;
    // Initialised from dir, so it has to be declared after it.
    const std::string good = dir.file("normaris.dat");
};

TEST_F(BrokenFiles, ContentDatabaseThatIsNoFileIsRefusedAtOnce)
{
    const struct {
        const char* name;
        void (*make)(const fs::path&);
    } cases[] = {
        {"missing", [](const fs::path&) {}},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"fifo", [](const fs::path& p) { makeFifo(p); }},
        {"symlink to nowhere", [](const fs::path& p) { makeDanglingLink(p); }},
        {"symlink to a fifo",
         [](const fs::path& p) {
             // The pipe gets a name of its own and the link takes the tested path. The message
             // must then name the link as it was passed in, not its target.
             makeFifo(p.string() + ".fifo");
             fs::create_symlink(p.string() + ".fifo", p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string("bad-") + c.name);
        c.make(path);
        // Opening a FIFO for reading normally blocks until a writer appears. Five seconds is also
        // far below the 60 s busy wait, so an opening that ended up in that wait would show here.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(openFailure(path), "Kann Datei '" + path + "' nicht öffnen");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
    // The content file is opened before the user store, so five refused openings must leave no
    // prefs.dat behind.
    EXPECT_FALSE(fs::exists(prefsPath())) << "refused before prefs.dat is touched";
}

TEST_F(BrokenFiles, UnreadableContentDatabase)
{
    const std::string path = dir.file("locked-away.dat");
    // Works on a copy, so that the fixture's own file keeps its permissions.
    fs::copy_file(good, path);
    fs::permissions(path, fs::perms::none);
    // Root reads files whatever their mode bits say, so this object has to be alive during the
    // opening below.
    PermissionsEnforced enforced;
    EXPECT_EQ(openFailure(path), "Kann Datei '" + path + "' nicht öffnen");
}

TEST_F(BrokenFiles, CutContentDatabases)
{
    const std::uintmax_t size = fs::file_size(good);
    // The lengths sit on both sides of SQLite's boundaries: 99 and 100 around its 100-byte header,
    // 4095 and 4096 around a page of the default size. The last two lose half the file and a
    // single byte.
    for (std::uintmax_t cut : {std::uintmax_t{0}, std::uintmax_t{1}, std::uintmax_t{99}, std::uintmax_t{100},
                               std::uintmax_t{4095}, std::uintmax_t{4096}, size / 2, size - 1}) {
        SCOPED_TRACE(cut);
        const std::string path = dir.file("cut.dat");
        // copy_file refuses an existing target, so the file of the previous round has to go first.
        fs::remove(path);
        fs::copy_file(good, path);
        cutFile(path, cut);
        const std::string outcome = openFailure(path);
        if (cut < 4096) {
            // Very short files read as empty databases, longer ones as damaged.
            EXPECT_TRUE(outcome == "Die Datenbank ist beschädigt (Tabelle version nicht gefunden)" ||
                        outcome == "Die Datei '" + path + "' ist beschädigt")
                << outcome;
        } else if (outcome == "opened") {
            // A cut file may still open, because SQLite notices a missing page only when it reads
            // it. The lookups then have to cope with the gaps; what they return is not checked.
            ContentDatabase db(path);
            readEverything(db);
        } else {
            // Damage met during the opening may arrive as the program's message or as SQLite's own
            // error. The rfind with position 0 is a test for "starts with".
            EXPECT_TRUE(outcome.find("beschädigt") != std::string::npos ||
                        outcome.rfind("SQLite: SQLITE_CORRUPT", 0) == 0)
                << outcome;
        }
    }
}

TEST_F(BrokenFiles, BitFlippedContentDatabases)
{
    const std::uintmax_t size = fs::file_size(good);
    int opened = 0;
    // The step gives at most 97 rounds whatever the file size: 100000 bytes make a step of 1031
    // and 97 offsets. The bit changes with the offset, here 0, then 7, then 6.
    for (std::uintmax_t offset = 0; offset < size; offset += size / 97 + 1) {
        SCOPED_TRACE(offset);
        const std::string path = dir.file("flipped.dat");
        fs::remove(path);
        fs::copy_file(good, path);
        flipBit(path, static_cast<std::streamoff>(offset), static_cast<int>(offset % 8));
        try {
            ContentDatabase db(path);
            // Counted before the lookups, so a file that opens but has unreadable topics still
            // counts.
            ++opened;
            readEverything(db);
        } catch (const DatabaseException& e) {
            // If the program itself refuses the file, the message has to speak of damage. A raw
            // SQLite exception is accepted with any text.
            EXPECT_NE(utf8(e.message()).find("beschädigt"), std::string::npos) << utf8(e.message());
        } catch (const CppSQLite3Exception&) {
        }
    }
    // More than 50 of at most 97 rounds must open; otherwise the lookups would hardly have been
    // tried on damaged data.
    EXPECT_GT(opened, 50) << "most flips hit data, which the lookups must survive";
}

TEST_F(BrokenFiles, LockedContentDatabaseWaitsAndThenSaysSo)
{
    // Held briefly: the opening waits for it and succeeds.
    {
        // Declared before the thread that uses it by reference, and the join below comes before it
        // is destroyed.
        auto lock = std::make_unique<HeldLock>(good);
        // The lock goes after 300 ms, well within the default wait, while this thread is already
        // inside the opening.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            lock->release();
        });
        EXPECT_EQ(openFailure(good), "opened");
        release.join();
    }
    // Held beyond the wait (shortened here from its 60 s).
    CppSQLite3DB::setDefaultBusyTimeout(200);
    {
        HeldLock lock(good);
        EXPECT_EQ(openFailure(good), "Die Datei '" + good + "' ist von einem anderen Programm gesperrt");
    }
    CppSQLite3DB::setDefaultBusyTimeout(60000);
}

// prefs.dat that already holds the user's data, damaged in place.
class BrokenPrefs : public BrokenFiles {
protected:
    void SetUp() override
    {
        // The base class must run first: it sets the data folder and writes the content file
        // opened next. The store is closed again at the end of SetUp, so tests damage a file
        // nobody holds.
        BrokenFiles::SetUp();
        ContentDatabase db(good);
        db.saveBookmark("t1", "Erstes");
        db.saveAnnotation("t2", "Meine Notiz");
    }

    void expectDataKept()
    {
        // Opens afresh, so the check sees what is in the file and not what an earlier connection
        // remembered. Damage and locks have to be lifted before the call.
        ContentDatabase db(good);
        std::string comment;
        db.loadAnnotation("t2", comment);
        EXPECT_EQ(comment, "Meine Notiz");
        CppSQLite3Query q = db.listBookmarks();
        // Stops here when there is no row, since the title below can only be read from one.
        ASSERT_FALSE(q.atEnd());
        EXPECT_STREQ(q.textValue("title"), "Erstes");
    }
};

TEST_F(BrokenPrefs, ZeroBytesIsANewStore)
{
    // SQLite takes an empty file for a new database, so the opening can create its tables again.
    // The old entries are gone with the bytes; the bookmark found below must be the new one.
    fs::resize_file(prefsPath(), 0);
    ContentDatabase db(good);
    db.saveBookmark("t3", "Drittes");
    EXPECT_FALSE(db.listBookmarks().atEnd());
}

TEST_F(BrokenPrefs, NoFileInItsPlace)
{
    const std::string expected = "Kann Datei '" + prefsPath() + "' (Benutzerdefinierte Einstellungen) nicht erstellen/öffnen";
    // The real file is set aside under another name, so the same data can be put back and checked
    // after both substitutes.
    fs::rename(prefsPath(), prefsPath() + ".sicher");
    makeFifo(prefsPath());
    EXPECT_EQ(openFailure(good), expected);
    fs::remove(prefsPath());
    fs::create_directory(prefsPath());
    EXPECT_EQ(openFailure(good), expected);
    // The name must be free again, as a file cannot be renamed onto a directory.
    fs::remove(prefsPath());
    fs::rename(prefsPath() + ".sicher", prefsPath());
    expectDataKept();
}

TEST_F(BrokenPrefs, ReadOnlyStillReadsAndRefusesWrites)
{
    fs::permissions(prefsPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        // The inner block closes the database first and then ends this object, before the
        // permissions are given back below.
        PermissionsEnforced enforced;
        ContentDatabase db(good);
        std::string comment;
        db.loadAnnotation("t2", comment);
        EXPECT_EQ(comment, "Meine Notiz");
        try {
            db.saveBookmark("t3", "Drittes");
            ADD_FAILURE() << "saved into a read-only file";
        } catch (const CppSQLite3Exception& e) {
            // Opening and reading succeed; the refusal comes only with the first write and as
            // SQLite's own error code.
            EXPECT_EQ(e.code(), SQLITE_READONLY);
        }
    }
    fs::permissions(prefsPath(), fs::perms::owner_read | fs::perms::owner_write);
    expectDataKept();
}

TEST_F(BrokenPrefs, LockedWaitsAndThenSaysSo)
{
    CppSQLite3DB::setDefaultBusyTimeout(200);
    {
        HeldLock lock(prefsPath());
        // With the lock taken first, the opening itself fails, and the message names prefs.dat,
        // not the content file.
        EXPECT_EQ(openFailure(good), "Die Datei '" + prefsPath() +
                                         "' (Benutzerdefinierte Einstellungen) ist von einem anderen Programm gesperrt");
    }
    {
        // Here the order is reversed: the store is open before the lock, so only the save runs
        // into it and reports SQLITE_BUSY after the shortened wait.
        ContentDatabase db(good);
        HeldLock lock(prefsPath());
        try {
            db.saveBookmark("t3", "Drittes");
            ADD_FAILURE() << "saved past a lock";
        } catch (const CppSQLite3Exception& e) {
            EXPECT_EQ(e.code(), SQLITE_BUSY);
        }
    }
    CppSQLite3DB::setDefaultBusyTimeout(60000);
    expectDataKept();
}

TEST_F(BrokenPrefs, FullDiskKeepsWhatIsStored)
{
    {
        ContentDatabase db(good);
        const std::uintmax_t size = fs::file_size(prefsPath());
        // The limit is the present size of the file, so what is stored fits and growth does not.
        FullDisk full(size);
        bool refused = false;
        // Enough text that the file has to grow.
        for (int i = 0; i < 200 && !refused; ++i) {
            try {
                // A new id each time adds a row instead of replacing one. Up to 200 times 2000
                // bytes are offered, and the loop ends at the first refusal.
                db.saveAnnotation("n" + std::to_string(i), std::string(2000, 'x'));
            } catch (const CppSQLite3Exception& e) {
                EXPECT_TRUE(e.code() == SQLITE_FULL || e.code() == SQLITE_IOERR) << e.message();
                refused = true;
            }
        }
        // Without a refusal the check of the kept data below would prove nothing.
        EXPECT_TRUE(refused);
    }
    expectDataKept();

    // A first start on a full disk.
    fs::remove_all(home.path() / "Normaris");
    {
        FullDisk full(0);
        // With no room at all the tables cannot be created, which gives the same message as a
        // damaged prefs.dat.
        EXPECT_EQ(openFailure(good), "Die Tabellen für die Lesezeichen und Anmerkungen in der Datei\n   " + prefsPath() +
                                         "\nkonnten nicht angelegt werden. Die Datei ist womöglich beschädigt.");
    }
    // The failed start may leave a file behind, but it must not stand in the way of this one.
    EXPECT_EQ(openFailure(good), "opened") << "the next start, with room again, works";
}

}  // namespace

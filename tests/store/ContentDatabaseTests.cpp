/*
 * Builds small content databases, opens them through ContentDatabase and compares results and
 * German messages with exact texts. The fixtures first point the data folder at a temporary place,
 * then write the library and close it, and only then open it for the test. The order of the
 * opening checks comes first, followed by lookups on a filled library, false stored lengths, the
 * user store and print groups. Two encodings meet here: messages and topicTitle give Windows-1252,
 * while fetchTopic gives the stored UTF-8.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "tests/store/Fixture.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using normaris::test::TempDir;

namespace {

// Each test gets its own data folder for prefs.dat.
class ContentDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only named, not created, so that tests can tell from its existence whether an opening
        // got as far as the user store.
        data = home.path() / "data";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }

    std::string library(const std::set<std::string>& without = {})
    {
        // The path is the same on each call. A test that wants another set of tables has to remove
        // the old file first.
        const std::string path = dir.file("normaris.dat");
        fixture::Db db(path);
        db.schema(without);
        return path;
    }

    // The message (as UTF-8) of the DatabaseException the construction throws.
    std::string openFailure(const std::string& path)
    {
        // Catches only the program's own exception; a raw SQLite error gets through and fails the
        // test.
        try {
            ContentDatabase db(path);
        } catch (const DatabaseException& e) {
            return utf8(e.message());
        }
        return "opened";
    }

    TempDir dir;
    TempDir home;
    fs::path data;
};

TEST_F(ContentDb, OpeningMessagesInTheirOrder)
{
    const std::string missing = dir.file("fehlt.dat");
    EXPECT_EQ(openFailure(missing), "Kann Datei '" + missing + "' nicht öffnen");
    // The content file is tried before the data folder is even made.
    EXPECT_FALSE(fs::exists(data)) << "nothing is created before the content database opens";

    const std::string text = dir.file("text.dat");
    std::ofstream(text) << "kein SQLite, nur Text, aber lang genug fuer den Kopf einer Datenbankdatei.\n";
    EXPECT_EQ(openFailure(text), "Die Datei '" + text + "' ist beschädigt");

    // version missing beats every other missing table.
    EXPECT_EQ(openFailure(library({"version", "categories", "topics"})),
              "Die Datenbank ist beschädigt (Tabelle version nicht gefunden)");
    // The version table is checked before prefs.dat is created, the other tables only afterwards,
    // as the next test shows.
    EXPECT_FALSE(fs::exists(data / "Normaris" / "prefs.dat"));
}

TEST_F(ContentDb, MissingTablesAreNamedInOrderAfterTheUserStoreExists)
{
    // The order is that of the checks, not just a list: the first missing name is the one
    // reported.
    const char* order[] = {"categories", "images",           "keywords",  "navigation",     "printgroup",
                           "resources",  "topic_categories", "topic_ids", "topic_keywords", "topics"};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        // Leaves out this table and all after it. With i = 3 the seven tables from navigation to
        // topics are missing, and navigation must be named.
        std::set<std::string> without(order + i, std::end(order));
        fs::remove(dir.file("normaris.dat"));
        // Without this the prefs.dat of the previous round would satisfy the check below.
        fs::remove_all(data);
        EXPECT_EQ(openFailure(library(without)),
                  std::string("Die Datenbank ist beschädigt (Tabelle ") + order[i] + " nicht gefunden)");
        EXPECT_TRUE(fs::exists(data / "Normaris" / "prefs.dat")) << order[i];
    }
}

// Only a table of exactly that name counts: not a view, not another case.
TEST_F(ContentDb, OnlyATableOfTheExactNameCounts)
{
    // keywords is renamed in two steps because SQLite ignores case in table names and would take
    // the direct target for one already in use. The view and the index have the right name but the
    // wrong kind.
    const struct {
        const char* change;
        const char* missing;
    } cases[] = {
        {"DROP TABLE topics; CREATE VIEW topics AS SELECT 1 AS topicID", "topics"},
        {"ALTER TABLE keywords RENAME TO Keywords_; ALTER TABLE Keywords_ RENAME TO Keywords", "keywords"},
        {"DROP TABLE images; CREATE INDEX images ON topics(topicID)", "images"},
    };
    for (const auto& c : cases) {
        fs::remove(dir.file("normaris.dat"));
        const std::string path = library();
        // The temporary closes its connection at the end of the statement, before the changed file
        // is opened.
        normaris::test::Sql(path, normaris::test::Sql::Mode::ReadWrite).exec(c.change);
        const std::string expected = std::string("Die Datenbank ist beschädigt (Tabelle ") + c.missing + " nicht gefunden)";
        EXPECT_EQ(openFailure(path), expected) << c.change;
        try {
            // A tool's opening has to reject the same files with the same words.
            ContentDatabase tool(path, ContentDatabase::ContentOnly{});
            ADD_FAILURE() << c.change;
        } catch (const DatabaseException& e) {
            EXPECT_EQ(utf8(e.message()), expected) << c.change;
        }
    }
}

// A tool's opening: the same checks and messages, no user store, and no
// lock left behind on the library once it is open.
TEST_F(ContentDb, ContentOnlyChecksAsTheViewerAndHoldsNoLock)
{
    // The counterpart of openFailure for the opening without a user store.
    const auto failure = [](const std::string& path) {
        try {
            ContentDatabase db(path, ContentDatabase::ContentOnly{});
        } catch (const DatabaseException& e) {
            return utf8(e.message());
        }
        return std::string("opened");
    };
    const std::string missing = dir.file("fehlt.dat");
    EXPECT_EQ(failure(missing), "Kann Datei '" + missing + "' nicht öffnen");
    EXPECT_EQ(failure(library({"version", "topics"})), "Die Datenbank ist beschädigt (Tabelle version nicht gefunden)");
    fs::remove(dir.file("normaris.dat"));
    EXPECT_EQ(failure(library({"topic_ids", "topics"})),
              "Die Datenbank ist beschädigt (Tabelle topic_ids nicht gefunden)");
    fs::remove(dir.file("normaris.dat"));

    const std::string path = library();
    ContentDatabase db(path, ContentDatabase::ContentOnly{});
    // An exclusive lock can only be had if db holds no lock of its own, so the checks during its
    // opening must have finished all their queries.
    EXPECT_NO_THROW(normaris::test::Sql(path).exec("BEGIN EXCLUSIVE; COMMIT"));
    EXPECT_EQ(db.dataVersion(), "");
    // Checked at the very end, so it covers the successful opening as well as the failed ones.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(ContentDb, VersionWithoutRowsIsEmpty)
{
    const std::string path = library();
    ContentDatabase db(path);
    // A version table without rows is no damage: the version is simply empty.
    EXPECT_EQ(db.dataVersion(), "");
    EXPECT_EQ(db.userStorePath(), (data / "Normaris" / "prefs.dat").string());
}

class ContentLookups : public ContentDb {
protected:
    void SetUp() override
    {
        ContentDb::SetUp();
        // library() has closed its own connection by the time it returns the path; this one adds
        // the rows.
        fixture::Db db(library());
        db.version("2026.4 Dezember");
        db.topic(1, "start", "Inhalt", "<p>Start</p>");
        db.topic(2, "ueber", "Übersicht für Größen", "<p>Äpfel</p>");
        // The length is given because a plain literal would end at the zero byte: 3 + 1 + 4 = 8.
        db.topic(3, "zero", "Null", std::string("vor\0nach", 8));
        // The last argument shifts the stored length: the text has 10 bytes, the row claims 11,
        // and 9 in the next one.
        db.topic(4, "longer", "Zu lang", "<p>abc</p>", +1);
        db.topic(5, "shorter", "Zu kurz", "<p>abc</p>", -1);
        db.topic(6, "it's", "Apostroph", "<p>'</p>");
        // A single zero byte is no complete compressed stream, so this topic exists but cannot be
        // unpacked.
        db.exec("INSERT INTO topics VALUES(7, x'00', 0, NULL)");
        db.exec("INSERT INTO topic_ids VALUES(7, 'broken')");
        // An id row whose text id is NULL and which has no topic, for topicTextId below.
        db.exec("INSERT INTO topic_ids VALUES(8, NULL)");
        db.blob("images", "bild.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
        db.blob("resources", "common.js", "function resize() {}");
        db.exec("INSERT INTO keywords VALUES(1, 'a'), (2, 'b')");
    }
};

TEST_F(ContentLookups, FetchTopicAndTitles)
{
    ContentDatabase db(dir.file("normaris.dat"));
    EXPECT_EQ(db.dataVersion(), "2026.4 Dezember");

    std::string html, title;
    db.fetchTopic("ueber", html, title);
    EXPECT_EQ(html, "<p>Äpfel</p>");
    EXPECT_EQ(title, "Übersicht für Größen");  // UTF-8 as stored
    // The literal is split because a hex escape takes in as many hex digits as follow: the b of
    // "bersicht" and the e of "en" would be read as part of it.
    EXPECT_EQ(db.topicTitle("ueber"), "\xDC" "bersicht f\xFCr Gr\xF6\xDF" "en");
    EXPECT_EQ(db.topicTitle("unbekannt"), "");

    db.fetchTopic("zero", html, title);
    // The length comes from the row, so the text does not end at its zero byte.
    EXPECT_EQ(html, std::string("vor\0nach", 8));

    // The apostrophe must reach SQLite as part of the value and not end a string in the statement.
    db.fetchTopic("it's", html, title);
    EXPECT_EQ(title, "Apostroph");
    EXPECT_TRUE(db.topicExists("it's"));
    EXPECT_FALSE(db.topicExists("its"));

    EXPECT_EQ(db.topicTextId(2), "ueber");
    // A NULL text id gives an empty string, while an id without a row, such as 99, throws.
    EXPECT_EQ(db.topicTextId(8), "");
    EXPECT_THROW(db.topicTextId(99), DataNotFoundException);
    EXPECT_EQ(db.keywordCount(), 2);
}

TEST_F(ContentLookups, FailedLookupsLeaveTheDatabaseUsable)
{
    ContentDatabase db(dir.file("normaris.dat"));
    std::string html, title;
    const auto message = [&](const char* id) {
        try {
            db.fetchTopic(id, html, title);
        } catch (const DatabaseException& e) {
            return utf8(e.message());
        }
        return std::string("found");
    };
    EXPECT_EQ(message("fehlt"), "Angeforderte Daten konnten nicht gefunden werden");
    // One byte too few comes out, 10 instead of 11, so the lengths differ. In the opposite case
    // the tenth byte has no room in 9, and unpacking itself fails.
    EXPECT_EQ(message("longer"), "Länge stimmt nicht überein");
    EXPECT_EQ(message("shorter"), "Daten konnten nicht entpackt werden (CRC Fehler in Datenbank)");
    EXPECT_EQ(message("broken"), "Daten konnten nicht entpackt werden (CRC Fehler in Datenbank)");
    // The same connection has to serve a good topic after four failures.
    EXPECT_EQ(message("start"), "found");
    EXPECT_EQ(html, "<p>Start</p>");
}

TEST_F(ContentLookups, ImagesAndResources)
{
    ContentDatabase db(dir.file("normaris.dat"));
    std::string bytes;
    StringSink sink(bytes);
    db.fetchImage("bild.png", sink);
    EXPECT_EQ(bytes, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    db.fetchResource("common.js", sink);
    // The sink appends. The image has left 10 bytes in front, so the script begins at position 10.
    EXPECT_EQ(bytes.substr(10), "function resize() {}");
    // Images and resources are looked up apart: a name from one table is not found in the other.
    EXPECT_THROW(db.fetchImage("common.js", sink), DataNotFoundException);
    EXPECT_THROW(db.fetchResource("bild.png", sink), DataNotFoundException);
    // The whole text is taken as one name; if it were read as SQL, the condition would match every
    // row.
    EXPECT_THROW(db.fetchResource("' OR '1'='1", sink), DataNotFoundException);
}

// A stored length is untrusted: one the blob cannot inflate to is a length
// mismatch wherever it is read, before anything is allocated or copied.
TEST_F(ContentDb, ImplausibleStoredLengthsAreMismatches)
{
    // A valid stream that unpacks to nothing, so a length cut down to 0 would appear to fit.
    const std::string nothing = fixture::deflate("");
    const std::string abc = fixture::deflate("abc");
    // The blobs are held by reference and must outlive the table. The dangerous lengths look right
    // in 32 bits: 2^32 + 3 becomes 3, just what "abc" has. The last case follows from deflate's
    // limit of about 1032 to 1: a blob of 11 bytes can give at most 11352, so 11353 is refused.
    const struct {
        long long length;
        const std::string& blob;
    } cases[] = {
        {-1, nothing},
        {-2147483648LL, nothing},
        {2147483648LL, nothing},            // 2^31: negative as a 32-bit int
        {(1LL << 32), nothing},             // reads as 0 in 32 bits
        {(1LL << 32) + 3, abc},             // reads as 3 in 32 bits
        {(1LL << 40), abc},
        {9223372036854775807LL, nothing},
        {static_cast<long long>(abc.size()) * 1032 + 1, abc},  // more than deflate can expand to
    };
    const std::string path = library();
    {
        fixture::Db db(path);
        int row = 0;
        for (const auto& c : cases) {
            const std::string id = "x" + std::to_string(++row);
            db.blobRow(("INSERT INTO topics VALUES(" + std::to_string(row) + ", ?2, ?3, ?1)").c_str(), id, c.blob,
                       c.length);
            db.insert(("INSERT INTO topic_ids VALUES(" + std::to_string(row) + ", ?)").c_str(), {id});
            // Puts each topic in a print group of its own, so that writePrintGroup also gets as
            // far as the false length.
            db.insert(("INSERT INTO printgroup VALUES(" + std::to_string(row) + ", " + std::to_string(row) + ")").c_str(),
                      {});
            db.blobRow("INSERT INTO images VALUES(?1, ?2, ?3)", id, c.blob, c.length);
            db.blobRow("INSERT INTO resources VALUES(?1, ?2, ?3)", id, c.blob, c.length);
        }
        // The bound does not refuse what deflate really produces.
        db.blobRow("INSERT INTO images VALUES(?1, ?2, ?3)", "zeros", fixture::deflate(std::string(10 << 20, '\0')),
                   10 << 20);
    }
    ContentDatabase db(path);
    const auto failure = [](auto&& lookup) {
        try {
            lookup();
        } catch (const DatabaseException& e) {
            return utf8(e.message());
        }
        return std::string("no exception");
    };
    // The ids were counted from x1, so id i belongs to case i - 1.
    for (std::size_t i = 1; i <= std::size(cases); ++i) {
        const std::string id = "x" + std::to_string(i);
        SCOPED_TRACE(cases[i - 1].length);
        std::string html, title, bytes;
        StringSink sink(bytes);
        EXPECT_EQ(failure([&] { db.fetchTopic(id, html, title); }), "Länge stimmt nicht überein");
        EXPECT_EQ(failure([&] { db.fetchImage(id, sink); }), "Länge stimmt nicht überein");
        EXPECT_EQ(failure([&] { db.fetchResource(id, sink); }), "Länge stimmt nicht überein");
        EXPECT_EQ(failure([&] { db.writePrintGroup(id, sink, "|"); }), "Länge stimmt nicht überein");
        // None of the three calls with a sink may have written part of its output before failing.
        EXPECT_EQ(bytes, "");
    }
    std::string zeros;
    StringSink sink(zeros);
    // Ten MiB of zeros compress close to the limit, so a bound drawn too tight would refuse this
    // honest row.
    db.fetchImage("zeros", sink);
    EXPECT_EQ(zeros.size(), std::size_t(10) << 20);
}

TEST_F(ContentLookups, InflateRowNeedsTwoColumns)
{
    ContentDatabase db(dir.file("normaris.dat"));
    // The row lacks the length column, and inflateRow has to notice that before it reads one.
    CppSQLite3Query one = db.contentConnection().query("SELECT topic FROM topics");
    int length = 0;
    try {
        ContentDatabase::inflateRow(one, length);
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(utf8(e.message()), "Ungültiges Argument");
    }
}

// The user store's folder: first and second start, and the failures.
TEST_F(ContentDb, UserStoreFirstAndSecondStart)
{
    const std::string path = library();
    {
        ContentDatabase db(path);
        EXPECT_TRUE(fs::is_directory(data / "Normaris"));
        // The query works only if the opening has already created the table; it must still be
        // empty.
        CppSQLite3Query q = db.userConnection().query("SELECT COUNT(*) FROM ann");
        EXPECT_EQ(q.intValue(0), 0);
        db.saveBookmark("start", "Inhalt");
        db.saveAnnotation("start", "Notiz");
    }
    {
        // The second start finds the tables in place and has to leave their rows alone.
        ContentDatabase db(path);
        std::string comment;
        db.loadAnnotation("start", comment);
        EXPECT_EQ(comment, "Notiz");
        CppSQLite3Query q = db.listBookmarks();
        ASSERT_FALSE(q.atEnd());
        EXPECT_STREQ(q.textValue("title"), "Inhalt");
    }
}

TEST_F(ContentDb, UserStoreFailures)
{
    const std::string path = library();

    fs::create_directories(data / "Normaris");
    // The file can be opened but is no database, so the failure comes when the tables are created.
    // The directory further down fails a step earlier and gets the other message.
    std::ofstream(data / "Normaris" / "prefs.dat") << "Dies ist keine Datenbank, sondern eine Textdatei.\n";
    const std::string file = (data / "Normaris" / "prefs.dat").string();
    EXPECT_EQ(openFailure(path), "Die Tabellen für die Lesezeichen und Anmerkungen in der Datei\n   " + file +
                                     "\nkonnten nicht angelegt werden. Die Datei ist womöglich beschädigt.");

    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(openFailure(path), "Kann Datei '" + file + "' (Benutzerdefinierte Einstellungen) nicht erstellen/öffnen");

    unsetenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv need not stay valid once the variable
    // is removed.
    const std::string oldHome = std::getenv("HOME");
    unsetenv("HOME");
    // HOME is the fallback for XDG_DATA_HOME, so the message appears only when both are missing.
    EXPECT_EQ(openFailure(path), "Konnte %APPDATA% nicht finden");
    setenv("HOME", home.path().c_str(), 1);
    EXPECT_EQ(openFailure(path), "opened");  // $HOME/.local/share is created as needed
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/Normaris/prefs.dat"));
    // The environment belongs to the whole process, and later tests may need the real HOME.
    setenv("HOME", oldHome.c_str(), 1);

    // A data folder whose Normaris path is too long for the system.
    fs::path deep = home.path();
    // Adds 251 characters a round until at least 3835 are reached. The last piece then has at most
    // 4090 - 3835 - 1 = 254 characters, within the 255 Linux allows for one name.
    while (deep.string().size() < 4090 - 255)
        deep /= std::string(250, 'd');
    deep /= std::string(4090 - deep.string().size() - 1, 'e');
    ASSERT_EQ(deep.string().size(), 4090u);
    fs::create_directories(deep);
    setenv("XDG_DATA_HOME", deep.c_str(), 1);
    // The folder itself still fits. "/Normaris" adds 9 characters and makes 4099, over Linux's
    // limit of 4096, which gives error 36, ENAMETOOLONG.
    EXPECT_EQ(openFailure(path), "Kann Verzeichnis '" + deep.string() + "/Normaris' nicht anlegen (Fehlercode 36)");
}

}  // namespace

TEST_F(ContentDb, PrintGroupsCountPairsAndNameTheirFirstPage)
{
    {
        // Adds to the library just created and closes at the end of the block, before the file is
        // opened for the checks.
        fixture::Db db(library());
        db.version("1");
        for (int id = 1; id <= 7; ++id)
            db.topic(id, "t" + std::to_string(id), "Titel " + std::to_string(id) + " \xC3\xBC", "<p/>");
        // 10: t1, t2, t5. 20 and 21: t3 alone. 30: t4 and a member without topic. 40: t5 alone. 50: t6 alone.
        db.exec("INSERT INTO printgroup VALUES(10, 1), (10, 2), (20, 3), (21, 3), (30, 4), (10, 5), (40, 5), (50, 6)");
        // A member without a topic row still counts.
        db.exec("INSERT INTO printgroup VALUES(30, 99)");
    }
    ContentDatabase db(dir.file("normaris.dat"));
    const std::pair<const char*, bool> cases[] = {
        {"t1", true},  {"t2", true}, {"t3", true},        // alone in two groups: two pairs
        {"t4", true},                                      // with a member that has no topic
        {"t5", true},  {"t6", false},                       // alone in its only group
        {"t7", false}, {"unbekannt", false},                // in no group
        {"t1' OR '1'='1", false},
    };
    // What counts is the number of rows over all groups of the page: t1 has 3, t3 has 1 + 1 = 2,
    // t6 has 1 and t7 none. More than one means several.
    for (const auto& [id, several] : cases)
        EXPECT_EQ(db.printGroupHasSeveral(id), several) << id;

    // t2 is in group 10, whose first page is t1, so the group takes that title. The umlaut, stored
    // as two bytes of UTF-8, comes back as the single byte of Windows-1252.
    EXPECT_EQ(db.printGroupTitle("t2"), "Titel 1 \xFC");  // program text
    EXPECT_EQ(db.printGroupTitle("t3"), "Titel 3 \xFC");
    // A page without a group has no group title: the result is empty, not an exception.
    EXPECT_EQ(db.printGroupTitle("t7"), "");
}

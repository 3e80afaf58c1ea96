// normaris-build check finds what the viewer would trip over.

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/TestEnv.h"
#include "tests/tools/SourceFixture.h"
#include "tools/build/Checker.h"
#include "tools/build/SourceFolder.h"

using namespace normaris::build;
using namespace toolsfixture;
namespace fs = std::filesystem;

namespace {

// Packs data in the zlib format for writing into a library by hand. compressBound gives the
// largest size the result can take; compress then sets size to the bytes really used, and the
// string is cut to that.
std::string deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Builds a new library from the base source for each test, so a test may damage its own copy
// without touching the others.
class Check : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFiles(dir.path() / "src", baseSource());
        buildFromSourceFolder(dir.path() / "src", library);
    }
    // The problems as one text, one per line, to search in and to show when a check fails.
    std::string joined(const CheckResult& r)
    {
        std::string text;
        for (const auto& p : r.problems)
            text += p + "\n";
        return text;
    }
    // Must stay ahead of library, whose initial value is made from it; members are initialised in
    // the order of their declaration.
    normaris::test::TempDir dir;
    fs::path library = dir.path() / "normaris.dat";
};

TEST_F(Check, BuiltLibraryPasses)
{
    CheckResult r = checkLibrary(library);
    EXPECT_TRUE(r.problems.empty()) << joined(r);
    EXPECT_EQ(r.topics, 6u);
    EXPECT_GT(r.links, 5u);
}

TEST_F(Check, FindsDamagedBlobs)
{
    {
        // The block closes this connection before the library is checked, and the later tests do
        // the same.
        Sql sql(library.string());
        // The data stays whole and still unpacks to 31 bytes, but the row now claims 32.
        sql.exec("UPDATE topics SET length = length + 1 WHERE topicID = 2");
        // The new blob opens with a zlib header and breaks off before its stream is complete.
        sql.exec("UPDATE images SET image = X'789C0000' WHERE imageID = 'logo.gif'");
        // One byte too few is reported differently from one too many: the data no longer fits the
        // stated length and counts as impossible to unpack, whereas topic "dgv" above is reported
        // with both sizes.
        sql.exec("UPDATE resources SET length = length - 1 WHERE resourceID = 'nsa.css'");
        // Lengths no blob can inflate to, one of them 2^40.
        sql.exec("UPDATE resources SET length = 1099511627776 WHERE resourceID = 'common.css'");
        sql.exec("UPDATE resources SET length = -1 WHERE resourceID = 'common.js'");
    }
    CheckResult r = checkLibrary(library);
    // Five rows were damaged, and each must be reported once.
    ASSERT_EQ(r.problems.size(), 5u) << joined(r);
    EXPECT_NE(joined(r).find("Ressource \"common.css\": die gespeicherte Länge 1099511627776 kann zu "),
              std::string::npos);
    EXPECT_NE(joined(r).find("Ressource \"common.js\": die gespeicherte Länge -1 kann zu "), std::string::npos);
    EXPECT_NE(joined(r).find("Bild \"logo.gif\": die Daten lassen sich nicht entpacken"), std::string::npos);
    EXPECT_NE(joined(r).find("Ressource \"nsa.css\": die Daten lassen sich nicht entpacken"), std::string::npos);
    EXPECT_NE(joined(r).find("Thema \"dgv\": entpackt 31 Bytes statt der gespeicherten Länge 32"), std::string::npos);
}

TEST_F(Check, FindsDanglingLinksOrphanIdsAndParents)
{
    // The line break after <p> puts the links on the second line, which the message for "weg" has
    // to name.
    const std::string html = "<p>\n<a href=\"weg\">x</a> <img src=\"normaris://images/nix.png\"> <a href=\"pdfNix\">p</a></p>";
    {
        Sql sql(library.string());
        const std::string packed = deflate(html);
        // Blob and length are written together, the length being that of the unpacked HTML.
        // Otherwise a wrong length would be reported on top of the links.
        ASSERT_NO_THROW(sql.prepare("UPDATE topics SET topic = ?, length = ? WHERE topicID = 5")
                            .bindBlob(1, packed.data(), packed.size())
                            .bind(2, static_cast<int>(html.size()))
                            .run());
        // An id without a topic: no row in topics has the number 99. The parent 77 set below is
        // missing in the same way.
        sql.exec("INSERT INTO topic_ids(topicID, topic_textID) VALUES(99, 'geist')");
        sql.exec("UPDATE navigation SET parent_topicID = 77 WHERE topicID = 3");
    }
    CheckResult r = checkLibrary(library);
    const std::string text = joined(r);
    // Three links, the orphaned id and the missing parent make five.
    EXPECT_EQ(r.problems.size(), 5u) << text;
    EXPECT_NE(text.find("Thema \"begriff\", Zeile 2: Verweis auf ein Thema, das es nicht gibt: \"weg\""),
              std::string::npos) << text;
    EXPECT_NE(text.find("Verweis auf ein Bild, das es nicht gibt: \"normaris://images/nix.png\""), std::string::npos);
    EXPECT_NE(text.find("Verweis auf ein PDF, das es nicht gibt: \"pdfNix\""), std::string::npos);
    EXPECT_NE(text.find("Thema \"geist\" (topicID 99): der Eintrag in topic_ids hat keine Zeile in topics"),
              std::string::npos);
    EXPECT_NE(text.find("Thema \"dgv-p1\" (topicID 3): das übergeordnete Thema (topicID 77) gibt es nicht"),
              std::string::npos);
}

TEST_F(Check, FindsMissingTablesAndPdfs)
{
    fs::remove(dir.path() / "pdf" / "Merkblatt.pdf");
    {
        Sql sql(library.string());
        sql.exec("DROP TABLE keywords");
    }
    CheckResult r = checkLibrary(library);
    // The PDF is already gone, yet the missing table is the sole problem reported: without
    // keywords the check does not get as far as the links.
    EXPECT_EQ(r.problems, std::vector<std::string>{"Die Tabelle keywords fehlt"});
    {
        Sql sql(library.string());
        // An empty table is enough to let the check go on. With version missing instead, it
        // reports both that table and the PDF.
        sql.exec("CREATE TABLE keywords(keywordID INTEGER PRIMARY KEY, keyword TEXT)");
        sql.exec("DROP TABLE version");
    }
    r = checkLibrary(library);
    ASSERT_EQ(r.problems.size(), 2u) << joined(r);
    EXPECT_EQ(r.problems[0], "Die Tabelle version fehlt");
    EXPECT_NE(r.problems[1].find("\"pdfMerkblatt\""), std::string::npos);

    // A file that is no database has to come back as one problem in the result, not as an
    // exception.
    toolsfixture::writeFiles(dir.path(), {{"text.dat", "kein SQLite"}});
    r = checkLibrary(dir.path() / "text.dat");
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("keine SQLite-Datenbank"), std::string::npos);
}

// The program: exit codes and one line per problem.
TEST_F(Check, CommandLineReportsAndFails)
{
    const std::string program = NORMARIS_BUILD_PROGRAM;
    const std::string out = (dir.path() / "stdout.txt").string();
    EXPECT_EQ(std::system((program + " check " + library.string() + " >" + out + " 2>/dev/null").c_str()), 0);
    // Problems go to stdout, so a sound library leaves it empty.
    EXPECT_EQ(readFile(out), "");
    {
        Sql sql(library.string());
        // Every topic now has a wrong length, which makes six problems for the six topics and so
        // six lines.
        sql.exec("UPDATE topics SET length = 1");
    }
    int status = std::system((program + " check " + library.string() + " >" + out + " 2>/dev/null").c_str());
    EXPECT_NE(status, 0);
    const std::string lines = readFile(out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 6) << lines;

    // build: summary on success, problems and exit code 1 on failure.
    const std::string err = (dir.path() / "stderr.txt").string();
    const std::string rebuilt = (dir.path() / "neu.dat").string();
    // The build writes its summary to stderr, where a failed build puts its problems as well.
    EXPECT_EQ(std::system((program + " build " + (dir.path() / "src").string() + " " + rebuilt + " 2>" + err).c_str()), 0);
    EXPECT_NE(readFile(err).find("6 Themen, 1 Bilder, 5 Ressourcen, 1 PDFs, 3 Stichwörter, 2 Kategorien"),
              std::string::npos) << readFile(err);
    // The start page still links to this topic. The build names the source file and line of that
    // link, where the check of a finished library names the topic.
    fs::remove(dir.path() / "src" / "topics" / "050-begriff.html");
    status = std::system((program + " build " + (dir.path() / "src").string() + " " +
                          (dir.path() / "neu2.dat").string() + " 2>" + err).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(err).find("topics/010-start.html:8: Verweis auf ein Thema, das es nicht gibt: \"begriff?popup\""),
              std::string::npos) << readFile(err);
    // A build that fails must not leave a library behind.
    EXPECT_FALSE(fs::exists(dir.path() / "neu2.dat"));
}

}  // namespace

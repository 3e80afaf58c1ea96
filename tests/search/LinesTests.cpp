// The result lines: German alphabetical order, the rows of a full-text query,
// and normaris-build search on the fixture library in both forms.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "search/SearchCommand.h"
#include "search/ResultLines.h"
#include "store/ContentDatabase.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"

using namespace searchtest;

namespace {

// Takes UTF-8 texts and returns them in UTF-8 again, so expectations can be written as plain
// literals, while adding and sorting work on program text. Ids count up from 1 in input order.
std::vector<std::string> sortedTexts(const std::vector<const char*>& texts)
{
    ResultLines lines;
    int id = 0;
    for (const char* text : texts)
        lines.add(ansi(text), ++id);
    lines.sort();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.push_back(utf8(std::string(lines.text(i))));
    return out;
}

}  // namespace

TEST(ResultLines, GermanAlphabeticalOrderIgnoringCase)
{
    using List = std::vector<std::string>;
    // Byte order would put Ärzte after Zoll.
    EXPECT_EQ(sortedTexts({"Zoll", "Ärzte", "Bahn", "Arzt", "Apotheke"}),
              (List{"Apotheke", "Arzt", "Ärzte", "Bahn", "Zoll"}));
    // ö counts as o here and not as oe: ÖL compares like "ol", so the order is oel, Ofen, ÖL by
    // the second letters e, f, l.
    EXPECT_EQ(sortedTexts({"zoll", "Bahn", "apotheke", "ÖL", "Ofen", "oel"}),
              (List{"apotheke", "Bahn", "oel", "Ofen", "ÖL", "zoll"}));
    // ß sorts as ss.
    EXPECT_EQ(sortedTexts({"Mast", "Maßnahme", "Masse"}), (List{"Masse", "Maßnahme", "Mast"}));
    // Numbers by value, so § 2 comes before § 10.
    EXPECT_EQ(sortedTexts({"BGB § 10", "BGB § 2", "BGB § 1a", "BGB § 1"}),
              (List{"BGB § 1", "BGB § 1a", "BGB § 2", "BGB § 10"}));
    // An empty list must survive the sort and give no lines.
    EXPECT_EQ(sortedTexts({}), List{});
}

TEST(ResultLines, EqualTextsKeepTheirIdsInOrder)
{
    // Three levels decide the order: the sort key, which ignores case and takes ß as ss, then the
    // bytes of the program text, then the id. The ids are given out of order so that a sort which
    // skipped a level would show.
    ResultLines lines(CIntStringList{{"Inhalt", 9}, {"inhalt", 3}, {"Inhalt", 2}, {"", 0}, {"Masse", 5},
                                     {ansi("Maße"), 4}});
    lines.sort();
    ASSERT_EQ(lines.size(), 6u);
    const int ids[] = {0, 2, 9, 3, 5, 4};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(lines.id(i), ids[i]) << i;
    // The line keeps its own spelling; case is ignored in the comparison only.
    EXPECT_EQ(lines.text(3), "inhalt");
}

// Lines that differ only past the part of their keys kept for sorting, or
// not at all but in case, still sort by their whole keys.
TEST(ResultLines, LongEqualBeginnings)
{
    using List = std::vector<std::string>;
    // These 57 characters are common to all the texts, so each difference lies far into the keys.
    const std::string head = "Verordnung über die Sicherheit und den Gesundheitsschutz ";
    const List texts = {head + "Anlage 10", head + "anlage 9", head + "Anlage 9", head + "Anlage", head + "Ä",
                        head + "A", head + "Anlage 9a"};
    // The pointers refer to the strings in texts, which must stay unchanged until sortedTexts
    // returns.
    std::vector<const char*> input;
    for (const std::string& text : texts)
        input.push_back(text.c_str());
    // "Anlage 9" and "anlage 9" have equal keys and fall back to byte order, capital first. 9a
    // lies between 9 and 10 because the number is compared by value before the letter after it.
    EXPECT_EQ(sortedTexts(input), (List{head + "A", head + "Ä", head + "Anlage", head + "Anlage 9", head + "anlage 9",
                                        head + "Anlage 9a", head + "Anlage 10"}));
}

// ------------------------------------------------------------ command line

namespace {

// Result of one run: the return value of searchCommand and everything written to standard output
// and standard error meanwhile.
struct Output {
    int status;
    std::string out;
    std::string err;
};

// Returns the whole content of a file that was just written. The position stands at the end after
// writing, hence the rewind; appending by length keeps zero bytes as well.
std::string slurp(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

// Runs the subcommand in this process with its output captured.
Output search(std::vector<std::string> args)
{
    // The subcommand's name takes the place of argv[0]. It has to go in before the pointers are
    // collected, since inserting moves the strings.
    args.insert(args.begin(), "search");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // Text still buffered from earlier output would otherwise end up in the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Copies of the real descriptors, needed to undo the redirection after the run.
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    // Redirecting the descriptors themselves catches output written past stdio too.
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    const int status = searchCommand(static_cast<int>(argv.size()), argv.data());
    // Must happen while descriptors 1 and 2 still lead to the temporary files; after the restore
    // the buffered rest would go to the real output and be absent from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    // Without these two closes every call would leave two descriptors open.
    close(savedOut);
    close(savedErr);
    Output run{status, slurp(out), slurp(err)};
    std::fclose(out);
    std::fclose(err);
    return run;
}

// Gives each test a library of its own in a temporary folder, built with the full-text form of the
// parameter, so a test may change its library freely.
class Command : public ::testing::TestWithParam<FulltextForm> {
protected:
    void SetUp() override
    {
        library = dir.file("normaris.dat");
        buildSearchLibrary(library, GetParam());
    }
    normaris::test::TempDir dir;
    std::string library;
};

}  // namespace

TEST_P(Command, PrintsHitsInTheWindowsOrder)
{
    Output run = search({library, "--mode", "either", "prüfung"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A hit is topic id, text id and title, separated by tabs, and a count line ends the output.
    // The ids happen to rise here; in the next case 7 comes before 6, because Währung sorts before
    // Zoll.
    EXPECT_EQ(run.out,
              "2\tapo\tApotheke\n3\tarzt\tArzt\n4\taerzte\tÄrzte\n5\tbahn\tBahn\n6\tzoll\tZoll\n"
              "5 Themen gefunden\n");
    EXPECT_EQ(run.err, "");

    // Each option reaches the expression; words after the library are one query text.
    EXPECT_EQ(search({library, "--mode", "suffix", "--any", "prüfung", "Euro"}).out,
              "2\tapo\tApotheke\n3\tarzt\tArzt\n4\taerzte\tÄrzte\n7\teuro\tWährung €\n6\tzoll\tZoll\n"
              "5 Themen gefunden\n");
    // Without --any a topic must match both words, which leaves one. The count line uses the
    // plural for a single hit too.
    EXPECT_EQ(search({library, "--mode", "prefix", "druck", "ärzte"}).out, "4\taerzte\tÄrzte\n1 Themen gefunden\n");
    EXPECT_EQ(search({library, "--phrase", "wiederkehrende", "Prüfung"}).out, "6\tzoll\tZoll\n1 Themen gefunden\n");
    // A full-text row without a topic is printed with id 0 and empty fields. It is counted, and
    // its empty title sorts first.
    EXPECT_EQ(search({library, "--expert", "content:zoll OR content:Waisenwort"}).out,
              "0\t\t\n6\tzoll\tZoll\n2 Themen gefunden\n");
    // Empty query text is no refusal, unlike the two letters "ab" below: it finds nothing and
    // reports zero.
    EXPECT_EQ(search({library, ""}).out, "0 Themen gefunden\n");
}

TEST_P(Command, RefusesLikeTheWindow)
{
    // The words that follow the library, and the message expected for them, compared to the
    // letter.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"ab"}, "Die Suchbegriffe müssen aus mindestens 3 Zeichen bestehen"},
        {{"abc,d-e"}, "Die Suchbegriffe dürfen nur alphanumerische Zeichen enthalten und müssen durch einen "
                      "Beistrich getrennt werden."},
        {{"abc", "def", "ghi", "jkl"}, "Bitte geben Sie maximal 3 Suchbegriffe ein!"},
        {{"--phrase", "ab"}, "Die Suchabfrage muss aus mindestens 3 Zeichen bestehen"},
        {{"--phrase", "Sankt 'Georg'"}, "Die Suchbabfrage darf keine Anführungszeichen enthalten"},
        {{"--expert", "AND Zoll"}, "Bei der Abfrage ist ein Fehler aufgetreten. Bitte beachten Sie die Abfragesyntax!"},
        {{"Ωmega"}, "Die Suchbegriffe dürfen nur alphanumerische Zeichen enthalten und müssen durch einen "
                    "Beistrich getrennt werden."},
    };
    for (const auto& [words, message] : cases) {
        std::vector<std::string> args = {library};
        args.insert(args.end(), words.begin(), words.end());
        const Output run = search(args);
        // A refused query gives status 2, prints nothing to standard output and puts its message
        // on standard error after the command's name.
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("normaris-build search: " + message + "\n"), std::string::npos) << run.err;
    }
    // Usage errors.
    for (const std::vector<std::string>& args : {std::vector<std::string>{library},
                                                 {library, "--mode", "fast", "abc"},
                                                 {library, "--any", "--phrase", "abc"},
                                                 {library, "--schnell", "abc"}}) {
        const Output run = search(args);
        // Usage errors share status 2 with refused queries; the "Aufruf" text tells them apart.
        // The cases are no query, an unknown mode, --any together with --phrase, and an unknown
        // option.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Aufruf: normaris-build search"), std::string::npos) << run.err;
    }
    // The query is valid, so only the library can fail, and that has its own status, 1.
    const Output missing = search({dir.file("fehlt.dat"), "abc"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nicht öffnen"), std::string::npos) << missing.err;
}

namespace {

// Two hex digits per byte, for X'...' literals in SQL. Quotes, control characters and invalid
// UTF-8 can then be stored without escaping.
std::string hexOf(const std::string& bytes)
{
    std::string hex;
    for (const char c : bytes) {
        char digits[3];
        // The cast keeps bytes from 0x80 up positive. Where char is signed, 0xC3 would otherwise
        // be extended to FFFFFFC3 and cut to "FF" by the buffer.
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// HOME and XDG_DATA_HOME pointed to a folder of their own while it lives.
class OwnDataFolder {
public:
    OwnDataFolder() : m_home(std::getenv("HOME")), m_data(std::getenv("XDG_DATA_HOME"))
    {
        setenv("HOME", m_dir.path().c_str(), 1);
        // This folder is not created, and it lies inside the one for HOME, so empty() notices
        // anything written under either variable.
        setenv("XDG_DATA_HOME", (m_dir.path() / "daten").c_str(), 1);
    }
    // The body runs before the members are destroyed, so the variables no longer name the
    // temporary folder when it goes.
    ~OwnDataFolder()
    {
        restore("HOME", m_home);
        restore("XDG_DATA_HOME", m_data);
    }
    bool empty() const { return std::filesystem::is_empty(m_dir.path()); }

private:
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    normaris::test::TempDir m_dir;
    std::optional<std::string> m_home, m_data;
};

}  // namespace

// Titles and text ids written as the window shows them, whatever they hold;
// the same on a library of the earlier layout; the user's folder untouched.
TEST_P(Command, WritesWhatTheWindowShowsOnEitherLayout)
{
    // By topic id: a tab and characters outside Windows-1252, bytes that are not valid UTF-8, and
    // a line break. Topics 4 and 6 keep their titles.
    const std::map<int, std::string> titles = {
        {2, "Ärzte\tmit „Zitat“ Ω 😀"}, {3, "bad \xC3( \xFF x"}, {5, "Zeilen\r\nbruch – ™"}};
    {
        Sql sql(library);
        for (const auto& [id, title] : titles)
            sql.exec("UPDATE topics SET topic_title = CAST(X'" + hexOf(title) + "' AS TEXT) WHERE topicID = " +
                     std::to_string(id));
        // "prüf" in Windows-1252, as text ids are stored.
        sql.exec("UPDATE topic_ids SET topic_textID = CAST(X'" + hexOf(ansi("prüf")) + "' AS TEXT) WHERE topicID = 4");
    }
    // Copied after the updates, so both files hold the same topics and differ in layout only.
    const std::string earlier = dir.file("vorher.dat");
    std::filesystem::copy_file(library, earlier);
    normaris::build::useEarlierTopicsLayout(earlier);

    // The expected titles make the same round trip through program text, which drops what
    // Windows-1252 cannot hold. Tab, CR and LF each become one blank, so "\r\n" gives two, and a
    // title can break neither the columns nor the lines.
    std::map<int, std::string> shown;
    for (const auto& [id, title] : titles) {
        std::string text = title;
        Utf8ToAnsi(text);
        AnsiToUtf8(text);
        std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        shown[id] = text;
    }
    OwnDataFolder data;
    const Output run = search({library, "--mode", "either", "prüfung"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The full-text table was not touched, so the same five topics are found, now sorted by their
    // new titles. The text id stored in Windows-1252 comes out as UTF-8.
    EXPECT_EQ(run.out, "4\tprüf\tÄrzte\n2\tapo\t" + shown[2] + "\n3\tarzt\t" + shown[3] + "\n5\tbahn\t" + shown[5] +
                           "\n6\tzoll\tZoll\n5 Themen gefunden\n");
    EXPECT_EQ(search({earlier, "--mode", "either", "prüfung"}).out, run.out);
    EXPECT_EQ(search({earlier, "--expert", "content:zoll OR content:Waisenwort"}).out,
              "0\t\t\n6\tzoll\tZoll\n2 Themen gefunden\n");
    EXPECT_TRUE(data.empty());
}

// Each line keeps its own text id, however many hits (more output than one
// write) and however far apart their ids lie.
TEST_P(Command, TextIdsOfManyAndFarApartHits)
{
    // Adds a topic with its text id and its full-text row, all under the same id. The values are
    // pasted into the SQL unescaped, so they must not contain an apostrophe.
    const auto addTopic = [&](Sql& sql, long long id, const std::string& textId, const std::string& title,
                              const char* words) {
        const std::string n = std::to_string(id);
        sql.exec("INSERT INTO topics(rowid, topicID, topic_title, length, topic) VALUES(" + n + ", " + n + ", '" +
                 title + "', 0, X'')");
        sql.exec("INSERT INTO topic_ids(topicID, topic_textID) VALUES(" + n + ", '" + textId + "')");
        sql.exec("INSERT INTO fulltext(docid, content, rev) VALUES(" + n + ", '" + words + "', '')");
    };
    std::string many;
    {
        Sql sql(library);
        // One transaction for some 15,000 inserts; otherwise each would be committed by itself.
        sql.exec("BEGIN");
        // Ids from 1000 to 5999 all have four digits, and the titles sort by that number, so the
        // expected lines can be collected in the order of insertion. At 23 bytes a line they come
        // to 115,000 bytes.
        for (int id = 1000; id < 6000; ++id) {
            const std::string n = std::to_string(id);
            addTopic(sql, id, "los-" + n, "Los " + n, "Losnummer");
            many += n + "\tlos-" + n + "\tLos " + n + "\n";
        }
        // Nearly two billion ids lie between these two hits. "Fern" sorts before "Nah", so the
        // larger id is printed first.
        addTopic(sql, 10, "nah", "Nah", "Fernwort");
        addTopic(sql, 2000000000, "fern", "Fern", "Fernwort");
        sql.exec("COMMIT");
    }
    // The count has a dot between thousands, while the ids are printed without one.
    const std::pair<std::string, std::string> cases[] = {
        {"Losnummer", many + "5.000 Themen gefunden\n"},
        {"Fernwort", "2000000000\tfern\tFern\n10\tnah\tNah\n2 Themen gefunden\n"},
    };
    for (const auto& [query, expected] : cases) {
        const Output run = search({library, query});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected) << query;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Command, ::testing::ValuesIn(normaris::build::fulltextForms),
                         [](const auto& info) { return std::string(normaris::build::fulltextFormName(info.param)); });

// The program knows the subcommand.
TEST(CommandLine, NormarisBuildSearch)
{
    normaris::test::TempDir dir;
    buildSearchLibrary(dir.path() / "normaris.dat");
    const std::string out = dir.file("out.txt");
    // Goes through the shell and the built program, unlike search() above, which calls the
    // function in this process.
    const std::string command = std::string(NORMARIS_BUILD_PROGRAM) + " search " + dir.file("normaris.dat") +
                                " --mode prefix ZOL >" + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "6\tzoll\tZoll\n1 Themen gefunden\n");
}

// Titles of a full-text query are converted as Utf8ToAnsi converts them.
TEST(ResultLines, FullTextTitlesAsProgramText)
{
    normaris::test::TempDir dir;
    searchtest::buildSearchLibrary(dir.path() / "normaris.dat");
    // Topic ids of Apotheke, Arzt, Bahn and Zoll; a zero byte ends a title,
    // as it ends a C string.
    const std::map<int, std::string> titles = {
        {2, "Ärzte „Zitat“ € ™"}, {3, "Ωmega 😀 x"}, {5, std::string("bad \xC3( \xFF\0end", 12)}, {6, ""}};
    {
        searchtest::Sql sql(dir.file("normaris.dat"));
        for (const auto& [id, title] : titles) {
            std::string hex;
            for (const char c : title) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
                hex += digits;
            }
            // The cast stores the bytes unchanged as text instead of a blob, even the zero byte.
            sql.exec("UPDATE topics SET topic_title = CAST(X'" + hex + "' AS TEXT) WHERE topicID = " +
                     std::to_string(id));
        }
    }
    ContentDatabase db(dir.file("normaris.dat"));
    CppSQLite3Query query = db.fullTextQuery("content:Apotheke OR content:Arzt OR content:Bahn OR content:Zoll");
    ResultLines lines;
    readFullTextRows(query, lines);
    // Stops here on a wrong count, before the loop looks up titles by id.
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The lines were not sorted, so each is matched with its title by id and not by position.
        const std::string& title = titles.at(lines.id(i));
        // Topic 5 has its zero byte at position 8, so 8 of its 12 bytes remain. Without a zero
        // byte find gives npos and the whole title is kept.
        std::string expected = title.substr(0, title.find('\0'));
        Utf8ToAnsi(expected);
        EXPECT_EQ(lines.text(i), expected) << lines.id(i);
    }
}

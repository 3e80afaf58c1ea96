// Editions: an import that outlives a bad statute, ids that stay from one
// edition to the next, and what a new edition records of the one before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/PageAssembly.h"
#include "content/Synopsis.h"
#include "store/ContentDatabase.h"
#include "store/Editions.h"
#include "tests/import/QueryColumn.h"
#include "tests/support/TestEnv.h"
#include "tools/build/LibraryWriter.h"
#include "tools/import/Edition.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;

namespace {

// Builds the smallest source text used here: front matter, a title line, the date of issue and
// then the body. The slug becomes the stem of the topic ids, so slug "altv" with a heading "§ 1"
// gives "altv" and "altv.p1".
std::string statute(const std::string& slug, const std::string& abbreviation, const std::string& body,
                    const std::string& stand = "") {
    std::string text = "---\nTitle: Verordnung " + abbreviation + "\njurabk: " + abbreviation + "\nslug: " + slug +
                       "\n---\n\n# Verordnung " + abbreviation + " (" + abbreviation + ")\n\nAusfertigungsdatum\n:   "
                       "2020-05-04\n\n";
    if (!stand.empty())
        text += "Stand\n:   " + stand + "\n\n";
    return text + body;
}

import::ImportSummary importFolder(const fs::path& corpus, const fs::path& output, const fs::path& previous = {},
                                   const std::string& stand = {}) {
    import::ImportOptions options;
    // An empty previous means an import that compares with nothing, and an empty stand leaves the
    // name of the edition to be derived from the corpus. Both defaults are what the first edition
    // of a pair needs.
    options.source = corpus;
    options.output = output;
    options.previous = previous;
    options.stand = stand;
    options.threads = 2;
    return import::importStatutes(options);
}

// Two editions of a small corpus. From the first to the second: AltV § 1
// stays, § 2 changes a word, § 3 is dropped and § 4 added; GleichV stays as
// it was; WegV is dropped and NeuV added.
struct TwoEditions {
    // Declared first, hence constructed before the paths and summaries and destroyed after them.
    // The corpora and both libraries vanish with it, so a test keeps the struct alive while it
    // reads them.
    test::TempDir dir;
    fs::path earlier, current;
    import::ImportSummary first, second;

    // Each edition goes into a corpus folder of its own. AltV and GleichV are written to the same
    // relative path both times; WegV exists only in the first corpus and NeuV only in the second,
    // which makes one statute gone and one new.
    static void writeEdition(const fs::path& corpus, bool second) {
        // § 1 is shared by both variants, so its text is the same byte for byte and must come out
        // as unchanged although the statute around it changes.
        std::string alt = "## § 1 Zweck\n\nDiese Verordnung regelt Anlagen.\n\n";
        alt += second ? "## § 2 Pflichten\n\nDer Betreiber hat die Anlage jährlich zu prüfen.\n\n"
                        "## § 4 Übergang\n\nNeu eingefügt.\n"
                      : "## § 2 Pflichten\n\nDer Betreiber hat die Anlage monatlich zu prüfen.\n\n"
                        "## § 3 Ausnahmen\n\nAlte Ausnahmen gelten fort.\n";
        normaris::test::writeFile(corpus / "gesetze/a/altv/index.md",
              statute("altv", "AltV", alt));
        normaris::test::writeFile(corpus / "gesetze/g/gleichv/index.md", statute("gleichv", "GleichV", "## § 1 Inhalt\n\nBleibt.\n"));
        if (!second)
            normaris::test::writeFile(corpus / "gesetze/w/wegv/index.md", statute("wegv", "WegV", "## § 1 Alt\n\nEntfällt.\n"));
        else
            normaris::test::writeFile(corpus / "gesetze/n/neuv/index.md", statute("neuv", "NeuV", "## § 1 Neu\n\nKommt hinzu.\n"));
    }

    TwoEditions() {
        writeEdition(dir.path() / "eins", false);
        writeEdition(dir.path() / "zwei", true);
        earlier = dir.path() / "alt" / "normaris.dat";
        current = dir.path() / "neu" / "normaris.dat";
        // The order matters: this library has to be finished before the second import can read it
        // as the previous edition.
        first = importFolder(dir.path() / "eins", earlier);
        second = importFolder(dir.path() / "zwei", current, earlier);
    }
};

// A prefs.dat of the test's own, so that its notes meet no others.
class OwnNotes {
public:
    // Remembers the value before overwriting it; an unset variable is remembered as an empty
    // string. Create the object before opening a library whose notes the test writes.
    explicit OwnNotes(const fs::path& folder) : m_before(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") {
        fs::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    // Runs after the databases of a test are closed, because they are declared later than this
    // object. In the tests below it stands after TwoEditions, so the notes folder still exists at
    // this point.
    ~OwnNotes() { setenv("XDG_DATA_HOME", m_before.c_str(), 1); }

private:
    std::string m_before;
};

// The sink writes into the string it was given, so page has to outlive it and is complete once
// WriteTopicPage returns.
std::string topicPage(ContentDatabase& db, const std::string& id) {
    std::string page;
    StringSink sink(page);
    WriteTopicPage(db, id, sink);
    return page;
}

}  // namespace

// The shape of the statute that once ended the import of a whole edition: a
// table in pandoc's list form with a cell of nothing but "###".
TEST(Edition, TableCellOfHeadingMarksIsAnEmptyCell) {
    // The table has two rows of three cells, and the cell of marks sits in the middle of the first
    // row. Taken as a heading it would break the list that forms the table.
    test::TempDir dir;
    normaris::test::writeFile(dir.path() / "korpus/gesetze/b/binsch/index.md",
          statute("binsch", "BinSchV", "## Anlage 1 Muster\n\n*    *   7.\n\n    *   ###\n\n    *   6.\n\n"
                                       "*    *   8.\n\n    *   Zeile\n\n    *   9.\n"));
    import::ImportSummary summary = importFolder(dir.path() / "korpus", dir.path() / "normaris.dat");
    EXPECT_EQ(summary.statutes, 1u);
    EXPECT_EQ(summary.failed, 0u);
    ContentDatabase db((dir.path() / "normaris.dat").string());
    std::string html, title;
    db.fetchTopic("binsch.anl1", html, title);
    // "Zeile" stands in the second row, so finding it proves that the table was read on beyond the
    // odd cell. The next check then makes sure that the marks were not simply printed as text.
    EXPECT_NE(html.find("Zeile"), std::string::npos) << html;
    EXPECT_EQ(html.find("###"), std::string::npos) << html;
}

TEST(Edition, AnUnreadableStatuteIsSkippedAndReported) {
    test::TempDir dir;
    const fs::path corpus = dir.path() / "korpus";
    normaris::test::writeFile(corpus / "gesetze/g/gut/index.md", statute("gut", "GutV", "## § 1 Zweck\n\nText.\n"));
    // A file that begins with a heading where the front matter should stand. The good statute
    // beside it shows that the import goes on.
    normaris::test::writeFile(corpus / "gesetze/k/kaputt/index.md", "# Ohne Vorspann\n");
    import::ImportSummary summary = importFolder(corpus, dir.path() / "normaris.dat");
    EXPECT_EQ(summary.statutes, 1u);
    EXPECT_EQ(summary.failed, 1u);
    const std::string log = normaris::test::readFile(summary.log);
    // The report names the file and the line, ":1:" here, because the missing front matter is
    // noticed on the first line.
    EXPECT_NE(log.find("Vorschrift übersprungen: " + (corpus / "gesetze/k/kaputt/index.md").string() + ":1: "),
              std::string::npos)
        << log;
    ContentDatabase db((dir.path() / "normaris.dat").string());
    // The summary could be right while the library is not, so both outcomes are looked up in the
    // database as well.
    EXPECT_TRUE(db.topicExists("gut.p1"));
    EXPECT_FALSE(db.topicExists("kaputt"));
}

TEST(Edition, ChangesAgainstTheEarlierEditionAreRecorded) {
    TwoEditions editions;
    // Contents pages count as topics like the rest: NeuV is the first statute under N, so that
    // letter's page is added, while WegV was the last under W and takes its page along. Hence four
    // on each side, not three.
    EXPECT_EQ(editions.second.added, 4u);  // altv.p4, neuv, neuv.p1, index-n
    EXPECT_EQ(editions.second.gone, 4u);   // altv.p3, wegv, wegv.p1, index-w
    std::vector<std::string> changed = import::test::column(
        editions.current, "SELECT topic_textID FROM edition_changes WHERE status = 'changed' ORDER BY 1");
    // § 2's text, AltV's contents, the contents pages (their letters); § 1
    // and GleichV not.
    EXPECT_EQ(changed, (std::vector<std::string>{"altv", "altv.p2", "index-a", "index-g", "start"}))
        << changed.size();

    ContentDatabase db(editions.current.string());
    // The units keep their ids, changed or not.
    for (const char* id : {"altv.p1", "altv.p2", "gleichv.p1"})
        EXPECT_TRUE(db.topicExists(id)) << id;
    EXPECT_EQ(editionChange(db, "altv.p1").status, EditionStatus::Unchanged);
    EXPECT_EQ(editionChange(db, "altv.p2").status, EditionStatus::Changed);
    EXPECT_EQ(editionChange(db, "altv.p3").status, EditionStatus::Gone);
    // A gone unit has no topic in this library any more, yet its record still names the statute it
    // belonged to.
    EXPECT_EQ(editionChange(db, "altv.p3").statute, "altv");
    EXPECT_EQ(editionChange(db, "neuv.p1").status, EditionStatus::New);
    // The identity stays the same from one edition to the next, unlike the version, which carries
    // the date. Notes are assigned to a library by it.
    EXPECT_EQ(libraryIdentity(db), "Deutsches Bundesrecht");
    // Libraries that record none: their version without the edition.
    for (const auto& [version, identity] : std::vector<std::pair<std::string, std::string>>{
             {"Demobibliothek 2026.1", "Demobibliothek"},
             {"Deutsches Bundesrecht (6306 Vorschriften)", "Deutsches Bundesrecht"},
             {"Bundesrecht, Stand 1. März 2022", "Bundesrecht"},
             {"2026", "2026"},
             {"", ""}})
        EXPECT_EQ(identityOfVersion(version), identity) << version;

    // The earlier wording stays in the new library alone.
    fs::remove(editions.earlier);
    std::string html, title;
    // The earlier file has just been deleted, so this text can come only from the copy kept inside
    // the new library. The assertion stops the test here, as the checks on html and title need the
    // result.
    ASSERT_TRUE(fetchEarlierTopic(db, "altv.p3", html, title));
    EXPECT_NE(html.find("Alte Ausnahmen gelten fort."), std::string::npos) << html;
    EXPECT_EQ(title, "AltV § 3 Ausnahmen");
    const std::string gone = topicPage(db, "altv.p3");
    // The page of a topic that no longer exists has two parts, the notice and the old wording
    // beneath it, so that a note or link to it still leads somewhere.
    EXPECT_NE(gone.find("In dieser Ausgabe entfallen"), std::string::npos);
    EXPECT_NE(gone.find("Alte Ausnahmen gelten fort."), std::string::npos);

    const std::string changedPage = topicPage(db, "altv.p2");
    EXPECT_NE(changedPage.find("Geändert gegenüber der Ausgabe Bundesrecht"), std::string::npos) << changedPage;
    EXPECT_NE(changedPage.find("href=\"normaris://changes/altv.p2\">Änderungen anzeigen</a>"), std::string::npos);
    EXPECT_NE(topicPage(db, "neuv.p1").find("Neu in dieser Ausgabe"), std::string::npos);
    // An unchanged topic carries no notice at all. The class attribute is searched and not a
    // sentence, so that any of the three notices would be caught.
    EXPECT_EQ(topicPage(db, "altv.p1").find("class=\"ausgabe\""), std::string::npos);

    std::string synopsis;
    StringSink sink(synopsis);
    WriteSynopsisPage(db, "altv.p2", sink);
    // The old sentence is shown with the removed word and the new one with the added word. Because
    // the surrounding words are part of the search text, the check also fails if more than the one
    // word is marked.
    EXPECT_NE(synopsis.find("die Anlage <del>monatlich</del> zu prüfen."), std::string::npos) << synopsis;
    EXPECT_NE(synopsis.find("die Anlage <ins>jährlich</ins> zu prüfen."), std::string::npos) << synopsis;

    std::string list;
    StringSink listSink(list);
    WriteChangesPage(db, listSink);
    // Single changes are listed with links: a changed unit leads to its synopsis, a new or gone
    // one to its topic. WegV and NeuV are summed up as a whole, and the 2 fits their two records
    // each, the statute and its § 1.
    for (const char* wanted : {"href=\"normaris://changes/altv.p2\"", "href=\"normaris://topic/altv.p4\"",
                               "href=\"normaris://topic/altv.p3\"", "(entfallen, 2 Einheiten)", "(neu, 2 Einheiten)"})
        EXPECT_NE(list.find(wanted), std::string::npos) << wanted << "\n" << list;

    // normaris-build changes: one line per topic, the summary apart.
    char name[] = "changes";
    std::string path = editions.current.string();
    // The command takes arguments like a main function, as writable char pointers. That is why the
    // name is an array and the path a string of its own, and both have to live until the call
    // returns.
    char* argv[] = {name, path.data()};
    // Both streams are captured before the command runs, since the check is also about which text
    // goes where: the topic lines to standard output, the totals to standard error.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(import::changesCommand(2, argv), 0);
    const std::string lines = testing::internal::GetCapturedStdout();
    const std::string summary = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("geändert\taltv.p2\tAltV § 2 Pflichten\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("entfallen\taltv.p3\tAltV § 3 Ausnahmen\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("neu\tneuv.p1\tNeuV § 1 Neu\n"), std::string::npos) << lines;
    // 4 new + 5 changed + 4 gone give 13 lines. The summary would make it 14 if it were written to
    // the same stream.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 13);
    EXPECT_NE(summary.find("4 neu, 5 geändert, 4 entfallen"), std::string::npos) << summary;
}

TEST(Edition, NameOfTheEdition) {
    test::TempDir dir;
    normaris::test::writeFile(dir.path() / "k/gesetze/a/a/index.md",
          statute("a", "AV", "## § 1 X\n\nText.\n"));
    std::string text = statute("b", "BV", "## § 1 X\n\nText.\n");
    // Placed before the first entry of the source's definition list, so that it is read as data
    // about the statute and not as text of § 1.
    text.insert(text.find("Ausfertigungsdatum"), "Zuletzt geändert durch\n:   Art. 2 V v. 6.1.2022 I 14\n\n");
    normaris::test::writeFile(dir.path() / "k/gesetze/b/b/index.md", text);
    // Both statutes were issued on 2020-05-04, but the amendment cited in the second is dated
    // 6.1.2022, and that day names the edition. It is written out with the name of the month.
    EXPECT_EQ(importFolder(dir.path() / "k", dir.path() / "1.dat").edition, "Bundesrecht, Stand 6. Januar 2022");
    // The same corpus again: a date given in the options takes precedence over the one derived
    // from the statutes.
    EXPECT_EQ(importFolder(dir.path() / "k", dir.path() / "2.dat", {}, "1. März 2022").edition,
              "Bundesrecht, Stand 1. März 2022");
    ContentDatabase db((dir.path() / "2.dat").string());
    // The name in the summary and the version stored in the library have to be the same text,
    // since the viewer sees only the latter.
    EXPECT_EQ(db.dataVersion(), "Bundesrecht, Stand 1. März 2022");
}

TEST(Edition, AnEarlierEditionThatIsNoneIsRefused) {
    // Supplies a valid corpus and a valid library to be damaged, so that in each case below the
    // previous edition is the only thing wrong with the import.
    TwoEditions editions;
    const fs::path corpus = editions.dir.path() / "zwei";
    const fs::path out = editions.dir.path() / "drei" / "normaris.dat";
    // Text, a damaged copy, a library of other topics.
    normaris::test::writeFile(editions.dir.path() / "text.dat", "kein SQLite\n");
    std::string bytes = normaris::test::readFile(editions.earlier);
    // The first third of the file still starts with a proper SQLite header, but most of its pages
    // are missing. A look at the header alone would accept it, unlike the text file above.
    normaris::test::writeFile(editions.dir.path() / "kaputt.dat", bytes.substr(0, bytes.size() / 3));
    {
        build::WriterOptions options;
        options.checkLinks = false;
        build::LibraryWriter other(editions.dir.path() / "andere.dat", options);
        other.setDataVersion("Demobibliothek 2026.1");
        // One id, "start", also exists in the statute library, the other three do not. A single
        // common topic must not be enough to pass for an earlier edition.
        for (const char* id : {"start", "mdgv-1", "mdgv-2", "mdgv-3"}) {
            build::TopicRecord topic;
            topic.textId = id;
            topic.title = id;
            topic.html = "<p>x</p>";
            other.addTopic(topic);
        }
        // Completes the file before it is offered as the previous edition; the scope then also
        // ends the writer.
        other.finish();
    }
    // Each message is only the tail of the full one; the check puts "Die frühere Ausgabe" and the
    // path before it. The file "fehlt.dat" is deliberately not created, which gives the case of a
    // missing path.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"fehlt.dat", " gibt es nicht"},
        {"text.dat", " ist keine Normaris-Bibliothek oder beschädigt"},
        {"kaputt.dat", " ist keine Normaris-Bibliothek oder beschädigt"},
        {"andere.dat", " ist eine andere Bibliothek („Demobibliothek 2026.1“), keine frühere Ausgabe dieser"},
    };
    for (const auto& c : cases) {
        const fs::path previous = editions.dir.path() / c.file;
        try {
            importFolder(corpus, out, previous);
            // Reached only if the import did not throw. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << c.file << " was taken";
        } catch (const import::ImportError& e) {
            EXPECT_EQ(std::string(e.what()), "Die frühere Ausgabe " + previous.string() + c.message) << c.file;
        }
        // A refusal must leave nothing at the output path, or a caller could mistake the remains
        // for a finished library.
        EXPECT_FALSE(fs::exists(out)) << c.file;
    }
}

TEST(Edition, NotesKeepTheirPlaceAcrossEditions) {
    TwoEditions editions;
    // Declared after editions, as its folder lies in their temporary directory, and before the
    // databases, as they must find their notes there.
    OwnNotes notes(editions.dir.path() / "daten");
    {
        // Written in the earlier edition, as the program of then did.
        ContentDatabase db(editions.earlier.string());
        // The four notes cover the cases apart: on a gone topic, on a changed one, on an unchanged
        // one and on a contents page. Only the first two get a record of their edition.
        db.saveBookmark("altv.p3", "Ausnahmen");
        recordNoteEdition(db, "bookmark", "altv.p3");
        db.saveAnnotation("altv.p2", "monatlich!");
        recordNoteEdition(db, "ann", "altv.p2");
        db.saveAnnotation("altv.p1", "bleibt");
        db.saveBookmark("start", "Demo-Start");  // an older note, no record
    }
    ContentDatabase db(editions.current.string());
    // The call has an effect: it remembers that this edition was started, so the second one
    // answers false. Calling it twice for one start would lose the message to the user.
    EXPECT_TRUE(firstStartWithEdition(db));
    EXPECT_FALSE(firstStartWithEdition(db));
    const NotesAffected affected = notesOnChangedTopics(db);
    EXPECT_EQ(affected.changed, 2);  // altv.p2's annotation, start's bookmark
    // The bookmark on altv.p3. The annotation on altv.p1 appears in neither number, because its
    // text did not change.
    EXPECT_EQ(affected.gone, 1);
    // The addition is made for display only, at the end of the user's own title. For a topic that
    // still exists the title comes back as it was given.
    EXPECT_EQ(noteListTitle(db, "altv.p3", "Ausnahmen"), "Ausnahmen (in dieser Ausgabe entfallen)");
    EXPECT_EQ(noteListTitle(db, "altv.p1", "x"), "x");
    // The notice about the note goes beyond the one about the edition: it depends on an annotation
    // that was written on the earlier wording.
    EXPECT_NE(topicPage(db, "altv.p2").find("Der Text wurde seit Ihrer Anmerkung geändert"), std::string::npos);
    // This bookmark has no record of a library or edition. Such a note is taken as belonging to
    // the open library, so that older notes do not disappear.
    EXPECT_TRUE(noteBelongsHere(db, "bookmark", "start"));

    // The tables of the notes keep their rows and their form.
    std::vector<std::string> schema = import::test::column(
        fs::path(db.userStorePath()), "SELECT sql FROM sqlite_master WHERE name IN ('ann', 'bookmarks') ORDER BY name");
    // SQLite keeps the text of the CREATE statement, so a column added to either table would show
    // here. What is recorded about editions therefore has to live in tables of its own.
    EXPECT_EQ(schema, (std::vector<std::string>{
                          "CREATE TABLE ann(topic_textID VARCHAR(20), comment TEXT, PRIMARY KEY(topic_textID))",
                          "CREATE TABLE bookmarks(topic_textID VARCHAR(20), title VARCHAR(100), PRIMARY KEY(topic_textID))"}));
    // Read from the user store itself, to show that the bookmark of a gone topic was not deleted
    // while the current edition was in use.
    EXPECT_EQ(import::test::column(fs::path(db.userStorePath()), "SELECT topic_textID FROM bookmarks ORDER BY 1"),
              (std::vector<std::string>{"altv.p3", "start"}));
}

TEST(Edition, NotesOfAnotherLibraryAreKeptApart) {
    TwoEditions editions;
    OwnNotes notes(editions.dir.path() / "daten");
    {
        build::WriterOptions options;
        options.checkLinks = false;
        build::LibraryWriter demo(editions.dir.path() / "demo.dat", options);
        demo.setDataVersion("Demobibliothek 2026.1");
        build::TopicRecord topic;
        // The demo library has a topic of the same id as the contents page of the statutes, so the
        // id alone cannot tell whose note it is.
        topic.textId = "start";
        topic.title = "Start";
        topic.html = "<p>Demo</p>";
        demo.addTopic(topic);
        demo.finish();
        ContentDatabase db((editions.dir.path() / "demo.dat").string());
        db.saveAnnotation("start", "Notiz in der Demo");
        // This record makes the difference to the test above, where a note without one was
        // accepted by the statute library.
        recordNoteEdition(db, "ann", "start");
        EXPECT_TRUE(noteBelongsHere(db, "ann", "start"));
    }
    ContentDatabase db(editions.current.string());
    // Same user store and same id, but the note was recorded under the identity of the demo
    // library.
    EXPECT_FALSE(noteBelongsHere(db, "ann", "start"));
    // The note of the other library must not show on the page either, so the command for
    // annotations is not expected in it.
    EXPECT_EQ(topicPage(db, "start").find("executeANNOTATE"), std::string::npos);
    // A note of this library on the same id sets the other one aside.
    setAsideOtherLibrarysNote(db, "ann", "start");
    // The table has the topic id as its primary key and so holds one note per id. The other note
    // has to be moved away first, or saving this one would clash with it.
    db.saveAnnotation("start", "Notiz im Bundesrecht");
    recordNoteEdition(db, "ann", "start");
    EXPECT_TRUE(noteBelongsHere(db, "ann", "start"));
    // The note set aside keeps its text and the identity of its library, which is the version
    // "Demobibliothek 2026.1" without the number.
    EXPECT_EQ(import::test::column(fs::path(db.userStorePath()), "SELECT library || ': ' || text FROM notes_set_aside"),
              (std::vector<std::string>{"Demobibliothek: Notiz in der Demo"}));
}

// Putting a new library in place while a viewer runs: the open one goes on
// reading the file it opened.
TEST(Edition, AnOpenLibraryOutlivesItsReplacement) {
    TwoEditions editions;
    const fs::path inUse = editions.dir.path() / "inuse.dat";
    fs::copy_file(editions.earlier, inUse);
    ContentDatabase db(inUse.string());
    // Copied to a neighbouring name first and then renamed. On POSIX systems a rename only
    // redirects the name, and an open handle keeps the old file; copying straight onto inuse.dat
    // would overwrite the pages being read.
    fs::copy_file(editions.current, editions.dir.path() / "inuse.dat.neu");
    fs::rename(editions.dir.path() / "inuse.dat.neu", inUse);
    std::string html, title;
    // Neither this topic nor wegv.p1 below is a topic of the current edition, so reading them
    // shows that the open database still uses the file it started with.
    db.fetchTopic("altv.p3", html, title);
    EXPECT_NE(html.find("Alte Ausnahmen"), std::string::npos);
    db.fetchTopic("wegv.p1", html, title);
    // The first edition was imported without a previous one and records no changes. The opposite
    // answer below, for the same path, comes from the file now in place.
    EXPECT_FALSE(hasEditionChanges(db));
    ContentDatabase next(inUse.string());
    EXPECT_TRUE(hasEditionChanges(next));
}

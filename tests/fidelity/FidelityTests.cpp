// The fidelity tool: what it reads as the words of a source and of a page,
// the links of a page, and a whole check on a small imported corpus.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;
using Words = std::vector<std::string>;

namespace {

// The literal is split after the escape because B is a hex digit and would otherwise be read as
// part of it.
const std::string image = "\xE2\x9F\xA8" "Bild:";  // ⟨Bild:
const std::string imageEnd = "\xE2\x9F\xA9";       // ⟩

// words holds single words in reading order, labels the list numbers or letters as written, and
// headings each heading as one string. A numbered item appears twice: as 1 in words and as 1. in
// labels.
struct TextCase {
    const char* name;
    std::string input;
    Words words;
    Words labels;
    Words headings;
};

void expectText(const TextCase& c, const import::FidelityText& text) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text.words, c.words);
    EXPECT_EQ(text.labels, c.labels);
    EXPECT_EQ(text.headings, c.headings);
}

}  // namespace

TEST(FidelitySource, WordsWithoutTheMarkdownSyntax) {
    // Hashes, emphasis marks, bullets and rules vanish, but list numbers stay as words. With two
    // blanks, a) is a label; with one blank, b) is running text and gives only the word b. The
    // marker [^1] leaves nothing behind, and the 3. after it counts as a word but not as a label.
    // An image becomes one word with the blanks taken out: Skizze 1 gives Skizze1 between the
    // image marks.
    const TextCase cases[] = {
        {"front matter, heading hashes, emphasis, escapes",
         "---\nTitle: Gesetz\nslug: g\n---\n\n# Gesetz \xC3\xBC" "ber **Dinge** #\n\nDer \\*Stern\\* und *kursiv*.\n",
         {"Gesetz", "\xC3\xBC" "ber", "Dinge", "Der", "Stern", "und", "kursiv"},
         {},
         {"Gesetz \xC3\xBC" "ber Dinge"}},
        {"a heading wrapped onto the next line",
         "## \xC2\xA7 1 Ein langer\nTitel\n\nText.\n",
         {"\xC2\xA7", "1", "Ein", "langer", "Titel", "Text"},
         {},
         {"\xC2\xA7 1 Ein langer Titel"}},
        {"list numbers and letters; one blank after a letter is running text",
         "1. Erstens\n2. Zweitens\n\na)  Buchstabe\n\nb) weiter\n",
         {"1", "Erstens", "2", "Zweitens", "a", "Buchstabe", "b", "weiter"},
         {"1.", "2.", "a)"},
         {}},
        {"footnote labels go, a note's numbers are no list",
         "Text[^1] weiter.\n\n[^1]: 3. Note\n",
         {"Text", "weiter", "3", "Note"},
         {},
         {}},
        {"bullets, rules and line breaks are syntax",
         "* Eintrag<br>zwei\\\n\n-----\n\n-  Strich\n",
         {"Eintrag", "zwei", "Strich"},
         {},
         {}},
        {"images are words of their own",
         "Siehe ![Skizze 1](bild/s1.png) hier.\n",
         {"Siehe", image + "Skizze1" + imageEnd, "hier"},
         {},
         {}},
    };
    for (const TextCase& c : cases)
        expectText(c, import::sourceFidelityText(c.input));
}

TEST(FidelityPage, WordsAReaderSees) {
    // Numbers that a browser would draw are worked out from the list: start 3 gives 3, value 7
    // gives 7, and the next item gives 8. The gliederung list gets none, and the footnote list
    // gives the word 1 but no label. An image is named by its alt text, a missing one by the file
    // name in its placeholder, both without blanks.
    const TextCase cases[] = {
        {"navigation left out, references resolved, headings of the body",
         "<div class=\"kopfzeile\">Pfad &gt; Teil</div><div id=\"nsb\"><h3>\xC2\xA7 1 Titel</h3>"
         "<p>Text &amp; mehr</p></div><ul class=\"inhalt\"><li>Inhalt</li></ul>",
         {"\xC2\xA7", "1", "Titel", "Text", "&", "mehr"},
         {},
         {"\xC2\xA7 1 Titel"}},
        {"the numbers a browser writes",
         "<ol start=\"3\"><li>drei</li><li value=\"7\">sieben</li><li>acht</li></ol>"
         "<ol class=\"gliederung\"><li>ohne</li></ol>",
         {"3", "drei", "7", "sieben", "8", "acht", "ohne"},
         {"3.", "7.", "8."},
         {}},
        {"numbers written as text, and none from the footnotes",
         "<p><span class=\"nr\">2.</span> Zwei</p><div class=\"fussnoten\"><ol><li>Note</li></ol></div>",
         {"2", "Zwei", "1", "Note"},
         {"2."},
         {}},
        {"images by name, a missing one by its placeholder",
         "<p><img src=\"a.png\" alt=\"Karte 2\"> und <span class=\"bildfehlt\">[Bild fehlt: s 1.png]</span></p>",
         {image + "Karte2" + imageEnd, "und", image + "s1.png" + imageEnd},
         {},
         {}},
        {"the overview's own headings, comments and scripts are not text",
         "<h2>Inhalt</h2><!-- <p>alt</p> --><script>var a = 1 < 2;</script><p>Sichtbar</p>",
         {"Sichtbar"},
         {},
         {}},
    };
    for (const TextCase& c : cases)
        expectText(c, import::pageFidelityText(c.input));
    // Row 3 is the one with the missing image, so a row put in before it shifts this index. The
    // picture that is present in the same row does not count as a placeholder.
    EXPECT_EQ(import::pageFidelityText(cases[3].input).placeholders, 1u);
}

namespace {

// Blocks end in blanks; how many is not the point here.
std::string collapsed(const std::string& text) {
    std::string out;
    // Skips a blank at the start or after another blank, which leaves at most one at the end for
    // the next loop: "  a  b " becomes "a b " and then "a b".
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

TEST(FidelityLinks, CitationLinksOfTheBody) {
    struct Case {
        const char* name;
        std::string html;
        std::string text;
        Words targets;  // of the links, in order
        Words linkTexts;
    };
    // A link outside the nsb block disappears together with its text, and so does a contents list
    // inside it. PDF and script links, like an anchor without href, keep their text but are not
    // listed as links. The target is stored without its query, so bgb.p1?s=2 gives bgb.p1.
    const Case cases[] = {
        {"a link with its query, a PDF and a script are no citations",
         "<a href=\"kopf\">Kopf</a><div id=\"nsb\"><p>nach <a href=\"bgb.p1?s=2\">\xC2\xA7 1 BGB</a> und "
         "<a href=\"pdf3\">Anlage</a> <a href=\"execute?x\">los</a></p></div>",
         "nach \xC2\xA7 1 BGB und Anlage los",
         {"bgb.p1"},
         {"\xC2\xA7 1 BGB"}},
        {"an anchor without a target is no link",
         "<div id=\"nsb\"><p><a href=\"a.p2\">\xC2\xA7 2</a> <a id=\"fn1\">1</a></p></div>",
         "\xC2\xA7 2 1",
         {"a.p2"},
         {"\xC2\xA7 2"}},
        {"links inside contents lists are left out",
         "<div id=\"nsb\"><ul class=\"inhalt\"><li><a href=\"a.p1\">\xC2\xA7 1</a></li></ul><p>Text</p></div>",
         "Text",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import::LinkedText linked = import::linkedText(c.html);
        EXPECT_EQ(collapsed(linked.text), c.text);
        Words targets, texts;
        for (const import::LinkedText::Link& link : linked.links) {
            targets.push_back(link.target);
            // begin and end are offsets into the text as returned, so the slice comes from
            // linked.text and not from the collapsed copy.
            texts.push_back(linked.text.substr(link.begin, link.end - link.begin));
        }
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(texts, c.linkTexts);
    }
}

namespace {

// Two statutes imported; a third added to the corpus afterwards.
struct ImportedCorpus {
    // Declared first because corpus and library are built from its path, and members are
    // initialised in the order of declaration.
    test::TempDir dir;
    fs::path corpus = dir.path() / "korpus";
    fs::path library = dir.path() / "normaris.dat";

    void write(const std::string& slug, const std::string& title) const {
        // The slug agesetz lands in gesetze/a/agesetz/index.md. It must not be empty, as its first
        // letter names a folder.
        fs::path file = corpus / "gesetze" / std::string(1, slug[0]) / slug / "index.md";
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the importer reads it. Binary mode keeps the line ends the same on every
        // platform.
        std::ofstream(file, std::ios::binary)
            << "---\nTitle: " << title << "\njurabk: " << slug << "\nslug: " << slug << "\n---\n\n# " << title << " ("
            << slug << ")\n\nAusfertigungsdatum\n:   2020-05-04\n\n## \xC2\xA7 1 Geltung\n\n(1) Dieses Gesetz gilt.\n\n"
               "## \xC2\xA7 2 Pflichten\n\n1. Erstens nach \xC2\xA7 1.\n2. Zweitens.\n";
    }
    ImportedCorpus() {
        write("agesetz", "Erstes Gesetz");
        write("bgesetz", "Zweites Gesetz");
        import::ImportOptions options;
        options.source = corpus;
        options.output = library;
        options.threads = 2;
        import::importStatutes(options);
        // Written after the import, so the corpus holds three statutes and the library two.
        write("cgesetz", "Drittes Gesetz");
    }
};

const ImportedCorpus& imported() {
    // Built on first use and shared from then on, so the import runs once per process. A test that
    // changes the library must work on a copy.
    static ImportedCorpus c;
    return c;
}

}  // namespace

TEST(FidelityCheck, AnImportShowsItsSourceWordForWord) {
    import::FidelityReport report = import::checkFidelity(imported().corpus, imported().library);
    EXPECT_EQ(report.statutes, 3u);
    EXPECT_EQ(report.missingStatutes, 1u);
    // The statute the library lacks counts as lost; the two imported show
    // their source word for word.
    ASSERT_EQ(report.perStatute.size(), 1u);
    // The two intact statutes have no entry here, so index 0 is the missing one.
    const import::StatuteFidelity& missing = report.perStatute[0];
    EXPECT_EQ(missing.folder, "cgesetz");
    EXPECT_TRUE(missing.id.empty());
    EXPECT_GT(missing.figures.sourceWords, 0u);
    EXPECT_EQ(missing.figures.lostWords, missing.figures.sourceWords);
    const import::FidelityFigures& t = report.total;
    // As the total equals the losses of the missing statute, the two imported ones lost nothing.
    EXPECT_EQ(t.lostWords, missing.figures.lostWords);
    EXPECT_EQ(t.addedWords, 0u);
    EXPECT_EQ(t.renumbered, 0u);
    EXPECT_EQ(t.markup, 0u);
    EXPECT_EQ(t.broken, 0u);
    EXPECT_EQ(t.extraHeadings, 0u);

    import::FidelityOptions only;
    // Names a corpus folder. The missing cgesetz is outside the selection, so it is neither
    // counted nor reported as lost.
    only.only = {"bgesetz"};
    only.threads = 1;
    import::FidelityReport one = import::checkFidelity(imported().corpus, imported().library, only);
    EXPECT_EQ(one.statutes, 1u);
    EXPECT_EQ(one.missingStatutes, 0u);
    EXPECT_EQ(one.total.lostWords, 0u);
}

TEST(FidelityCheck, AStatuteThatCannotBeReadIsReportedAndTheRestCompared) {
    test::TempDir dir;
    const fs::path library = dir.path() / "beschaedigt.dat";
    // The damage goes into a copy, because other tests read the shared library.
    fs::copy_file(imported().library, library);
    // Four bytes replace the stored topics of bgesetz, both the one with that id and those whose
    // id continues with a dot. The rows remain, so the statute is found but cannot be read.
    test::Sql(library, test::Sql::Mode::ReadWrite)
        .exec(
            "UPDATE topics SET topic = x'00112233' WHERE topicID IN (SELECT topicID FROM topic_ids "
            "WHERE topic_textID = 'bgesetz' OR topic_textID LIKE 'bgesetz.%')");
    import::FidelityOptions options;
    options.threads = 2;
    import::FidelityReport report = import::checkFidelity(imported().corpus, library, options);
    EXPECT_EQ(report.statutes, 3u);
    ASSERT_EQ(report.unreadable.size(), 1u);
    EXPECT_NE(report.unreadable[0].find((fs::path("bgesetz") / "index.md").string() + ": "), std::string::npos)
        << report.unreadable[0];
    EXPECT_NE(report.unreadable[0].find("beschädigt"), std::string::npos) << report.unreadable[0];
    // The readable statute is compared as before, the missing one still missing.
    EXPECT_EQ(report.missingStatutes, 1u);
    ASSERT_EQ(report.perStatute.size(), 1u);
    EXPECT_EQ(report.perStatute[0].folder, "cgesetz");
    EXPECT_EQ(report.total.addedWords, 0u);
    // The unreadable statute adds nothing to the totals; the losses are those of cgesetz alone.
    EXPECT_EQ(report.total.lostWords, report.perStatute[0].figures.lostWords);
}

TEST(FidelityCheck, ALibraryThatCannotBeReadIsAClearError) {
    test::TempDir dir;
    const fs::path notALibrary = dir.path() / "leer.dat";
    // Creates a file without any bytes, which exists but is no library, whereas fehlt.dat below is
    // never created.
    std::ofstream(notALibrary, std::ios::binary) << "";
    struct Case {
        fs::path library;
        std::string message;
    };
    const Case cases[] = {
        {dir.path() / "fehlt.dat", "gibt es nicht"},
        {notALibrary, "ist keine Statutenbibliothek"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.string());
        try {
            import::checkFidelity(imported().corpus, c.library);
            ADD_FAILURE() << "no error";
        } catch (const import::ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(import::sampleLinks(notALibrary, 3, 1), import::ImportError);
    EXPECT_THROW(import::linkFigures(notALibrary, 3), import::ImportError);
}

TEST(FidelityCheck, TheLinkSampleIsTheSameForTheSameSeed) {
    std::vector<import::SampledLink> first = import::sampleLinks(imported().library, 5, 3);
    std::vector<import::SampledLink> again = import::sampleLinks(imported().library, 5, 3);
    // Two empty samples would also be equal, so the comparison needs at least one link to mean
    // anything.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].from, again[i].from);
        EXPECT_EQ(first[i].target, again[i].target);
        EXPECT_NE(first[i].targetTitle, "(fehlt)");
    }
}

TEST(FidelityCommand, WrongArgumentsShowTheUsage) {
    // In order: no operand, one operand, one too many, a value that is not a number, an unknown
    // option, and --links with nothing after it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"KORPUS"},
        {"KORPUS", "B.dat", "drittes"},
        {"KORPUS", "B.dat", "--worst", "viele"},
        {"KORPUS", "B.dat", "--unbekannt"},
        {"B.dat", "--links"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> line = {"fidelity"};
        line.insert(line.end(), args.begin(), args.end());
        // Filled only once line is complete, because a later insert could move the strings and
        // leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& arg : line)
            argv.push_back(arg.data());
        testing::internal::CaptureStderr();
        EXPECT_EQ(import::fidelityCommand(static_cast<int>(argv.size()), argv.data()), 2) << line.size();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Aufruf: normaris-build fidelity"), std::string::npos);
    }
}

// Bad sources are refused with a message naming file and line, and nothing
// is written.

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/TestEnv.h"
#include "tests/tools/SourceFixture.h"
#include "tools/build/SourceFolder.h"

using namespace normaris::build;
using namespace toolsfixture;
namespace fs = std::filesystem;

namespace {

// Replaces the first occurrence only. The assertion makes a case fail if the base source no longer
// contains the text, where it would otherwise test an unchanged source. ASSERT_NE returns from
// this function, not from the test, and needs a void function.
void replaceIn(Files& f, const std::string& file, const std::string& from, const std::string& to)
{
    std::string& text = f.at(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

struct Case {
    // Becomes part of the test name, so it must be unique and consist of letters and digits.
    const char* name;
    std::function<void(Files&)> change;
    const char* file;  // relative to the source folder; nullptr: no location
    // 0 leaves the line number out of the expected location.
    int line;
    // Only a part of the message has to match. SRC stands for the source folder, whose path is
    // known only when the test runs.
    const char* message;
};

void addTopic(Files& f, const std::string& file, const std::string& header, const std::string& html = "<p>x</p>")
{
    f["topics/" + file] = "<!--\n" + header + "-->\n" + html;
}

// Each entry makes one change to the base source, and the expected lines depend on that source:
// moving a line there moves them too. The long id has 21 letters, one above the limit. Mixed case
// in PDFinfo and eXecute1 shows that the reserved prefixes are matched without regard to case.
// Without its scheme, logo.gif counts as a link to a topic. dgv-p1 already holds position 1 on
// level 2, so order: 1 in dgv-p2 collides with it.
const Case cases[] = {
    {"DuplicateId", [](Files& f) { addTopic(f, "070-x.html", "id: dgv\ntitle: Noch einmal\n"); },
     "topics/070-x.html", 2, "Die Kennung \"dgv\" ist doppelt vergeben (zuerst in SRC/topics/020-dgv.html:2)"},
    {"IdTooLong", [](Files& f) { addTopic(f, "070-x.html", "title: Lang\nid: abcdefghijklmnopqrstu\n"); },
     "topics/070-x.html", 3, "Ungültige Kennung \"abcdefghijklmnopqrstu\": Die Kennung ist länger als 20 Zeichen"},
    {"IdEmpty", [](Files& f) { addTopic(f, "070-x.html", "id:\ntitle: Leer\n"); },
     "topics/070-x.html", 2, "Ungültige Kennung \"\": Die Kennung ist leer"},
    {"IdWithSlash", [](Files& f) { addTopic(f, "070-x.html", "id: a/b\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung enthält das Zeichen '/'"},
    {"IdWithQuestionMark", [](Files& f) { addTopic(f, "070-x.html", "id: a?b\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung enthält das Zeichen '?'"},
    {"IdWithHash", [](Files& f) { addTopic(f, "070-x.html", "id: a#b\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung enthält das Zeichen '#'"},
    {"IdWithPercent", [](Files& f) { addTopic(f, "070-x.html", "id: a%20b\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung enthält das Zeichen '%'"},
    {"IdWithBlank", [](Files& f) { addTopic(f, "070-x.html", "id: a b\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung enthält ein Leerzeichen"},
    {"IdWithControlCharacter", [](Files& f) { addTopic(f, "070-x.html", "id: a\x01" "b\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung enthält ein Steuerzeichen"},
    {"IdStartingWithPdf", [](Files& f) { addTopic(f, "070-x.html", "id: PDFinfo\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung beginnt mit \"pdf\""},
    {"IdStartingWithExecute", [](Files& f) { addTopic(f, "070-x.html", "id: eXecute1\ntitle: T\n"); },
     "topics/070-x.html", 2, "Die Kennung beginnt mit \"execute\""},
    {"LinkToMissingTopic",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "href=\"dgv-p1\"", "href=\"dgv-p9\""); },
     "topics/040-dgv-p2.html", 7, "Verweis auf ein Thema, das es nicht gibt: \"dgv-p9\""},
    {"PopupOfMissingTopic",
     [](Files& f) { replaceIn(f, "topics/010-start.html", "begriff?popup", "begriffe?popup"); },
     "topics/010-start.html", 8, "Verweis auf ein Thema, das es nicht gibt: \"begriffe?popup\""},
    {"MissingImage",
     [](Files& f) { replaceIn(f, "topics/010-start.html", "images/logo.gif", "images/logo.png"); },
     "topics/010-start.html", 9, "Verweis auf ein Bild, das es nicht gibt: \"normaris://images/logo.png\""},
    {"MissingResource",
     [](Files& f) { f["topics/050-begriff.html"] += "\n<link href=\"normaris://res/extra.css\" rel=\"stylesheet\">"; },
     "topics/050-begriff.html", 6, "Verweis auf eine Ressource, die es nicht gibt: \"normaris://res/extra.css\""},
    {"MissingPdf", [](Files& f) { replaceIn(f, "topics/010-start.html", "pdfMerkblatt", "pdfMerkblat"); },
     "topics/010-start.html", 9, "Verweis auf ein PDF, das es nicht gibt: \"pdfMerkblat\""},
    {"RelativeImagePath", [](Files& f) { replaceIn(f, "topics/010-start.html", "normaris://images/", ""); },
     "topics/010-start.html", 9, "Verweis auf ein Thema, das es nicht gibt: \"logo.gif\""},
    {"WebAddress",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "href=\"dgv-p1\"", "href=\"https://example.org/\""); },
     "topics/040-dgv-p2.html", 7, "Verweis außerhalb der Bibliothek"},
    {"AnchorInLinkToOtherTopic",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "href=\"dgv-p1\"", "href=\"dgv-p1#abs2\""); },
     "topics/040-dgv-p2.html", 7, "Verweis mit Sprungmarke auf ein anderes Thema"},
    {"MissingParent", [](Files& f) { replaceIn(f, "topics/030-dgv-p1.html", "parent: dgv", "parent: dvg"); },
     "topics/030-dgv-p1.html", 2, "Das übergeordnete Thema \"dvg\" gibt es nicht"},
    {"NoStartTopic", [](Files& f) { replaceIn(f, "topics/010-start.html", "id: start", "id: inhalt"); }, nullptr, 0,
     "Die Bibliothek hat kein Thema mit der Kennung \"start\" (die Inhaltsseite)"},
    {"UnknownCategory", [](Files& f) { replaceIn(f, "topics/020-dgv.html", "category: dgv\n", "category: dgw\n"); },
     "topics/020-dgv.html", 2, "Die Kategorie \"dgw\" gibt es nicht"},
    {"BadCategoryType", [](Files& f) { replaceIn(f, "library.txt", "bgbl n", "bgbl x"); }, "library.txt", 4,
     "hat den Typ \"x\""},
    {"UnknownHeaderField", [](Files& f) { replaceIn(f, "topics/050-begriff.html", "title:", "titel:"); },
     "topics/050-begriff.html", 3, "Unbekannter Eintrag im Kopf: \"titel\""},
    {"NoHeader", [](Files& f) { f["topics/050-begriff.html"] = "<p>ohne Kopf</p>"; }, "topics/050-begriff.html", 1,
     "Der Kopf fehlt"},
    {"NotUtf8", [](Files& f) { replaceIn(f, "topics/050-begriff.html", "Ein Begriff", "Ein Begriff \xE4"); },
     "topics/050-begriff.html", 5, "Die Datei ist nicht in UTF-8 gespeichert"},
    {"ManifestNotUtf8", [](Files& f) { replaceIn(f, "library.txt", "bgbl n", "bgbl n \xFC"); }, "library.txt", 4,
     "Die Datei ist nicht in UTF-8 gespeichert"},
    {"ProgramOutsideTheFolder",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "href=\"dgv-p1\"", "href=\"execute../bin/sh\""); },
     "topics/040-dgv-p2.html", 7, "Verweis auf ein Programm außerhalb des Programmordners"},
    {"ProgramWithEncodedSlash",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "href=\"dgv-p1\"", "href=\"executebin%2Fsh\""); },
     "topics/040-dgv-p2.html", 7, "Verweis auf ein Programm außerhalb des Programmordners"},
    {"PdfOutsideTheFolder",
     [](Files& f) { replaceIn(f, "topics/010-start.html", "pdfMerkblatt", "pdf../Merkblatt"); },
     "topics/010-start.html", 9, "Verweis auf ein PDF außerhalb des Ordners pdf"},
    {"LinkWithZeroByte",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "href=\"dgv-p1\"", "href=\"dgv-p1%00x\""); },
     "topics/040-dgv-p2.html", 7, "Verweis mit \"%00\", dem der Browser nicht folgen kann"},
    {"DuplicatePosition",
     [](Files& f) { replaceIn(f, "topics/040-dgv-p2.html", "parent: dgv\n", "parent: dgv\norder: 1\n"); },
     "topics/040-dgv-p2.html", 2, "Ebene 2, Position 1 ist schon vergeben (in SRC/topics/030-dgv-p1.html:2)"},
};

// googletest picks this up when it prints a parameter and shows the case name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<Case> {};

// Applies one change to a fresh copy of the base source, builds over an existing library and looks
// for the expected problem among those reported.
TEST_P(Refusal, NamesFileAndLineAndWritesNothing)
{
    const Case& c = GetParam();
    normaris::test::TempDir dir;
    Files files = baseSource();
    c.change(files);
    const fs::path src = dir.path() / "src";
    writeFiles(src, files);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    toolsfixture::writeFiles(out, {{"normaris.dat", "alt"}});

    std::string expected = c.message;
    // Each round searches from the front again, so the loop ends only if the source path itself
    // does not contain SRC. The folder name src is no match, as the search heeds case.
    for (std::size_t at; (at = expected.find("SRC")) != std::string::npos;)
        expected.replace(at, 3, src.string());
    // Has the form "<source>/topics/070-x.html:2: ". It stays empty for a case without a file, and
    // an empty prefix fits any problem, so then the message alone decides.
    std::string location;
    if (c.file)
        location = (src / c.file).string() + (c.line ? ":" + std::to_string(c.line) : "") + ": ";
    try {
        buildFromSourceFolder(src, out / "normaris.dat");
        // FAIL returns from the test, so an accepted source is reported without the checks further
        // down.
        FAIL() << "accepted";
    } catch (const BuildError& e) {
        bool found = false;
        // One change may cause further problems, so a single match is enough. rfind with position
        // 0 tests for a prefix without searching the rest of the text.
        for (const Problem& p : e.problems())
            found = found || (p.format().rfind(location, 0) == 0 && p.format().find(expected) != std::string::npos);
        EXPECT_TRUE(found) << "wanted " << location << "..." << expected << "\ngot\n" << e.what();
    }
    // The old file stays as it was, and nothing else appears.
    EXPECT_EQ(readFile(out / "normaris.dat"), "alt");
    // Listing the folder also catches leftovers whose names the test does not know, such as
    // temporary files or a pdf folder.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"normaris.dat"});
}

// The function names each test after its case, so that a failure shows DuplicateId and not an
// index.
INSTANTIATE_TEST_SUITE_P(Sources, Refusal, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RefusalTest, AllProblemsOfARunAreReportedTogether)
{
    normaris::test::TempDir dir;
    Files files = baseSource();
    addTopic(files, "070-x.html", "id: a/b\ntitle: T\n");
    addTopic(files, "080-y.html", "id: y\ntitle: T\nparent: nirgends\n", "<a href=\"weg\">x</a>");
    writeFiles(dir.path() / "src", files);
    try {
        buildFromSourceFolder(dir.path() / "src", dir.path() / "normaris.dat");
        FAIL() << "accepted";
    } catch (const BuildError& e) {
        // The slash in the first id, then the missing parent and the missing link target of the
        // second topic. A build that stopped at the first bad file would report fewer.
        EXPECT_EQ(e.problems().size(), 3u) << e.what();
    }
    // Here the output would lie beside src, so both the library and the pdf folder are looked for
    // by name.
    EXPECT_FALSE(fs::exists(dir.path() / "normaris.dat"));
    EXPECT_FALSE(fs::exists(dir.path() / "pdf"));
}

}  // namespace

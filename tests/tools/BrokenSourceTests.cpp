// Source folders and corpora with entries that are no readable files: each is
// reported with its path, the run ends with status 1, and nothing is left
// behind, neither the output nor a temporary file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>

#include "tests/support/BrokenFiles.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/SourceFixture.h"
#include "tools/build/SourceFolder.h"

using namespace normaris::build;
using namespace toolsfixture;
namespace fs = std::filesystem;

namespace {

// The exit status and the whole of stderr from one run of the command.
struct CommandRun {
    int status;
    std::string errors;
};

// Runs the command through the shell, dropping stdout. Its stderr goes to stderr.txt in the
// scratch folder and stays there, so a test that lists that folder has to expect the file.
CommandRun normarisBuild(const std::string& arguments, const fs::path& scratch)
{
    const std::string err = (scratch / "stderr.txt").string();
    const int status =
        std::system((std::string(NORMARIS_BUILD_PROGRAM) + " " + arguments + " >/dev/null 2>" + err).c_str());
    // system() returns a wait status, from which the exit code has to be extracted. The -1 for a
    // run that did not exit normally matches no status the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(err)};
}

// Everything in the folder but the given names.
std::vector<std::string> leftIn(const fs::path& folder, const std::set<std::string>& expected)
{
    // Names rather than full paths, so that a failed comparison prints just what was left over.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!expected.count(entry.path().filename().string()))
            left.push_back(entry.path().filename().string());
    return left;
}

// All the broken entries sit in one source folder, so a single build has to report each of them;
// one that stopped at the first would fail here.
TEST(BrokenSource, EntriesThatAreNoFilesAreReported)
{
    const struct {
        // Each make function receives the full path of its entry. A link whose target is its own
        // file name resolves in its own folder and so leads back to itself.
        const char* entry;  // relative to the source folder
        std::function<void(const fs::path&)> make;
        const char* message;
    } cases[] = {
        {"topics/900-loop.html", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Die Verknüpfung zeigt im Kreis"},
        {"topics/901-weg.html", [](const fs::path& p) { normaris::test::makeDanglingLink(p); },
         "Die Verknüpfung zeigt ins Leere"},
        {"topics/902-fifo.html", [](const fs::path& p) { normaris::test::makeFifo(p); },
         "Die Datei ist keine gewöhnliche Datei"},
        {"res/fifo.css", [](const fs::path& p) { normaris::test::makeFifo(p); },
         "Die Datei ist keine gewöhnliche Datei"},
        {"images/weg.gif", [](const fs::path& p) { normaris::test::makeDanglingLink(p); },
         "Die Verknüpfung zeigt ins Leere"},
        {"pdf/kreis.pdf", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Die Verknüpfung zeigt im Kreis"},
        {"topics/903-geheim.html",
         [](const fs::path& p) {
             // The file gets an id and a title before its permissions are taken away, so the
             // expected complaint is about reading it and not about its contents.
             writeFiles(p.parent_path(), {{p.filename().string(), "<!--\nid: geheim\ntitle: G\n-->\n"}});
             fs::permissions(p, fs::perms::none);
         },
         "Die Datei darf nicht gelesen werden"},
        {"topics/unter", [](const fs::path& p) { fs::create_directory_symlink("..", p); },
         "Verknüpfungen auf Ordner werden nicht verfolgt"},
        {"library.txt", [](const fs::path& p) {
             // The FIFO can't be created while the name is taken, and the source has already been
             // written by then.
             fs::remove(p);
             normaris::test::makeFifo(p);
         },
         "Die Datei ist keine gewöhnliche Datei"},
    };
    normaris::test::TempDir dir;
    const fs::path src = dir.path() / "src";
    // The sound source comes first; the entries are then added to its folders or replace one of
    // its files.
    writeFiles(src, baseSource());
    for (const auto& c : cases)
        c.make(src / c.entry);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);

    // Declared after the entries are made and alive to the end of the test, so it spans both the
    // build in this process and the command run below.
    normaris::test::PermissionsEnforced enforced;
    try {
        buildFromSourceFolder(src, out / "normaris.dat");
        // Reached if the build throws nothing; FAIL also leaves the test, so the command is not
        // run then.
        FAIL() << "accepted";
    } catch (const BuildError& e) {
        for (const auto& c : cases) {
            const std::string wanted = (src / c.entry).string() + ": " + c.message;
            bool found = false;
            // The problem has to begin with path and message, but may go on after them.
            for (const Problem& p : e.problems())
                found = found || p.format().rfind(wanted, 0) == 0;
            EXPECT_TRUE(found) << "wanted " << wanted << "\ngot\n" << e.what();
        }
    }
    // The output has a folder to itself, so any name in it is a leftover. For the same reason the
    // command's stderr goes to the parent folder.
    EXPECT_EQ(leftIn(out, {}), std::vector<std::string>{});

    // The command says the same, ends with 1 and leaves nothing.
    const CommandRun run = normarisBuild("build " + src.string() + " " + (out / "normaris.dat").string(), dir.path());
    EXPECT_EQ(run.status, 1);
    // One entry is enough here, as the call above has checked the whole list.
    EXPECT_NE(run.errors.find((src / "topics/900-loop.html").string() + ": Die Verknüpfung zeigt im Kreis"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("es wurde nichts geschrieben"), std::string::npos) << run.errors;
    EXPECT_EQ(leftIn(out, {}), std::vector<std::string>{});
}

TEST(BrokenSource, OutputThatCannotBeWrittenFailsCleanly)
{
    normaris::test::TempDir dir;
    const fs::path src = dir.path() / "src";
    writeFiles(src, baseSource());
    // The output's folder is a file.
    writeFiles(dir.path(), {{"datei", "x"}});
    // "datei" is a regular file, so no path below it can be created, whatever rights the test runs
    // with.
    const CommandRun run = normarisBuild("build " + src.string() + " " + (dir.path() / "datei" / "normaris.dat").string(),
                                  dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("normaris.dat: "), std::string::npos) << run.errors;
    // The two inputs and the captured stderr are expected; a temporary file written beside them
    // would show up as a fourth name.
    EXPECT_EQ(leftIn(dir.path(), {"src", "datei", "stderr.txt"}), std::vector<std::string>{});
}

// The one readable statute of the corpus, which gives the import something to write while it skips
// the others.
const char* const statute = R"(---
Title: Verordnung zum Testen
jurabk: TestV
slug: testv
---

# Verordnung zum Testen (TestV)

Ausfertigungsdatum
:   2021-03-04

## § 1 Zweck

Diese Verordnung dient dem Test.
)";

// Unlike a build from a source folder, an import goes on past entries it can't read: it ends with
// status 0 and still writes the library.
TEST(BrokenSource, ImportReportsStatutesThatAreNoFiles)
{
    normaris::test::TempDir dir;
    const fs::path corpus = dir.path() / "korpus";
    writeFiles(corpus, {{"gesetze/t/testv/index.md", statute}});
    fs::create_directories(corpus / "gesetze/f/fifo");
    normaris::test::makeFifo(corpus / "gesetze/f/fifo/index.md");
    fs::create_directories(corpus / "gesetze/w");
    // Here the statute's folder is itself the dangling link, so the log names the folder, where
    // the other two cases name their index.md.
    normaris::test::makeDanglingLink(corpus / "gesetze/w/weg");
    fs::create_directories(corpus / "gesetze/k/kreis");
    fs::create_symlink("index.md", corpus / "gesetze/k/kreis/index.md");

    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    const CommandRun run = normarisBuild("import " + corpus.string() + " " + (out / "normaris.dat").string() + " --log " +
                                      (dir.path() / "import.log").string(),
                                  dir.path());
    // Each is skipped and named in the log; the rest is imported.
    EXPECT_EQ(run.status, 0) << run.errors;
    std::ifstream logFile(dir.path() / "import.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // Searching for the prefix, path and reason as one string ties each reason to its own statute.
    for (const std::string& wanted :
         {(corpus / "gesetze/f/fifo/index.md").string() + ": Die Datei ist keine gewöhnliche Datei",
          (corpus / "gesetze/w/weg").string() + ": Die Verknüpfung zeigt ins Leere",
          (corpus / "gesetze/k/kreis/index.md").string() + ": Die Verknüpfung zeigt im Kreis"})
        EXPECT_NE(log.find("Vorschrift übersprungen: " + wanted), std::string::npos) << wanted << "\n" << log;
    EXPECT_TRUE(fs::exists(out / "normaris.dat"));
}

}  // namespace

// The import pipeline on a small generated corpus: more statutes than the
// workers keep in flight, so that the order of writing is really tested.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/import/QueryColumn.h"
#include "tests/support/TestEnv.h"
#include "tools/build/Checker.h"
#include "tools/build/Fixture.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;
using normaris::import::test::column;

namespace {

// Statute k: "PrüfV k" with three sections; every fifth one long, so that
// workers finish out of order.
std::string statute(int k) {
    const std::string n = std::to_string(k);
    // Some literals are split after \xBC because a hex escape takes in every hex digit that
    // follows: in "\xBCber" the b would become part of the escape. Before r or h no split is
    // needed. The full text test below relies on which section holds which word, so edit the
    // sentences together with it.
    std::string text = "---\nTitle: Verordnung \xC3\xBC" "ber Pr\xC3\xBC" "fungen " + n + "\njurabk: Pr\xC3\xBC" "fV " + n +
                       "\nslug: pruefv_" + n + "\n---\n\n# Verordnung \xC3\xBC" "ber Pr\xC3\xBC" "fungen " + n +
                       " (Pr\xC3\xBC" "fV " + n + ")\n\nAusfertigungsdatum\n:   2020-05-04\n\nFundstelle\n:   BGBl I: 2020, " +
                       n + "\n\n## \xC2\xA7 1 Geltungsbereich\n\nDiese Verordnung gilt f\xC3\xBCr Druckger\xC3\xA4te und "
                       "\xC3\xBC" "berwachungsbed\xC3\xBCrftige Anlagen.\n\n## \xC2\xA7 2 Gef\xC3\xA4hrdungsbeurteilung\n\n"
                       "Der Arbeitgeber hat die Gef\xC3\xA4hrdungsbeurteilung nach \xC2\xA7 1 durchzuf\xC3\xBChren.\n\n"
                       "## \xC2\xA7 3 Wiederkehrende Pr\xC3\xBC" "fung\n\nDie Anlagen sind vor der Inbetriebnahme zu "
                       "pr\xC3\xBC" "fen (Abnahmepr\xC3\xBC" "fung).\n";
    // Of the 40 statutes, the eight with k = 5, 10 and so on up to 40 get 3000 more paragraphs,
    // all of them in § 3, the last section.
    if (k % 5 == 0)
        for (int i = 0; i < 3000; ++i)
            text += "\nAbsatz " + std::to_string(i) + ": Die Pr\xC3\xBC" "fung wird dokumentiert.\n";
    return text;
}

struct Corpus {
    test::TempDir dir;
    Corpus() {
        for (int k = 1; k <= 40; ++k) {
            fs::path file = dir.path() / "korpus/gesetze/p" / ("pruefv_" + std::to_string(k)) / "index.md";
            fs::create_directories(file.parent_path());
            // The temporary stream is closed at the end of the statement, so each file is complete
            // before an import reads it. Binary mode keeps the line ends as written.
            std::ofstream(file, std::ios::binary) << statute(k);
        }
    }
    // The name chooses the output folder, so runs with different names do not overwrite each
    // other's library. Inside this function import:: still means the namespace, since lookup
    // before :: passes over functions.
    fs::path import(const std::string& name, unsigned threads,
                    build::FulltextForm form = build::FulltextForm::Contentless) const {
        import::ImportOptions options;
        options.source = dir.path() / "korpus";
        options.output = dir.path() / name / "normaris.dat";
        options.threads = threads;
        options.fulltextForm = form;
        import::importStatutes(options);
        return options.output;
    }
};

const Corpus& corpus() {
    // Built at the first call and then shared by the tests, which only add output folders beside
    // the source folder.
    static Corpus c;
    return c;
}

}  // namespace

TEST(ImportPipeline, SameLibraryOnOneThreadAndOnMany) {
    const fs::path one = corpus().import("eins", 1);
    const fs::path many = corpus().import("viele", 6);
    const std::string bytes = normaris::test::readFile(one);
    // Two empty or stunted files would also be equal, so a minimum size is required first.
    ASSERT_GT(bytes.size(), 100000u);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both libraries when they differ.
    EXPECT_TRUE(bytes == normaris::test::readFile(many)) << "the two libraries differ";
}

TEST(ImportPipeline, LibraryHasNoFreePagesAndTitlesBeforeBlobs) {
    for (build::FulltextForm form : build::fulltextForms) {
        SCOPED_TRACE(build::fulltextFormName(form));
        const fs::path library = corpus().import(build::fulltextFormName(form), 3, form);
        // column() returns no rows when the file cannot be read, so a missing library fails here
        // too instead of passing as zero.
        EXPECT_EQ(column(library, "PRAGMA freelist_count"), std::vector<std::string>{"0"});
        // SQLite stores a row's columns in declared order. With the blob last, title and length
        // can be read without going through its overflow pages.
        EXPECT_EQ(column(library, "SELECT name FROM pragma_table_info('topics')"),
                  (std::vector<std::string>{"topicID", "topic_title", "length", "topic"}));
        build::CheckResult check = build::checkLibrary(library);
        // The message is evaluated only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    }
}

// What a reader finds: the visible words, not the header line of a page.
TEST(ImportPipeline, FullTextHoldsTheVisibleWords) {
    const fs::path library = corpus().import("suche", 2);
    auto ids = [&](const std::string& expression) {
        // The pattern covers the overview "pruefv_7" and its sections such as "pruefv_7.p1". It
        // singles out one statute only while the corpus stays below number 70. The expression goes
        // into a quoted SQL string and must not contain an apostrophe.
        return column(library, "SELECT i.topic_textID FROM fulltext AS f JOIN topic_ids AS i ON i.topicID = f.rowid "
                               "WHERE fulltext MATCH '" + expression + "' AND i.topic_textID LIKE 'pruefv_7%' ORDER BY 1");
    };
    using V = std::vector<std::string>;
    // The statute's overview lists its sections, so their titles are found there too.
    EXPECT_EQ(ids("content:Druckger\xC3\xA4te"), (V{"pruefv_7.p1"}));
    EXPECT_EQ(ids("\"\xC3\xBC" "berwachungsbed\xC3\xBCrftige Anlagen\""), (V{"pruefv_7.p1"}));
    EXPECT_EQ(ids("content:Gef\xC3\xA4hrdungsbeurteilung"), (V{"pruefv_7", "pruefv_7.p2"}));
    // The rev column holds words spelled backwards, so a prefix search there finds endings:
    // "gnufürp*" matches "Prüfung" and "Abnahmeprüfung", but not "Prüfungen" in the statute's
    // title.
    EXPECT_EQ(ids("rev:gnuf\xC3\xBCrp*"), (V{"pruefv_7", "pruefv_7.p3"}));
    // "PrüfV 7" heads every section page's header line but stands only in the
    // overview's title.
    EXPECT_EQ(ids("content:Pr\xC3\xBC" "fV AND content:7"), (V{"pruefv_7"}));
    // Asked over the whole library, without the filter on statute 7.
    EXPECT_EQ(column(library, "SELECT rowid FROM fulltext WHERE fulltext MATCH 'content:Normaris'"), V{});
}

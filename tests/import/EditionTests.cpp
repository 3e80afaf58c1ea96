// Editions: an import that outlives a bad statute, ids that stay from one
// edition to the next, and what a new edition records of the one before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/ContentDatabase.h"
#include "tests/support/TestEnv.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;

namespace {

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string statute(const std::string& slug, const std::string& abbreviation, const std::string& body,
                    const std::string& stand = "") {
    std::string text = "---\nTitle: Verordnung " + abbreviation + "\njurabk: " + abbreviation + "\nslug: " + slug +
                       "\n---\n\n# Verordnung " + abbreviation + " (" + abbreviation + ")\n\nAusfertigungsdatum\n:   "
                       "2020-05-04\n\n";
    if (!stand.empty())
        text += "Stand\n:   " + stand + "\n\n";
    return text + body;
}

import::ImportSummary importFolder(const fs::path& corpus, const fs::path& output) {
    import::ImportOptions options;
    options.source = corpus;
    options.output = output;
    options.threads = 2;
    return import::importStatutes(options);
}

}  // namespace

// The shape of the statute that once ended the import of a whole edition: a
// table in pandoc's list form with a cell of nothing but "###".
TEST(Edition, TableCellOfHeadingMarksIsAnEmptyCell) {
    test::TempDir dir;
    write(dir.path() / "korpus/gesetze/b/binsch/index.md",
          statute("binsch", "BinSchV", "## Anlage 1 Muster\n\n*    *   7.\n\n    *   ###\n\n    *   6.\n\n"
                                       "*    *   8.\n\n    *   Zeile\n\n    *   9.\n"));
    import::ImportSummary summary = importFolder(dir.path() / "korpus", dir.path() / "normaris.dat");
    EXPECT_EQ(summary.statutes, 1u);
    EXPECT_EQ(summary.failed, 0u);
    ContentDatabase db((dir.path() / "normaris.dat").string());
    std::string html, title;
    db.fetchTopic("binsch.anl1", html, title);
    EXPECT_NE(html.find("Zeile"), std::string::npos) << html;
    EXPECT_EQ(html.find("###"), std::string::npos) << html;
}

TEST(Edition, AnUnreadableStatuteIsSkippedAndReported) {
    test::TempDir dir;
    const fs::path corpus = dir.path() / "korpus";
    write(corpus / "gesetze/g/gut/index.md", statute("gut", "GutV", "## § 1 Zweck\n\nText.\n"));
    write(corpus / "gesetze/k/kaputt/index.md", "# Ohne Vorspann\n");
    import::ImportSummary summary = importFolder(corpus, dir.path() / "normaris.dat");
    EXPECT_EQ(summary.statutes, 1u);
    EXPECT_EQ(summary.failed, 1u);
    const std::string log = read(summary.log);
    EXPECT_NE(log.find("Vorschrift übersprungen: " + (corpus / "gesetze/k/kaputt/index.md").string() + ":1: "),
              std::string::npos)
        << log;
    ContentDatabase db((dir.path() / "normaris.dat").string());
    EXPECT_TRUE(db.topicExists("gut.p1"));
    EXPECT_FALSE(db.topicExists("kaputt"));
}

// The suggestions under the quick-search field: statutes by abbreviation
// and title, keywords, a citation and topics, each kind in its block, on a
// small library of a few statutes, with and without the title index.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/QuickSearch.h"
#include "store/ContentDatabase.h"
#include "tests/search/QuickFixture.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

using search::QuickSearch;
using searchtest::statuteTopic;

namespace {

void buildLibrary(const std::filesystem::path& path)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    TopicRecord start = fixtureTopic("start", "Inhalt", "<p>Vorschriften</p>");
    start.inContents = true;
    start.level = 0;
    lib.topics.push_back(start);
    const auto add = [&](const char* id, const char* title, const char* parent, const char* group,
                         std::vector<std::string> keywords = {}) {
        lib.topics.push_back(statuteTopic(id, title, "Text", parent, group));
        lib.topics.back().keywords = std::move(keywords);
    };
    add("bgb", "BGB – Bürgerliches Gesetzbuch", "start", "bgb", {"BGB"});
    add("bgb.t27", "BGB Titel 27 Unerlaubte Handlungen", "bgb", "bgb");
    add("bgb.p823", "BGB § 823 Schadensersatzpflicht", "bgb.t27", "bgb");
    add("bgb.p622", "BGB § 622 Kündigungsfristen bei Arbeitsverhältnissen", "bgb", "bgb",
        {"Kündigungsfrist", "Kündigung"});
    add("bgb.p1", "BGB § 1 Beginn der Rechtsfähigkeit", "bgb", "bgb");
    add("bgbeg", "BGBEG – Einführungsgesetz zum Bürgerlichen Gesetzbuche", "start", "bgbeg", {"BGBEG"});
    add("bgbeg.a1", "BGBEG Art 1 Inkrafttreten des Bürgerlichen Gesetzbuchs", "bgbeg", "bgbeg");
    add("kschg", "KSchG – Kündigungsschutzgesetz", "start", "kschg", {"KSchG"});
    add("kschg.p1", "KSchG § 1 Sozial ungerechtfertigte Kündigungen", "kschg", "kschg", {"Kündigung"});
    add("stvo", "StVO – Straßenverkehrs-Ordnung", "start", "stvo");
    add("stvo.p3", "StVO § 3 Geschwindigkeit", "stvo", "stvo");
    add("soka", "SOKA – Tarifvertrag über das Sozialkassenverfahren", "start", "soka");
    add("soka.h1", "SOKA Anlage 1 § 8 Kündigung", "soka", "soka");
    add("soka.h2", "SOKA Anlage 2 § 8 Kündigung", "soka", "soka");
    buildFixtureLibrary(lib, path);
}

// "S:bgb" for a row that opens a topic, "K:=Kündigung" for a keyword that
// opens the result page.
std::vector<std::string> rowsOf(const std::vector<QuickSearch::Suggestion>& list)
{
    std::vector<std::string> rows;
    for (const auto& s : list) {
        const char kind = "CSKT"[static_cast<int>(s.kind)];
        rows.push_back(std::string(1, kind) + ":" + (s.textId.empty() ? "=" + s.text : s.textId));
    }
    return rows;
}

class Suggest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildLibrary(dir.path() / "normaris.dat");
        open();
    }
    void open()
    {
        engine.reset();
        db = std::make_unique<ContentDatabase>(dir.file("normaris.dat"));
        engine = std::make_unique<QuickSearch>(db->contentConnection());
    }
    std::vector<std::string> rows(const char* typed) { return rowsOf(engine->suggest(ansi(typed))); }

    normaris::test::TempDir dir;
    std::unique_ptr<ContentDatabase> db;
    std::unique_ptr<QuickSearch> engine;
};

using Rows = std::vector<std::string>;

TEST_F(Suggest, EachKindInItsPlace)
{
    const struct {
        const char* typed;
        Rows expected;
    } cases[] = {
        // An abbreviation: the statute itself first, then those it begins;
        // the titles of its paragraphs all begin with it and are not listed.
        {"BGB", {"S:bgb", "S:bgbeg"}},
        {"bg", {"S:bgb", "S:bgbeg"}},
        {"kschg", {"S:kschg"}},
        // A citation is the first row, and the paragraph alone.
        {"§ 823 BGB", {"C:bgb.p823"}},
        {"BGB 622", {"C:bgb.p622"}},
        // A word: keywords, the statute its name begins with, topics by title
        // (one a statute), ß spelled out, a word of a heading above.
        {"Kündigung", {"K:=Kündigung", "K:bgb.p622", "S:kschg", "T:soka.h1", "T:kschg.p1"}},
        {"Strasse", {"S:stvo"}},
        {"Kuendigungsfr", {"K:bgb.p622"}},
        {"Geschwindigk", {"T:stvo.p3"}},
        {"Schadensersatz unerl", {"T:bgb.p823"}},
        {"Rechtsfähigkeit", {"T:bgb.p1"}},
        // Nothing for what names nothing, and no error.
        {"", {}},
        {"\"(*", {}},
        {"Zzyzxwort", {}},
        {"§", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(c.typed), c.expected) << c.typed;
}

TEST_F(Suggest, KeepsToTheLimit)
{
    EXPECT_EQ(engine->suggest(ansi("Kündigung"), 2).size(), 2u);
    EXPECT_TRUE(engine->suggest(ansi("Kündigung"), 0).empty());
}

// A library without the title index: statutes, keywords and citations as
// before, topics by title words not at all.
TEST_F(Suggest, WithoutTheTitleIndex)
{
    db.reset();
    engine.reset();
    toolsfixture::Sql(dir.file("normaris.dat")).exec("DROP TABLE quicktitles");
    open();
    EXPECT_EQ(rows("BGB"), (Rows{"S:bgb", "S:bgbeg"}));
    EXPECT_EQ(rows("§ 823 BGB"), (Rows{"C:bgb.p823"}));
    EXPECT_EQ(rows("Kündigung"), (Rows{"K:=Kündigung", "K:bgb.p622", "S:kschg"}));
    EXPECT_EQ(rows("Geschwindigk"), Rows{});
}

}  // namespace

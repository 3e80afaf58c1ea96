// The quick search reading a rare compound as its parts, and everyday words
// as the statutes' own, on a library small enough to show each case.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search/QuickSearch.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "tests/search/QuickFixture.h"
#include "tests/support/TestEnv.h"
#include "text/Encoding.h"

using namespace searchtest;
using normaris::build::FulltextForm;

namespace {

void buildLibrary(const std::filesystem::path& path, FulltextForm form)
{
    normaris::build::FixtureLibrary lib = contentsOnly(form);
    const auto add = [&](const char* id, const char* title, const char* body) {
        lib.topics.push_back(statuteTopic(id, title, body, "start", "arb"));
    };
    add("arb.p1", "ARB § 1 Anspruch", "Der Arbeitnehmer hat Anspruch auf Entgeltfortzahlung im Krankheitsfall.");
    add("arb.p2", "ARB § 2 Klage", "Wer Kündigungsschutz geltend macht, muss binnen drei Wochen Klage erheben.");
    add("arb.p3", "ARB § 3 Frist", "Die Kündigungsschutzklage ist beim Arbeitsgericht zu erheben.");
    add("arb.p4", "ARB § 4 Klage", "Die Klage ist schriftlich zu erheben.");
    add("arb.p5", "ARB § 5 Mietsicherheit", "Der Mieter leistet eine Sicherheit von drei Monatsmieten.");
    add("arb.p6", "ARB § 6 Geräte", "Ein Mobiltelefon darf der Fahrzeugführer nicht halten.");
    add("arb.p7", "ARB § 7 Arbeit", "Arbeit ist zu jeder Zeit zu dokumentieren.");
    add("arb.p8", "ARB § 8 Zahlung", "Der Lohn wird monatlich gezahlt.");
    add("arb.p9", "ARB § 9 Grenze", "Eine geringfügige Beschäftigung bringt höchstens 450 Euro im Monat.");
    // A compound many topics hold is the word the user means: not split.
    for (int i = 10; i < 45; ++i) {
        const std::string id = "arb.p" + std::to_string(i);
        lib.topics.push_back(statuteTopic(id.c_str(), ("ARB § " + std::to_string(i) + " Regel").c_str(),
                                          "Die Arbeitszeit ist aufzuzeichnen.", "start", "arb"));
    }
    buildFixtureLibrary(lib, path);
}

class Compounds : public ::testing::TestWithParam<FulltextForm> {
protected:
    void SetUp() override
    {
        buildLibrary(dir.path() / "normaris.dat", GetParam());
        db = std::make_unique<ContentDatabase>(dir.file("normaris.dat"));
        engine = std::make_unique<search::QuickSearch>(db->contentConnection());
    }
    std::vector<std::string> ids(const char* typed)
    {
        std::vector<std::string> out;
        for (const auto& group : engine->run(ansi(typed)).groups)
            for (const auto& hit : group.hits)
                out.push_back(hit.textId);
        return out;
    }

    normaris::test::TempDir dir;
    std::unique_ptr<ContentDatabase> db;
    std::unique_ptr<search::QuickSearch> engine;
};

}  // namespace

TEST_P(Compounds, FindsARareCompoundByItsPartsAfterTheCompoundItself)
{
    struct Case {
        const char* typed;
        std::vector<std::string> found;  // sorted: all found, nothing else
    } cases[] = {
        // The word itself and the topic with both parts; not the one with "Klage" alone.
        {"Kündigungsschutzklage", {"arb.p2", "arb.p3"}},
        // "Lohn" is "Entgelt" in a statute; "fortzahlung" ends "Entgeltfortzahlung".
        {"Lohnfortzahlung", {"arb.p1"}},
        {"Kaution", {"arb.p5"}},
        {"Handys", {"arb.p6"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = ids(c.typed);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.typed;
    }

    // "Minijob 450" is no phrase of the text: its words are searched apart,
    // and the one topic with all of them is found as such.
    const search::QuickResult loose = engine->run(ansi("Minijob 450 Euro"));
    EXPECT_TRUE(loose.allWords);
    ASSERT_FALSE(loose.groups.empty());
    EXPECT_EQ(loose.groups.front().hits.front().textId, "arb.p9");
    // Typed as one, a phrase stays one beside other words; alone, its words
    // are searched rather than nothing found.
    EXPECT_FALSE(engine->run(ansi("Euro-Monat geringfügig")).allWords);
    EXPECT_EQ(ids("Euro-Monat").at(0), "arb.p9");

    // Common in the library: the compound alone, not "Arbeit" beside "Zeit".
    const std::vector<std::string> common = ids("Arbeitszeit");
    EXPECT_EQ(common.size(), 3u);  // a page shows three hits of one statute
    EXPECT_EQ(engine->run(ansi("Arbeitszeit")).hitCount, 35);
}

TEST_P(Compounds, EverydayWordsAreSuggestedByTheStatutesWords)
{
    const auto shown = [&](const char* typed) { return shownSuggestions(*engine, typed); };
    EXPECT_EQ(shown("Kaution"), "ARB § 5 Mietsicherheit=arb.p5|");
    EXPECT_EQ(shown("Mietsicherheit"), "ARB § 5 Mietsicherheit=arb.p5|");
    EXPECT_EQ(shown("Kau"), "");  // begun, not yet the everyday word
}

TEST(CompoundWords, EverydayWordsCarryTheStatutesWords)
{
    EXPECT_TRUE(hasExact("Kaution", "mietsicherheit"));
    EXPECT_TRUE(hasExact("Fahrerflucht", "unerlaubtes entfernen vom unfallort"));
    EXPECT_TRUE(hasExact("Führerschein", "fahrerlaubnis"));
    EXPECT_TRUE(hasExact("Muelltrennung", "getrennthalten"));  // any spelling of the everyday word
    EXPECT_TRUE(hasExact("Handys", "mobiltelefon"));
    // Plurals with an umlaut, both ways; a short stem keeps its vowel.
    EXPECT_TRUE(hasExact("Sicherheitsdatenblätter", "sicherheitsdatenblatt"));
    EXPECT_TRUE(hasExact("Betriebsarzt", "betriebsärzte"));
    EXPECT_FALSE(hasExact("lange", "länge"));
    // Small numbers as the statutes spell them.
    EXPECT_TRUE(hasExact("6 Stunden", "sechs stunden"));
    EXPECT_FALSE(hasExact("1 Jahr", "eins jahr"));
    // A separable verb also as the statutes write it with "zu".
    EXPECT_TRUE(hasExact("vorlegen", "vorzulegen"));
    EXPECT_TRUE(hasExact("aufbewahren", "aufzubewahren"));
    EXPECT_FALSE(hasExact("Antrag", "anzutrag"));
    // An everyday phrase is one term: "am Steuer" is driving, not tax.
    const search::QuickQuery driving = search::parseQuickQuery(ansi("Alkohol am Steuer"));
    ASSERT_EQ(driving.terms.size(), 2u);
    EXPECT_EQ(driving.terms[1].text, "am steuer");
    EXPECT_NE(std::find(driving.terms[1].exact.begin(), driving.terms[1].exact.end(), utf8(ansi("\"fahrzeug führt\""))),
              driving.terms[1].exact.end());
    EXPECT_EQ(search::parseQuickQuery(ansi("Steuer am Ende")).terms.at(0).text, "steuer");

    // An everyday word of two meanings keeps to its own forms.
    const search::QuickQuery steuer = search::parseQuickQuery(ansi("Steuer"));
    for (const std::string& exact : steuer.terms.at(0).exact)
        EXPECT_EQ(exact.rfind("\"steu", 0), 0u) << exact;
}

INSTANTIATE_TEST_SUITE_P(Forms, Compounds, ::testing::ValuesIn(normaris::build::fulltextForms),
                         [](const auto& info) { return std::string(normaris::build::fulltextFormName(info.param)); });

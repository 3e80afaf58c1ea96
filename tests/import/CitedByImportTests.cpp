// The import records who cites each paragraph.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/ContentDatabase.h"
#include "tests/support/TestEnv.h"
#include "tools/import/Importer.h"

namespace fs = std::filesystem;
using namespace normaris;

namespace {

// The text puts one citation in each place that matters: the formula before § 1 cites another
// statute, § 1 cites both § 3 and itself, and § 2 cites § 3.
const char* const muster = R"(---
Title: Verordnung über Musteranlagen
jurabk: MusterV
slug: musterv
---

# Verordnung über Musteranlagen (MusterV)

Auf Grund des § 1 BeispG verordnet die Bundesregierung:

## § 1 Geltungsbereich

Diese Verordnung gilt für Anlagen nach § 3. Nach § 1 gilt sie nicht für Kleinanlagen.

## § 2 Pflichten

Der Betreiber prüft die Anlage nach § 3.

## § 3 Anlagen

Anlagen im Sinne dieser Verordnung.
)";

// § 2 names the ordinance by its jurabk, so the citation must resolve across statutes, and § 1 is
// the target of the ordinance's formula.
const char* const beispiel = R"(---
Title: Beispielgesetz
jurabk: BeispG
slug: beispg
---

# Beispielgesetz (BeispG)

## § 1 Ermächtigung

Die Bundesregierung regelt Anlagen.

## § 2 Verweis

Anlagen nach § 3 MusterV sind zu melden.
)";

}  // namespace

TEST(ImportCitedBy, RecordsEveryLinkedCitation)
{
    test::isolateHome();
    test::TempDir dir;
    normaris::test::writeFile(dir.path() / "korpus/gesetze/m/musterv/index.md", muster);
    normaris::test::writeFile(dir.path() / "korpus/gesetze/b/beispg/index.md", beispiel);
    import::ImportOptions options;
    options.source = dir.path() / "korpus";
    options.output = dir.path() / "normaris.dat";
    options.threads = 2;
    import::importStatutes(options);

    ContentDatabase db(options.output.string());
    std::string list;
    // The own statute first, in its order; then the other one. Not the
    // front page's contents list.
    ASSERT_TRUE(db.fetchCitedBy("musterv.p3", list));
    // A G line opens the group of one citing statute, and the E lines below it are its citing
    // places, with fields parted by tabs.
    const std::size_t own = list.find("G\tMusterV \xE2\x80\x93 Verordnung");
    // The excerpt ends with the citing sentence, so the second sentence of § 1 is absent, and the
    // bytes 1 and 2 enclose the cited words.
    const std::size_t first = list.find("E\tmusterv.p1\t1\tMusterV \xC2\xA7 1 Geltungsbereich\t"
                                        "Diese Verordnung gilt f\xC3\xBCr Anlagen nach \x01\xC2\xA7 3\x02.\n");
    const std::size_t second = list.find("E\tmusterv.p2\t1\t");
    const std::size_t other = list.find("G\tBeispG \xE2\x80\x93 Beispielgesetz\nE\tbeispg.p2\t1\t");
    EXPECT_NE(own, std::string::npos) << list;
    EXPECT_LT(own, first) << list;
    EXPECT_LT(first, second) << list;
    EXPECT_LT(second, other) << list;
    // The tab after the id limits the match to the front page; without it musterv.p1 would need
    // ruling out too.
    EXPECT_EQ(list.find("E\tmusterv\t"), std::string::npos) << list;

    // The enabling formula of the ordinance's front page cites the act.
    ASSERT_TRUE(db.fetchCitedBy("beispg.p1", list));
    // The literal is split before "ber" because b and e are hex digits and would be read as part
    // of the escape.
    EXPECT_NE(list.find("E\tmusterv\t1\tMusterV \xE2\x80\x93 Verordnung \xC3\xBC" "ber Musteranlagen\t"), std::string::npos)
        << list;
    // Nothing cites § 1 of the ordinance but itself.
    EXPECT_FALSE(db.fetchCitedBy("musterv.p1", list)) << list;
}

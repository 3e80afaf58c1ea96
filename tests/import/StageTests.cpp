// Stages of the import with logic of their own: where a footnote lands when
// headings are merged, what an ordinance's own paragraphs empower, and the
// categories of the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/import/Catalogue.h"
#include "tools/import/Importer.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/StatutePages.h"
#include "tools/import/TextUtil.h"

using namespace normaris::import;

namespace {

StatuteFile parsed(const std::string& body) {
    // What a test passes in starts right after the "#" title line, so text before its first "##"
    // becomes the preamble.
    return parseStatuteFile("---\nTitle: Musterverordnung\njurabk: MusterV\n---\n\n# Musterverordnung (MusterV)\n\n" + body);
}

TEST(ImportStages, FootnotesFollowTheirHeadingsWhenHeadingsAreMerged) {
    // "## Abschnitt 1" with its title as the next heading is one section; an
    // empty "##" carries on the section before it.
    const StatuteFile file = parsed("Eingang[^v]\n\n[^v]: vorn\n\n"
                                    "## Abschnitt 1\n\n## Allgemeines\n\nText[^a]\n\n[^a]: im Abschnitt\n\n"
                                    "## § 1 Zweck\n\nZweck[^b]\n\n##\n\nweiter[^c]\n\n[^b]: eins\n\n[^c]: noch eins\n\n"
                                    "## § 2 Geltung\n\n[^d]: zwei\n");
    ASSERT_EQ(file.sections.size(), 3u);
    EXPECT_EQ(file.sections[0].title, "Abschnitt 1 - Allgemeines");
    struct Case {
        const char* label;
        int section;
    };
    // The source has five headings but only three sections remain, so an index taken while reading
    // must be moved. "§ 2" is the fifth heading (4 from zero) and ends as section 2, and note d
    // must move with it. Note c stands under the empty "##" and so belongs to § 1. -1 marks a note
    // before the first section.
    const Case cases[] = {{"v", -1}, {"a", 0}, {"b", 1}, {"c", 1}, {"d", 2}};
    ASSERT_EQ(file.footnotes.size(), std::size(cases));
    for (const Case& c : cases) {
        auto note = std::find_if(file.footnotes.begin(), file.footnotes.end(),
                                 [&](const Footnote& f) { return f.label == c.label; });
        // Must stop the test here, since the next line reads through the iterator.
        ASSERT_NE(note, file.footnotes.end()) << c.label;
        EXPECT_EQ(note->section, c.section) << c.label;
    }
}

TEST(ImportStages, AnOrdinancesEmpoweringParagraphsAndItsFormula) {
    struct Case {
        const char* body;
        std::vector<std::string> empowering;  // sorted
        std::string formula;  // without the blank lines around it
    };
    // The formula is found either in the preamble, as in the first case, or in a section of its
    // own, as in the second. There § 1 counts through "ermächtigt" and § 2 through
    // "Rechtsverordnung". "Art 4" has the wording but is no paragraph, and "§ 9" has it but
    // belongs to the contract in the annex, so neither is listed.
    const Case cases[] = {
        {"Auf Grund des § 3 des Mustergesetzes verordnet das Ministerium:\n\n## § 1 Zweck\n\nText.\n",
         {},
         "Auf Grund des § 3 des Mustergesetzes verordnet das Ministerium:"},
        {"## Eingangsformel\n\nAuf Grund des § 5 verordnet:\n\n"
         "## § 1 Ermächtigung\n\nDas Ministerium wird ermächtigt, Näheres zu regeln.\n\n"
         "## § 2 Regeln\n\nDie Regeln werden durch Rechtsverordnung erlassen.\n\n"
         "## § 3 Sonst\n\nNichts.\n\n"
         "## Art 4 Artikel\n\nDurch Rechtsverordnung auch hier.\n\n"
         "## Anlage 1 Vertrag\n\n### § 9 im Vertrag\n\nwird ermächtigt\n",
         {"p1", "p2"},
         "Auf Grund des § 5 verordnet:"},
    };
    for (const Case& c : cases) {
        const StatuteFile file = parsed(c.body);
        const std::unordered_set<std::string> found = empoweringParagraphs(file);
        // The set has no fixed order, so it is copied and sorted before the comparison.
        std::vector<std::string> sorted(found.begin(), found.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.empowering) << c.body;
        EXPECT_EQ(std::string(trim(enablingFormula(file))), c.formula) << c.body;
    }
}

TEST(ImportStages, CategoriesOnePerKindAndPerGazetteYear) {
    Catalogue catalogue;
    struct Statute {
        const char* kind;
        const char* gazette;
    };
    // Given out of order and with repeats: "Verordnungen" comes three times and must yield one
    // category. The statute with an empty gazette adds its kind but no gazette category, so six
    // statutes give three kinds and four gazettes.
    for (const Statute& s : {Statute{"Verordnungen", "BGBl II 1950"}, Statute{"Gesetze", "BGBl I 2015"},
                             Statute{"Verordnungen", "BGBl I 1950"}, Statute{"Gesetze", ""},
                             Statute{"Verordnungen", "BGBl I 2015"}, Statute{"Bekanntmachungen", "RGBl 1900"}}) {
        StatuteInfo info;
        info.kind = s.kind;
        info.gazette = s.gazette;
        catalogue.statutes.push_back(info);
    }
    std::vector<std::string> keys;
    for (const normaris::build::CategoryRecord& category : statuteCategories(catalogue)) {
        // The key is made of type and title, so a kind and a gazette with the same title would
        // still have different keys.
        EXPECT_EQ(category.key, category.type + ":" + category.title);
        keys.push_back(category.key);
    }
    // Kinds come before gazettes, each group sorted. "BGBl I 2015" precedes "BGBl II 1950" because
    // the text is compared, not the year: after "BGBl I" a space sorts before another "I".
    EXPECT_EQ(keys, (std::vector<std::string>{"g:Bekanntmachungen", "g:Gesetze", "g:Verordnungen", "n:BGBl I 1950",
                                              "n:BGBl I 2015", "n:BGBl II 1950", "n:RGBl 1900"}));
}

}  // namespace

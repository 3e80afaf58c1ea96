#pragma once

// The search's fixture library, in either form of its full-text table: the
// contentless FTS4 table the builder writes by default, or the FTS3 table
// with a copy of every word that other publishers' libraries have.

#include <filesystem>
#include <string>

#include "tests/tools/SourceFixture.h"
#include "tools/build/Fixture.h"

namespace searchtest {

using normaris::build::FulltextForm;

using toolsfixture::Sql;

// Topic ids 1.. in this order. Words chosen so that every matching mode finds
// another set; keywords and categories for the index and the browser.
inline void buildSearchLibrary(const std::filesystem::path& path, FulltextForm form = FulltextForm::Contentless)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.options.fulltextForm = form;
    lib.categories = {
        {"ga", "Gesetze A", "g", {}},
        {"gb", "Bauordnungen", "g", {}},
        {"na", "Amtsblatt", "n", {}},
    };
    auto topic = [](const char* id, const char* title, const char* words) {
        return fixtureTopic(id, title, std::string("<p>") + words + "</p>");
    };
    lib.topics = {
        topic("start", "Inhalt", "Willkommen"),                                     // 1
        topic("apo", "Apotheke", "Apotheke Druckgeräte Prüfung"),                 // 2
        topic("arzt", "Arzt", "Arzt Überprüfung Druck"),                           // 3
        topic("aerzte", "Ärzte", "Ärzte Druckbehälter Abnahmeprüfung"),            // 4
        topic("bahn", "Bahn", "Bahn über Brücken Prüfungen"),                      // 5
        topic("zoll", "Zoll", "Zoll Straße wiederkehrende Prüfung"),               // 6
        topic("euro", "Währung €", "Euro Kosten"),                                 // 7
    };
    lib.topics[1].keywords = {"Abfall", "Druckgerät"};
    lib.topics[2].keywords = {"Abfall Recht", "O'Brien"};
    lib.topics[3].keywords = {"Abfallbehandlung", "Ärzte"};
    lib.topics[4].keywords = {"Zoll"};
    lib.topics[5].keywords = {"Abfall", "Zoll"};
    lib.topics[1].categories = {{"ga", "Apotheke (A)"}, {"gb", "Apotheke (Bau)"}};
    lib.topics[4].categories = {{"ga", ""}};
    lib.topics[5].categories = {{"na", "Zoll im Amtsblatt"}};
    buildFixtureLibrary(lib, path);
    // A full-text row whose topic is gone.
    Sql(path.string()).exec("INSERT INTO fulltext(docid, content, rev) VALUES(99, 'Waisenwort', 'troWnesiaW')");
}

}  // namespace searchtest

#pragma once

// The search's fixture library, in either form of its full-text table: the
// FTS3 table the builder writes, or a contentless FTS4 table holding the same
// words (rebuilt here from the FTS3 one).

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tools/build/Fixture.h"

namespace searchtest {

enum class FulltextForm { Fts3, Fts4Contentless };

inline const char* formName(FulltextForm form) { return form == FulltextForm::Fts3 ? "Fts3" : "Fts4Contentless"; }

class Sql {
public:
    explicit Sql(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Sql() { sqlite3_close(m_db); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Replaces the FTS3 table by a contentless FTS4 one with the same rows.
inline void makeContentless(const std::string& path)
{
    Sql db(path);
    std::vector<std::tuple<sqlite3_int64, std::string, std::string>> rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT rowid, content, rev FROM fulltext", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_int64(st, 0), reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    sqlite3_finalize(st);
    db.exec("DROP TABLE fulltext");
    db.exec("CREATE VIRTUAL TABLE fulltext USING fts4(content=\"\", content, rev, "
            "tokenize=unicode61 \"remove_diacritics=0\")");
    sqlite3_prepare_v2(db.handle(), "INSERT INTO fulltext(docid, content, rev) VALUES(?,?,?)", -1, &st, nullptr);
    for (const auto& [id, content, rev] : rows) {
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_text(st, 2, content.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, rev.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error("cannot fill the FTS4 table");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Topic ids 1.. in this order. Words chosen so that every matching mode finds
// another set; keywords and categories for the index and the browser.
inline void buildSearchLibrary(const std::filesystem::path& path, FulltextForm form = FulltextForm::Fts3)
{
    using namespace normaris::build;
    FixtureLibrary lib;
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
    if (form == FulltextForm::Fts4Contentless)
        makeContentless(path.string());
}

}  // namespace searchtest

// The full-text search from the query text on: checking and splitting it,
// the phrase checks, the MATCH expression the terms make, and that
// expression run on both forms of the full-text table, as the search window
// and "normaris-build search" run it. Whatever is typed, the search either
// warns, finds, or fails with the SQLite error the window reports as a query
// syntax error.
//
// An input is
//   1 byte   bits 0-1 the search option (3 counts as 0), bit 2 expert mode,
//            bits 3-5 the index of the matching mode plus one (0 and 5..7
//            lie outside the list)
//   rest     the query text as typed, in Windows-1252

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/ScratchFolder.h"
#include "search/ResultLines.h"
#include "search/SearchRules.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

struct Libraries {
    std::filesystem::path folder;
    std::vector<ContentDatabase*> forms;  // in the order of fulltextForms

    ~Libraries()
    {
        for (ContentDatabase* db : forms)
            delete db;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Libraries& libraries()
{
    static Libraries libs = [] {
        Libraries l;
        l.folder = makeScratchFolder();

        using namespace normaris::build;
        for (const FulltextForm form : fulltextForms) {
            FixtureLibrary fixture;
            fixture.options.fulltextForm = form;
            auto topic = [](const char* id, const char* title, const char* words) {
                return fixtureTopic(id, title, std::string("<p>") + words + "</p>");
            };
            // UTF-8 here; the words cover umlauts, ß, superscripts and the
            // letters of 0x80..0x9F of Windows-1252.
            fixture.topics = {
                topic("start", "Inhalt", "Willkommen and or not near"),
                topic("apo", "Apotheke", "Apotheke Druckgeräte Prüfung 100 cm³ 2 m²"),
                topic("arzt", "Arzt", "Arzt Überprüfung Druck AND OR NOT NEAR"),
                topic("aerzte", "Ärzte", "Ärzte Druckbehälter Abnahmeprüfung Œuvre Šumava ƒ"),
                topic("bahn", "Bahn", "Bahn über Brücken Prüfungen Maß Straße"),
                topic("zoll", "Zoll", "Zoll Straße wiederkehrende Prüfung x_y"),
            };
            const std::string path = (l.folder / (std::string(fulltextFormName(form)) + ".dat")).string();
            buildFixtureLibrary(fixture, path);
            // A full-text row whose topic is gone.
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db,
                             "INSERT INTO fulltext(docid, content, rev) VALUES(99, 'Waisenwort Prüfung', "
                             "'troWnesiaW gnufürP')",
                             nullptr, nullptr, nullptr) != SQLITE_OK)
                fail("fixture", sqlite3_errmsg(db));
            sqlite3_close(db);
            l.forms.push_back(new ContentDatabase(path));
        }
        return l;
    }();
    return libs;
}

bool isSeparator(char c) { return c == ',' || c == ':' || c == ';' || c == ' '; }

// What planSearch promises about the terms it leaves behind.
void checkPlan(const std::string& query, int option, bool expert, const search::SearchPlan& plan,
               const std::vector<std::string>& terms)
{
    using namespace search;
    const char* const warnings[] = {nullptr, quoteInPhrase, phraseTooShort, termNotAlphanumeric, termTooShort,
                                    tooManyTerms};
    bool known = false;
    for (const char* w : warnings)
        known = known || plan.warning == w;
    if (!known)
        fail("unknown warning", query);
    if (expert) {
        if (plan.warning || plan.useTerms || !terms.empty() || plan.expression != query)
            fail("expert plan", query);
        return;
    }
    if (option == Phrase) {
        if (!plan.warning && (terms.size() != 1 || terms[0] != query || plan.expression != '"' + query + '"'))
            fail("phrase plan", query);
        return;
    }
    if (!plan.useTerms)
        fail("terms plan", query);
    for (const std::string& term : terms) {
        if (term.size() < minimumTermLength)
            fail("short term accepted", term);
        for (const char c : term)
            if (!isTermCharacter(static_cast<unsigned char>(c)))
                fail("term character accepted", term);
    }
    if (plan.warning)
        return;
    if (terms.size() > maximumTerms)
        fail("too many terms accepted", query);
    // Nothing typed is dropped but the separators.
    std::string joined, kept;
    for (const std::string& term : terms)
        joined += term;
    for (const char c : query)
        if (!isSeparator(c))
            kept += c;
    if (joined != kept)
        fail("terms lose text", query);
}

bool validUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        if ((b >= 0x80 && b < 0xC2) || b > 0xF4 || i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The expression reaches SQLite as UTF-8, character for character.
void checkUtf8(const std::string& expression)
{
    std::string text = expression;
    AnsiToUtf8(text);
    if (!validUtf8(text))
        fail("not UTF-8", expression);
    std::string back = text;
    Utf8ToAnsi(back);
    if (back != expression)
        fail("UTF-8 round trip", expression);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Libraries& libs = libraries();
    const int option = (data[0] & 3) == 3 ? 0 : data[0] & 3;
    const bool expert = (data[0] & 4) != 0;
    const int modeIndex = ((data[0] >> 3) & 7) - 1;
    const std::string query(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> terms{"vorher"};
    const search::SearchPlan plan = search::planSearch(query, option, modeIndex, expert, terms);
    checkPlan(query, option, expert, plan, terms);
    if (plan.warning)
        return 0;
    const std::string expression =
        plan.useTerms ? search::buildExpression(terms, plan.modeCode, plan.anyWord) : plan.expression;
    checkUtf8(expression);

    // The hits of each form, or nothing when the query failed.
    std::vector<std::set<int>> found;
    for (ContentDatabase* db : libs.forms) {
        ResultLines lines;
        bool failed = false;
        try {
            CppSQLite3Query rows = plan.useTerms ? db->fullTextTermsQuery(terms, plan.modeCode, plan.anyWord)
                                                 : db->fullTextQuery(plan.expression);
            readFullTextRows(rows, lines);
        } catch (const CppSQLite3Exception& e) {
            // Typed expressions may be malformed; the window says so. What
            // the rules build from checked terms or a phrase must run, but
            // SQLite sees a text only up to a zero byte, which a phrase may
            // hold, and then misses the closing quote.
            if (!expert && expression.find('\0') == std::string::npos)
                fail("built expression refused", expression + " -> " + e.message());
            failed = true;
        }
        std::set<int> ids;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ids.insert(lines.id(i));
        if (!failed)
            found.push_back(std::move(ids));
    }
    // Both forms of the table hold the same words: built queries find the same.
    if (!expert && found.size() == 2 && found[0] != found[1])
        fail("forms disagree", expression);
    return 0;
}

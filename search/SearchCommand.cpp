#include "search/SearchCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "search/SearchRules.h"
#include "search/ResultLines.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Encoding.h"
#include "store/Exceptions.h"
#include "store/NumberText.h"

namespace {

const char* const modeNames[search::modeCount] = {"exact", "prefix", "suffix", "either"};

void error(const std::string& utf8Text) { std::fprintf(stderr, "normaris-build search: %s\n", utf8Text.c_str()); }

int usage()
{
    error("Aufruf: normaris-build search BIBLIOTHEK.dat [--any] [--mode exact|prefix|suffix|either] [--phrase] "
          "[--expert] SUCHTEXT");
    return 2;
}

// Text ids by topic id, with one statement for all hits.
class TextIds {
public:
    explicit TextIds(ContentDatabase& db)
        : m_statement(db.contentConnection().prepare("SELECT topic_textID FROM topic_ids WHERE topicID = ?"))
    {
    }
    std::string operator()(int topicId)
    {
        m_statement.reset();
        m_statement.bindInt(1, topicId);
        CppSQLite3Query query = m_statement.query();
        return query.atEnd() ? std::string() : std::string(query.textValue(0, ""));
    }

private:
    CppSQLite3Statement m_statement;
};

}  // namespace

int searchCommand(int argc, char** argv)
{
    int option = search::AllWords;
    int modeIndex = 0;
    bool expert = false;
    bool any = false;
    bool phrase = false;
    const char* library = nullptr;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--any") == 0) {
            any = true;
        } else if (std::strcmp(arg, "--phrase") == 0) {
            phrase = true;
        } else if (std::strcmp(arg, "--expert") == 0) {
            expert = true;
        } else if (std::strcmp(arg, "--mode") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            modeIndex = -1;
            for (int m = 0; m < search::modeCount; ++m)
                if (std::strcmp(name, modeNames[m]) == 0)
                    modeIndex = m;
            if (modeIndex < 0)
                return usage();
        } else if (std::strcmp(arg, "--") == 0) {
            for (++i; i < argc; ++i)
                words.emplace_back(argv[i]);
        } else if (std::strncmp(arg, "--", 2) == 0) {
            return usage();
        } else if (!library) {
            library = arg;
        } else {
            words.emplace_back(arg);
        }
    }
    if (!library || words.empty() || (any && phrase))
        return usage();
    if (any)
        option = search::AnyWord;
    if (phrase)
        option = search::Phrase;

    // Several words are one query text, as typed into the window's field.
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    // The terminal speaks UTF-8; the window's texts are program text.
    const std::string query = ansi(joined.c_str());

    std::vector<std::string> terms;
    const search::SearchPlan plan = search::planSearch(query, option, modeIndex, expert, terms);
    if (plan.warning) {
        error(plan.warning);
        return 2;
    }
    try {
        ContentDatabase db(ansi(library));
        ResultLines lines;
        try {
            CppSQLite3Query rows = plan.useTerms ? db.fullTextTermsQuery(terms, plan.modeCode, plan.anyWord)
                                                 : db.fullTextQuery(plan.expression);
            readFullTextRows(rows, lines);
        } catch (const CppSQLite3Exception& e) {
            error("Bei der Abfrage ist ein Fehler aufgetreten. Bitte beachten Sie die Abfragesyntax!");
            error(e.message());
            return 2;
        }
        lines.sort();
        // One read transaction for all lookups, not one lock per hit.
        db.contentConnection().execute("BEGIN");
        TextIds textIds(db);
        std::string out;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            std::string title = utf8(std::string(lines.text(line)));
            // One hit, one line, three fields, whatever the title holds.
            for (char& c : title)
                if (c == '\t' || c == '\n' || c == '\r')
                    c = ' ';
            out = std::to_string(lines.id(line)) + '\t' + utf8(textIds(lines.id(line))) + '\t' + title + '\n';
            std::fputs(out.c_str(), stdout);
        }
        std::printf("%s Themen gefunden\n", groupedNumber(static_cast<long long>(lines.size())).c_str());
        if (std::fflush(stdout) != 0) {
            error("Die Treffer konnten nicht geschrieben werden");
            return 1;
        }
    } catch (const BaseException& e) {
        error(utf8(e.message()));
        return 1;
    } catch (const CppSQLite3Exception& e) {
        error(e.message());
        return 1;
    }
    return 0;
}

#include "search/SearchCommand.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <cstring>
#include <string>
#include <vector>

#include "search/QuickSearch.h"
#include "search/SearchRules.h"
#include "search/ResultLines.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Encoding.h"
#include "store/Exceptions.h"

namespace {

const char* const modeNames[search::modeCount] = {"exact", "prefix", "suffix", "either"};

void error(const std::string& utf8Text) { std::fprintf(stderr, "normaris-build search: %s\n", utf8Text.c_str()); }

int usage()
{
    error("Aufruf: normaris-build search BIBLIOTHEK.dat [--any] [--mode exact|prefix|suffix|either] [--phrase] "
          "[--expert] [--order title|relevance] SUCHTEXT");
    error("       normaris-build search --quick BIBLIOTHEK.dat [--order title|relevance] [--page N] "
          "[--in TEXTID] SUCHTEXT");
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

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The quick search's pages, one hit a line as the result page lists them.
int quickCommand(const char* library, const std::string& query, search::QuickOptions options, bool allPages)
{
    try {
        ContentDatabase db(ansi(library));
        db.contentConnection().execute("BEGIN");
        search::QuickSearch engine(db.contentConnection());
        options.snippets = false;
        int hits = 0;
        for (int page = options.page;; ++page) {
            options.page = page;
            const search::QuickResult result = engine.run(query, options);
            if (page == options.page && !result.hint.empty())
                error(result.hint);
            hits = result.hitCount;
            for (const search::QuickGroup& group : result.groups)
                for (const search::QuickHit& hit : group.hits)
                    std::fputs((std::to_string(hit.topicId) + '\t' + utf8(hit.textId) + '\t' + oneLine(hit.title) +
                                '\n')
                                   .c_str(),
                               stdout);
            if (!allPages || page + 1 >= result.pageCount)
                break;
        }
        std::printf("%d Treffer\n", hits);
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

}  // namespace

int searchCommand(int argc, char** argv)
{
    int option = search::AllWords;
    int modeIndex = 0;
    bool expert = false;
    bool any = false;
    bool phrase = false;
    bool quick = false;
    bool relevance = false;
    bool titleOrder = false;
    bool allPages = true;
    search::QuickOptions quickOptions;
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
        } else if (std::strcmp(arg, "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(arg, "--order") == 0 && i + 1 < argc) {
            const std::string order = argv[++i];
            if (order != "relevance" && order != "title")
                return usage();
            relevance = order == "relevance";
            titleOrder = order == "title";
        } else if (std::strcmp(arg, "--page") == 0 && i + 1 < argc) {
            quickOptions.page = std::atoi(argv[++i]) - 1;
            if (quickOptions.page < 0)
                return usage();
            allPages = false;
        } else if (std::strcmp(arg, "--in") == 0 && i + 1 < argc) {
            quickOptions.scope = ansi(argv[++i]);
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
    if (!library || words.empty() || (any && phrase) || (quick && (any || phrase || expert || modeIndex != 0)))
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
    if (quick) {
        quickOptions.order = titleOrder ? search::QuickOrder::Title : search::QuickOrder::Relevance;
        return quickCommand(library, query, quickOptions, allPages);
    }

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
                                                 : plan.phrase ? db.fullTextPhraseQuery(plan.expression) : db.fullTextQuery(plan.expression);
            readFullTextRows(rows, lines);
        } catch (const CppSQLite3Exception& e) {
            error("Bei der Abfrage ist ein Fehler aufgetreten. Bitte beachten Sie die Abfragesyntax!");
            error(e.message());
            return 2;
        }
        if (relevance) {
            // The window's hits, best first: the same expression ranked.
            std::string expression = plan.useTerms ? search::buildExpression(terms, plan.modeCode, plan.anyWord)
                                                   : plan.expression;
            AnsiToUtf8(expression);
            const std::vector<int> ranked = search::rankExpression(db.contentConnection(), expression);
            std::unordered_map<int, std::size_t> lineOf;
            for (std::size_t line = 0; line < lines.size(); ++line)
                lineOf.emplace(lines.id(line), line);
            ResultLines ordered;
            for (const int id : ranked) {
                const auto it = lineOf.find(id);
                if (it != lineOf.end())
                    ordered.add(lines.text(it->second), id);
            }
            lines = std::move(ordered);
        } else {
            lines.sort();
        }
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
        std::printf("%zu Themen gefunden\n", lines.size());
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

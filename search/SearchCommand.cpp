#include "search/SearchCommand.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/QuickSearch.h"
#include "search/ResultLines.h"
#include "search/SearchRules.h"
#include "store/CommandError.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "store/NumberText.h"
#include "text/Encoding.h"

namespace {

// Positions are the mode indices planSearch expects, so the order must match the codes in
// modeCodeOfIndex: "suffix" is index 2 and becomes code 3.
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

// The window's full-text statement with each hit's text id beside it: the
// ids come in the same pass as the titles, not from a lookup per line.
const char* const hitsSql =
    "SELECT t.topicID, t.topic_title, i.topic_textID FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid "
    "LEFT JOIN topic_ids AS i ON i.topicID = t.topicID WHERE fulltext MATCH ?";
// A phrase keeps only rows with hits in the content column, as the window's
// phrase statement does.
const char* const phraseHitsSql =
    "SELECT t.topicID, t.topic_title, i.topic_textID FROM fulltext AS f LEFT JOIN topics AS t ON t.topicID = f.rowid "
    "LEFT JOIN topic_ids AS i ON i.topicID = t.topicID WHERE fulltext MATCH ? "
    "AND substr(matchinfo(fulltext, 'x'), 1, 4) <> x'00000000'";

// Text ids (program text, as stored) by topic id. The lines are looked up
// in alphabetical order, so all over the place. The ids come in id order,
// each once: then an id's place is the number of ids below it, counted in a
// bitmap of the ids (an eighth of a byte an id, where a table indexed by
// the id would be four bytes). Otherwise, or where the ids lie too far apart
// (they come from the file), by halving.
class TextIds {
public:
    // Room ahead is only address space until it is used; growing by copies
    // would have the kernel fault in every page twice.
    TextIds()
    {
        m_entries.reserve(1 << 16);
        m_text.reserve(1 << 20);
    }
    void add(int topicId, const char* text, std::size_t length)
    {
        m_entries.push_back({topicId, static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(length)});
        m_text.append(text, length);
    }
    std::string_view operator()(int topicId)
    {
        const Entry* entry = find(topicId);
        return entry ? std::string_view(m_text).substr(entry->offset, entry->length) : std::string_view();
    }
    // Fetches what a later lookup of the id reads.
    void prefetch(int topicId)
    {
        const long long slot = static_cast<long long>(topicId) - m_first;
        if (!m_bits.empty() && slot >= 0 && slot < static_cast<long long>(m_bits.size()) * 64) {
            __builtin_prefetch(m_bits.data() + (slot >> 6));
            __builtin_prefetch(m_ranks.data() + (slot >> 6));
        }
    }

private:
    struct Entry {
        int topicId;
        std::uint32_t offset;
        std::uint32_t length;
    };

    const Entry* find(int topicId)
    {
        if (!m_ready)
            prepare();
        if (!m_bits.empty()) {
            const long long slot = static_cast<long long>(topicId) - m_first;
            if (slot < 0 || slot >= static_cast<long long>(m_bits.size()) * 64)
                return nullptr;
            const std::uint64_t word = m_bits[static_cast<std::size_t>(slot >> 6)];
            const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
            if (!(word & bit))
                return nullptr;
            return &m_entries[m_ranks[static_cast<std::size_t>(slot >> 6)] + std::popcount(word & (bit - 1))];
        }
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), topicId,
                                         [](const Entry& e, int id) { return e.topicId < id; });
        return it == m_entries.end() || it->topicId != topicId ? nullptr : &*it;
    }

    void prepare()
    {
        m_ready = true;
        if (m_entries.empty())
            return;
        // The full-text index yields its hits in id order, so this is
        // nearly always sorted already; the sort's buffer is then not needed.
        const auto byId = [](const Entry& a, const Entry& b) { return a.topicId < b.topicId; };
        if (!std::is_sorted(m_entries.begin(), m_entries.end(), byId))
            std::stable_sort(m_entries.begin(), m_entries.end(), byId);
        // Equal ids: halving finds the first.
        if (std::adjacent_find(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                return a.topicId == b.topicId;
            }) != m_entries.end())
            return;
        m_first = m_entries.front().topicId;
        const long long range = static_cast<long long>(m_entries.back().topicId) - m_first + 1;
        if (range > 512 * static_cast<long long>(m_entries.size()) + 65536)
            return;
        const std::size_t words = static_cast<std::size_t>((range + 63) / 64);
        m_bits.assign(words, 0);
        m_ranks.assign(words, 0);
        for (const Entry& entry : m_entries) {
            const auto slot = static_cast<std::size_t>(entry.topicId - m_first);
            m_bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
        }
        std::uint32_t below = 0;
        for (std::size_t w = 0; w < words; ++w) {
            m_ranks[w] = below;
            below += static_cast<std::uint32_t>(std::popcount(m_bits[w]));
        }
    }

    std::vector<Entry> m_entries;
    std::string m_text;
    std::vector<std::uint64_t> m_bits;
    std::vector<std::uint32_t> m_ranks;
    long long m_first = 0;
    bool m_ready = false;
};

// Program text as UTF-8; runs of ASCII, which is nearly all of a text id,
// in one piece.
void appendAnsiAsUtf8(std::string& out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t ascii = i;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        out.append(text.data() + i, ascii - i);
        if (ascii == text.size())
            break;
        appendUtf8(out, ansiCodePoint(static_cast<unsigned char>(text[ascii])));
        i = ascii + 1;
    }
}

// The title as the window shows it, in UTF-8. One field: tabs and line
// breaks become blanks. Printable ASCII, nearly all of a title, is copied
// eight bytes at a time and a Latin-1 letter (ä, ß, §) as it stands; any
// other sequence goes through the conversion on its own, which turns it
// into what the whole title's conversion would.
void appendTitle(std::string& out, std::string_view utf8Title)
{
    const char* p = utf8Title.data();
    const char* const end = p + utf8Title.size();
    constexpr std::uint64_t high = 0x8080808080808080ull;
    constexpr std::uint64_t upper = 0x6060606060606060ull;
    while (p < end) {
        const char* run = p;
        // A byte of 0x80 or more, or one below 0x20 (no 0x20 or 0x40 bit).
        for (std::uint64_t word; end - run >= 8; run += 8) {
            std::memcpy(&word, run, 8);
            if ((word | ~((word & upper) + upper)) & high)
                break;
        }
        while (run < end && static_cast<unsigned char>(*run) >= 0x20 && static_cast<unsigned char>(*run) < 0x80)
            ++run;
        out.append(p, static_cast<std::size_t>(run - p));
        if (run == end)
            break;
        const auto c = static_cast<unsigned char>(*run);
        if (c < 0x80) {
            out += c == '\t' || c == '\n' || c == '\r' ? ' ' : static_cast<char>(c);
            p = run + 1;
            continue;
        }
        const auto next = end - run > 1 ? static_cast<unsigned char>(run[1]) : 0;
        if ((c == 0xC3 || (c == 0xC2 && next >= 0xA0)) && (next & 0xC0) == 0x80) {
            out.append(run, 2);
            p = run + 2;
            continue;
        }
        const char* stop = run + 1;
        while (stop < end && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80)
            ++stop;
        appendUtf8ThroughAnsi(out, run, static_cast<std::size_t>(stop - run));
        p = stop;
    }
}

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
        ContentDatabase db(ansi(library), ContentDatabase::ContentOnly{});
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
        std::printf("%s Treffer\n", groupedNumber(hits).c_str());
        if (std::fflush(stdout) != 0) {
            error("Die Treffer konnten nicht geschrieben werden");
            return 1;
        }
    } catch (...) {
        return reportCommandError("normaris-build search");
    }
    return 0;
}

// The hits in the window's relevance order.
ResultLines rankedLines(ContentDatabase& db, const search::SearchPlan& plan, const std::vector<std::string>& terms,
                        const ResultLines& lines)
{
    // The window's hits, best first: the same expression ranked.
    std::string expression =
        plan.useTerms ? search::buildExpression(terms, plan.modeCode, plan.anyWord) : plan.expression;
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
    return ordered;
}

// One line a hit, "topic id, text id, title", and the count; false when
// standard output would not take them.
bool writeLines(const ResultLines& lines, TextIds& textIds)
{
    // Written a piece at a time through one buffer: a buffer for all the
    // lines would be fresh memory, page by page, for the kernel to fault in.
    constexpr std::size_t piece = 64 * 1024;
    std::string out;
    out.reserve(piece + 4096);
    const auto write = [&out] {
        const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
        out.clear();
        return written;
    };
    bool written = true;
    constexpr std::size_t ahead = 8;
    for (std::size_t line = 0; line < lines.size() && written; ++line) {
        if (line + ahead < lines.size()) {
            lines.prefetch(line + ahead);
            textIds.prefetch(lines.id(line + ahead));
        }
        const int topicId = lines.id(line);
        char number[16];
        out.append(number,
                   static_cast<std::size_t>(std::to_chars(number, number + sizeof number, topicId).ptr - number));
        out += '\t';
        appendAnsiAsUtf8(out, textIds(topicId));
        out += '\t';
        // One hit, one line, three fields, whatever the title holds.
        appendTitle(out, lines.utf8(line));
        out += '\n';
        if (out.size() >= piece)
            written = write();
    }
    if (written) {
        out += groupedNumber(static_cast<long long>(lines.size())) + " Themen gefunden\n";
        written = write();
    }
    return written;
}

}  // namespace

// What the command line asks for.
struct SearchArguments {
    int option = search::AllWords;
    int modeIndex = 0;
    bool expert = false;
    const char* library = nullptr;
    std::string query;  // program text
    bool quick = false;
    bool relevance = false;
    bool titleOrder = false;
    bool allPages = true;
    search::QuickOptions quickOptions;
};

// False where the command line is not of the command's form.
bool parseArguments(int argc, char** argv, SearchArguments& arguments)
{
    int& option = arguments.option;
    int& modeIndex = arguments.modeIndex;
    bool& expert = arguments.expert;
    bool any = false;
    bool phrase = false;
    const char*& library = arguments.library;
    std::vector<std::string> words;
    bool& quick = arguments.quick;
    bool& relevance = arguments.relevance;
    bool& titleOrder = arguments.titleOrder;
    bool& allPages = arguments.allPages;
    search::QuickOptions& quickOptions = arguments.quickOptions;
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
                return false;
        } else if (std::strcmp(arg, "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(arg, "--order") == 0 && i + 1 < argc) {
            const std::string order = argv[++i];
            if (order != "relevance" && order != "title")
                return false;
            relevance = order == "relevance";
            titleOrder = order == "title";
        } else if (std::strcmp(arg, "--page") == 0 && i + 1 < argc) {
            quickOptions.page = std::atoi(argv[++i]) - 1;
            if (quickOptions.page < 0)
                return false;
            allPages = false;
        } else if (std::strcmp(arg, "--in") == 0 && i + 1 < argc) {
            quickOptions.scope = ansi(argv[++i]);
        } else if (std::strcmp(arg, "--") == 0) {
            for (++i; i < argc; ++i)
                words.emplace_back(argv[i]);
        } else if (std::strncmp(arg, "--", 2) == 0) {
            return false;
        } else if (!library) {
            library = arg;
        } else {
            words.emplace_back(arg);
        }
    }
    if (!library || words.empty() || (any && phrase) || (quick && (any || phrase || expert || modeIndex != 0)))
        return false;
    if (any)
        option = search::AnyWord;
    if (phrase)
        option = search::Phrase;

    // Several words are one query text, as typed into the window's field.
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    // The terminal speaks UTF-8; the window's texts are program text.
    arguments.query = ansi(joined.c_str());
    return true;
}

int searchCommand(int argc, char** argv)
{
    SearchArguments arguments;
    if (!parseArguments(argc, argv, arguments))
        return usage();
    const int option = arguments.option;
    const int modeIndex = arguments.modeIndex;
    const bool expert = arguments.expert;
    const char* const library = arguments.library;
    const std::string& query = arguments.query;
    const bool relevance = arguments.relevance;
    search::QuickOptions quickOptions = arguments.quickOptions;
    if (arguments.quick) {
        quickOptions.order = arguments.titleOrder ? search::QuickOrder::Title : search::QuickOrder::Relevance;
        return quickCommand(library, query, quickOptions, arguments.allPages);
    }

    std::vector<std::string> terms;
    const search::SearchPlan plan = search::planSearch(query, option, modeIndex, expert, terms);
    if (plan.warning) {
        error(plan.warning);
        return 2;
    }
    try {
        // Read only: the user's bookmarks and notes play no part here.
        ContentDatabase db(ansi(library), ContentDatabase::ContentOnly{});
        // The search reads each page once: a small cache stays warm and is
        // reused, where the default one is fresh memory faulted in page by page.
        db.contentConnection().execute("PRAGMA cache_size = 100");
        ResultLines lines;
        // Room for a long list, as for its text ids below.
        lines.reserve(1 << 16, 1 << 22);
        TextIds textIds;
        try {
            std::string expression =
                plan.useTerms ? search::buildExpression(terms, plan.modeCode, plan.anyWord) : plan.expression;
            AnsiToUtf8(expression);
            // The statement's compile and its run in one read of the file:
            // each on its own would take the locks and check the file anew.
            db.contentConnection().execute("BEGIN");
            CppSQLite3Statement statement = db.contentConnection().prepare(plan.phrase ? phraseHitsSql : hitsSql);
            statement.bindText(1, expression);
            for (CppSQLite3Query rows = statement.query(); !rows.atEnd(); rows.next()) {
                // As the window reads its rows: the title's bytes with their
                // stored length (NULL: none), the topic id (NULL: 0).
                int length = 0;
                const auto* title = reinterpret_cast<const char*>(rows.blobValue(1, length));
                const int topicId = rows.intValue(0, 0);
                lines.addUtf8(title ? title : "", title && length > 0 ? static_cast<std::size_t>(length) : 0, topicId);
                int idLength = 0;
                const auto* textId = reinterpret_cast<const char*>(rows.blobValue(2, idLength));
                if (textId)
                    textIds.add(topicId, textId, static_cast<std::size_t>(idLength > 0 ? idLength : 0));
            }
            statement.finalize();
            db.contentConnection().execute("COMMIT");
        } catch (const CppSQLite3Exception& e) {
            error("Bei der Abfrage ist ein Fehler aufgetreten. Bitte beachten Sie die Abfragesyntax!");
            error(e.message());
            return 2;
        }
        if (relevance)
            lines = rankedLines(db, plan, terms, lines);
        else
            lines.sort();
        const bool written = writeLines(lines, textIds);
        if (!written || std::fflush(stdout) != 0) {
            error("Die Treffer konnten nicht geschrieben werden");
            return 1;
        }
    } catch (...) {
        return reportCommandError("normaris-build search");
    }
    return 0;
}

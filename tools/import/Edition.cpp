/*
 * Compares a new edition of the library with an earlier one and stores the differences in the new
 * file. PreviousEdition opens the earlier library, checks it and keeps a digest of the visible
 * text of its topics, leaving the connection open to fetch old texts later. EditionChanges::topic
 * is to be called for each topic of the new edition, and only then write, which takes every
 * earlier topic not seen by then as gone. changesCommand later prints the recorded differences
 * from the finished file.
 */
#include "tools/import/Edition.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <map>
#include <thread>
#include <unordered_set>

#include "content/Synopsis.h"
#include "store/Settings.h"
#include "text/Encoding.h"
#include "tools/build/Checker.h"
#include "tools/build/LibraryWriter.h"
#include "tools/build/Sqlite.h"
#include "tools/import/Importer.h"
#include "tools/import/StatutePages.h"
#include "tools/import/TextUtil.h"

namespace fs = std::filesystem;

namespace normaris::import {

namespace {

// Reads at most four digits, so `value` cannot overflow. `end` is left just behind the last digit
// read, and the result is false when there is none.
bool digitsAt(std::string_view text, std::size_t at, std::size_t& end, int& value) {
    end = at;
    value = 0;
    while (end < text.size() && end - at < 4 && isDigit(text[end]))
        value = value * 10 + (text[end++] - '0');
    return end > at;
}

// "v. 1.3.2022" anywhere in the text: the latest such date, as yyyymmdd.
int latestDate(std::string_view text) {
    int best = 0;
    for (std::size_t at = text.find("v. "); at != std::string_view::npos; at = text.find("v. ", at + 1)) {
        // The "v." must be a word of its own, at the start or after a blank or an opening bracket,
        // not the end of a longer word.
        if (at > 0 && !(text[at - 1] == ' ' || text[at - 1] == '('))
            continue;
        std::size_t i = at + 3, end;
        int day, month, year;
        if (!digitsAt(text, i, end, day) || end >= text.size() || text[end] != '.')
            continue;
        if (!digitsAt(text, end + 1, end, month) || end >= text.size() || text[end] != '.')
            continue;
        // The year needs all four digits, so "v. 1.3.22" is passed over rather than read as the
        // year 22.
        const std::size_t yearStart = end + 1;
        if (!digitsAt(text, yearStart, end, year) || end - yearStart != 4 || year < 1800)
            continue;
        if (day < 1 || day > 31 || month < 1 || month > 12)
            continue;
        // As year, month, day in one number, dates compare like integers: 1.3.2022 becomes
        // 20220301, which is greater than 20211231.
        best = std::max(best, year * 10000 + month * 100 + day);
    }
    return best;
}

// Takes the running hash and returns it extended, so calls can be chained over several pieces of
// text. The multiplication is meant to wrap around. The cast to unsigned keeps the result the same
// whether or not `char` is signed.
std::uint64_t fnv1a64(std::uint64_t hash, std::string_view text) {
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

const char* const notALibrary = " ist keine Normaris-Bibliothek oder beschädigt";


}  // namespace

// The latest date over all matching entries wins, whatever their order. Without any readable date
// the result is empty.
std::string newestAmendment(const StatuteFile& file) {
    int best = 0;
    for (const MetadataEntry& entry : file.metadata)
        // Amendments "noch nicht berücksichtigt" (Änderung durch) are not
        // in the text, so they do not date it.
        if (entry.term == "Zuletzt geändert durch" || entry.term == "Stand" || entry.term == "Neugefasst durch")
            best = std::max(best, latestDate(entry.value));
    if (best == 0)
        return {};
    char iso[16];
    // Takes the number apart again: 20220301 gives 2022, then 202203 % 100 = 3, then 1, written as
    // "2022-03-01".
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", best / 10000, best / 100 % 100, best % 100);
    return iso;
}

// A given `stand` goes before the computed date and is used as it is written. With neither, the
// text is just "Bundesrecht".
std::string editionText(const std::string& newestIsoDate, const std::string& stand) {
    std::string date = !stand.empty() ? stand : newestIsoDate.empty() ? std::string() : germanDate(newestIsoDate);
    std::string text = "Bundesrecht";
    if (!date.empty())
        text += ", Stand " + date;
    return text;
}

std::uint64_t visibleDigest(std::string_view title, const std::string& html) {
    // Read as the synopsis reads it, so that a topic counts as changed exactly
    // when its synopsis shows something: a new paragraph break is a change.
    std::uint64_t hash = fnv1a64(14695981039346656037ull, title);
    for (const std::string& block : textBlocks(html)) {
        // The line break marks where a block begins. Without it the blocks "ab", "c" and "a", "bc"
        // would give the same digest, and a moved paragraph break would go unnoticed.
        hash = fnv1a64(hash, std::string_view("\n", 1));
        hash = fnv1a64(hash, block);
    }
    return hash;
}

namespace {

using build::Statement;

// The tables every library has, its version and identity; false for a file
// that lacks one of the tables.
bool readHeader(sqlite3* db, std::string& libraryVersion, std::string& libraryIdentity) {
    for (const char* table : {"version", "topics", "topic_ids", "printgroup"}) {
        Statement has(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        if (!has.bind(1, std::string(table)).step())
            return false;
    }
    {
        Statement version(db, "SELECT ver FROM version");
        if (version.step())
            libraryVersion = version.text(0);
    }
    {
        // This table is optional. Without it the identity stays empty, and checkRelated then
        // judges by the shared topics instead.
        Statement has(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'edition_info'");
        if (has.step()) {
            Statement identity(db, "SELECT value FROM edition_info WHERE key = 'library'");
            if (identity.step())
                libraryIdentity = identity.text(0);
        }
    }
    return true;
}

// Each topic's statute: the text id of the first topic of its print group.
std::unordered_map<long long, std::string> statutesOf(sqlite3* db) {
    // The overview of a statute is the first topic of its print group.
    std::unordered_map<long long, std::string> textIds;
    {
        Statement ids(db, "SELECT topicID, topic_textID FROM topic_ids");
        while (ids.step())
            textIds.emplace(ids.integer(0), ids.text(1));
    }
    std::unordered_map<long long, std::string> statuteOf;
    {
        // A topic in several print groups keeps the one with the lowest rowid, because emplace
        // does not replace an entry. If the first topic of that group has no text id, the next
        // group is tried. Topics left without an entry get an empty statute.
        Statement groups(db,
                         "SELECT p.topicID, (SELECT MIN(q.topicID) FROM printgroup AS q WHERE q.printgroup = "
                         "p.printgroup) FROM printgroup AS p ORDER BY p.rowid");
        while (groups.step()) {
            auto first = textIds.find(groups.integer(1));
            if (first != textIds.end())
                statuteOf.emplace(groups.integer(0), first->second);
        }
    }
    return statuteOf;
}

// The digest of every topic's visible text; false where a topic is damaged.
bool readDigests(sqlite3* db, unsigned threads, const std::unordered_map<long long, std::string>& statuteOf,
                 std::unordered_map<std::string, PreviousEdition::Topic>& topics) {
    // Digests in batches, the inflating and word taking on all threads.
    struct Row {
        std::string textId;
        std::string title;
        std::string packed;
        long long length = 0;
        long long topicId = 0;
        std::uint64_t digest = 0;
        // Set by the worker that holds this row and read only after all workers have been joined.
        bool damaged = false;
    };
    // Zero threads count as one, the calling thread.
    const unsigned workers = std::max(1u, threads);
    Statement rows(db,
                   "SELECT i.topic_textID, t.topic_title, t.topic, t.length, i.topicID FROM topic_ids AS i "
                   "JOIN topics AS t ON t.rowid = i.topicID");
    bool more = true;
    while (more) {
        std::vector<Row> batch;
        // The size is tested before stepping. The other way round, a full batch would step to one
        // more row and lose it. Only the calling thread reads from the database, and the batch
        // size limits how many packed texts are in memory at once.
        while (batch.size() < 4096 && (more = rows.step())) {
            Row row;
            row.textId = rows.text(0);
            row.title = rows.text(1);
            int size = 0;
            // SQLite keeps this memory valid only until the next step, so the bytes are copied
            // into the row.
            const void* data = rows.blob(2, size);
            if (data && size > 0)
                row.packed.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
            row.length = rows.integer(3);
            row.topicId = rows.integer(4);
            batch.push_back(std::move(row));
        }
        // Hands each index to exactly one worker. As a worker writes only to the row it drew, and
        // the batch does not grow meanwhile, no lock is needed.
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            // Declared outside the loop, so each worker has its own buffers and uses them again
            // for row after row.
            std::string html, reason;
            for (std::size_t i = next++; i < batch.size(); i = next++) {
                Row& row = batch[i];
                if (!build::inflateExact(row.packed.data(), static_cast<int>(row.packed.size()), row.length, html,
                                         reason)) {
                    row.damaged = true;
                    continue;
                }
                row.digest = visibleDigest(row.title, html);
            }
        };
        std::vector<std::thread> pool;
        // Counts from 1 because the calling thread works too. A batch of 64 rows or fewer is done
        // by that thread alone.
        for (unsigned t = 1; t < workers && batch.size() > 64; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& thread : pool)
            thread.join();
        for (Row& row : batch) {
            // One damaged topic rejects the whole edition: the constructor turns this false into
            // an ImportError.
            if (row.damaged)
                return false;
            PreviousEdition::Topic topic;
            topic.digest = row.digest;
            if (auto statute = statuteOf.find(row.topicId); statute != statuteOf.end())
                topic.statute = statute->second;
            topics.emplace(std::move(row.textId), std::move(topic));
        }
    }
    return true;
}

}  // namespace

// Either completes with all digests loaded or throws an ImportError whose message names the file.
// The connection is a member because stored() reads from it later.
PreviousEdition::PreviousEdition(const fs::path& path, unsigned threads) : m_path(path) {
    const std::string name = "Die frühere Ausgabe " + path.string();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw ImportError(name + " gibt es nicht");
    try {
        m_connection.emplace(path, SQLITE_OPEN_READONLY);
    } catch (const build::SqliteError&) {
        throw ImportError(name + " kann nicht geöffnet werden");
    }
    sqlite3* const db = m_connection->handle();
    // A damaged or foreign file fails somewhere below; every failure is the
    // same message.
    try {
        // The header check must come first, since the other two functions query the tables it
        // looks for.
        if (!readHeader(db, m_version, m_identity) || !readDigests(db, threads, statutesOf(db), m_topics))
            throw ImportError(name + notALibrary);
    } catch (const build::SqliteError&) {
        throw ImportError(name + notALibrary);
    }
    // An empty library has to be refused here: without an identity it would pass checkRelated,
    // where 0 shared of 0 topics is not too few.
    if (m_topics.empty())
        throw ImportError(name + " enthält keine Themen");
}

// The stored query goes before the connection it was prepared on.
PreviousEdition::~PreviousEdition() = default;

// Refuses an earlier library that is not an edition of the same one. If it carries an identity,
// that alone decides; otherwise the topics the two have in common do.
void PreviousEdition::checkRelated(const std::string& identity, const std::vector<std::string>& newIds) const {
    const std::string refused = "Die frühere Ausgabe " + m_path.string() + " ist eine andere Bibliothek (\xE2\x80\x9E" +
                                m_version + "\xE2\x80\x9C), keine frühere Ausgabe dieser";
    if (!m_identity.empty()) {
        if (m_identity != identity)
            throw ImportError(refused);
        return;
    }
    // Every library has a start page; it tells nothing.
    std::size_t shared = 0;
    for (const std::string& id : newIds)
        if (id != startTopicId)
            shared += m_topics.count(id);
    // At least a quarter of the earlier topics must occur again. Of 1000 topics, 250 shared ones
    // are enough (250 * 4 = 1000), while 249 give 996 and are refused.
    if (shared * 4 < m_topics.size())
        throw ImportError(refused);
}

// Fetches the earlier text still packed, together with its length and title, so that write can
// pass it on without inflating it. An unknown id gives an empty result. The query is created on
// first use and shared by all calls, so calls must not overlap.
PreviousEdition::Stored PreviousEdition::stored(const std::string& textId) const {
    // Once for the thousands of rows of an import.
    if (!m_storedQuery)
        m_storedQuery = std::make_unique<build::Statement>(
            m_connection->handle(),
            "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t ON t.rowid = "
            "i.topicID WHERE i.topic_textID = ?;");
    build::Statement& q = *m_storedQuery;
    // SQLite refuses to bind to a statement that has been stepped and not reset, and the previous
    // call left this one on its row.
    q.reset();
    Stored out;
    if (!q.bind(1, textId).step())
        return out;
    int size = 0;
    const void* data = q.blob(0, size);
    if (data && size > 0)
        out.packed.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    out.length = q.integer(1);
    out.title = q.text(2);
    return out;
}

// Compares one topic of the new edition with the earlier one; an unchanged topic leaves no row.
// The digest must be made as visibleDigest makes it, since the earlier digests come from there.
void EditionChanges::topic(const std::string& textId, std::uint64_t digest, const std::string& statute) {
    // The running hash takes in ids and digests in the order of the calls, so the same topics in
    // another order give another stamp. This happens before the early return because write stores
    // the stamp even without an earlier edition.
    m_contents = fnv1a64(m_contents, textId);
    m_contents = fnv1a64(m_contents, std::string_view(reinterpret_cast<const char*>(&digest), sizeof digest));
    if (!m_previous)
        return;
    // Noted for unchanged topics too, or write would list them as gone.
    m_seen.emplace(textId, true);
    auto earlier = m_previous->topics().find(textId);
    if (earlier == m_previous->topics().end()) {
        m_rows.push_back({textId, "new", statute});
        ++added;
    } else if (earlier->second.digest != digest) {
        m_rows.push_back({textId, "changed", statute});
        ++changed;
    }
}

// To be called once, after the last call of topic: it creates its tables and adds the gone topics
// to the collected rows.
void EditionChanges::write(sqlite3* db, const std::string& identity, const std::string& edition) {
    using build::Statement;
    build::execute(db, "CREATE TABLE edition_info(key TEXT PRIMARY KEY, value TEXT)");
    {
        Statement info(db, "INSERT INTO edition_info(key, value) VALUES(?, ?)");
        info.bind(1, std::string("library")).bind(2, identity).run();
        info.bind(1, std::string("edition")).bind(2, edition).run();
        // Two editions may bear the same name; notes tell them apart by what
        // they hold.
        char stamp[24];
        // Sixteen hexadecimal digits and the closing zero fit well within the 24 bytes.
        std::snprintf(stamp, sizeof stamp, "%016llx", static_cast<unsigned long long>(m_contents));
        info.bind(1, std::string("stamp")).bind(2, std::string(stamp)).run();
        if (m_previous)
            info.bind(1, std::string("previous")).bind(2, m_previous->version()).run();
    }
    // Without an earlier edition the table edition_changes is not created at all. changesCommand
    // relies on that to tell "not compared" from "nothing changed".
    if (!m_previous)
        return;
    // Gone: every earlier topic this edition has not written, in a fixed order.
    std::vector<std::pair<std::string, std::string>> goneTopics;
    for (const auto& [id, topic] : m_previous->topics())
        if (!m_seen.count(id))
            goneTopics.emplace_back(id, topic.statute);
    // The earlier topics come from an unordered map. Sorting makes the rows come out in the same
    // order on every run.
    std::sort(goneTopics.begin(), goneTopics.end());
    // The statute is the one the topic had in the earlier edition, since the new one no longer has
    // the topic.
    for (auto& [id, statute] : goneTopics)
        m_rows.push_back({id, "gone", statute});
    gone = goneTopics.size();

    build::execute(db,
                   "CREATE TABLE edition_changes(topic_textID TEXT PRIMARY KEY, status TEXT NOT NULL, statute TEXT, "
                   "earlier_title TEXT, earlier_topic BLOB, earlier_length INTEGER)");
    Statement insert(db,
                     "INSERT INTO edition_changes(topic_textID, status, statute, earlier_title, earlier_topic, "
                     "earlier_length) VALUES(?, ?, ?, ?, ?, ?)");
    for (const Row& row : m_rows) {
        insert.bind(1, row.textId).bind(2, std::string(row.status)).bind(3, row.statute);
        // Of "new", "changed" and "gone" only the first begins with "n", and only it has no
        // earlier text. The nulls are bound explicitly because SQLite keeps bindings across a
        // reset, so the values of the row before would otherwise be stored again.
        if (row.status[0] == 'n') {
            insert.bindNull(4).bindNull(5).bindNull(6);
        } else {
            // Title, packed text and length are copied into the new file, so the earlier text can
            // be had without the earlier library.
            PreviousEdition::Stored earlier = m_previous->stored(row.textId);
            insert.bind(4, earlier.title)
                .bindBlob(5, earlier.packed.data(), earlier.packed.size())
                .bind(6, earlier.length);
        }
        insert.run();
    }
    build::execute(db, "CREATE INDEX edition_changes_by_statute ON edition_changes(statute)");
}

// Returns 2 for a wrong call, 1 when the library is absent, unreadable or has no record of
// changes, and 0 otherwise.
int changesCommand(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: normaris-build changes BIBLIOTHEK.dat\n"
                     "  eine Zeile je geändertem Thema: Status (neu, geändert, entfallen), Kennung, Titel\n";
        return 2;
    }
    const fs::path path = argv[1];
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        std::cerr << "Die Bibliothek " << path.string() << " gibt es nicht\n";
        return 1;
    }
    std::optional<build::Connection> connection;
    try {
        connection.emplace(path, SQLITE_OPEN_READONLY);
    } catch (const build::SqliteError&) {
        std::cerr << "Die Bibliothek " << path.string() << " kann nicht geöffnet werden\n";
        return 1;
    }
    sqlite3* const db = connection->handle();
    int exitCode = 0;
    try {
        using build::Statement;
        Statement has(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'edition_changes'");
        if (!has.step()) {
            std::cerr << "Die Bibliothek " << path.string()
                      << " verzeichnet keine Änderungen (beim Import ohne --previous gebaut)\n";
            return 1;
        }
        std::string previous;
        {
            Statement info(db, "SELECT value FROM edition_info WHERE key = 'previous'");
            if (info.step())
                previous = info.text(0);
        }
        // A topic that still exists is listed with its present title. For one that is gone the
        // inner query finds nothing, and the title stored from the earlier edition is used.
        Statement rows(db,
                       "SELECT c.status, c.topic_textID, COALESCE((SELECT t.topic_title FROM topic_ids AS i JOIN "
                       "topics AS t ON t.rowid = i.topicID WHERE i.topic_textID = c.topic_textID), c.earlier_title) "
                       "FROM edition_changes AS c ORDER BY c.topic_textID");
        std::map<std::string, std::size_t> counts;
        std::string line;
        while (rows.step()) {
            const std::string status = rows.text(0);
            // Any status other than "new" and "changed" is shown and counted as gone.
            const char* german = status == "new" ? "neu" : status == "changed" ? "geändert" : "entfallen";
            ++counts[german];
            std::string id = rows.text(1);
            AnsiToUtf8(id);
            line = german;
            line += '\t';
            line += id;
            line += '\t';
            line += rows.text(2);
            line += '\n';
            // The rows go to standard output and the totals to standard error, so a redirected
            // list holds nothing but topics.
            std::fputs(line.c_str(), stdout);
        }
        // Looking up a status that did not occur adds it with 0, so all three totals can be
        // printed without a check.
        std::fprintf(stderr, "%zu neu, %zu geändert, %zu entfallen gegenüber \xE2\x80\x9E%s\xE2\x80\x9C\n",
                     counts["neu"], counts["geändert"], counts["entfallen"], previous.c_str());
    } catch (const build::SqliteError&) {
        std::cerr << "Die Bibliothek " << path.string() << " ist beschädigt\n";
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace normaris::import

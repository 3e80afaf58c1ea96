/*
 * Builds a library as one SQLite database from topics, categories, images, resources and PDFs that
 * the caller adds one after the other. Rows go straight into a temporary file beside the output,
 * while faults in the data are collected as problems so that one run can report many. Parents and
 * links may name things added later, because they wait in temp tables until finish; categories
 * must come before the topics that use them. finish builds the indexes, runs the remaining checks
 * and, if there are no problems, completes the tables and renames the file into place.
 */
#include "tools/build/LibraryWriter.h"

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "store/Settings.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "tools/build/CitedByTable.h"
#include "tools/build/Html.h"
#include "tools/build/LibraryWriterFulltext.h"
#include "tools/build/Sqlite.h"
#include "tools/build/Text.h"
#include "tools/build/TitleIndex.h"

namespace fs = std::filesystem;

namespace normaris::build {

// ---------------------------------------------------------------- messages

std::string Problem::format() const {
    if (where.file.empty())
        return text;
    if (where.line > 0)
        return where.file + ":" + std::to_string(where.line) + ": " + text;
    return where.file + ": " + text;
}

namespace {

// The break goes in front of each entry but the first, so the text has neither a leading nor a
// trailing newline.
std::string joinProblems(const std::vector<Problem>& problems) {
    std::string text;
    for (const Problem& p : problems) {
        if (!text.empty())
            text += '\n';
        text += p.format();
    }
    return text;
}

}  // namespace

// The base class is initialised before the member, so joinProblems still reads the full list
// before it is moved into m_problems.
BuildError::BuildError(std::vector<Problem> problems)
    : std::runtime_error(joinProblems(problems)), m_problems(std::move(problems)) {}

// ---------------------------------------------------------------- id rules

using text::startsWithNoCase;

namespace {

// Shared part of the id rules: characters that a normaris:// URL cannot carry.
std::string characterProblem(const std::vector<char32_t>& points) {
    // The first bad character decides the answer. The result is only the second half of a
    // sentence; the callers put "Die Kennung " or "Der Name " in front, and an empty string means
    // no fault.
    for (char32_t cp : points) {
        switch (cp) {
        case '/':
        case '?':
        case '#':
        case '%':
            // The four characters that reach this line are ASCII, so the cast to char loses
            // nothing.
            return std::string("enthält das Zeichen '") + static_cast<char>(cp) + "'";
        case '\\':  // the browser turns it into '/'
            return "enthält das Zeichen '\\'";
        case ' ':
        case 0xA0:
            return "enthält ein Leerzeichen";
        default:
            break;
        }
        // These are code points, not Windows-1252 bytes. The euro sign is U+20AC and passes here,
        // although it becomes byte 0x80 when converted.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            return "enthält ein Steuerzeichen";
        // Includes the zero-width space U+200B, which nobody would see in a message or a file
        // name.
        if (cp == 0x2028 || cp == 0x2029 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x3000 || cp == 0x202F)
            return "enthält ein Leerzeichen";
    }
    return {};
}

}  // namespace

// Returns an empty string for a usable id, otherwise the reason as a German sentence without a
// full stop. The order matters: the id must be known to be valid UTF-8 before it is split into
// code points.
std::string textIdProblem(const std::string& textId) {
    if (textId.empty())
        return "Die Kennung ist leer";
    if (!isValidUtf8(textId))
        return "Die Kennung ist kein gültiges UTF-8";
    std::vector<char32_t> points = codePoints(textId);
    // Counts characters, not bytes: an id of 20 umlauts takes 40 bytes in UTF-8 and is still
    // accepted.
    if (points.size() > 20)
        return "Die Kennung ist länger als 20 Zeichen";
    std::string chars = characterProblem(points);
    if (!chars.empty())
        return "Die Kennung " + chars;
    // The converted text is thrown away here. addTopic converts again and ignores the return
    // value, relying on this test having passed.
    std::string ansiId;
    if (!toWindows1252(textId, ansiId))
        return "Die Kennung enthält Zeichen, die es in Windows-1252 nicht gibt";
    // Upper and lower case count alike, so "PDF7" is refused as well as "pdf7". Only the beginning
    // matters; "apdf" passes.
    if (startsWithNoCase(textId, "pdf"))
        return "Die Kennung beginnt mit \"pdf\" und würde als Verweis auf ein PDF gelesen";
    if (startsWithNoCase(textId, "execute"))
        return "Die Kennung beginnt mit \"execute\" und würde als Programmaufruf gelesen";
    return {};
}

// The rule for images, resources and PDFs alike: up to 100 characters and no reserved beginnings.
// stagePdf builds a file name from the checked name, so the ban on '/' also keeps a name from
// adding a folder level to that path.
std::string resourceIdProblem(const std::string& id) {
    if (id.empty())
        return "Der Name ist leer";
    if (!isValidUtf8(id))
        return "Der Name ist kein gültiges UTF-8";
    std::vector<char32_t> points = codePoints(id);
    if (points.size() > 100)
        return "Der Name ist länger als 100 Zeichen";
    std::string chars = characterProblem(points);
    if (!chars.empty())
        return "Der Name " + chars;
    std::string ansiId;
    if (!toWindows1252(id, ansiId))
        return "Der Name enthält Zeichen, die es in Windows-1252 nicht gibt";
    return {};
}

// ---------------------------------------------------------------- writer

namespace {

// Ids and keywords are stored in Windows-1252, titles in UTF-8; a lookup by id must convert its
// key first. The TEMP tables belong to the connection and vanish when it closes, so the file that
// is handed out does not contain them.
constexpr const char* schemaSql = R"sql(
CREATE TABLE version(ver TEXT);
CREATE TABLE topics(topicID INTEGER NOT NULL, topic_title TEXT NOT NULL, length INTEGER NOT NULL,
                    topic BLOB NOT NULL);
CREATE TABLE topic_ids(topicID INTEGER PRIMARY KEY, topic_textID TEXT NOT NULL UNIQUE);
CREATE TABLE images(imageID TEXT PRIMARY KEY, image BLOB NOT NULL, length INTEGER NOT NULL);
CREATE TABLE resources(resourceID TEXT PRIMARY KEY, resource BLOB NOT NULL, length INTEGER NOT NULL);
CREATE TABLE keywords(keywordID INTEGER PRIMARY KEY, keyword TEXT NOT NULL UNIQUE);
CREATE TABLE topic_keywords(topicID INTEGER NOT NULL, keywordID INTEGER NOT NULL);
CREATE TABLE categories(categoryID INTEGER PRIMARY KEY, title TEXT NOT NULL, type TEXT NOT NULL);
CREATE TABLE topic_categories(topicID INTEGER NOT NULL, categoryID INTEGER NOT NULL, listtitle TEXT NOT NULL);
CREATE TABLE navigation(topicID INTEGER PRIMARY KEY, parent_topicID INTEGER, level INTEGER, level_order INTEGER);
CREATE TABLE printgroup(printgroup INTEGER NOT NULL, topicID INTEGER NOT NULL);

CREATE TEMP TABLE origins(topicID INTEGER PRIMARY KEY, file TEXT, line INTEGER);
CREATE TEMP TABLE links(topicID INTEGER, kind INTEGER, target TEXT, value TEXT, line INTEGER);
CREATE TEMP TABLE parents(topicID INTEGER PRIMARY KEY, parent TEXT, line INTEGER);
CREATE TEMP TABLE pdfs(name TEXT PRIMARY KEY);
)sql";

// Built after the bulk load; each serves one of the viewer's queries.
constexpr const char* indexSql = R"sql(
-- topicID is written equal to the rowid but is no alias of it: a join on
-- topicID reads the titles from this index, some sixty to a page, instead
-- of one leaf page of compressed text per title; a join on the rowid still
-- goes straight to the row.
CREATE INDEX topics_titles ON topics(topicID, topic_title);
CREATE INDEX topic_keywords_by_keyword ON topic_keywords(keywordID, topicID);
CREATE INDEX topic_keywords_by_topic ON topic_keywords(topicID);
CREATE INDEX categories_by_type ON categories(type, categoryID);
CREATE INDEX topic_categories_by_category ON topic_categories(categoryID);
CREATE INDEX topic_categories_by_topic ON topic_categories(topicID);
CREATE INDEX navigation_by_level ON navigation(level, level_order);
CREATE INDEX printgroup_by_topic ON printgroup(topicID, printgroup);
CREATE INDEX printgroup_by_group ON printgroup(printgroup, topicID);
)sql";

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

constexpr const char* packingFailed = "zlib: Daten konnten nicht gepackt werden";

}  // namespace

// Holds the state of one build. From open until finish or cleanup, db is an open connection with a
// transaction running on the file at tempPath; the path in output is not touched before the final
// rename.
struct LibraryWriter::Impl {
    fs::path output;
    fs::path tempPath;
    fs::path pdfFolder;
    fs::path pdfStaging;
    WriterOptions options;
    sqlite3* db = nullptr;
    // Set once the library is in place under its final name. The destructor then leaves everything
    // alone, and finish refuses to run again.
    bool finished = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // A single entry is enough to make finish fail, so code that records a problem may carry on
    // with incomplete or odd data: it is not published.
    std::vector<Problem> problems;
    std::string version;
    bool versionSet = false;

    // Topic numbers follow the order of adding. The link report and the check for double positions
    // rely on that to name the later topic after the earlier one.
    long long nextTopicId = 1;
    long long nextCategoryId = 1;
    long long nextPrintGroup = 1;
    struct Category {
        long long id;
        SourceLocation where;
    };
    // Maps the caller's key to the number in the database. The key itself is not stored there.
    std::map<std::string, Category> categories;
    std::map<std::string, long long> printGroups;
    // Highest position used so far on each level, from which automatic positions are counted on.
    std::map<int, int> levelMaximum;
    // Where each id was first added. The maps find duplicates, and their growth tells the add
    // methods whether an item was accepted.
    std::map<std::string, SourceLocation> images, resources, pdfs;

    BuildSummary summary;

    // Prepared once in open and reused for each row. A statement added here must also go into the
    // list in closeStatements, or the close in finish fails.
    Statement insertTopic, insertTopicId, findTopicId, insertOrigin, findOrigin, insertNavigation, insertParent,
        insertKeyword, findKeyword, insertTopicKeyword, insertCategory, insertTopicCategory, insertPrintGroup,
        insertLink, insertImage, insertResource, insertPdf;
    std::unique_ptr<FulltextIndexer> fulltext;
    std::unique_ptr<CitedByTable> citedBy;

    void problem(const SourceLocation& where, std::string text) { problems.push_back({where, std::move(text)}); }

    // The stages of addTopic after the topic's own rows (links that lead
    // nowhere become problems).
    void writeContents(const TopicRecord& topic, long long topicId);
    void writeKeywords(const TopicRecord& topic, long long topicId);
    void writeCategories(const TopicRecord& topic, long long topicId);
    void writeLinks(const PreparedTopic& prepared, long long topicId);

    // Creates the temporary database and prepares the statements, or throws BuildError with
    // nothing left open. The file sits in the output's own folder, so the rename at the end stays
    // within one file system.
    void open() {
        fs::path folder = output.parent_path();
        if (folder.empty())
            folder = ".";
        std::error_code ec;
        // An error is not looked at here, because mkstemp then fails in the missing folder and
        // reports it.
        fs::create_directories(folder, ec);
        // For an output of "x/lib.db" the pattern is "x/.lib.db.XXXXXX", a hidden file next to it.
        std::string pattern = (folder / ("." + output.filename().string() + ".XXXXXX")).string();
        // mkstemp replaces the six X in the string itself, so pattern holds the real name
        // afterwards. It also creates the file, which is why the open below can do without the
        // CREATE flag: SQLite takes an empty file as a new database.
        int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw BuildError({{{output.string(), 0}, "Die Ausgabedatei kann nicht angelegt werden"}});
        ::close(fd);
        // Set before the database is opened, so that cleanup can remove the file if opening fails.
        tempPath = pattern;
        if (sqlite3_open_v2(tempPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a connection even when opening fails, and the message lives
            // in it. It has to be copied before cleanup closes the connection.
            std::string message = db ? sqlite3_errmsg(db) : "";
            cleanup();
            throw BuildError({{{output.string(), 0}, "Die Ausgabedatei kann nicht geöffnet werden: " + message}});
        }
        try {
            // The file is thrown away on any failure, so no journal is needed.
            execute(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=FILE;"
                        "PRAGMA cache_size=-16384;");
            // The full-shadow-table copy at finish writes the module's own tables.
            sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
            execute(db, schemaSql);
            execute(db, fulltextTableSql(options.fulltextForm));
            fulltext = std::make_unique<FulltextIndexer>(tempPath.string() + "-volltext", options.fulltextForm);
            // One transaction spans the whole load and ends with the COMMIT in finish. Otherwise
            // each insert would be a transaction of its own, which is far slower.
            execute(db, "BEGIN");
            // The number ?1 is used for both rowid and topicID, which keeps the two equal. The
            // title is therefore parameter 2, not 3.
            insertTopic = Statement(
                db, "INSERT INTO topics(rowid, topicID, topic_title, length, topic) VALUES(?1,?1,?2,?3,?4)");
            insertTopicId = Statement(db, "INSERT INTO topic_ids(topicID, topic_textID) VALUES(?,?)");
            findTopicId = Statement(db, "SELECT topicID FROM topic_ids WHERE topic_textID = ?");
            insertOrigin = Statement(db, "INSERT INTO temp.origins(topicID, file, line) VALUES(?,?,?)");
            findOrigin = Statement(db, "SELECT file, line FROM temp.origins WHERE topicID = ?");
            // The parent stays NULL for now, since it may not have been added yet; finish fills it
            // in.
            insertNavigation = Statement(
                db, "INSERT INTO navigation(topicID, parent_topicID, level, level_order) VALUES(?,NULL,?,?)");
            insertParent = Statement(db, "INSERT INTO temp.parents(topicID, parent, line) VALUES(?,?,?)");
            insertKeyword = Statement(db, "INSERT OR IGNORE INTO keywords(keyword) VALUES(?)");
            findKeyword = Statement(db, "SELECT keywordID FROM keywords WHERE keyword = ?");
            insertTopicKeyword = Statement(db, "INSERT INTO topic_keywords(topicID, keywordID) VALUES(?,?)");
            insertCategory = Statement(db, "INSERT INTO categories(categoryID, title, type) VALUES(?,?,?)");
            insertTopicCategory =
                Statement(db, "INSERT INTO topic_categories(topicID, categoryID, listtitle) VALUES(?,?,?)");
            insertPrintGroup = Statement(db, "INSERT INTO printgroup(printgroup, topicID) VALUES(?,?)");
            insertLink = Statement(db, "INSERT INTO temp.links(topicID, kind, target, value, line) VALUES(?,?,?,?,?)");
            insertImage = Statement(db, "INSERT INTO images(imageID, image, length) VALUES(?,?,?)");
            insertResource = Statement(db, "INSERT INTO resources(resourceID, resource, length) VALUES(?,?,?)");
            insertPdf = Statement(db, "INSERT INTO temp.pdfs(name) VALUES(?)");
            if (options.citedBy)
                citedBy = std::make_unique<CitedByTable>(db);
        } catch (const SqliteError& e) {
            // When this is thrown out of the constructor, the destructor of LibraryWriter does not
            // run, so the temporary file has to be removed here.
            cleanup();
            throw BuildError({{{output.string(), 0}, e.what()}});
        }
    }

    // Replaces each statement by an empty one. This must happen before the connection is closed,
    // because sqlite3_close refuses while prepared statements are left.
    void closeStatements() {
        citedBy.reset();
        for (Statement* s : {&insertTopic, &insertTopicId, &findTopicId, &insertOrigin, &findOrigin, &insertNavigation,
                             &insertParent, &insertKeyword, &findKeyword, &insertTopicKeyword, &insertCategory,
                             &insertTopicCategory, &insertPrintGroup, &insertLink, &insertImage,
                             &insertResource, &insertPdf})
            *s = Statement();
    }

    // Gives up the build: closes the connection and deletes the temporary file and the PDF folder
    // in progress. It may run more than once, since db and both paths are cleared after use.
    // Errors while deleting are ignored because the caller is already reporting a failure or being
    // destroyed.
    void cleanup() noexcept {
        fulltext.reset();
        closeStatements();
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        std::error_code ec;
        if (!tempPath.empty())
            fs::remove(tempPath, ec);
        if (!pdfStaging.empty())
            fs::remove_all(pdfStaging, ec);
        tempPath.clear();
        pdfStaging.clear();
    }

    SourceLocation originOf(long long topicId) {
        findOrigin.bind(1, topicId);
        SourceLocation where;
        if (findOrigin.step()) {
            where.file = findOrigin.text(0);
            where.line = static_cast<int>(findOrigin.integer(1));
        }
        // The columns are copied into where first; after the reset they can no longer be read.
        // Without the reset, the next bind on this statement would fail.
        findOrigin.reset();
        return where;
    }

    // Gives an empty string if no file is known, and the callers then leave out the "(zuerst in
    // ...)" part of their message.
    static std::string describe(const SourceLocation& where) {
        if (where.file.empty())
            return {};
        return where.line > 0 ? where.file + ":" + std::to_string(where.line) : where.file;
    }

    // Exact bytes, compressed, into a table of (id, blob, length).
    void addBlob(Statement& insert, std::map<std::string, SourceLocation>& seen, const char* what,
                 const std::string& id, const PackedBytes& bytes, const SourceLocation& where) {
        // The id is checked before it enters the map, so a refused id does not make a later one
        // look like a duplicate.
        std::string reason = resourceIdProblem(id);
        if (!reason.empty()) {
            problem(where, std::string(what) + " " + inQuotes(id) + ": " + reason);
            return;
        }
        // emplace leaves an existing entry as it is, so for a duplicate the iterator points to the
        // place of the first one. The first item is kept.
        auto [it, inserted] = seen.emplace(id, where);
        if (!inserted) {
            std::string first = describe(it->second);
            problem(where, std::string(what) + " " + inQuotes(id) + " gibt es zweimal" +
                               (first.empty() ? "" : " (zuerst in " + first + ")"));
            return;
        }
        // The return value can be ignored because resourceIdProblem has already tried this
        // conversion. The map is keyed by the UTF-8 id, the table by the Windows-1252 one.
        std::string ansiId;
        toWindows1252(id, ansiId);
        // Empty means that packing failed. Empty input does not end up here, as a zlib stream has
        // a header and a checksum even then.
        if (bytes.packed.empty()) {
            problem(where, std::string(what) + " " + inQuotes(id) + ": " + packingFailed);
            return;
        }
        insert.bind(1, ansiId)
            .bindBlob(2, bytes.packed.data(), bytes.packed.size())
            .bind(3, static_cast<long long>(bytes.length));
        insert.run();
    }

    // Writes the PDF into a staging folder next to the final one. finish moves it only once the
    // library itself is in place, so a failed build leaves the existing PDFs unchanged.
    void stagePdf(const std::string& name, const std::string& bytes, const SourceLocation& where) {
        std::string reason = resourceIdProblem(name);
        if (!reason.empty()) {
            problem(where, "PDF " + inQuotes(name) + ": " + reason);
            return;
        }
        auto [it, inserted] = pdfs.emplace(name, where);
        if (!inserted) {
            std::string first = describe(it->second);
            problem(where, "Das PDF " + inQuotes(name) + " gibt es zweimal" +
                               (first.empty() ? "" : " (zuerst in " + first + ")"));
            return;
        }
        // The folder is made for the first PDF only. An empty pdfStaging later tells finish that
        // there is nothing to move.
        if (pdfStaging.empty()) {
            fs::path parent = pdfFolder.parent_path();
            if (parent.empty())
                parent = ".";
            std::error_code ec;
            fs::create_directories(parent, ec);
            std::string pattern = (parent / ("." + pdfFolder.filename().string() + ".XXXXXX")).string();
            // As with mkstemp, the real name is written into pattern. pdfStaging is set only on
            // success, so after a failure the next PDF tries again.
            if (!mkdtemp(pattern.data())) {
                problem(where, "Der Zwischenordner für PDFs kann nicht angelegt werden: " + pattern);
                return;
            }
            pdfStaging = pattern;
        }
        std::ofstream out(pdfStaging / (name + ".pdf"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A stream that failed to open or to write stays in the failed state, so this one test
        // covers opening, writing and flushing.
        if (!out.flush()) {
            problem(where, "Das PDF " + inQuotes(name) + " kann nicht geschrieben werden");
            return;
        }
        std::string ansiName;
        toWindows1252(name, ansiName);
        // The name is needed only for the link check; the PDF itself does not go into the
        // database.
        insertPdf.bind(1, ansiName).run();
    }

    // Holds the checks that need the complete data. They add to problems and do not throw, so
    // finish can report their findings together with those from the add methods.
    void checkAtFinish() {
        if (options.checkLinks) {
            struct Check {
                TargetKind kind;
                const char* sql;
            };
            // Each query finds stored links of one kind whose target is not among the ids of that
            // kind. It selects the value as written in the HTML, because that is what the author
            // can search for.
            const Check checks[] = {
                {TargetKind::Topic, "SELECT l.topicID, l.value, l.line FROM temp.links AS l WHERE l.kind = ? AND "
                                    "NOT EXISTS (SELECT 1 FROM topic_ids WHERE topic_textID = l.target)"},
                {TargetKind::Image, "SELECT l.topicID, l.value, l.line FROM temp.links AS l WHERE l.kind = ? AND "
                                    "NOT EXISTS (SELECT 1 FROM images WHERE imageID = l.target)"},
                {TargetKind::Resource, "SELECT l.topicID, l.value, l.line FROM temp.links AS l WHERE l.kind = ? AND "
                                       "NOT EXISTS (SELECT 1 FROM resources WHERE resourceID = l.target)"},
                {TargetKind::Pdf, "SELECT l.topicID, l.value, l.line FROM temp.links AS l WHERE l.kind = ? AND "
                                  "NOT EXISTS (SELECT 1 FROM temp.pdfs WHERE name = l.target)"},
            };
            // The queries run kind by kind, so the findings are gathered first and then sorted by
            // topic and line. A missing PDF in topic 2 is thus reported before a missing image in
            // topic 3, although images are checked earlier.
            std::vector<std::pair<long long, Problem>> missing;
            for (const Check& check : checks) {
                Statement q(db, check.sql);
                q.bind(1, static_cast<int>(check.kind));
                while (q.step()) {
                    // The file comes from the topic's origin, while the line is then replaced by
                    // that of the link.
                    SourceLocation where = originOf(q.integer(0));
                    where.line = static_cast<int>(q.integer(2));
                    missing.push_back({q.integer(0), {where, describeMissing(check.kind, q.text(1))}});
                }
            }
            std::stable_sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second.where.line < b.second.where.line;
            });
            for (auto& m : missing)
                problems.push_back(std::move(m.second));

            Statement parents(db,
                              "SELECT p.topicID, p.parent, p.line FROM temp.parents AS p WHERE NOT EXISTS "
                              "(SELECT 1 FROM topic_ids WHERE topic_textID = p.parent) ORDER BY p.topicID");
            while (parents.step()) {
                SourceLocation where = originOf(parents.integer(0));
                if (parents.integer(2) > 0)
                    where.line = static_cast<int>(parents.integer(2));
                std::string parent = parents.text(1);
                AnsiToUtf8(parent);
                problem(where, "Das übergeordnete Thema " + inQuotes(parent) + " gibt es nicht");
            }
        }

        // Finds topics that share a level and a position. The condition on topicID gives each pair
        // once and blames the later topic; three topics on one position give three messages, for
        // the pairs 1-2, 1-3 and 2-3.
        Statement twice(db,
                        "SELECT a.topicID, b.topicID, a.level, a.level_order FROM navigation AS a JOIN navigation AS b "
                        "ON b.level = a.level AND b.level_order = a.level_order AND b.topicID > a.topicID "
                        "ORDER BY b.topicID");
        while (twice.step()) {
            SourceLocation first = originOf(twice.integer(0));
            SourceLocation where = originOf(twice.integer(1));
            std::string at = describe(first);
            problem(where, "Ebene " + std::to_string(twice.integer(2)) + ", Position " +
                               std::to_string(twice.integer(3)) + " ist schon vergeben" +
                               (at.empty() ? "" : " (in " + at + ")"));
        }

        // The fault belongs to no single source file, so it is reported with an empty location and
        // the message appears without a prefix.
        if (options.requireStartTopic) {
            findTopicId.bind(1, std::string(startTopicId));
            bool found = findTopicId.step();
            findTopicId.reset();
            if (!found)
                problem({}, std::string("Die Bibliothek hat kein Thema mit der Kennung ") + inQuotes(startTopicId) +
                                " (die Inhaltsseite)");
        }
    }
};

// Opens the temporary database at once and throws BuildError if that fails.
LibraryWriter::LibraryWriter(const fs::path& output, WriterOptions options) : d(std::make_unique<Impl>()) {
    d->output = output;
    d->options = std::move(options);
    // Reads d->options because the parameter has just been moved from. Without a folder of its
    // own, an output of "x/lib.db" puts the PDFs into "x/pdf".
    d->pdfFolder = d->options.pdfFolder.empty() ? output.parent_path() / "pdf" : d->options.pdfFolder;
    d->open();
}

// A writer destroyed without a successful finish discards its work, and a library already at the
// output path stays as it was. After a failed finish, cleanup has run before and finds nothing
// more to do.
LibraryWriter::~LibraryWriter() {
    if (!d->finished)
        d->cleanup();
}

// The last call counts. If it is never called, finish writes an empty version.
void LibraryWriter::setDataVersion(const std::string& version) {
    if (!isValidUtf8(version))
        d->problem({}, "Die Datenversion ist kein gültiges UTF-8");
    d->version = version;
    d->versionSet = true;
}

// The key serves only for references from topics, which are looked up as soon as a topic is added.
void LibraryWriter::addCategory(const CategoryRecord& category) {
    if (category.key.empty()) {
        d->problem(category.where, "Die Kategorie hat keinen Schlüssel");
        return;
    }
    if (category.type != "g" && category.type != "n") {
        d->problem(category.where, "Die Kategorie " + inQuotes(category.key) + " hat den Typ " + inQuotes(category.type) +
                                       "; erlaubt sind \"g\" (Gesetze) und \"n\" (BGBl/LGBl)");
        return;
    }
    // Does not return, so that a duplicate key is still noticed in the same run.
    if (!isValidUtf8(category.title))
        d->problem(category.where, "Der Titel der Kategorie " + inQuotes(category.key) + " ist kein gültiges UTF-8");
    auto [it, inserted] = d->categories.emplace(category.key, Impl::Category{d->nextCategoryId, category.where});
    if (!inserted) {
        std::string first = Impl::describe(it->second.where);
        d->problem(category.where, "Die Kategorie " + inQuotes(category.key) + " gibt es zweimal" +
                                       (first.empty() ? "" : " (zuerst in " + first + ")"));
        return;
    }
    try {
        d->insertCategory.bind(1, d->nextCategoryId).bind(2, category.title).bind(3, category.type).run();
    } catch (const SqliteError& e) {
        d->problem(category.where, e.what());
    }
    // Only a new key uses up a number. It is used up even if the insert failed, because the map
    // already holds it.
    ++d->nextCategoryId;
    ++d->summary.categories;
}

void LibraryWriter::addTopic(const TopicRecord& topic) { addTopic(prepareTopic(topic)); }

void LibraryWriter::Impl::writeContents(const TopicRecord& topic, long long topicId) {
    const SourceLocation& where = topic.where;
    const std::string& id = topic.textId;
    if (topic.inContents) {
        int order = topic.levelOrder;
        if (topic.level < 0)
            problem(where, "Die Ebene von " + inQuotes(id) + " ist negativ");
        // The marker for an automatic position is tested first, so it is not mistaken for a bad
        // value. After positions 1 and 5 on a level the next automatic one is 6; on an unused
        // level it is 1.
        if (order == autoLevelOrder) {
            auto it = levelMaximum.find(topic.level);
            order = it == levelMaximum.end() ? 1 : it->second + 1;
        } else if (order < 0) {
            problem(where, "Die Position von " + inQuotes(id) + " ist negativ");
        }
        // try_emplace starts a new level with this position and otherwise returns the stored
        // maximum. An explicit 2 after a 5 therefore leaves the maximum at 5. A given position
        // that is already taken is found in checkAtFinish.
        int& maximum = levelMaximum.try_emplace(topic.level, order).first->second;
        maximum = std::max(maximum, order);
        insertNavigation.bind(1, topicId).bind(2, topic.level).bind(3, order).run();
        if (!topic.parentId.empty()) {
            std::string ansiParent;
            if (!toWindows1252(topic.parentId, ansiParent))
                ansiParent = topic.parentId;  // reported as missing at finish
            // Stored by name, as the parent may be added after its child.
            insertParent.bind(1, topicId).bind(2, ansiParent).bind(3, where.line).run();
        }
    } else if (!topic.parentId.empty()) {
        problem(where, "Das Thema " + inQuotes(id) + " hat ein übergeordnetes Thema, steht aber nicht im Inhalt");
    }
}

void LibraryWriter::Impl::writeKeywords(const TopicRecord& topic, long long topicId) {
    const SourceLocation& where = topic.where;
    // topic_keywords has no unique constraint, so repeated keywords of a topic are filtered here,
    // compared in their Windows-1252 form. Repeats and empty keywords are skipped without a
    // message.
    std::set<std::string> keywords;
    for (const std::string& keyword : topic.keywords) {
        std::string ansiKeyword;
        if (keyword.empty())
            continue;
        if (!toWindows1252(keyword, ansiKeyword)) {
            problem(where,
                    "Das Stichwort " + inQuotes(keyword) + " enthält Zeichen, die es in Windows-1252 nicht gibt");
            continue;
        }
        if (!keywords.insert(ansiKeyword).second)
            continue;
        // The insert does nothing if another topic already brought the keyword, and SQLite's last
        // insert id would then be that of some other row. The number is therefore always looked
        // up, and the lookup finds a row in both cases.
        insertKeyword.bind(1, ansiKeyword).run();
        findKeyword.bind(1, ansiKeyword);
        findKeyword.step();
        long long keywordId = findKeyword.integer(0);
        findKeyword.reset();
        insertTopicKeyword.bind(1, topicId).bind(2, keywordId).run();
    }
}

void LibraryWriter::Impl::writeCategories(const TopicRecord& topic, long long topicId) {
    const SourceLocation& where = topic.where;
    const std::string& id = topic.textId;
    // An unknown category is reported and skipped, while the topic's other categories are still
    // written. An empty list title falls back to the title of the topic.
    for (const TopicRecord::CategoryRef& ref : topic.categories) {
        auto it = categories.find(ref.category);
        if (it == categories.end()) {
            problem(where, "Die Kategorie " + inQuotes(ref.category) + " gibt es nicht");
            continue;
        }
        if (!isValidUtf8(ref.listTitle))
            problem(where, "Der Listentitel von " + inQuotes(id) + " ist kein gültiges UTF-8");
        insertTopicCategory.bind(1, topicId)
            .bind(2, it->second.id)
            .bind(3, ref.listTitle.empty() ? topic.title : ref.listTitle)
            .run();
    }
}

// Sorts links into those that can be judged now and those that need the finished tables. The
// latter go into temp.links for checkAtFinish.
void LibraryWriter::Impl::writeLinks(const PreparedTopic& prepared, long long topicId) {
    const TopicRecord& topic = prepared.record;
    const SourceLocation& where = topic.where;
    for (const PreparedTopic::Link& found : prepared.links) {
        const HtmlLink& link = found.link;
        const LinkTarget& target = found.target;
        SourceLocation at = where;
        if (topic.htmlFirstLine > 0)
            at.line = topic.htmlFirstLine + link.line - 1;
        switch (target.kind) {
        case TargetKind::Ignored:
        case TargetKind::BuiltIn: break;
        case TargetKind::Anchored:
        case TargetKind::Invalid:
        case TargetKind::External: problem(at, describeMissing(target.kind, link.value)); break;
        // A program call is a fault only if it names nothing to call.
        case TargetKind::Execute:
            if (target.id.empty())
                problem(at, describeMissing(target.kind, link.value));
            break;
        default:
            insertLink.bind(1, topicId)
                .bind(2, static_cast<int>(target.kind))
                .bind(3, target.id)
                .bind(4, link.value)
                .bind(5, at.line)
                .run();
        }
    }
}

// Checks the topic, gives it a number and writes its rows. An unusable id, a duplicate id or text
// that could not be packed drops the topic; other faults are recorded and the writing goes on, so
// that they are reported together.
void LibraryWriter::addTopic(PreparedTopic prepared) {
    Impl& m = *d;
    const TopicRecord& topic = prepared.record;
    const SourceLocation& where = topic.where;
    std::string reason = textIdProblem(topic.textId);
    if (!reason.empty()) {
        m.problem(where, "Ungültige Kennung " + inQuotes(topic.textId) + ": " + reason);
        return;
    }
    std::string ansiId;
    toWindows1252(topic.textId, ansiId);

    try {
        // Duplicates are looked up in the table itself, whose UNIQUE constraint provides the
        // index. The comparison uses the Windows-1252 form, as stored.
        m.findTopicId.bind(1, ansiId);
        if (m.findTopicId.step()) {
            long long other = m.findTopicId.integer(0);
            m.findTopicId.reset();
            std::string first = Impl::describe(m.originOf(other));
            m.problem(where, "Die Kennung " + inQuotes(topic.textId) + " ist doppelt vergeben" +
                                 (first.empty() ? "" : " (zuerst in " + first + ")"));
            return;
        }
        m.findTopicId.reset();

        const std::string& id = topic.textId;
        if (!isValidUtf8(topic.title))
            m.problem(where, "Der Titel von " + inQuotes(id) + " ist kein gültiges UTF-8");
        if (!prepared.htmlIsUtf8)
            m.problem(where, "Der Text von " + inQuotes(id) + " ist kein gültiges UTF-8");
        if (prepared.packed.empty()) {
            m.problem(where, "Der Text von " + inQuotes(id) + ": " + packingFailed);
            return;
        }

        // The number is taken only now, so topics refused above leave no gap.
        const long long topicId = m.nextTopicId++;
        m.insertTopic.bind(1, topicId)
            .bind(2, topic.title)
            .bind(3, static_cast<long long>(prepared.length))
            .bindBlob(4, prepared.packed.data(), prepared.packed.size())
            .run();
        // Frees the compressed text early. This must stay after run, which still reads from the
        // buffer.
        prepared.packed = std::string();
        m.insertTopicId.bind(1, topicId).bind(2, ansiId).run();
        m.insertOrigin.bind(1, topicId).bind(2, where.file).bind(3, where.line).run();

        m.writeContents(topic, topicId);

        m.writeKeywords(topic, topicId);

        m.writeCategories(topic, topicId);

        if (!topic.printGroup.empty()) {
            // The next number is offered but used up only by a new name: the groups A, B, A become
            // 1, 2, 1.
            auto [it, inserted] = m.printGroups.emplace(topic.printGroup, m.nextPrintGroup);
            if (inserted)
                ++m.nextPrintGroup;
            m.insertPrintGroup.bind(1, it->second).bind(2, topicId).run();
        }

        // The word lists are moved away and must not be used below this line; the citations and
        // links are still needed.
        m.fulltext->add(topicId, std::move(prepared.words), std::move(prepared.reversedWords));
        if (m.citedBy)
            m.citedBy->add(topicId, topic.textId, topic.title, prepared.citations);

        // Without link checking nothing is collected, and links that could be judged at once are
        // not reported either.
        if (m.options.checkLinks)
            m.writeLinks(prepared, topicId);
    } catch (const SqliteError& e) {
        // Some rows of the topic may already be written. That does no harm, since the recorded
        // problem keeps finish from publishing the file.
        m.problem(where, e.what());
        return;
    }

    ++m.summary.topics;
    // The interval is tested before the division, so 0 switches the progress calls off. With 500
    // the callback runs after topics 500, 1000 and so on.
    if (m.options.progress && m.options.progressEvery && m.summary.topics % m.options.progressEvery == 0)
        m.options.progress(m.summary.topics, m.options.progressContext);
}

void LibraryWriter::addImage(const std::string& imageId, const std::string& bytes, const SourceLocation& where) {
    addImage(imageId, packBytes(bytes), where);
}

void LibraryWriter::addImage(const std::string& imageId, const PackedBytes& bytes, const SourceLocation& where) {
    // addBlob returns nothing, so acceptance is read from the map: a bad id or a duplicate leaves
    // its size unchanged and is not counted.
    std::size_t before = d->images.size();
    try {
        d->addBlob(d->insertImage, d->images, "Bild", imageId, bytes, where);
    } catch (const SqliteError& e) {
        d->problem(where, e.what());
    }
    if (d->images.size() > before)
        ++d->summary.images;
}

void LibraryWriter::addResource(const std::string& resourceId, const std::string& bytes,
                                const SourceLocation& where) {
    std::size_t before = d->resources.size();
    try {
        d->addBlob(d->insertResource, d->resources, "Ressource", resourceId, packBytes(bytes), where);
    } catch (const SqliteError& e) {
        d->problem(where, e.what());
    }
    if (d->resources.size() > before)
        ++d->summary.resources;
}

void LibraryWriter::addPdf(const std::string& name, const std::string& bytes, const SourceLocation& where) {
    std::size_t before = d->pdfs.size();
    try {
        d->stagePdf(name, bytes, where);
    } catch (const SqliteError& e) {
        d->problem(where, e.what());
    }
    if (d->pdfs.size() > before)
        ++d->summary.pdfs;
}

// Lets the caller add faults of its own, which make finish fail like those found here.
void LibraryWriter::addProblem(const SourceLocation& where, const std::string& text) { d->problem(where, text); }

std::size_t LibraryWriter::problemCount() const { return d->problems.size(); }

const std::vector<Problem>& LibraryWriter::problems() const { return d->problems; }

// The writer keeps ownership. Until finish the connection is inside the open transaction; after
// finish or cleanup the pointer is null.
sqlite3* LibraryWriter::database() const { return d->db; }

// Ends the build and can succeed only once. Up to the rename a failure removes the temporary file
// and leaves the old output as it was; after it, only the moving of PDFs can still fail.
BuildSummary LibraryWriter::finish() {
    Impl& m = *d;
    if (m.finished || !m.db)
        throw BuildError({{{m.output.string(), 0}, "Die Bibliothek wurde schon abgeschlossen"}});
    try {
        // The checks below look rows up through these indexes too.
        execute(m.db, indexSql);
        m.checkAtFinish();
        // cleanup leaves the list of problems alone, so the exception still carries all of them.
        if (!m.problems.empty()) {
            m.cleanup();
            throw BuildError(m.problems);
        }
        // Turns the parent names into topic numbers. The subquery yields NULL for a topic without
        // a parent, and also for an unknown parent, which gets this far only if link checking is
        // off.
        execute(m.db,
                "UPDATE navigation SET parent_topicID = (SELECT i.topicID FROM temp.parents AS p JOIN topic_ids AS i "
                "ON i.topic_textID = p.parent WHERE p.topicID = navigation.topicID)");
        if (m.citedBy)
            m.citedBy->write();
        writeTitleIndex(m.db);
        {
            // The block ends the statement's life early, as closeStatements knows only the members
            // and an open statement would block the close below.
            Statement version(m.db, "INSERT INTO version(ver) VALUES(?)");
            version.bind(1, m.version).run();
        }
        {
            Statement count(m.db, "SELECT COUNT(*) FROM keywords");
            count.step();
            m.summary.keywords = static_cast<std::size_t>(count.integer(0));
        }
        // Has to come before the VACUUM below, which SQLite refuses inside a transaction.
        execute(m.db, "COMMIT");
        m.closeStatements();
        // The index is completed first, then copied into the library, and the indexer is released
        // before the connection closes.
        m.fulltext->finish();
        m.fulltext->copyInto(m.db);
        m.fulltext.reset();
        // Nothing is deleted in the library itself, so this is a safeguard:
        // users keep the file, and free pages are only weight.
        {
            Statement freePages(m.db, "PRAGMA freelist_count");
            if (freePages.step() && freePages.integer(0) > 0) {
                // Releases the query first, because VACUUM fails while another statement is still
                // running.
                freePages = Statement();
                execute(m.db, "VACUUM");
            }
        }
        // Unlike sqlite3_close_v2 in cleanup, this call fails if a statement is still open, so a
        // forgotten one shows up here. The connection then stays valid, which is why its message
        // can be read.
        if (sqlite3_close(m.db) != SQLITE_OK)
            throw SqliteError(std::string("SQLite-Fehler: ") + sqlite3_errmsg(m.db));
        m.db = nullptr;

        std::error_code ec;
        // mkstemp creates files that only the owner can read; the finished library should be
        // readable by others too. A failure here is not reported, as ec is overwritten by the
        // rename.
        fs::permissions(m.tempPath,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                        ec);
        // On POSIX systems this replaces an existing library in one step, so readers see either
        // the old file or the new one.
        fs::rename(m.tempPath, m.output, ec);
        if (ec) {
            std::string message = ec.message();
            m.cleanup();
            throw BuildError({{{m.output.string(), 0}, "Die Ausgabedatei kann nicht geschrieben werden: " + message}});
        }
        m.tempPath.clear();
        // From here on the new library is already in place. PDFs that cannot be moved are reported
        // one by one, and the others are still moved.
        if (!m.pdfStaging.empty()) {
            fs::create_directories(m.pdfFolder, ec);
            for (const auto& [name, where] : m.pdfs) {
                fs::path target = m.pdfFolder / (name + ".pdf");
                fs::rename(m.pdfStaging / (name + ".pdf"), target, ec);
                if (ec)
                    m.problem(where, "Das PDF kann nicht nach " + target.string() + " geschrieben werden: " + ec.message());
            }
            fs::remove_all(m.pdfStaging, ec);
            m.pdfStaging.clear();
            if (!m.problems.empty()) {
                // The library has been published even though this call throws, so the writer
                // counts as finished and the destructor has nothing to undo.
                m.finished = true;
                throw BuildError(m.problems);
            }
        }
        m.finished = true;
        m.summary.bytes = fs::file_size(m.output, ec);
        m.summary.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m.started).count();
        return m.summary;
    } catch (const SqliteError& e) {
        // Earlier problems are kept and the database error is added at the end. The BuildErrors
        // thrown above do not pass through here, since only SqliteError is caught.
        m.problem({m.output.string(), 0}, e.what());
        m.cleanup();
        throw BuildError(m.problems);
    }
}

}  // namespace normaris::build

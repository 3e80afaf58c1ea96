/*
 * Opens a content database read-only and collects what is wrong with it as a list of German
 * messages instead of stopping at the first problem. A missing file, an unreadable database or a
 * missing table ends the check early, because the later queries build on them. After that, one
 * guarded block per subject checks the full text index, the stored blobs, the required resources,
 * the topic tree and finally the links of each topic. The blocks share the connection and the
 * result; inflateExact does the unpacking for images, resources and topics.
 */
#include "tools/build/Checker.h"

#include <zlib.h>

#include <cctype>
#include <memory>

#include "store/Inflate.h"
#include "store/Settings.h"
#include "text/Encoding.h"
#include "tools/build/Html.h"
#include "tools/build/Sqlite.h"

namespace fs = std::filesystem;

namespace normaris::build {

bool inflateExact(const void* data, int size, long long length, std::string& out, std::string& reason) {
    // Tested before the allocation below, because the stored length alone decides how large the
    // buffer gets.
    if (!plausibleInflatedLength(length, static_cast<std::size_t>(size))) {
        reason = "die gespeicherte Länge " + std::to_string(length) + " kann zu " + std::to_string(size) +
                 " gepackten Bytes nicht stimmen";
        return false;
    }
    out.assign(static_cast<std::size_t>(length), '\0');
    uLongf produced = static_cast<uLongf>(length);
    // Gives zlib a valid address where there is no data or the expected length is 0; in the latter
    // case the capacity passed is 0 as well.
    static const Bytef none = 0;
    // On entry produced is the capacity, afterwards the bytes written. With a stored length of
    // 100, data that unpack to 120 bytes end in Z_BUF_ERROR, while data that unpack to 80 return
    // Z_OK and are only caught by the comparison of lengths below.
    int rc = uncompress(length ? reinterpret_cast<Bytef*>(out.data()) : const_cast<Bytef*>(&none), &produced,
                        data ? static_cast<const Bytef*>(data) : &none, static_cast<uLong>(size));
    if (rc != Z_OK) {
        reason = "die Daten lassen sich nicht entpacken (zlib-Fehler " + std::to_string(rc) + ")";
        return false;
    }
    if (static_cast<long long>(produced) != length) {
        reason = "entpackt " + std::to_string(produced) + " Bytes statt der gespeicherten Länge " + std::to_string(length);
        return false;
    }
    return true;
}

namespace {

// Takes a copy because the conversion works in place. Ids in the database are Windows-1252, the
// messages UTF-8.
std::string utf8Text(std::string ansiText) {
    AnsiToUtf8(ansiText);
    return ansiText;
}

struct Connection {
    sqlite3* db = nullptr;
    // SQLite wants a handle closed even when opening it failed, and closing a null handle does
    // nothing, so each return path is covered.
    ~Connection() { sqlite3_close_v2(db); }
};

bool hasTable(sqlite3* db, const char* name) {
    // Virtual tables are listed with type 'table' too, so this also finds fulltext.
    Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    q.bind(1, std::string(name));
    return q.step();
}

}  // namespace

CheckResult checkLibrary(const fs::path& database, const fs::path& pdfFolderArg) {
    CheckResult result;
    auto& problems = result.problems;
    const fs::path pdfFolder = pdfFolderArg.empty() ? database.parent_path() / "pdf" : pdfFolderArg;

    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) {
        problems.push_back("Die Datei " + database.string() + " gibt es nicht");
        return result;
    }
    Connection c;
    if (sqlite3_open_v2(database.c_str(), &c.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problems.push_back("Die Datei " + database.string() + " lässt sich nicht öffnen");
        return result;
    }
    sqlite3* db = c.db;
    // SQLite reads the file only when the first statement needs it, so a file that is no database
    // opens without an error and fails here.
    try {
        if (!hasTable(db, "version")) {
            problems.push_back("Die Tabelle version fehlt");
        } else {
            Statement q(db, "SELECT ver FROM version");
            if (!q.step() || q.isNull(0))
                problems.push_back("Die Tabelle version hat keine Datenversion");
        }
    } catch (const SqliteError&) {
        problems.push_back("Die Datei " + database.string() + " ist keine SQLite-Datenbank oder beschädigt");
        return result;
    }

    // Goes through the whole list before giving up, so one run names each missing table.
    bool present = true;
    for (const char* table : {"categories", "images", "keywords", "navigation", "printgroup", "resources",
                              "topic_categories", "topic_ids", "topic_keywords", "topics", "fulltext"}) {
        if (!hasTable(db, table)) {
            problems.push_back(std::string("Die Tabelle ") + table + " fehlt");
            present = false;
        }
    }
    if (!present)
        return result;

    // Turns a database error into one problem line under the given heading. Problems the block has
    // already added stay, and the next block still runs.
    auto guarded = [&](const char* what, auto&& check) {
        try {
            check();
        } catch (const SqliteError& e) {
            problems.push_back(std::string(what) + ": " + e.what());
        }
    };

    guarded("Tabelle fulltext", [&] {
        // Either form the viewer can search: FTS3 with its copy of the words,
        // or FTS4, also without it (content=""); columns named as queried.
        Statement form(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'fulltext'");
        std::string sql = form.step() ? form.text(0) : std::string();
        // SQLite keeps the module name as it was typed, so the statement is compared in lower
        // case. The cast is needed because tolower is undefined for negative char values.
        for (char& c : sql)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool fts = sql.rfind("create virtual table", 0) == 0 &&
                         (sql.find("using fts3") != std::string::npos || sql.find("using fts4") != std::string::npos);
        if (!fts) {
            problems.push_back("Die Tabelle fulltext ist keine Volltexttabelle (FTS3 oder FTS4)");
            return;
        }
        try {
            bool content = false, rev = false;
            Statement columns(db, "PRAGMA table_info(fulltext)");
            while (columns.step()) {
                content = content || columns.text(1) == "content";
                rev = rev || columns.text(1) == "rev";
            }
            if (!content || !rev) {
                problems.push_back("Der Tabelle fulltext fehlt die Spalte content oder rev");
                return;
            }
            // Opens the index with its tokenizer, as every search does.
            Statement probe(db,
                            "SELECT rowid FROM fulltext WHERE fulltext MATCH 'content:normaris OR rev:siramron*' LIMIT 1");
            // Whether a row matches does not matter; only an exception counts as a problem.
            probe.step();
        } catch (const SqliteError&) {
            problems.push_back(std::string("Die Tabelle fulltext lässt sich nicht durchsuchen: ") + sqlite3_errmsg(db));
        }
    });

    guarded("Tabelle images / resources", [&] {
        struct Blobs {
            const char* sql;
            const char* what;
        };
        for (const Blobs& b : {Blobs{"SELECT imageID, image, length FROM images", "Bild"},
                               Blobs{"SELECT resourceID, resource, length FROM resources", "Ressource"}}) {
            Statement q(db, b.sql);
            while (q.step()) {
                int size = 0;
                const void* data = q.blob(1, size);
                std::string out, reason;
                if (!inflateExact(data, size, q.integer(2), out, reason))
                    problems.push_back(std::string(b.what) + " \"" + utf8Text(q.text(0)) + "\": " + reason);
            }
        }
    });

    guarded("Tabelle resources", [&] {
        // Every page frame loads these.
        Statement q(db, "SELECT 1 FROM resources WHERE resourceID = ?");
        for (const char* id : {"normaris.css", "common.css", "nsa.css", "common.js", "ehlpdhtm.js"}) {
            q.bind(1, std::string(id));
            if (!q.step())
                problems.push_back(std::string("Die Ressource \"") + id + "\", die jede Seite lädt, fehlt");
            // A statement that has returned a row must be reset before SQLite accepts a new value
            // for its parameter.
            q.reset();
        }
    });

    guarded("Tabelle topic_ids", [&] {
        Statement q(db, "SELECT i.topicID, i.topic_textID FROM topic_ids AS i WHERE NOT EXISTS "
                        "(SELECT 1 FROM topics AS t WHERE t.topicID = i.topicID)");
        while (q.step())
            problems.push_back("Thema \"" + utf8Text(q.text(1)) + "\" (topicID " + std::to_string(q.integer(0)) +
                               "): der Eintrag in topic_ids hat keine Zeile in topics");
        Statement start(db, "SELECT 1 FROM topic_ids WHERE topic_textID = ?");
        start.bind(1, std::string(startTopicId));
        if (!start.step())
            problems.push_back(std::string("Das Thema \"") + startTopicId + "\" (die Inhaltsseite) fehlt");
    });

    guarded("Tabelle navigation", [&] {
        // Topics at the top have a NULL parent and are skipped. The LEFT JOIN keeps rows whose own
        // topic has no text id.
        Statement q(db, "SELECT n.topicID, n.parent_topicID, i.topic_textID FROM navigation AS n "
                        "LEFT JOIN topic_ids AS i ON i.topicID = n.topicID WHERE n.parent_topicID IS NOT NULL AND "
                        "NOT EXISTS (SELECT 1 FROM topic_ids AS p WHERE p.topicID = n.parent_topicID)");
        while (q.step())
            problems.push_back("Thema \"" + utf8Text(q.text(2)) + "\" (topicID " + std::to_string(q.integer(0)) +
                               "): das übergeordnete Thema (topicID " + std::to_string(q.integer(1)) +
                               ") gibt es nicht");
    });

    guarded("Tabelle topics", [&] {
        // The viewer joins topics on its rowid and on topicID alike.
        Statement mismatched(db, "SELECT rowid, topicID FROM topics WHERE topicID IS NOT rowid");
        while (mismatched.step()) {
            const std::string value = mismatched.isNull(1) ? "fehlt" : mismatched.text(1) + " ist nicht die Zeilennummer";
            problems.push_back("Zeile " + std::to_string(mismatched.integer(0)) + " der Tabelle topics: topicID " + value);
        }
        // The LEFT JOIN also brings topics without a text id; messages then name them by number.
        Statement topics(db, "SELECT t.rowid, t.topic, t.length, i.topic_textID FROM topics AS t "
                             "LEFT JOIN topic_ids AS i ON i.topicID = t.rowid ORDER BY t.rowid");
        // Prepared once and reused for each link of each topic, hence the reset after every lookup
        // below.
        Statement topic(db, "SELECT 1 FROM topic_ids WHERE topic_textID = ?");
        Statement image(db, "SELECT 1 FROM images WHERE imageID = ?");
        Statement resource(db, "SELECT 1 FROM resources WHERE resourceID = ?");
        while (topics.step()) {
            // Counted before unpacking, so the total includes topics whose text is damaged and
            // whose links cannot be examined.
            ++result.topics;
            std::string name = topics.isNull(3) ? "topicID " + std::to_string(topics.integer(0))
                                                : "\"" + utf8Text(topics.text(3)) + "\"";
            int size = 0;
            const void* data = topics.blob(1, size);
            std::string html, reason;
            if (!inflateExact(data, size, topics.integer(2), html, reason)) {
                problems.push_back("Thema " + name + ": " + reason);
                continue;
            }
            for (const HtmlLink& link : extractLinks(html)) {
                LinkTarget target = classifyLink(link.value);
                bool found = true;
                switch (target.kind) {
                case TargetKind::Ignored:
                // This continue goes on to the next link and bypasses the count below, whereas
                // break only leaves the switch and lets the link be counted and, if not found,
                // reported.
                case TargetKind::BuiltIn:
                    continue;
                case TargetKind::Execute:
                    // Only an empty id is an error here; whether the target exists is not looked
                    // up.
                    found = !target.id.empty();
                    break;
                case TargetKind::Anchored:
                case TargetKind::Invalid:
                case TargetKind::External:
                    // These kinds are reported whatever they point to.
                    found = false;
                    break;
                case TargetKind::Topic:
                case TargetKind::Image:
                case TargetKind::Resource: {
                    Statement& q = target.kind == TargetKind::Topic   ? topic
                                   : target.kind == TargetKind::Image ? image
                                                                      : resource;
                    q.bind(1, target.id);
                    found = q.step();
                    q.reset();
                    break;
                }
                case TargetKind::Pdf:
                    // The id is converted for the file name, so a target "abc" needs abc.pdf in
                    // the folder. With the error code overload a file system error counts as not
                    // found instead of throwing.
                    found = fs::is_regular_file(pdfFolder / (utf8Text(target.id) + ".pdf"), ec);
                    break;
                }
                ++result.links;
                if (!found)
                    problems.push_back("Thema " + name + ", Zeile " + std::to_string(link.line) + ": " +
                                       describeMissing(target.kind, link.value));
            }
        }
    });
    return result;
}

}  // namespace normaris::build

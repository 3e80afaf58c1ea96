#pragma once

// The library as the comparison reads it: the pages of one statute.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/build/Checker.h"
#include "tools/import/Importer.h"

namespace normaris::import::fidelity {

class LibraryReader {
public:
    explicit LibraryReader(const std::filesystem::path& library) {
        if (sqlite3_open_v2(library.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            throw ImportError("Die Bibliothek " + library.string() + " kann nicht geöffnet werden");
        }
        const char* sql =
            "SELECT t.topic, t.length FROM printgroup AS p JOIN topics AS t ON t.topicID = p.topicID "
            "WHERE p.printgroup = (SELECT g.printgroup FROM printgroup AS g JOIN topic_ids AS i "
            "ON i.topicID = g.topicID WHERE i.topic_textID = ? LIMIT 1) ORDER BY p.topicID";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            throw ImportError("Die Bibliothek " + library.string() + " ist keine Statutenbibliothek: " + message);
        }
    }
    ~LibraryReader() {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    LibraryReader(const LibraryReader&) = delete;
    LibraryReader& operator=(const LibraryReader&) = delete;

    // The HTML of every topic of a statute's print group, in order.
    std::vector<std::string> topics(const std::string& id) {
        std::vector<std::string> pages;
        sqlite3_reset(m_statement);
        sqlite3_bind_text(m_statement, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            int size = sqlite3_column_bytes(m_statement, 0);
            const void* data = sqlite3_column_blob(m_statement, 0);
            std::string html, reason;
            if (!build::inflateExact(data, size, sqlite3_column_int64(m_statement, 1), html, reason))
                throw ImportError("Ein Thema von " + id + " ist beschädigt: " + reason);
            pages.push_back(std::move(html));
        }
        return pages;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace normaris::import::fidelity

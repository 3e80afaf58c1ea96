#pragma once

// The finished library as the fidelity tool reads it: opened read-only, its
// queries on build::Statement, its topics inflated.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/build/Sqlite.h"

namespace normaris::import::fidelity {

class LibraryFile {
public:
    // Throws ImportError when the file cannot be opened.
    explicit LibraryFile(const std::filesystem::path& path);
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    // "Die Bibliothek PATH", to begin a message with.
    const std::string& name() const { return m_name; }
    // Throws ImportError(`failure` + SQLite's reason) when the query does not
    // fit the file, as when it is no statute library.
    build::Statement prepare(const char* sql, const std::string& failure) const;
    build::Statement prepare(const char* sql) const { return prepare(sql, m_name + ": "); }

private:
    std::string m_name;
    build::Connection m_db;
};

// The HTML of the topic in the current row: its deflated text in `column`,
// its length in the column after. False with `reason` when it is damaged.
bool inflateTopic(const build::Statement& row, int column, std::string& html, std::string& reason);

class LibraryReader {
public:
    explicit LibraryReader(const std::filesystem::path& library);

    // The HTML of every topic of a statute's print group, in order.
    std::vector<std::string> topics(const std::string& id);

private:
    LibraryFile m_file;
    build::Statement m_statement;
};

}  // namespace normaris::import::fidelity

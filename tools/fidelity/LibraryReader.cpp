// Opening the library, its queries and its deflated topics.

#include "tools/fidelity/LibraryReader.h"

#include "tools/build/Checker.h"
#include "tools/import/Importer.h"

namespace normaris::import::fidelity {

namespace {

// Turns SQLite's exception into the ImportError that callers of the fidelity tool expect.
build::Connection openReadOnly(const std::filesystem::path& path, const std::string& name) {
    try {
        return build::Connection(path, SQLITE_OPEN_READONLY);
    } catch (const build::SqliteError&) {
        throw ImportError(name + " kann nicht geöffnet werden");
    }
}

}  // namespace

// m_name is declared before m_db and so is ready when openReadOnly uses it for its message;
// swapping the two members would break that.
LibraryFile::LibraryFile(const std::filesystem::path& path)
    : m_name("Die Bibliothek " + path.string()), m_db(openReadOnly(path, m_name)) {}

build::Statement LibraryFile::prepare(const char* sql, const std::string& failure) const {
    try {
        return build::Statement(m_db.handle(), sql);
    } catch (const build::SqliteError&) {
        // The statement's own text carries the SQL; a reader wants the reason.
        throw ImportError(failure + m_db.lastError());
    }
}

// blob() sets `size`, so it has to run before the call that uses it.
bool inflateTopic(const build::Statement& row, int column, std::string& html, std::string& reason) {
    int size = 0;
    const void* data = row.blob(column, size);
    return build::inflateExact(data, size, row.integer(column + 1), html, reason);
}

// The statement belongs to the connection in m_file, so m_file must be declared first: it is then
// built before the statement and destroyed after it. The inner query finds the print group of the
// given id, the outer one all topics of that group.
LibraryReader::LibraryReader(const std::filesystem::path& library)
    : m_file(library),
      m_statement(m_file.prepare(
          "SELECT t.topic, t.length FROM printgroup AS p JOIN topics AS t ON t.topicID = p.topicID "
          "WHERE p.printgroup = (SELECT g.printgroup FROM printgroup AS g JOIN topic_ids AS i "
          "ON i.topicID = g.topicID WHERE i.topic_textID = ? LIMIT 1) ORDER BY p.topicID",
          m_file.name() + " ist keine Statutenbibliothek: ")) {}

std::vector<std::string> LibraryReader::topics(const std::string& id) {
    std::vector<std::string> pages;
    m_statement.reset();
    // SQLite refuses to bind to a statement that is still in the middle of its rows, as after an
    // exception below. For an unknown id the inner query gives NULL, no row matches and the result
    // is empty.
    m_statement.bind(1, id);
    while (m_statement.step()) {
        std::string html, reason;
        if (!inflateTopic(m_statement, 0, html, reason))
            throw ImportError("Ein Thema von " + id + " ist beschädigt: " + reason);
        pages.push_back(std::move(html));
    }
    return pages;
}

}  // namespace normaris::import::fidelity

/*
 * Feeds an in-memory description of a small library through one LibraryWriter and returns the
 * summary of its finish() call. Categories go in first, then topics, images, resources and PDFs.
 * The layout rewrite works on a database file that already exists, so it is called after the build
 * and changes that file in place.
 */
#include "tools/build/Fixture.h"

#include <algorithm>
#include <optional>

#include "tools/build/Sqlite.h"

namespace normaris::build {

namespace {

// Fallback resources as name and content, each added only when the description brings none of that
// name.
const std::pair<const char*, const char*> standardResources[] = {
    {"normaris.css", "body { font-family: serif; }\n"},
    {"common.css", "a { color: #1a4d80; }\n"},
    {"nsa.css", "body { margin: 1em; }\n"},
    {"common.js", "function resize() {}\nfunction resetResize() {}\n"},
    {"ehlpdhtm.js", "function hideAll() {}\n"},
};

}  // namespace

TopicRecord fixtureTopic(const std::string& textId, const std::string& title, const std::string& html) {
    TopicRecord topic;
    topic.textId = textId;
    topic.title = title;
    topic.html = html;
    return topic;
}

BuildSummary buildFixtureLibrary(const FixtureLibrary& library, const std::filesystem::path& output) {
    LibraryWriter writer(output, library.options);
    writer.setDataVersion(library.dataVersion);
    for (const CategoryRecord& category : library.categories)
        writer.addCategory(category);
    for (const TopicRecord& topic : library.topics)
        writer.addTopic(topic);
    for (const auto& [id, bytes] : library.images)
        writer.addImage(id, bytes);
    for (const auto& [id, bytes] : library.resources)
        writer.addResource(id, bytes);
    if (library.standardResources) {
        for (const auto& resource : standardResources) {
            // The names are compared exactly, so a given "Common.css" does not hold back the
            // fallback common.css.
            bool given = std::any_of(library.resources.begin(), library.resources.end(),
                                     [&](const auto& r) { return r.first == resource.first; });
            if (!given)
                writer.addResource(resource.first, resource.second);
        }
    }
    for (const auto& [name, bytes] : library.pdfs)
        writer.addPdf(name, bytes);
    return writer.finish();
}

void useEarlierTopicsLayout(const std::filesystem::path& library) {
    std::optional<Connection> connection;
    try {
        // Without SQLITE_OPEN_CREATE a path that names no file fails here instead of leaving a
        // new, empty database.
        connection.emplace(library, SQLITE_OPEN_READWRITE);
    } catch (const SqliteError&) {
        throw SqliteError("Die Bibliothek " + library.string() + " kann nicht geöffnet werden");
    }
    // Copying rowid into topicID keeps each topic's number. Dropping topics removes its indexes
    // and frees the name for the rename. VACUUM follows COMMIT because SQLite refuses it inside a
    // transaction.
    execute(connection->handle(),
            "BEGIN;"
            "CREATE TABLE earlier(topicID INTEGER PRIMARY KEY, topic_title TEXT NOT NULL, "
            "length INTEGER NOT NULL, topic BLOB NOT NULL);"
            "INSERT INTO earlier SELECT rowid, topic_title, length, topic FROM topics ORDER BY rowid;"
            "DROP TABLE topics;"
            "ALTER TABLE earlier RENAME TO topics;"
            "COMMIT; VACUUM;");
}

}  // namespace normaris::build

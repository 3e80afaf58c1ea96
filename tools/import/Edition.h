#pragma once

// Editions of the statute library. A library names its edition in `version`
// ("Bundesrecht, Stand 1. März 2022") and records in tables of its own which
// library it is (the same for every edition, so that notes follow the user
// from one edition to the next) and, when it was imported against an earlier
// edition, every topic that is new, changed or gone, with the earlier title
// and text of the changed and gone ones:
//
//   edition_info(key, value)      "library": the library's identity;
//                                 "edition": its edition text;
//                                 "previous": the earlier edition's version text;
//                                 "stamp": a digest of all its topics, telling
//                                 editions of the same name apart
//   edition_changes(topic_textID, status, statute, earlier_title, earlier_topic, earlier_length)
//                                 status "new", "changed" or "gone"; statute: the
//                                 text id of the statute's overview (in the edition
//                                 that holds it); the earlier topic compressed like
//                                 topics, empty for new ones
//
// A library without these tables is read as before.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/build/Sqlite.h"
#include "tools/import/StatuteFile.h"

struct sqlite3;

namespace normaris::import {

// Identity of the statute library, the same in every edition (and what the
// viewer makes of the version text of statute libraries imported before
// editions were recorded).
inline constexpr const char* statuteLibraryIdentity = "Deutsches Bundesrecht";

// The newest date ("2022-03-01") of an amendment the statute's metadata
// cites ("Zuletzt geändert durch Art. 1 G v. 1.3.2022 ..."); empty when none.
std::string newestAmendment(const StatuteFile& file);

// "Bundesrecht, Stand 1. März 2022": from the newest amendment date of the
// corpus, or the text given on the command line when not empty.
std::string editionText(const std::string& newestIsoDate, const std::string& stand);

// What the reader sees of a topic, reduced to a number: its title and its
// visible text in paragraphs (punctuation included, runs of blanks as one,
// the page's head line left out).
std::uint64_t visibleDigest(std::string_view title, const std::string& html);

// An earlier edition, opened read-only, with the digest of every topic.
// Throws ImportError (German) for a file that is no library, is damaged or
// cannot be read.
class PreviousEdition {
public:
    PreviousEdition(const std::filesystem::path& path, unsigned threads);
    ~PreviousEdition();
    PreviousEdition(const PreviousEdition&) = delete;
    PreviousEdition& operator=(const PreviousEdition&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    const std::string& version() const { return m_version; }
    // Empty when the earlier library records none.
    const std::string& identity() const { return m_identity; }

    struct Topic {
        std::uint64_t digest = 0;
        std::string statute;  // overview text id of its print group; empty when in none
    };
    const std::unordered_map<std::string, Topic>& topics() const { return m_topics; }

    // Refuses (ImportError) an earlier library of another identity, or, when
    // it records none, one that shares fewer than a quarter of its topic ids
    // with the new one.
    void checkRelated(const std::string& identity, const std::vector<std::string>& newIds) const;

    // Earlier title and compressed text of a topic, for the change tables.
    struct Stored {
        std::string title;
        std::string packed;
        long long length = 0;
    };
    Stored stored(const std::string& textId) const;

private:
    std::filesystem::path m_path;
    std::optional<build::Connection> m_connection;
    std::string m_version;
    std::string m_identity;
    std::unordered_map<std::string, Topic> m_topics;
    mutable std::unique_ptr<build::Statement> m_storedQuery;
};

// Collects the new edition's topics as the importer writes them and records
// what changed against the earlier one.
class EditionChanges {
public:
    explicit EditionChanges(const PreviousEdition* previous) : m_previous(previous) {}

    void topic(const std::string& textId, std::uint64_t digest, const std::string& statute);

    // Writes edition_info and, with an earlier edition, edition_changes into
    // the library being written (inside the writer's transaction).
    void write(sqlite3* db, const std::string& identity, const std::string& edition);

    std::size_t added = 0;
    std::size_t changed = 0;
    std::size_t gone = 0;

private:
    const PreviousEdition* m_previous;
    std::uint64_t m_contents = 14695981039346656037ull;  // every topic's id and digest, in order
    struct Row {
        std::string textId;
        const char* status;
        std::string statute;
    };
    std::vector<Row> m_rows;
    std::unordered_map<std::string, bool> m_seen;
};

// normaris-build changes LIBRARY.dat
int changesCommand(int argc, char** argv);

}  // namespace normaris::import

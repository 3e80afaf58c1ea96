#pragma once

// The statute import: from an unpacked corpus (gesetze/<letter>/<slug>/
// index.md with their images and PDFs) to a content database.
//
// Two passes over the files. The first reads only the front matter and the
// headings of every statute, to learn all ids, abbreviations and names (so a
// citation can be linked to a statute that comes later). The second renders
// the statutes on worker threads, where they are also compressed and their
// words taken, and feeds them, in a fixed order, to the builder's streaming
// writer; only a few statutes are in memory at a time.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "tools/build/LibraryWriter.h"

namespace normaris::import {

// A failure of the whole import, with a German message (UTF-8).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportOptions {
    // The unpacked corpus: a folder holding gesetze/, or gesetze/ itself.
    std::filesystem::path source;
    std::filesystem::path output;
    // Warnings go here; empty: beside the output, named like it with ".log".
    std::filesystem::path log;
    // Worker threads; 0: one per processor. The writer and the full-text
    // index have a thread each besides.
    unsigned threads = 0;
    build::FulltextForm fulltextForm = build::FulltextForm::Contentless;
    // The earlier edition of the library; empty: none. Its new, changed and
    // gone topics are recorded in the new one.
    std::filesystem::path previous;
    // The edition's date as the title shows it ("1. März 2022"); empty: the
    // newest amendment date the corpus cites.
    std::string stand;
    // Progress lines (UTF-8); none when empty.
    std::function<void(const std::string&)> progress;
};

struct ImportSummary {
    std::size_t statutes = 0;
    std::size_t skipped = 0;  // entries of the corpus that are no statute (listed in the log)
    std::size_t failed = 0;   // statutes that could not be read, skipped (listed in the log)
    std::size_t topics = 0;
    std::size_t images = 0;
    std::size_t missingImages = 0;
    std::size_t pdfs = 0;
    std::size_t keywords = 0;
    std::size_t definitions = 0;  // keywords for terms the statutes define
    std::size_t categories = 0;
    std::size_t warnings = 0;
    std::string edition;      // the library's version text
    // Against the earlier edition, when given.
    std::size_t added = 0;
    std::size_t changed = 0;
    std::size_t gone = 0;
    double previousSeconds = 0;  // reading the earlier edition
    std::uintmax_t markdownBytes = 0;
    std::uintmax_t databaseBytes = 0;
    double seconds = 0;
    // Where the time went: the first pass, the writer's share of the second
    // pass, the time the writer waited for rendered statutes, and finish().
    double scanSeconds = 0;
    double writeSeconds = 0;
    double waitSeconds = 0;
    double finishSeconds = 0;
    std::filesystem::path log;
};

// Throws ImportError for a source that is not a corpus, and the builder's
// BuildError (all problems) when the database cannot be written.
ImportSummary importStatutes(const ImportOptions& options);

// The statute files below a source folder, in import order of folders.
// `letter` is the index page it is listed on: 'a' to 'z', '0' for statutes
// whose folder begins with a digit or another character.
struct StatuteSource {
    std::filesystem::path file;
    std::string folder;
    char letter;
};
// What findStatutes passed over, and why (German).
struct SkippedEntry {
    std::filesystem::path path;
    std::string reason;
};
// The bytes of a corpus file; ImportError when it cannot be read.
std::string readSourceFile(const std::filesystem::path& path);

std::vector<StatuteSource> findStatutes(const std::filesystem::path& source, std::vector<SkippedEntry>* skipped = nullptr);

class Catalogue;
// The categories of the statute library: one per kind of norm, one per law
// gazette and year ("BGBl I 1950" before "BGBl I 2015" before "BGBl II 1950").
std::vector<build::CategoryRecord> statuteCategories(const Catalogue& catalogue);

}  // namespace normaris::import

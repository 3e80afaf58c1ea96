#pragma once

// Streaming writer of a content database ("normaris.dat").
//
// One LibraryWriter produces one file. Feed it in any order (a topic may link
// to or name as parent a topic that comes later), then call finish(). Each
// add* call checks what it can see at once (ids, duplicates, categories) and
// compresses the data straight into the database; links, parents and the
// start topic are checked at finish() from what the database holds, so memory
// stays bounded however many topics are added.
//
// Nothing appears at the output path unless finish() succeeds: the database is
// built in a temporary file beside the output and renamed at the end; PDFs are
// staged the same way and moved into the pdf folder at the end. A writer that
// is destroyed without a successful finish() removes everything it staged.
//
// The full-text table is built on a thread of its own (with its own
// connection, in a staging file beside the output) while the writer fills
// the other tables; finish() waits for it and copies it in. The writer itself
// is used from one thread; prepareTopic and packBytes may run on any.
//
// Problems are collected, not thrown one by one, so a hand-edited source gets
// all its faults reported in one run: the add* calls record them and return;
// finish() throws BuildError listing every problem (and writes nothing).
// Call problemCount() to stop a long import early.
//
// Texts handed in are UTF-8. Stored as:
//   titles, HTML, category titles, list titles, data version: UTF-8;
//   keywords: Windows-1252 (the keyword index compares them with typed text);
//   text ids, image ids, resource ids: Windows-1252, since the viewer binds
//   them as program text (the same bytes as UTF-8 for plain ASCII ids).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/build/Html.h"

namespace normaris::build {

// Where a piece of input came from, for messages ("file:line: text").
// An empty file means "no location" (data built by code).
struct SourceLocation {
    std::string file;
    int line = 0;
};

// Message of every problem: location (if any) and German text.
struct Problem {
    SourceLocation where;
    std::string text;
    // "file:line: text", "file: text" or "text".
    std::string format() const;
};

// Thrown by finish() (and by the constructor when the output cannot be
// created). what() is all problems, one line each.
class BuildError : public std::runtime_error {
public:
    explicit BuildError(std::vector<Problem> problems);
    const std::vector<Problem>& problems() const { return m_problems; }

private:
    std::vector<Problem> m_problems;
};

// The one rule for topic text ids, shared with the statute importer.
// Returns an empty string for a good id, else the German reason, e.g.
// "Die Kennung ist leer". A good id is 1 to 20 characters (UTF-8 code points),
// representable in Windows-1252, without '/', '?', '#', '%', blanks or control
// characters, and does not begin with "pdf" or "execute" in any letter case
// (such a URL would be read as a PDF or program link).
std::string textIdProblem(const std::string& textId);
inline bool isValidTextId(const std::string& textId) { return textIdProblem(textId).empty(); }

// Image, resource and PDF names: 1 to 100 characters, no '/', '?', '#', '%',
// backslash, blank or control character. Empty string when good.
std::string resourceIdProblem(const std::string& id);

inline constexpr int autoLevelOrder = -1;

struct TopicRecord {
    std::string textId;  // see textIdProblem
    std::string title;   // UTF-8
    std::string html;    // UTF-8 fragment (inside of <body>)

    // Place in the contents tree. Without it the topic has no navigation row
    // (no parent, no previous/next). Previous/next are the topics of the same
    // level with the nearest levelOrder, whatever their parent; so levelOrder
    // is a library-wide order within the level. autoLevelOrder takes the next
    // number after the highest one used so far in that level.
    bool inContents = false;
    std::string parentId;  // empty: no parent (the root of the tree)
    int level = 0;
    int levelOrder = autoLevelOrder;

    std::vector<std::string> keywords;  // UTF-8, duplicates ignored

    struct CategoryRef {
        std::string category;   // key given to addCategory
        std::string listTitle;  // UTF-8; empty: the topic's title
    };
    std::vector<CategoryRef> categories;

    // Topics with the same non-empty print group print together (one
    // regulation). Empty: in no group (cannot be printed as a whole).
    std::string printGroup;

    SourceLocation where;  // for messages about this topic (e.g. its id line)
    // Line of `where.file` on which the fragment begins; when set, a problem
    // with a link names the line of that link.
    int htmlFirstLine = 0;
};

struct CategoryRecord {
    std::string key;    // name topics use to refer to it (not stored)
    std::string title;  // UTF-8, shown in the category list
    std::string type;   // "g" (laws) or "n" (law gazettes)
    SourceLocation where;
};

// How the table fulltext is stored. Both forms answer every MATCH on the
// columns content and rev (same tokenizer, same query syntax) with the same
// row ids; the viewer reads nothing else from the table.
enum class FulltextForm {
    // FTS4 with content="": the index alone, no copy of the words. The
    // default, about a third of the file.
    Contentless,
    // FTS3 keeping a copy of every word beside the index, as libraries of
    // other publishers have it.
    Fts3,
};

struct WriterOptions {
    FulltextForm fulltextForm = FulltextForm::Contentless;
    // Folder the PDFs go to; empty: "pdf" beside the output file.
    std::filesystem::path pdfFolder;
    // Check links, images and parents at finish().
    bool checkLinks = true;
    // Require a topic with the text id startTopicId ("start").
    bool requireStartTopic = true;
    // Record which topics link to which (table cited_by, for the list of
    // references below each page).
    bool citedBy = false;
    // Progress: called after every `progressEvery` topics with the count.
    std::size_t progressEvery = 1000;
    void (*progress)(std::size_t topics, void* context) = nullptr;
    void* progressContext = nullptr;
};

struct BuildSummary {
    std::size_t topics = 0;
    std::size_t images = 0;
    std::size_t resources = 0;
    std::size_t pdfs = 0;
    std::size_t keywords = 0;    // distinct keywords
    std::size_t categories = 0;
    std::uintmax_t bytes = 0;    // size of the finished database file
    double seconds = 0;          // from construction to the end of finish()
};

// The part of adding a topic that needs no database: compressing the HTML,
// taking its words for the full-text index and finding its links. Safe on any
// thread, so that an import can do it on its workers and leave the writer
// only the writing.
struct PreparedTopic {
    TopicRecord record;  // its html emptied
    std::size_t length = 0;  // of the html
    bool htmlIsUtf8 = true;
    std::string packed;  // the html as a zlib stream; empty when packing failed
    std::string words;          // fulltextContent
    std::string reversedWords;  // reverseWords of them
    struct Link {
        HtmlLink link;
        LinkTarget target;
    };
    std::vector<Link> links;
    std::vector<CitingLink> citations;
};
PreparedTopic prepareTopic(TopicRecord topic);

// Bytes of an image or resource, compressed ahead like a prepared topic.
struct PackedBytes {
    std::string packed;  // empty when packing failed
    std::size_t length = 0;
};
PackedBytes packBytes(const std::string& bytes);

class LibraryWriter {
public:
    // Starts a new database for `output` (created or replaced by finish()).
    // Throws BuildError when the temporary file cannot be created.
    explicit LibraryWriter(const std::filesystem::path& output, WriterOptions options = {});
    ~LibraryWriter();
    LibraryWriter(const LibraryWriter&) = delete;
    LibraryWriter& operator=(const LibraryWriter&) = delete;

    // The text of table version (shown in the main window's title).
    void setDataVersion(const std::string& version);

    // Categories must be added before the topics that name them.
    void addCategory(const CategoryRecord& category);

    // Topic ids (topicID) are assigned 1, 2, 3, ... in the order of the calls,
    // so a print group prints in the order its topics were added. The second
    // form takes a topic prepared ahead, on any thread.
    void addTopic(const TopicRecord& topic);
    void addTopic(PreparedTopic topic);

    // Stored bytes are exactly the given ones (packed ahead in the second form
    // of addImage).
    void addImage(const std::string& imageId, const std::string& bytes, const SourceLocation& where = {});
    void addImage(const std::string& imageId, const PackedBytes& bytes, const SourceLocation& where = {});
    void addResource(const std::string& resourceId, const std::string& bytes,
                     const SourceLocation& where = {});
    // name without ".pdf"; linked as "pdf" + name, written as name + ".pdf".
    void addPdf(const std::string& name, const std::string& bytes, const SourceLocation& where = {});

    // Records a problem of the caller's own (e.g. a malformed source file), so
    // that it is reported with the others and finish() writes nothing.
    void addProblem(const SourceLocation& where, const std::string& text);
    std::size_t problemCount() const;
    const std::vector<Problem>& problems() const;

    // Runs the final checks, builds the indexes and the full-text table, and
    // moves the database and PDFs into place. Throws BuildError on problems,
    // after removing everything staged. Call once.
    BuildSummary finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Full-text helpers (also used by tests): the words of an HTML fragment's
// visible text, separated by single blanks (tags, scripts and the page's
// header line, an element of class "kopfzeile", left out; entities decoded);
// and the same words each reversed character by character.
std::string fulltextContent(const std::string& html);
std::string reverseWords(const std::string& words);

}  // namespace normaris::build

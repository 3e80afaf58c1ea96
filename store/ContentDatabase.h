#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "store/CppSQLite3.h"
#include "store/IntString.h"

// Receives decompressed bytes (the protocol's page buffer, a string, ...).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void append(const char* data, std::size_t count) = 0;
};

// A ByteSink that appends to a std::string.
class StringSink : public ByteSink {
public:
    explicit StringSink(std::string& target) : m_target(target) {}
    void append(const char* data, std::size_t count) override { m_target.append(data, count); }

private:
    std::string& m_target;
};

// Name of the user database file and its folder inside the data folder.
inline constexpr const char* userFolderName = "Normaris";
inline constexpr const char* userFileName = "prefs.dat";

// The one object through which the program reaches its data: the read-only
// content connection, the read-write user connection and the data version.
// Text ids, image ids and resource ids are bound as given; titles and HTML
// from the content database are UTF-8, user texts are program text.
class ContentDatabase {
public:
    // path: program text. Opens and validates; throws DatabaseException.
    explicit ContentDatabase(const std::string& path);
    // For tools that only read the library: the user's store is neither
    // opened nor created, and its operations fail as on a closed connection.
    // One thread's: the connection takes no locks of its own.
    struct ContentOnly {};
    ContentDatabase(const std::string& path, ContentOnly);
    ~ContentDatabase();
    ContentDatabase(const ContentDatabase&) = delete;
    ContentDatabase& operator=(const ContentDatabase&) = delete;

    const std::string& dataVersion() const { return m_dataVersion; }
    // Full path of prefs.dat (program text).
    const std::string& userStorePath() const { return m_userStorePath; }

    bool topicExists(const std::string& textId);
    std::string topicTextId(int topicId);
    std::string topicTitle(const std::string& textId);
    void fetchTopic(const std::string& textId, std::string& html, std::string& title);
    void fetchImage(const std::string& imageId, ByteSink& sink);
    void fetchResource(const std::string& resourceId, ByteSink& sink);
    int keywordCount();

    // Column 0 the compressed blob, column 1 its stored length.
    static std::unique_ptr<char[]> inflateRow(const CppSQLite3Query& query, int& length);

    // User data.
    void loadAnnotation(const std::string& textId, std::string& comment);
    void saveAnnotation(const std::string& textId, const std::string& comment);
    void deleteAnnotation(const std::string& textId);
    CppSQLite3Query listBookmarks();
    void saveBookmark(const std::string& textId, const std::string& title);
    void deleteBookmark(const std::string& textId);
    void deleteAllBookmarks();

    // prefs.dat under a running viewer (store/UserStoreGuard.cpp).
    enum class PageAnnotation {
        None,         // the topic has no annotation
        Present,      // it has one
        Later,        // prefs.dat is locked or busy with a change: ask again later
        Unavailable,  // prefs.dat cannot be read (damaged): pages go without
    };
    // For the page being made: waits on a locked prefs.dat only briefly, and
    // never while a change runs on another thread. Never throws. Later is
    // remembered for lateAnnotationWanted().
    PageAnnotation annotationForPage(const std::string& textId);
    // Whether a page of the topic went without its marker because prefs.dat
    // did not answer in time; asking forgets it.
    bool lateAnnotationWanted(const std::string& textId);
    // Runs a read of the user data on the window's thread, waiting on a
    // locked prefs.dat only briefly: false when the file did not answer in
    // time or a change runs on another thread. Other failures are thrown.
    bool readUserBriefly(const std::function<void()>& read);
    // Before a change: when the file at the path is no longer the one open
    // (deleted, replaced, cut to nothing), opens the file at the path again,
    // a new one with its tables. Throws DatabaseException.
    void ensureUserStore();
    // Runs a change (or a read) of the user data: a damaged prefs.dat is
    // reported as such (DatabaseException naming the file); other failures
    // as they are.
    void runUserChange(const std::function<void()>& change);
    // While set, a change runs on another thread with the user connection
    // and page loads leave it alone.
    void setUserChangeRunning(bool running) { m_userChangeRunning = running; }

    // Print-group lookup of page assembly (store/PrintGroup.cpp).
    void writePrintGroup(const std::string& textId, ByteSink& out, const std::string& separator);
    // Whether the print groups of the topic hold more than one member (pairs
    // counted, so a topic alone in two groups counts twice).
    bool printGroupHasSeveral(const std::string& textId);
    // Title (program text) of the first member of the topic's print groups,
    // the regulation's own page; empty when there is none.
    std::string printGroupTitle(const std::string& textId);
    // The packed list of topics that cite the topic (store/CitedBy.cpp):
    // false when there is none, or the library has no table cited_by.
    bool fetchCitedBy(const std::string& textId, std::string& entries);
    // Neighbours in the contents tree (store/Navigation.cpp).
    void fetchNavigation(const std::string& textId, std::string& parent, std::string& next,
                         std::string& previous);

    // Search (store/Search.cpp). Expressions are program text; the queries
    // yield (topicID, topic_title) rows, both NULL for a fulltext row without
    // a topic.
    CppSQLite3Query fullTextQuery(const std::string& expression);
    // A phrase expression ("\"...\""), matched in content only.
    CppSQLite3Query fullTextPhraseQuery(const std::string& expression);
    CppSQLite3Query fullTextTermsQuery(const std::vector<std::string>& terms, int modeCode, bool anyWord);
    // Keywords compare as stored (program text): the row index for typedText.
    int countKeywordsUpTo(const std::string& typedText);
    // Fills the rows from..to-1 that the cache lacks.
    void loadKeywordRange(KeywordCache& cache, int from, int to);
    void listKeywordTopics(int keywordId, CIntStringList& list);
    void listCategories(const std::string& type, CIntStringList& list);
    void listCategoryTopics(int categoryId, CIntStringList& list);
    void listCategoryTypeTopics(const std::string& type, CIntStringList& list);

    CppSQLite3DB& contentConnection() { return m_content; }
    CppSQLite3DB& userConnection() { return m_user; }

private:
    void open(const std::string& path, bool withUserStore);
    void openUserStore();

    CppSQLite3DB m_content;
    CppSQLite3DB m_user;
    std::string m_dataVersion;
    std::string m_userStorePath;
    std::atomic<bool> m_userChangeRunning{false};
    std::mutex m_lateMutex;
    std::set<std::string> m_lateAnnotations;
    // For countKeywordsUpTo: the number of keywords and the middle one.
    int m_keywordTotal = -1;
    std::string m_middleKeyword;
    // Whether the library has the table cited_by; -1 until asked.
    int m_citedByTable = -1;
};

// Folder that holds the user's data folder "Normaris": $XDG_DATA_HOME, else
// $HOME/.local/share (UTF-8 path). Empty when neither can be resolved.
std::string userDataBaseFolder();

// The message for a prefs.dat (path: program text) that is not a database
// or whose tables cannot be made.
std::string damagedUserStoreMessage(const std::string& path);

#pragma once

#include <cstddef>
#include <memory>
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

    // Print-group lookup of page assembly (store/PrintGroup.cpp).
    void writePrintGroup(const std::string& textId, ByteSink& out, const std::string& separator);
    // Whether the print groups of the topic hold more than one member (pairs
    // counted, so a topic alone in two groups counts twice).
    bool printGroupHasSeveral(const std::string& textId);
    // Title (program text) of the first member of the topic's print groups,
    // the regulation's own page; empty when there is none.
    std::string printGroupTitle(const std::string& textId);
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
    void openUserStore();

    CppSQLite3DB m_content;
    CppSQLite3DB m_user;
    std::string m_dataVersion;
    std::string m_userStorePath;
    // For countKeywordsUpTo: the number of keywords and the middle one.
    int m_keywordTotal = -1;
    std::string m_middleKeyword;
};

// Folder that holds the user's data folder "Normaris": $XDG_DATA_HOME, else
// $HOME/.local/share (UTF-8 path). Empty when neither can be resolved.
std::string userDataBaseFolder();

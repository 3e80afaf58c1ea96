#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A bookmarked topic and the title the user gave it (program text).
struct BookmarkItem {
    std::string textId;
    std::string title;
};

// The one document: which topic is shown and its neighbours in the contents
// tree, for Up, Previous and Next.
class CNormarisDoc : public QObject {
    Q_OBJECT
public:
    explicit CNormarisDoc(QObject* parent = nullptr);
    // Stops a bookmark read that still waits.
    ~CNormarisDoc() override;

    // Looks up the topic's neighbours and makes it the current topic. A topic
    // outside the contents tree has none; database failures propagate and
    // leave the current topic as it was.
    void SetCurrentTopic(const std::string& textId);

    // Rereads m_bookmarks from the user database, in title order. A read
    // error is shown in a box and keeps the entries read before it. When
    // prefs.dat is locked by another program, m_bookmarks stays as it was
    // and is read again off the window's thread once the file answers.
    void ReloadBookmarks();

    std::string m_currentTopic;
    std::string m_parentTopic;
    std::string m_previousTopic;
    std::string m_nextTopic;

    // The bookmark menu is built from this copy, never from the table.
    std::vector<BookmarkItem> m_bookmarks;

signals:
    void currentTopicChanged();
    void bookmarksChanged();

private:
    void stopLateRead();
    void readLater();

    std::shared_ptr<std::atomic<bool>> m_lateCancel;
    std::thread m_lateRead;
};

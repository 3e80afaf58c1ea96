#include "viewer/NormarisDoc.h"

#include "app/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Editions.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"

CNormarisDoc::CNormarisDoc(QObject* parent) : QObject(parent) {}

void CNormarisDoc::SetCurrentTopic(const std::string& textId)
{
    try {
        GetDatabase().fetchNavigation(textId, m_parentTopic, m_nextTopic, m_previousTopic);
    } catch (const DataNotFoundException&) {
        m_parentTopic.clear();
        m_nextTopic.clear();
        m_previousTopic.clear();
    }
    m_currentTopic = textId;
    emit currentTopicChanged();
}

void CNormarisDoc::ReloadBookmarks()
{
    m_bookmarks.clear();
    try {
        ContentDatabase& db = GetDatabase();
        for (CppSQLite3Query query = db.listBookmarks(); !query.atEnd(); query.next()) {
            const std::string textId = query.textValue(0, "");
            if (noteBelongsHere(db, "bookmark", textId))
                m_bookmarks.push_back(BookmarkItem{textId, noteListTitle(db, textId, query.textValue(1, ""))});
        }
    } catch (const CppSQLite3Exception&) {
        messageBox("Fehler beim Laden der Lesezeichen", "Lesezeichen", BoxIcon::Warning, BoxButtons::Ok,
                   GetMainWindowHandle());
    }
    emit bookmarksChanged();
}

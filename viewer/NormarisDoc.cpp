#include "viewer/NormarisDoc.h"

#include "app/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"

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

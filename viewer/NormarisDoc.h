#pragma once

#include <QObject>

#include <string>

// The one document: which topic is shown and its neighbours in the contents
// tree, for Up, Previous and Next.
class CNormarisDoc : public QObject {
    Q_OBJECT
public:
    explicit CNormarisDoc(QObject* parent = nullptr);

    // Looks up the topic's neighbours and makes it the current topic. A topic
    // outside the contents tree has none; database failures propagate and
    // leave the current topic as it was.
    void SetCurrentTopic(const std::string& textId);

    std::string m_currentTopic;
    std::string m_parentTopic;
    std::string m_previousTopic;
    std::string m_nextTopic;

signals:
    void currentTopicChanged();
};

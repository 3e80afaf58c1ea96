#pragma once

// The annotation marker of a page that was shown without it because
// prefs.dat was locked: looked up on a connection of its own, off the
// window's thread, and added to the page once the file answers.

#include <QObject>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class CNormarisView;

class CLateAnnotation : public QObject {
    Q_OBJECT
public:
    explicit CLateAnnotation(CNormarisView* view);
    // Stops the lookups that still wait.
    ~CLateAnnotation() override;

    // storePath, textId: program text.
    void lookUp(const std::string& storePath, const std::string& textId);

signals:
    void answered(const QString& topicId, bool present);

private:
    void addMarker(const QString& topicId);

    CNormarisView* m_view;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::vector<std::thread> m_lookups;
};

// Makes the view add late markers; owned by the view.
CLateAnnotation* InstallLateAnnotations(CNormarisView* view);

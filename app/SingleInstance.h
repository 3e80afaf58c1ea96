#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Marks the running viewer of this user: a lock file in the runtime folder
// and a local server on which a later start asks the running one to come to
// the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,       // no other instance: this one holds the lock and listens
        HandedOver,  // another one runs and brought its main window forward
        NoWindow,    // another one runs (or holds the lock) but has no main window to show
    };

    // Lock file and server socket named after the program's instance id in
    // $XDG_RUNTIME_DIR (or Qt's fallback runtime folder).
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(QString lockPath, QString serverPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome start();
    // Gives up the lock and stops listening.
    void stop();

    static QString defaultLockPath();
    static QString defaultServerPath();
    // First top-level window titled "Normaris -" (first 10 characters, any
    // case) is brought to the front; false when there is none.
    static bool raiseRunningWindow();

private:
    void answer();

    QString m_lockPath;
    QString m_serverPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

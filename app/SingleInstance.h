#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Marks the running viewer of this user: a lock file in the runtime folder
// and a local server on which a later start asks the running one to come to
// the front and, if it was started with one, to show the topic it names.
// The server answers only processes of the same user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,       // no other instance: this one holds the lock and listens
        HandedOver,  // another one runs and brought its main window forward
        NoWindow,    // another one runs (or holds the lock) but has no main window to show
    };

    // Lock file and server socket named after the program's instance id in
    // $XDG_RUNTIME_DIR, else in a private folder of our own (made 0700 and
    // checked: ours, no link, closed to others) in the temporary folder or,
    // when someone else holds that name, in the user's cache folder.
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(QString lockPath, QString serverPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // request: what the command line asks to be shown (UTF-8), handed to a
    // running instance; empty just raises it.
    Outcome start(const QString& request = QString());
    // Gives up the lock and stops listening.
    void stop();

    // Empty when no private folder can be had.
    static QString defaultLockPath();
    static QString defaultServerPath();
    // First top-level window titled "Normaris -" (first 10 characters, any
    // case) is brought to the front; false when there is none.
    static bool raiseRunningWindow();
    // Whether the process at the other end of a local socket runs as this
    // process's user.
    static bool peerIsSameUser(qintptr socketDescriptor);

signals:
    // A second start asked for this to be shown; emitted from the event loop
    // after its window has come to the front.
    void topicRequested(const QString& request);

private:
    void answer();
    void serve(QLocalSocket* socket);

    QString m_lockPath;
    QString m_serverPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

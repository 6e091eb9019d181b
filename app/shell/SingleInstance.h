#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// One running copy of a program per user. The first copy holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a later start finds the lock taken,
// asks the running copy through the socket to show itself, and ends. Two copies started at the
// same moment cannot both run: only one gets the lock. A copy that crashed leaves a lock that
// names a process no longer there, which the next start takes over. The socket is a plain Unix
// socket watched on the event loop: QtNetwork, with the Kerberos libraries it links, is not
// loaded at every start for five bytes.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name);
    // Stops listening and removes the socket.
    ~SingleInstance() override;

    // True when this is the one running copy, listening for later starts. False when another
    // copy runs; it has been asked to show itself (waiting a little for one that is starting).
    bool claim();

    static QString socketPath(const QString &name);

signals:
    void showRequested();

private:
    bool notifiedRunningInstance();
    void listen();
    void acceptRequests();
    void readRequest(int connection);

    QString mPath;
    QLockFile mLock;
    // The listening socket, closed by this object, and its watch on the event loop.
    int mListening = -1;
    std::unique_ptr<QSocketNotifier> mAccepting;
};

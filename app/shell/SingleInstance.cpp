#include "SingleInstance.h"

#include "Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {
const QByteArray kShow = "show\n";
constexpr int kTimeout = 1000; // ms
// How long a later start waits for a copy that has the lock but does not listen yet.
constexpr int kStartingCopyWait = 5000; // ms
} // namespace

SingleInstance::SingleInstance(const QString &name)
    : mPath(socketPath(name)), mLock(mPath + QStringLiteral(".lock"))
{
    // Only a lock whose process is gone is stale, however long a copy has been running.
    mLock.setStaleLockTime(0);
    // Only this user may connect, also when the socket falls back to the shared temporary folder.
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&mServer, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

QString SingleInstance::socketPath(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QStringLiteral("%1/%2-%3.socket").arg(folder, name).arg(getuid());
}

bool SingleInstance::claim()
{
    if (mLock.tryLock(0)) {
        listen();
        return true;
    }
    if (mLock.error() != QLockFile::LockFailedError) {
        // The folder does not take the lock: better running unguarded than not at all.
        Log::warning(QStringLiteral("Cannot take the lock %1.lock; running without it").arg(mPath));
        listen();
        return true;
    }
    if (!notifiedRunningInstance())
        Log::warning(QStringLiteral("Another copy runs but does not answer on %1").arg(mPath));
    return false;
}

bool SingleInstance::notifiedRunningInstance()
{
    const QDeadlineTimer deadline(kStartingCopyWait);
    do {
        QLocalSocket socket;
        socket.connectToServer(mPath);
        if (socket.waitForConnected(kTimeout)) {
            socket.write(kShow);
            return socket.waitForBytesWritten(kTimeout);
        }
        // The copy that holds the lock may not listen yet.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::listen()
{
    // With the lock held, a socket file can only be left over from a copy that crashed.
    QLocalServer::removeServer(mPath);
    if (!mServer.listen(mPath))
        Log::warning(QStringLiteral("Cannot listen on %1: %2").arg(mPath, mServer.errorString()));
}

void SingleInstance::readRequest()
{
    while (QLocalSocket *socket = mServer.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kShow)
                emit showRequested();
        });
    }
}

#include "SingleInstance.h"

#include "Log.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
const QByteArray kShow = "show\n";
constexpr int kTimeout = 1000; // ms
} // namespace

SingleInstance::SingleInstance(const QString &name) : mPath(socketPath(name))
{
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

bool SingleInstance::notifiedRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(mPath);
    if (!socket.waitForConnected(kTimeout))
        return false;
    socket.write(kShow);
    return socket.waitForBytesWritten(kTimeout);
}

bool SingleInstance::listen()
{
    if (mServer.listen(mPath))
        return true;
    // Nobody answered on the socket: it is left over from a copy that did not end cleanly.
    QLocalServer::removeServer(mPath);
    if (mServer.listen(mPath))
        return true;
    Log::warning(QStringLiteral("Cannot listen on %1: %2").arg(mPath, mServer.errorString()));
    return false;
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

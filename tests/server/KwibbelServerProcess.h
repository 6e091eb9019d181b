#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// kwibbel-server as its own process with a private data folder and an ephemeral port on
// 127.0.0.1; stopped by its process id when the object goes.
class KwibbelServerProcess
{
public:
    KwibbelServerProcess();
    ~KwibbelServerProcess();

    // Adds an account before start(); returns its user id.
    QString addUser(const QString &name, const QString &password);
    void start(const QStringList &options = {});

    const QString &dataDir() const { return mDataDir; }
    // "127.0.0.1:PORT", as the host setting holds it.
    const QString &host() const { return mHost; }
    QString url(const QString &path) const { return QStringLiteral("http://") + mHost + path; }
    QString endpoint() const { return url(QStringLiteral("/omvomonitorserver/go.aspx")); }
    int port() const;

private:
    QString mDataDir;
    QString mHost;
    QProcess mProcess;
};

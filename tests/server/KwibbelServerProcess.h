#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// kwibbel-server as its own process with a private data folder and an ephemeral port on
// 127.0.0.1; stopped by its process id when the object goes, and killed by the kernel when the
// test program dies first. What it writes to its standard error goes to logPath(), never to the
// test's own.
class KwibbelServerProcess
{
public:
    KwibbelServerProcess();
    ~KwibbelServerProcess();

    // Adds an account before start(); returns its user id.
    QString addUser(const QString &name, const QString &password);
    // Lets the server's files grow to this many bytes only, as a full disk would (from start()).
    void setFileSizeLimit(qint64 bytes) { mFileSizeLimit = bytes; }
    // Throws when the server does not come up; the text ends with the end of its log.
    void start(const QStringList &options = {});
    // Stops it as the system stops a service; start() may start it again on the same data.
    void stop();

    const QString &dataDir() const { return mDataDir; }
    // The server's standard error, in its data folder.
    QString logPath() const { return mDataDir + QStringLiteral("/kwibbel-server.log"); }
    // "127.0.0.1:PORT", as the host setting holds it.
    const QString &host() const { return mHost; }
    QString url(const QString &path) const { return QStringLiteral("http://") + mHost + path; }
    QString endpoint() const { return url(QStringLiteral("/omvomonitorserver/go.aspx")); }
    int port() const;
    // The server's process id while it runs, otherwise 0.
    qint64 processId() const { return mProcess.processId(); }

private:
    // A start failure, with the last lines of the log.
    std::string failure(const char *what) const;

    QString mDataDir;
    QString mHost;
    QProcess mProcess;
    qint64 mFileSizeLimit = 0;
};

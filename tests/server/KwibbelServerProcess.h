#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// kwibbel-server as its own process with a private data folder and an ephemeral port on
// 127.0.0.1; stopped by its process id when the object goes, and killed by the kernel when the
// test program dies first. What it writes to its standard error goes to logPath(), never to the
// test's own. Under tests/support/with-postgres its store is a new database of that server
// (newDatabase()), or the one it is given, which other servers may share; otherwise SQLite.
class KwibbelServerProcess
{
public:
    explicit KwibbelServerProcess(const QString &database = newDatabase());
    ~KwibbelServerProcess();

    // The connection string of a new, empty database on the test's PostgreSQL server, or
    // nothing when the test runs without one.
    static QString newDatabase();
    // The database the server keeps its store in; empty for SQLite in the data folder.
    const QString &database() const { return mDatabase; }

    // Runs the program to its end with the arguments: its exit code, and in output what it
    // wrote to its standard output and standard error.
    static int command(const QStringList &arguments, QString &output);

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

    // What the store holds of audio: each recording's, each take's in progress (by their
    // bytes), and the names of the uploads on their way in the data folder.
    struct Stored
    {
        QList<QByteArray> recordings;
        QList<QByteArray> takes;
        QStringList incoming;
    };
    Stored stored() const;
    // Runs SQL in the server's database; its rows, a line each, columns split by '|'.
    QByteArray query(const QString &sql) const;
    // The server's process id while it runs, otherwise 0.
    qint64 processId() const { return mProcess.processId(); }

private:
    // A start failure, with the last lines of the log.
    std::string failure(const char *what) const;

    // The options that name the server's store.
    QStringList storeOptions() const;

    QString mDataDir;
    QString mDatabase;
    QString mHost;
    QProcess mProcess;
    qint64 mFileSizeLimit = 0;
};

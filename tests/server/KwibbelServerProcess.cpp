/*
 * Runs kwibbel-server as a child process of a test and lets the test prepare it, question it and
 * stop it. The options made from the object's data folder and database string go to the account
 * command as well as to the server, so both work on the same store. start() blocks until the
 * server has printed its address, from which the port and the URLs are then taken. stored() looks
 * at the store from outside the server, through files or through SQL, depending on whether there
 * is a database string.
 */
#include "KwibbelServerProcess.h"

#include "DiesWithTest.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <stdexcept>

#include <sys/resource.h>

namespace {

// The program built with the tests, or another named by OMVO_KWIBBEL_SERVER (a benchmark's
// comparison with an older build).
QString program()
{
    // The built-in path counts only while the variable is unset; a variable set to nothing gives
    // an empty program name.
    return qEnvironmentVariable("OMVO_KWIBBEL_SERVER", QStringLiteral(KWIBBEL_SERVER_PROGRAM));
}

// A data folder of its own for each server of the test.
QString dataFolder()
{
    static std::atomic<int> made = 0;
    // The result of this one increment is used for both the test and the name, so two threads
    // cannot get the same folder. The second server gets kwibbel-data-2.
    const int number = ++made;
    return TestEnvironment::makeFolder(number == 1 ? QStringLiteral("kwibbel-data")
                                                   : QStringLiteral("kwibbel-data-%1").arg(number));
}

} // namespace

KwibbelServerProcess::KwibbelServerProcess(const QString &database)
    : mDataDir(dataFolder()), mDatabase(database)
{
}

QString KwibbelServerProcess::newDatabase()
{
    const QString host = qEnvironmentVariable("OMVO_POSTGRES_HOST");
    if (host.isEmpty())
        return {};
    static std::atomic<int> made = 0;
    // The process id keeps test programs that share the PostgreSQL server apart, the count the
    // databases of one program: process 4711 makes kwibbel_4711_1, then kwibbel_4711_2.
    const QString name =
        QStringLiteral("kwibbel_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    QProcess create;
    create.start(qEnvironmentVariable("OMVO_POSTGRES_BIN") + QStringLiteral("/createdb"),
                 {"-h", host, "-U", "kw", name});
    if (!create.waitForFinished(30000) || create.exitCode() != 0)
        throw std::runtime_error("createdb failed: " + create.readAllStandardError().toStdString());
    return QStringLiteral("postgresql://kw@/%1?host=%2").arg(name, host);
}

QStringList KwibbelServerProcess::storeOptions() const
{
    QStringList options{"--data", mDataDir};
    if (!mDatabase.isEmpty())
        options << "--database" << mDatabase;
    return options;
}

KwibbelServerProcess::~KwibbelServerProcess()
{
    stop();
}

void KwibbelServerProcess::stop()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    // A polite request first, so the server can end in order; after five seconds it is killed. The
    // wait after kill() collects the process, without which a later start() would find it still
    // running.
    mProcess.terminate();
    if (!mProcess.waitForFinished(5000)) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

int KwibbelServerProcess::command(const QStringList &arguments, QString &output)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    dieWithTest(run);
    run.start(program(), arguments);
    const bool finished = run.waitForFinished(60000);
    output = QString::fromUtf8(run.readAll());
    // -1 stands for a program that did not start, crashed or ran longer than a minute, so it
    // cannot be taken for an exit code of its own.
    return finished && run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
}

QString KwibbelServerProcess::addUser(const QString &name, const QString &password)
{
    QProcess add;
    add.start(program(), storeOptions() + QStringList{"user", "add", name});
    add.write(password.toUtf8() + '\n');
    // The password goes through standard input, and closing it tells the program that no more will
    // come.
    add.closeWriteChannel();
    if (!add.waitForFinished(30000) || add.exitCode() != 0)
        throw std::runtime_error("kwibbel-server user add failed: " +
                                 add.readAllStandardError().toStdString());
    const auto match = QRegularExpression(QStringLiteral("user id (\\d+)"))
                           .match(QString::fromUtf8(add.readAllStandardOutput()));
    return match.captured(1);
}

void KwibbelServerProcess::start(const QStringList &options)
{
    // A server that shared the test's standard error would hold it open after a crash of the
    // test, and CTest would wait for its end.
    mProcess.setStandardErrorFile(logPath());
    dieWithTest(mProcess);
    if (mFileSizeLimit > 0) {
        // Setting a modifier replaces the one before, so the one in place is kept and called
        // first. The new one runs in the child before the program is loaded, and the limit stays
        // with the server. It holds for each file by itself, not for their sum.
        const auto dies = mProcess.childProcessModifier();
        const rlimit limit{rlim_t(mFileSizeLimit), rlim_t(mFileSizeLimit)};
        mProcess.setChildProcessModifier([dies, limit] {
            dies();
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    mProcess.start(program(), storeOptions() + QStringList{"--listen", "127.0.0.1:0"} + options);
    // The first line names the port it listens on.
    while (!mProcess.canReadLine()) {
        if (!mProcess.waitForReadyRead(10000))
            throw std::runtime_error(failure("kwibbel-server did not start"));
    }
    const auto match = QRegularExpression(QStringLiteral("http://(127\\.0\\.0\\.1:\\d+)"))
                           .match(QString::fromUtf8(mProcess.readLine()));
    if (!match.hasMatch())
        throw std::runtime_error(failure("kwibbel-server did not say where it listens"));
    // With port 0 the system picks a port at each start, so an address read before a restart may
    // no longer hold after it.
    mHost = match.captured(1);
}

QByteArray KwibbelServerProcess::query(const QString &sql) const
{
    QProcess psql;
    psql.start(qEnvironmentVariable("OMVO_POSTGRES_BIN") + QStringLiteral("/psql"),
               {"-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", mDatabase, "-c", sql});
    if (!psql.waitForFinished(30000) || psql.exitCode() != 0)
        throw std::runtime_error("psql failed: " + psql.readAllStandardError().toStdString());
    return psql.readAllStandardOutput();
}

KwibbelServerProcess::Stored KwibbelServerProcess::stored() const
{
    const auto filesIn = [this](const char *folder) {
        QList<QByteArray> contents;
        const QDir dir(mDataDir + QLatin1Char('/') + QLatin1String(folder));
        for (const QString &name : dir.entryList(
                 {QStringLiteral("*.mp3"), QStringLiteral("*.part")}, QDir::Files, QDir::Name))
            contents << TestEnvironment::readFile(dir.filePath(name));
        return contents;
    };
    // The audio of the rows that the query's first column names, in the order of its second.
    const auto audioOf = [this](const char *rows) {
        QList<QByteArray> contents;
        // Hex keeps each audio on one line, since raw bytes could contain line breaks. The chunks
        // are joined by offset, and ids are sorted as text, so 10 comes before 2, as with the file
        // names.
        const QByteArray lines =
            query(QStringLiteral("SELECT encode(string_agg(c.data, ''::bytea ORDER BY "
                                 "c.offset_bytes), 'hex') FROM (%1) AS a "
                                 "JOIN audio_chunks c ON c.audio = a.audio GROUP BY a.audio, a.key "
                                 "ORDER BY a.key")
                      .arg(QLatin1String(rows)));
        for (const QByteArray &line : lines.split('\n')) {
            if (!line.isEmpty())
                contents << QByteArray::fromHex(line);
        }
        return contents;
    };
    Stored stored;
    if (mDatabase.isEmpty()) {
        stored.recordings = filesIn("audio");
        stored.takes = filesIn("parts");
    } else {
        stored.recordings = audioOf("SELECT audio, id::text AS key FROM recordings");
        stored.takes = audioOf("SELECT audio, guid AS key FROM takes WHERE recording_id = 0");
    }
    stored.incoming = QDir(mDataDir + QStringLiteral("/incoming")).entryList(QDir::Files);
    return stored;
}

int KwibbelServerProcess::port() const
{
    return mHost.section(QLatin1Char(':'), 1).toInt();
}

std::string KwibbelServerProcess::failure(const char *what) const
{
    constexpr qsizetype kTail = 2000;
    std::string text = what;
    if (mProcess.error() == QProcess::FailedToStart)
        text += " (" + mProcess.errorString().toStdString() + ")";
    const QByteArray log = TestEnvironment::readFile(logPath());
    if (log.isEmpty())
        return text + "; its log is empty";
    return text + "; the end of its log:\n" + log.right(kTail).toStdString();
}

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// How a program's run ended: its exit status (-1 when it crashed or did not end within 30 s)
// and what it printed.
struct ProgramRun
{
    int status = -1;
    QString out;
    QString err;
};

// Runs a program as a user would, with input on its standard input, and waits for its end.
inline ProgramRun runProgram(const QString &path, const QStringList &args,
                             const QByteArray &input = {})
{
    QProcess process;
    process.start(path, args);
    process.write(input);
    process.closeWriteChannel();
    const bool ended = process.waitForFinished(30000);
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Programs the desktop would start (mail, default player), replaced by scripts first on PATH
// that write the arguments they got, one a line, into <name>.args and end with the given status.
// PATH is as it was once the stand-ins go.
class StandIns
{
public:
    StandIns();
    ~StandIns();
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;

    // Puts the program in place, forgetting the arguments of an earlier run.
    void install(const QString &program, int status = 0) const;
    // The arguments of the program's run, once it has run (empty list after 5 s without).
    QStringList arguments(const QString &program) const;

private:
    QString mFolder;
    QByteArray mPath;
};

#include "CliCommand.h"
#include "Mp3Info.h"

#include <QFile>

int durationCommand(const QStringList &args)
{
    if (args.size() != 1)
        return Cli::fail(QStringLiteral("usage: duration FILE.mp3"));
    const QString &path = args.first();
    const int seconds = GetMp3FileDuration(QFile::encodeName(path).constData());
    // 0 stands for a file it cannot read as well as for a file too short to last a second.
    if (QFile file(path); seconds == 0 && !file.open(QIODevice::ReadOnly))
        return Cli::fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    Cli::print(QString::number(seconds));
    return 0;
}

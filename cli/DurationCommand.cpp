#include "CliCommand.h"
#include "Mp3Info.h"

#include <QFile>

int durationCommand(const QStringList &args)
{
    if (args.size() != 1)
        return Cli::fail(QStringLiteral("usage: duration FILE.mp3"));
    Cli::print(QString::number(GetMp3FileDuration(QFile::encodeName(args.first()).constData())));
    return 0;
}

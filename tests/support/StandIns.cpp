/*
 * Puts shell scripts in front of the real programs on PATH and reads back the arguments they were
 * started with. A script and arguments() meet only in the file <program>.args, whose appearance
 * means the list is complete.
 */
#include "StandIns.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QTest>

StandIns::StandIns()
    : mFolder(TestEnvironment::makeFolder(QStringLiteral("stand-ins"))), mPath(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(mFolder) + ':' + mPath);
}

StandIns::~StandIns()
{
    qputenv("PATH", mPath);
}

void StandIns::install(const QString &program, int status) const
{
    const QString script = mFolder + QLatin1Char('/') + program;
    // The arguments go to a temporary name first and are then moved, so a waiting reader does not
    // find a half-written list.
    TestEnvironment::writeFile(
        script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done "
                               ">\"%1.args.tmp\"\nmv \"%1.args.tmp\" \"%1.args\"\nexit %2\n")
                    .arg(script)
                    .arg(status)
                    .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(script + QStringLiteral(".args"));
}

QStringList StandIns::arguments(const QString &program) const
{
    const QString path = mFolder + QLatin1Char('/') + program + QStringLiteral(".args");
    if (!QTest::qWaitFor([&path] { return QFile::exists(path); }, 5000))
        return {};
    // An empty argument is dropped here, and one that holds a line break comes out as several.
    return QString::fromUtf8(TestEnvironment::readFile(path))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/*
 * Keeps one temporary folder for the whole process and hands out paths below it. isolate() must
 * run before root() or makeFolder(), which both need the folder to exist.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace TestEnvironment {
namespace {
// Null until isolate() runs; its destruction at a normal exit deletes the folder with its content.
std::unique_ptr<QTemporaryDir> folder;
} // namespace

void isolate()
{
    folder = std::make_unique<QTemporaryDir>();
    const QByteArray base = folder->path().toLocal8Bit();
    QDir(folder->path()).mkpath(QStringLiteral("home"));
    QDir(folder->path()).mkpath(QStringLiteral("config"));
    setenv("HOME", (base + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
}

QString root()
{
    return folder->path();
}

QString makeFolder(const QString &name)
{
    const QString path = root() + QLatin1Char('/') + name;
    // A name used before is emptied, so a later test does not find an earlier one's files.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Ends the program, since a test would otherwise go on with a missing or short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        std::abort();
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool onPipeWire()
{
    return qgetenv("OMVO_SOUND_SERVER") == "pipewire";
}

} // namespace TestEnvironment

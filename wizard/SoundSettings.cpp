/*
 * Starts the first installed program from a short list of sound settings programs, detached so
 * that it does not depend on the wizard's life.
 */
#include "SoundSettings.h"

#include "Log.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace SoundSettings {

bool open()
{
    struct Program
    {
        QString name;
        QStringList arguments;
    };
    const Program programs[] = {
        {QStringLiteral("pavucontrol"), {QStringLiteral("--tab=3")}},
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
    };
    for (const Program &program : programs) {
        const QString path = QStandardPaths::findExecutable(program.name);
        if (path.isEmpty())
            continue;
        if (QProcess::startDetached(path, program.arguments))
            return true;
        // A program that was found but did not start does not end the search; false means that
        // none of the three could be started.
        Log::error(QStringLiteral("Could not start %1").arg(path));
    }
    return false;
}

} // namespace SoundSettings

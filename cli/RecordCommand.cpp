#include "AudioCapture.h"
#include "CliCommand.h"
#include "OmvoHIDUtils.h"

#include <QFile>
#include <QThread>

int recordCommand(const QStringList &args)
{
    bool ok = false;
    const double seconds =
        args.size() == 3 && args.at(0) == QLatin1String("--seconds") ? args.at(1).toDouble(&ok) : 0;
    if (!ok || seconds <= 0)
        return Cli::fail(QStringLiteral("usage: record --seconds N OUT.aiff"));
    OmvoHIDUtils::loadCatalogue();
    const double gain = getPremultiply();
    OmvoHIDUtils::discardCatalogue();
    if (int code = start_recording(QFile::encodeName(args.at(2)).constData(), gain))
        return Cli::fail(QStringLiteral("failed to start recording, error %1").arg(code));
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    stop_recording();
    return 0;
}

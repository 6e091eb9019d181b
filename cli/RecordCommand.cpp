/*
 * Records sound into a file for a fixed time, blocking the thread for the whole take instead of
 * using the event loop. The catalogue is held only around the gain lookup, and dropped before
 * capture starts.
 */
#include "AudioCapture.h"
#include "CliCommand.h"
#include "DefaultInput.h"
#include "OmvoHIDUtils.h"
#include "StatusCode.h"

#include <QFile>
#include <QThread>

int recordCommand(const QStringList &args)
{
    bool ok = false;
    // ok stays false when the arguments have the wrong shape, so one test below covers that and an
    // unreadable number.
    const double seconds =
        args.size() == 3 && args.at(0) == QLatin1String("--seconds") ? args.at(1).toDouble(&ok) : 0;
    if (!ok || seconds <= 0)
        return Cli::fail(QStringLiteral("usage: record --seconds N OUT.aiff"));
    wait_for_sound_server();
    OmvoHIDUtils::loadCatalogue();
    const double gain = getPremultiply();
    OmvoHIDUtils::discardCatalogue();
    StatusCode::clearLastStep();
    int code = start_recording(QFile::encodeName(args.at(2)).constData(), gain);
    // Stops only a recording that did start but whose capture then failed.
    if (code == 0 && (code = wait_for_capture_start()) != 0)
        stop_recording();
    if (code != 0) {
        const QByteArray step = StatusCode::lastStep();
        return Cli::fail(QStringLiteral("cannot record into %1: %2")
                             .arg(args.at(2), step.isEmpty() ? QStringLiteral("status %1").arg(code)
                                                             : QString::fromLocal8Bit(step)));
    }
    // Fractions count down to the millisecond: 2.5 sleeps 2500 ms.
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    stop_recording();
    return 0;
}

/*
 * Waits in a nested event loop, so this program's own events are served meanwhile.
 */
#include "ProcessOutput.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

bool waitForOutput(QProcess &process, const std::function<bool()> &done, int limit)
{
    // Output that arrived earlier signals no more, so it is checked before waiting.
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

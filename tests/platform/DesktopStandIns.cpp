#include "DesktopStandIns.h"

#include "DiesWithTest.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

DesktopStandIns::DesktopStandIns(const QStringList &services)
{
    dieWithTest(mProcess);
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mProcess.start(QStringLiteral(DESKTOP_STANDINS_PROGRAM), services);
    mStarted = !waitFor([](const QJsonObject &call) {
                    return call.value(QLatin1String("event")) == QLatin1String("ready");
                }).isEmpty();
}

DesktopStandIns::~DesktopStandIns()
{
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(5000))
        mProcess.kill();
}

void DesktopStandIns::readLines()
{
    while (mProcess.canReadLine())
        mHeard << QJsonDocument::fromJson(mProcess.readLine()).object();
}

QJsonObject DesktopStandIns::waitFor(const std::function<bool(const QJsonObject &)> &matches,
                                     int limit)
{
    const auto found = [&]() -> QJsonObject {
        readLines();
        for (const QJsonObject &call : std::as_const(mHeard))
            if (matches(call))
                return call;
        return {};
    };
    QJsonObject call = found();
    if (!call.isEmpty())
        return call;
    QEventLoop loop;
    QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, &loop, [&] {
        call = found();
        if (!call.isEmpty())
            loop.quit();
    });
    QObject::connect(&mProcess, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return call.isEmpty() ? found() : call;
}

QList<QJsonObject> DesktopStandIns::heard(const QString &event)
{
    readLines();
    QList<QJsonObject> calls;
    for (const QJsonObject &call : std::as_const(mHeard))
        if (call.value(QLatin1String("event")) == event)
            calls << call;
    return calls;
}

void DesktopStandIns::invoke(int id, const QString &key, const QString &token)
{
    mProcess.write(QStringLiteral("invoke %1 %2 %3\n").arg(id).arg(key, token).toUtf8());
}

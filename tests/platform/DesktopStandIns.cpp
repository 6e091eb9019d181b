/*
 * Runs a helper process and gathers its output, one JSON object a line, in a list that the tests
 * search. Each query first takes in the lines that are complete, then looks through the whole
 * list, so a call heard before the question counts too. Nothing is removed from it, so the same
 * wait repeated finds the same call.
 */
#include "DesktopStandIns.h"

#include "DiesWithTest.h"
#include "ProcessOutput.h"

#include <QJsonDocument>

#include <algorithm>

QString DesktopStandIns::standIns()
{
    return QStringLiteral(DESKTOP_STANDINS_PROGRAM);
}

DesktopStandIns::DesktopStandIns(const QStringList &services, const QString &program)
{
    dieWithTest(mProcess);
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mProcess.start(program, services);
    // An empty object means that "ready" did not come before the limit or the process's end.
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
    // Half a line stays in the process's buffer until its newline arrives.
    while (mProcess.canReadLine())
        mHeard << QJsonDocument::fromJson(mProcess.readLine()).object();
}

QJsonObject DesktopStandIns::waitFor(const std::function<bool(const QJsonObject &)> &matches,
                                     int limit)
{
    QJsonObject found;
    waitForOutput(
        mProcess,
        [&] {
            readLines();
            const auto call = std::find_if(mHeard.cbegin(), mHeard.cend(), matches);
            found = call == mHeard.cend() ? QJsonObject() : *call;
            return !found.isEmpty();
        },
        limit);
    return found;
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

bool DesktopStandIns::waitForCount(const QString &event, qsizetype count, int limit)
{
    return waitForOutput(
        mProcess, [&] { return heard(event).size() >= count; }, limit);
}

void DesktopStandIns::invoke(int id, const QString &key, const QString &token)
{
    // Key and token go in with one arg() call, so a "%3" inside the key stays as it is. For 4,
    // "open" and "t1" the line is "invoke 4 open t1".
    mProcess.write(QStringLiteral("invoke %1 %2 %3\n").arg(id).arg(key, token).toUtf8());
}

#pragma once

#include "DiesWithTest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <chrono>

// A real gnome-keyring-daemon on the test's session bus whose login keyring is locked once the
// test has stored what it needs, and the desktop's prompter, whose user answers the daemon's
// unlock dialog only when told (tests/support/locked-keyring, defined as LOCKED_KEYRING_PROGRAM):
// a keyring that waits for its user. It is a process of its own that dies with the test.
class LockedKeyring
{
public:
    // With answerAfter the user unlocks a dialog by themselves that long after it showed: the
    // bound of a wait that a fault would make endless.
    explicit LockedKeyring(std::chrono::seconds answerAfter = std::chrono::seconds(0))
    {
        dieWithTest(mProcess);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args;
        if (answerAfter.count() > 0)
            args << QStringLiteral("--answer-after") << QString::number(answerAfter.count());
        mProcess.start(QStringLiteral(LOCKED_KEYRING_PROGRAM), args);
        mStarted = waitFor(QStringLiteral("ready"));
    }
    ~LockedKeyring()
    {
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(5000))
            mProcess.kill();
    }
    LockedKeyring(const LockedKeyring &) = delete;
    LockedKeyring &operator=(const LockedKeyring &) = delete;

    bool started() const { return mStarted; }
    // Locks the login keyring, as the screen lock does; true once it is.
    bool lock()
    {
        mProcess.write("lock\n");
        return waitFor(QStringLiteral("locked"));
    }
    // Runs the event loop until the daemon has shown its count-th unlock dialog, limit ms at
    // most.
    bool waitForPrompt(int limit = 10000, int count = 1)
    {
        return waitFor(QStringLiteral("prompt"), limit, count);
    }
    // How many unlock dialogs the daemon has shown so far.
    int prompts()
    {
        readLines();
        return mEvents.count(QStringLiteral("prompt"));
    }
    // The user types the keyring's password into the dialog shown, or into the next one.
    void unlock() { mProcess.write("unlock\n"); }

private:
    void readLines()
    {
        while (mProcess.canReadLine())
            mEvents << QJsonDocument::fromJson(mProcess.readLine())
                           .object()
                           .value(QLatin1String("event"))
                           .toString();
    }
    bool waitFor(const QString &event, int limit = 10000, int count = 1)
    {
        const auto seen = [&] { return mEvents.count(event) >= count; };
        const auto over = [&] {
            readLines();
            return seen() || mProcess.state() == QProcess::NotRunning;
        };
        if (!QTest::qWaitFor(over, limit))
            readLines(); // what the wait's last turn of the event loop brought
        return seen();
    }

    QProcess mProcess;
    QStringList mEvents;
    bool mStarted = false;
};

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A name of this test program's own: the variants' tests run at the same time, in one runtime
// folder.
QString named(const char *name)
{
    return QString::fromLatin1(name) + QString::number(QCoreApplication::applicationPid());
}

TEST(SingleInstance, SecondStartAsksTheFirstToShowItself)
{
    SingleInstance first(named("Monitor"));
    ASSERT_TRUE(first.claim());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(named("Monitor"));
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(shown.wait(2000));
    EXPECT_EQ(shown.size(), 1);

    SingleInstance otherProgram(named("Wizard"));
    EXPECT_TRUE(otherProgram.claim());
}

TEST(SingleInstance, ACopyThatCrashedIsTakenOver)
{
    const QString path = SingleInstance::socketPath(named("Stale"));
    // A copy that took the lock and was killed: its lock names a process that is gone, and
    // its socket file stays.
    const pid_t crashed = fork();
    ASSERT_GE(crashed, 0);
    if (crashed == 0) {
        QLockFile lock(path + ".lock");
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(crashed, &status, 0), crashed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path + ".lock"));
    QFile(path).open(QIODevice::WriteOnly);

    SingleInstance next(named("Stale"));
    EXPECT_TRUE(next.claim());
    SingleInstance third(named("Stale"));
    EXPECT_FALSE(third.claim());
}

TEST(SingleInstance, AStartThatFindsTheLockTakenNeverRuns)
{
    // A copy that has the lock but does not listen yet, as at the same moment's start: the
    // later start waits for it a little, and does not run even when it never answers.
    QLockFile starting(SingleInstance::socketPath(named("Starting")) + ".lock");
    ASSERT_TRUE(starting.tryLock(0));
    SingleInstance later(named("Starting"));
    EXPECT_FALSE(later.claim());
}

} // namespace

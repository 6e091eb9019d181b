#include "SingleInstance.h"

#include <QFile>
#include <QSignalSpy>

#include <gmock/gmock.h>

namespace {

TEST(SingleInstance, SecondStartAsksTheFirstToShowItself)
{
    SingleInstance first("Monitor");
    ASSERT_FALSE(first.notifiedRunningInstance());
    ASSERT_TRUE(first.listen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second("Monitor");
    EXPECT_TRUE(second.notifiedRunningInstance());
    EXPECT_TRUE(shown.wait(2000));
    EXPECT_EQ(shown.size(), 1);

    SingleInstance otherProgram("Wizard");
    EXPECT_FALSE(otherProgram.notifiedRunningInstance());
}

TEST(SingleInstance, SocketLeftByACrashedCopyIsTakenOver)
{
    {
        SingleInstance crashed("Stale");
        ASSERT_TRUE(crashed.listen());
    }
    // A socket file nobody listens on, as a killed copy leaves it.
    const QString path = SingleInstance::socketPath("Stale");
    QFile(path).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::exists(path));

    SingleInstance next("Stale");
    EXPECT_FALSE(next.notifiedRunningInstance());
    EXPECT_TRUE(next.listen());
    SingleInstance third("Stale");
    EXPECT_TRUE(third.notifiedRunningInstance());
}

} // namespace

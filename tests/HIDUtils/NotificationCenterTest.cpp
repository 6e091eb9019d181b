/*
 * Checks how the process-wide notification centre delivers a post: by name, in the order observers
 * joined, and not to one that was removed or whose context object is gone. Each test registers
 * lambdas through observe(), posts, and compares the lines they appended to heard. The lambdas
 * refer to the test's locals and the centre outlives the test, so TearDown() must remove each id
 * that observe() kept.
 */
#include "OmvoNotificationCenter.h"

#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class NotificationCenterTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Some ids are already removed by the test or ended with their context, so
        // removeObserver() has to accept an id that is no longer registered.
        for (int id : ids)
            center.removeObserver(id);
    }
    int observe(const char *name, std::function<void(const OmvoNotification &)> observer,
                QObject *context = nullptr)
    {
        ids.push_back(center.addObserver(QLatin1String(name), std::move(observer), context));
        return ids.back();
    }

    OmvoNotificationCenter &center = OmvoNotificationCenter::defaultCenter();
    std::vector<int> ids;
    QStringList heard;
};

TEST_F(NotificationCenterTest, DeliversByNameToEveryObserverBeforePostReturns)
{
    observe(OmvoButtonPressedNotification, [&](const OmvoNotification &note) {
        heard << QStringLiteral("first %1 %2").arg(note.deviceName()).arg(note.usage());
    });
    observe(OmvoButtonPressedNotification,
            [&](const OmvoNotification &) { heard << QStringLiteral("second"); });
    observe(OmvoButtonReleasedNotification,
            [&](const OmvoNotification &) { heard << QStringLiteral("released"); });

    center.postNotificationName(QLatin1String(OmvoButtonPressedNotification),
                                OmvoNotification(QStringLiteral("OMVO-USB"), 233));

    // No event loop runs between the post and this check, so queued delivery would leave heard
    // empty.
    EXPECT_THAT(heard, ElementsAre("first OMVO-USB 233", "second"));
}

TEST_F(NotificationCenterTest, AnObserverThatLeavesWhileOneRunsIsNotCalled)
{
    // Captured by reference: the id is known only after the second observe() below, but before the
    // post runs the first lambda.
    int second = 0;
    observe(OmvoDeviceAddedNotification, [&](const OmvoNotification &) {
        heard << QStringLiteral("first");
        center.removeObserver(second);
        // One that joins now hears the next post only.
        observe(OmvoDeviceAddedNotification,
                [&](const OmvoNotification &) { heard << QStringLiteral("late"); });
    });
    second = observe(OmvoDeviceAddedNotification,
                     [&](const OmvoNotification &) { heard << QStringLiteral("second"); });

    center.postNotificationName(QLatin1String(OmvoDeviceAddedNotification), OmvoNotification());

    EXPECT_THAT(heard, ElementsAre("first"));
}

TEST_F(NotificationCenterTest, ObserverEndsWithItsContext)
{
    auto context = std::make_unique<QObject>();
    observe(
        OmvoDeviceRemovedNotification,
        [&](const OmvoNotification &note) { heard << note.deviceName(); }, context.get());
    // The post before the reset shows that the observer was live, so the single "Zant" proves the
    // context ended it.
    center.postNotificationName(QLatin1String(OmvoDeviceRemovedNotification),
                                OmvoNotification(QStringLiteral("Zant")));
    context.reset();
    center.postNotificationName(QLatin1String(OmvoDeviceRemovedNotification),
                                OmvoNotification(QStringLiteral("Zant")));

    EXPECT_THAT(heard, ElementsAre("Zant"));
}

} // namespace

#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// How long the thread that made it did not answer: the longest gap between the ticks of a timer
// due every `intervalMs`, from its making until longestGap(), less the interval itself.
class Lateness
{
public:
    explicit Lateness(int intervalMs = 20) : mInterval(intervalMs)
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { tick(); });
        mTimer.start(intervalMs);
        mSinceTick.start();
    }
    qint64 longestGap()
    {
        tick();
        return mLongest;
    }

private:
    void tick() { mLongest = std::max(mLongest, mSinceTick.restart() - mInterval); }

    const int mInterval;
    QTimer mTimer;
    QElapsedTimer mSinceTick;
    qint64 mLongest = 0;
};

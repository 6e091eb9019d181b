#pragma once

#include <QWidget>

#include <atomic>

// The input meter: a bar filled from the left, green up to half its width, yellow up to three
// quarters, red beyond, over white. setLevel may be called from any thread (the record stream's);
// the view repaints on the main thread, once per turn of its event loop however many levels
// arrived meanwhile, and always shows the latest.
class WzLevelView : public QWidget
{
    Q_OBJECT

public:
    explicit WzLevelView(QWidget *parent = nullptr);

    void setLevel(float value);
    float level() const { return dB.load(std::memory_order_relaxed); }

    QSize sizeHint() const override { return {320, 24}; }

signals:
    // After a paint: the level that is now on screen (for measuring the meter's delay).
    void levelShown(float level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The level to show, 0 to 1 (a normalised level despite the name, as the meter calls it).
    std::atomic<float> dB{0.0f};
    std::atomic<bool> mRepaintAsked{false};
};

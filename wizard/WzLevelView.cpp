/*
 * Takes levels from a producing thread through an atomic, draws the newest as a three-coloured
 * bar, then reports what it drew.
 */
#include "WzLevelView.h"

#include "InputLevel.h"

#include <QPainter>

#include <algorithm>

WzLevelView::WzLevelView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself; its
    // white fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(16);
}

void WzLevelView::setLevel(float value)
{
    dB.store(value, std::memory_order_relaxed);
    // Widgets belong to the main thread: the repaint is asked for there, and only once until
    // it has happened, so a fast input cannot flood the event queue.
    if (!mRepaintAsked.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before update(), so a level stored from here on can queue another
                // repaint.
                mRepaintAsked.store(false);
                update();
            },
            Qt::QueuedConnection);
    }
}

void WzLevelView::paintEvent(QPaintEvent *)
{
    // Read once, so the bands and levelShown agree even if setLevel runs meanwhile.
    const float shown = level();
    const qreal width = this->width();
    const qreal height = this->height();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRectF(0, 0, width * std::min(shown, InputLevel::kYellowFrom), height),
                     QColor(0x2e, 0xb8, 0x4b));
    // At 0.9 on a width of 320, green ends at 160, yellow at 240 and red at 288.
    if (shown > InputLevel::kYellowFrom) {
        painter.fillRect(
            QRectF(InputLevel::kYellowFrom * width, 0,
                   width * (std::min(shown, InputLevel::kRedFrom) - InputLevel::kYellowFrom),
                   height),
            QColor(0xf2, 0xc8, 0x1b));
    }
    if (shown > InputLevel::kRedFrom) {
        painter.fillRect(
            QRectF(InputLevel::kRedFrom * width, 0, width * (shown - InputLevel::kRedFrom), height),
            QColor(0xe0, 0x3a, 0x3a));
    }
    emit levelShown(shown);
}

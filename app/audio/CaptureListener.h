#pragma once

#include <cstddef>
#include <cstdint>

// What follows a take while it is captured: every block of samples as it goes into the capture
// file (16-bit, in the machine's byte order, at the capture's rate, the gain applied), then the
// capture's end. It is called on the thread that writes the capture file, in order, and must
// not wait for anything but memory: encoders queue or encode, senders queue.
class CaptureListener
{
public:
    virtual ~CaptureListener() = default;

    virtual void captured(const int16_t *samples, size_t frames, uint32_t rate) = 0;
    // No block comes after this.
    virtual void captureEnded() = 0;
};

#pragma once

#include "CaptureListener.h"

#include <QString>

#include <memory>
#include <vector>

// What a take records with: the default input into the take's capture file, and what the take
// asks of that input. The program's is the sound server's (AudioCapture); the take controller's
// tests of decisions may pass their own, and need no sound server then.
class TakeCapture
{
public:
    virtual ~TakeCapture() = default;

    // As start_recording and stop_recording.
    virtual int start(const QString &path, double gain,
                      std::vector<std::shared_ptr<CaptureListener>> listeners) = 0;
    virtual int stop() = 0;
    // Whether the default input is a device of the catalogue, and its catalogue gain.
    virtual bool isDefaultInputOmvo() = 0;
    virtual double defaultInputGain() = 0;

    // The sound server's capture, connecting to the server at first use.
    static TakeCapture &soundServer();
};

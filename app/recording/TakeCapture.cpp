#include "TakeCapture.h"

#include "AudioCapture.h"
#include "DefaultInput.h"

#include <QFile>

namespace {

class SoundServerCapture : public TakeCapture
{
public:
    SoundServerCapture()
    {
        // The first press then finds the sound server's state at hand.
        connect_sound_server();
    }
    int start(const QString &path, double gain,
              std::vector<std::shared_ptr<CaptureListener>> listeners) override
    {
        return start_recording(QFile::encodeName(path).constData(), gain, std::move(listeners));
    }
    int stop() override { return stop_recording(); }
    bool isDefaultInputOmvo() override { return ::isDefaultInputOmvo(); }
    double defaultInputGain() override { return getPremultiply(); }
};

} // namespace

TakeCapture &TakeCapture::soundServer()
{
    static SoundServerCapture capture;
    return capture;
}

#pragma once

#include "AudioDevice.h"
#include "InputProblem.h"
#include "RecordStream.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class AudioSystem;
struct AudioError;
class Dialogs;
class LinkTextView;
class OmvoImageView;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class SoundServer;
class WzLevelView;

// The input test (page 2 of the wizard): finds the product's microphone among the sound
// server's inputs, makes it the default input, and shows the level of every buffer it delivers
// on the meter. Variant Omvo adds the sensitivity slider, which sets the device's input volume
// and follows changes made elsewhere. When no sound server can be reached, a sheet explains
// how to install one. When the meter stays empty, the page says why: the microphone is muted,
// suspended or held by another program, or not plugged in.
class WzLevelController : public QObject
{
    Q_OBJECT

public:
    // Where the sheet's "here" leads: how to install a sound server.
    static inline const QString kPrerequisiteAddress =
        QStringLiteral("https://www.freedesktop.org/wiki/Software/PulseAudio/");

    // Variant Omvo's catalogue query, whether a device's input volume can be set; empty in
    // variant Zant, which has no slider.
    using VolumeControlQuery = std::function<bool(const QString &name)>;

    // Builds the page's controls into `page`, which owns the controller. `next` is the wizard's
    // Next button, `mainWindow` the parent of the sheet.
    WzLevelController(QWidget *page, QWidget *mainWindow, QPushButton *next, SoundServer &server,
                      Dialogs &dialogs, VolumeControlQuery hasVolumeControl);
    ~WzLevelController() override;

    void start();
    void stop();
    // Whether the page still waits for the sound server's answers to its start.
    bool isLooking() const { return mLooking; }
    bool deviceIsFound() const { return bDeviceFound; }
    void setDeviceFound(bool found);
    float getPremultiply() const { return mPremultiply; }
    WzLevelView *levelView() const { return level; }
    // Makes the device the default input without waiting; `done` runs with 0, or the sound
    // server's error, unless the page was left first.
    void setDefaultDeviceForInput(const AudioDevice &device, std::function<void(int32_t)> done);
    void showQTRequired();
    void okClicked();
    // Variant Omvo: the device search with the slider's box taken out for a device whose input
    // volume cannot be set.
    int32_t findOmvoDeviceForInput(AudioDevice *outDevice, AudioError *error);
    void sensitivity();
    void setSliderValue(float value);

    // Whether the meter is fed now (the server started the record stream, and it runs).
    bool isRunning() const { return mStream != nullptr && mStream->running(); }
    // The device under test, while there is one.
    const AudioDevice &inputDevice() const { return mInputDevice; }
    // What the page says about an empty meter now (None while it says nothing).
    InputProblem::Kind shownProblem() const { return mProblem; }
    // Looks at once at whether the meter stayed empty, as the page does twice a second.
    void checkInput();
    void unmuteClicked();

    static QString deviceNotFoundMessage();
    static QString cannotSetDefaultMessage();
    static QString instructionWithoutVolumeControl();

    // Outlets; text, box and slider exist in variant Omvo only.
    WzLevelView *level = nullptr;
    QLabel *text = nullptr;
    QGroupBox *box = nullptr;
    QSlider *slider = nullptr;
    QLabel *warningText = nullptr;
    QDialog *qtRequired = nullptr;
    QWidget *mainWindow = nullptr;
    LinkTextView *qtText = nullptr;
    QPushButton *next = nullptr;
    OmvoImageView *deviceNotFound = nullptr;
    QLabel *problemText = nullptr;
    QPushButton *unmuteButton = nullptr;

private:
    void buildPage(QWidget *page);
    void buildSheet();
    void initializeWidgets();
    // On the record stream's thread, once per buffer.
    void recordCallback(const float *samples, size_t count);
    void startFollowingVolume(AudioSystem &system);
    // Once the sound server's state is at hand: the device search, the default input and the
    // stream of a visit of the page.
    void lookForDevice();
    void noServer(const AudioError &error);
    // The same for a lost stream, without alerts: the page says what keeps the device away.
    void lookForDeviceAgain();
    void onInputChanged();
    void showProblem(InputProblem::Kind problem);
    // The page cannot test: the sound server is missing, gone or silent.
    void showServerProblem(InputProblem::Kind problem);
    // The product's input device, either variant's way: 0, -1 none, else the server's error.
    int32_t findDevice(AudioSystem &system, AudioDevice *device, AudioError *error);
    // Opens the record stream of mInputDevice that feeds the meter.
    bool openStream(AudioSystem &system);
    void reopenStream();
    void release();

    SoundServer &mServer;
    Dialogs &mDialogs;
    VolumeControlQuery mHasVolumeControl;
    AudioDevice mInputDevice;
    float mPremultiply = 0.0f;
    bool bDeviceFound = false;
    std::unique_ptr<RecordStream> mStream;
    // The stream ended with its device (unplugged, or the server went away); a new one opens
    // when the device is back.
    bool mStreamLost = false;
    // A new look for the device of a lost stream is under way.
    bool mReopening = false;
    bool mFollowingVolume = false;
    QMetaObject::Connection mFollowing;
    // Counts the visits of the page: what a visit began and answers after it was left is
    // dropped.
    uint64_t mVisit = 0;
    bool mLooking = false;

    // What arrived since the last check, written on the stream's thread.
    std::atomic<int> mBuffers{0};
    std::atomic<float> mLoudest{0.0f};
    QTimer mWatch;
    int mQuietChecks = 0;
    InputProblem::Kind mProblem = InputProblem::Kind::None;
};

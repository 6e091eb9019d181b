#include "WzVolumeController.h"

#include "AlertSound.h"
#include "AudioSystem.h"
#include "Dialogs.h"
#include "InputProblem.h"
#include "Log.h"
#include "OmvoImageView.h"
#include "OmvoImages.h"
#include "ProductAudioDevice.h"
#include "SoundServer.h"
#include "Variant.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

WzVolumeController::WzVolumeController(QWidget *page, SoundServer &server, Dialogs &dialogs,
                                       AlertSound &sound, SoundSettingsOpener openSoundSettings)
    : QObject(page), mServer(server), mDialogs(dialogs), mSound(sound),
      mOpenSoundSettings(std::move(openSoundSettings))
{
    buildPage(page);
    initializeWidgets();
}

WzVolumeController::~WzVolumeController()
{
    // The listener captures this, so it must be gone before the object is.
    release();
}

QString WzVolumeController::deviceNotFoundMessage()
{
    return tr("Could not find E-Mail headset");
}

QString WzVolumeController::cannotSetDefaultMessage()
{
    return tr("Could not set E-Mail headset as a system output device");
}

void WzVolumeController::buildPage(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(tr("Earphone test"), page);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    column->addWidget(title);
    auto *instruction = new QLabel(tr("Press Play test sound and listen to the device. Set the "
                                      "volume with the slider. When you have heard the sound, "
                                      "tick the box below."),
                                   page);
    instruction->setWordWrap(true);
    column->addWidget(instruction);

    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(new QLabel(tr("Volume"), page));
    volumeSlider = new QSlider(Qt::Horizontal, page);
    volumeSlider->setRange(0, 100);
    volumeRow->addWidget(volumeSlider, 1);
    column->addLayout(volumeRow);
    // valueChanged also fires for changes made by code, which is why setSliderValue() blocks it.
    connect(volumeSlider, &QSlider::valueChanged, this, &WzVolumeController::volume);

    auto *buttonRow = new QHBoxLayout;
    testButton = new QPushButton(tr("Play test sound"), page);
    connect(testButton, &QPushButton::clicked, this, &WzVolumeController::onTestVolumeClicked);
    buttonRow->addWidget(testButton);
    if (Variant::kWizardSensitivity) {
        playbackButton = new QPushButton(tr("Sound settings…"), page);
        connect(playbackButton, &QPushButton::clicked, this,
                &WzVolumeController::onSetPlaybackDevice);
        buttonRow->addWidget(playbackButton);
    }
    buttonRow->addStretch();
    deviceNotFound = new OmvoImageView(page);
    deviceNotFound->setImage(OmvoImages::named(QStringLiteral("pictDeviceNotFound")));
    buttonRow->addWidget(deviceNotFound);
    column->addLayout(buttonRow);

    statusText = new QLabel(page);
    statusText->setWordWrap(true);
    statusText->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold;"));
    statusText->hide();
    column->addWidget(statusText);
}

void WzVolumeController::initializeWidgets()
{
    deviceNotFound->setBlankActivatedImage();
}

void WzVolumeController::start()
{
    release();
    showStatus({});
    AudioError error;
    AudioSystem *system = mServer.system(&error);
    if (!system) {
        Log::error(QStringLiteral("Could not look for the device: %1").arg(error.text));
        showStatus(InputProblem::sentence(InputProblem::ofServerError(nullptr, error), {}));
        setDeviceFound(false);
        return;
    }
    mLooking = true;
    system->whenCurrent(this, [this, visit = mVisit] {
        if (visit == mVisit)
            lookForDevice();
    });
}

void WzVolumeController::lookForDevice()
{
    mLooking = false;
    AudioError error;
    AudioSystem *system = mServer.current();
    ProductAudioDevice::Match match;
    const int32_t status =
        system ? ProductAudioDevice::findOmvoDevice(*system, AudioSide::Output, &match, &error)
               : -1;
    // A server that is missing, gone or silent is said on the page; anything else that kept
    // the device from being found, as the device not found.
    const auto serverProblem = status != 0 && (!system || status != -1)
                                   ? InputProblem::ofServerError(system, error)
                                   : InputProblem::Kind::None;
    if (serverProblem != InputProblem::Kind::None) {
        Log::error(QStringLiteral("Could not look for the device: %1").arg(error.text));
        showStatus(InputProblem::sentence(serverProblem, {}));
        setDeviceFound(false);
        return;
    }
    if (status != 0) {
        mDialogs.alert(tr("Error"), deviceNotFoundMessage(), tr("OK"));
        setDeviceFound(false);
        return;
    }
    mOutputDevice = match.device;
    mLooking = true;
    setDefaultOutputDevice(mOutputDevice, [this](int32_t code) {
        mLooking = false;
        AudioSystem *now = mServer.current();
        if (code != 0 || !now) {
            mDialogs.alert(tr("Error"), cannotSetDefaultMessage(), tr("OK"));
            setDeviceFound(false);
            return;
        }
        mFollowConnection =
            connect(now, &AudioSystem::changed, this, [this](AudioSystem::Change, AudioSide side) {
                if (side == AudioSide::Output)
                    onOutputChanged();
            });
        mFollowing = true;
        mLastVolume = -1.0f;
        AudioError unread;
        if (const auto volume = now->volume(AudioSide::Output, mOutputDevice.id, 1, &unread)) {
            mLastVolume = *volume;
            setSliderValue(*volume);
        }
        setDeviceFound(true);
    });
}

void WzVolumeController::stop()
{
    release();
}

void WzVolumeController::release()
{
    ++mVisit;
    mLooking = false;
    mFollowing = false;
    QObject::disconnect(mFollowConnection);
}

void WzVolumeController::setDeviceFound(bool found)
{
    deviceNotFound->setActivated(found);
}

void WzVolumeController::setSliderValue(float value)
{
    // Without the blocker, volume() would write the rounded value back to both channels: a device
    // at 0.333 puts the slider at 33 and would then be set to 0.33.
    const QSignalBlocker quiet(volumeSlider);
    volumeSlider->setValue(
        qRound(value * static_cast<float>(volumeSlider->maximum() - volumeSlider->minimum())));
}

void WzVolumeController::volume()
{
    AudioSystem *system = mServer.current();
    // The id is empty until start() has found a device; moving the slider before that does
    // nothing.
    if (!system || mOutputDevice.id.isEmpty())
        return;
    // The casts keep the fraction that integer division would lose: position 37 of 0 to 100 gives
    // 0.37. mLastVolume is left alone, so when the server reports this change, onOutputChanged()
    // handles it like one made elsewhere.
    const float value = static_cast<float>(volumeSlider->value()) /
                        static_cast<float>(volumeSlider->maximum() - volumeSlider->minimum());
    // Channels 1 and 2; a mono device has no second one, and its error is of no matter.
    for (int channel : {1, 2})
        system->setVolume(AudioSide::Output, mOutputDevice.id, channel, value);
}

void WzVolumeController::setDefaultOutputDevice(const AudioDevice &device,
                                                std::function<void(int32_t)> done)
{
    // The default output is also the one that plays the desktop's alert sounds.
    mServer.setDefaultDevice(
        AudioSide::Output, device, this,
        [this, done = std::move(done), visit = mVisit](const AudioError &error) {
            if (visit == mVisit)
                done(error.code);
        });
}

// A change of some output: the device's volume may have moved, or the device may be gone.
void WzVolumeController::onOutputChanged()
{
    AudioSystem *system = mServer.current();
    // A queued call can arrive after release() or after the server has gone.
    if (!mFollowing || !system)
        return;
    AudioError error;
    // The listener tells only that some output changed, not which one, so this device is asked for
    // its volume, and a failed answer is what reveals that it is gone.
    const auto volume = system->volume(AudioSide::Output, mOutputDevice.id, 1, &error);
    if (!volume) {
        // The connection tells the two causes apart: still connected means the device is missing,
        // otherwise the server stopped. The listener is kept, so a later change that reads the
        // volume again clears the message.
        showStatus(system->connected()
                       ? tr("The %1 is not plugged in. Plug it in, then press Back and Next.")
                             .arg(QCoreApplication::translate("WzLevelController",
                                                              Variant::kWizardDeviceName))
                       : tr("The sound server stopped. Once it runs again, press Back and Next "
                            "to repeat the test."));
        return;
    }
    // The device answered, so an earlier message is taken down even when the volume is the same.
    showStatus({});
    // Skips changes of other outputs and rounding noise: 0.500 to 0.501 passes, 0.5000 to 0.5004
    // does not. mLastVolume keeps its value when a change is skipped, so small steps in one
    // direction add up until they pass.
    if (std::fabs(*volume - mLastVolume) < 0.0005f)
        return;
    mLastVolume = *volume;
    Log::info(QStringLiteral("volume changed detected to %1").arg(*volume, 0, 'f', 3));
    setSliderValue(*volume);
}

void WzVolumeController::showStatus(const QString &sentence)
{
    statusText->setText(sentence);
    // An empty sentence hides the label, which is how callers clear the status.
    statusText->setVisible(!sentence.isEmpty());
}

void WzVolumeController::onTestVolumeClicked()
{
    QString error;
    if (!mSound.play(&error)) {
        Log::error(QStringLiteral("Could not play the test sound: %1").arg(error));
        showStatus(tr("The test sound cannot be played: %1").arg(error));
    }
}

void WzVolumeController::onSetPlaybackDevice()
{
    // Calling an empty std::function would throw, so a missing opener is tested first and treated
    // like one that could not start a program.
    if (!mOpenSoundSettings || !mOpenSoundSettings()) {
        mDialogs.alert(tr("Error"),
                       tr("No sound settings program was found. Install pavucontrol (PulseAudio "
                          "Volume Control) to choose the playback device by hand."),
                       tr("OK"));
    }
}

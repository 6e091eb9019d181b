#pragma once

#include "AudioDevice.h"

#include <QObject>

#include <cstdint>
#include <functional>

class AlertSound;
class AudioSystem;
class Dialogs;
class OmvoImageView;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class SoundServer;

// The output test (page 1 of the wizard): finds the product's output among the sound server's
// outputs, makes it the default output (which also plays the desktop's alert sounds), shows its
// volume on a slider that sets it and follows changes made elsewhere, and plays the alert sound
// on a button. Variant Omvo adds a button that opens the desktop's sound settings.
class WzVolumeController : public QObject
{
    Q_OBJECT

public:
    // Opens the desktop's sound settings; false when no program for them can be started.
    using SoundSettingsOpener = std::function<bool()>;

    // Builds the page's controls into `page`, which owns the controller. Above them, the
    // caller puts the check box that Next follows.
    WzVolumeController(QWidget *page, SoundServer &server, Dialogs &dialogs, AlertSound &sound,
                       SoundSettingsOpener openSoundSettings);
    ~WzVolumeController() override;

    void start();
    void stop();
    // Whether the page still waits for the sound server's answers to its start.
    bool isLooking() const { return mLooking; }
    void setDeviceFound(bool found);
    void setSliderValue(float value);
    void volume();
    // Makes the device the default output without waiting; `done` runs with 0, or the sound
    // server's error, unless the page was left first.
    void setDefaultOutputDevice(const AudioDevice &device, std::function<void(int32_t)> done);
    void onTestVolumeClicked();
    void onSetPlaybackDevice();

    // Whether the page follows the device's volume now.
    bool isFollowing() const { return mFollowing; }
    const AudioDevice &outputDevice() const { return mOutputDevice; }

    static QString deviceNotFoundMessage();
    static QString cannotSetDefaultMessage();

    // Outlets; playbackButton exists in variant Omvo only.
    QSlider *volumeSlider = nullptr;
    OmvoImageView *deviceNotFound = nullptr;
    QPushButton *testButton = nullptr;
    QPushButton *playbackButton = nullptr;
    // Says what went wrong with the device or the sound while the page is shown.
    QLabel *statusText = nullptr;

private:
    void buildPage(QWidget *page);
    void initializeWidgets();
    void onOutputChanged();
    // Once the sound server's state is at hand: the device search and the default output of a
    // visit of the page.
    void lookForDevice();
    void showStatus(const QString &sentence);
    void release();

    SoundServer &mServer;
    Dialogs &mDialogs;
    AlertSound &mSound;
    SoundSettingsOpener mOpenSoundSettings;
    AudioDevice mOutputDevice;
    bool mFollowing = false;
    QMetaObject::Connection mFollowConnection;
    // Counts the visits of the page: what a visit began and answers after it was left is
    // dropped.
    uint64_t mVisit = 0;
    bool mLooking = false;
    float mLastVolume = -1.0f;
};

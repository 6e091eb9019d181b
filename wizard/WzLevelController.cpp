/*
 * Runs the microphone page: finds the device, makes it the default input, opens a record stream
 * and feeds its level to the meter. A visit goes from start() to lookForDevice(),
 * setDefaultDeviceForInput() and openStream(), with the middle steps answered later by callbacks
 * that carry the visit's number. From then on a timer calls checkInput(), which either names the
 * reason for a silent meter or, once the stream is lost, goes through reopenStream() and
 * lookForDeviceAgain(). The stream's thread shares two atomics with that timer, and release() ends
 * whatever a visit started.
 */
#include "WzLevelController.h"

#include "AudioSystem.h"
#include "Dialogs.h"
#include "InputLevel.h"
#include "LinkTextView.h"
#include "Log.h"
#include "OmvoImageView.h"
#include "OmvoImages.h"
#include "ProductAudioDevice.h"
#include "SoundServer.h"
#include "Variant.h"
#include "WzLevelView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Twice a second the page looks whether the meter stayed empty; after two such looks in a row
// it asks the sound server why.
constexpr int kWatchMilliseconds = 500;
constexpr int kQuietChecksBeforeAsking = 2;

// Translated at each call and in the controller's own context, so the name matches the language of
// the tr() texts it is inserted into.
QString deviceName()
{
    return QCoreApplication::translate("WzLevelController", Variant::kWizardDeviceName);
}

} // namespace

WzLevelController::WzLevelController(QWidget *page, QWidget *mainWindow, QPushButton *next,
                                     SoundServer &server, Dialogs &dialogs,
                                     VolumeControlQuery hasVolumeControl)
    : QObject(page), mainWindow(mainWindow), next(next), mServer(server), mDialogs(dialogs),
      mHasVolumeControl(std::move(hasVolumeControl))
{
    // The order matters: initializeWidgets() touches the picture and the warning that buildPage()
    // creates. The timer is only prepared here; it starts once a stream is open.
    buildPage(page);
    buildSheet();
    mWatch.setInterval(kWatchMilliseconds);
    connect(&mWatch, &QTimer::timeout, this, &WzLevelController::checkInput);
    initializeWidgets();
}

WzLevelController::~WzLevelController()
{
    // The stream has to end before the members go: mBuffers and mLoudest are declared after
    // mStream, so they would be destroyed first while its callback could still write to them. The
    // meter must still exist here, since release() sets it to zero.
    release();
}

QString WzLevelController::deviceNotFoundMessage()
{
    return tr("Could not find %1").arg(deviceName());
}

QString WzLevelController::cannotSetDefaultMessage()
{
    return tr("Could not set %1 as a system input device").arg(deviceName());
}

QString WzLevelController::instructionWithoutVolumeControl()
{
    return tr("Speak in your usual tone and check that indicator below reaches yellow zone.");
}

void WzLevelController::buildPage(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(tr("Microphone test"), page);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    column->addWidget(title);

    auto *instruction = new QLabel(page);
    instruction->setWordWrap(true);
    if (Variant::kWizardSensitivity) {
        instruction->setText(tr("Speak into the microphone in your usual tone. Move the "
                                "sensitivity slider until the indicator below reaches the "
                                "yellow zone while you speak."));
        // Kept because findOmvoDeviceForInput() replaces this text when the device has no volume
        // control. It stays nullptr in the variant without the slider, as do box and slider.
        text = instruction;
    } else {
        instruction->setText(tr("Speak into the microphone of the headset in your usual tone "
                                "and check that the indicator below reaches the yellow zone."));
    }
    column->addWidget(instruction);

    if (Variant::kWizardSensitivity) {
        box = new QGroupBox(tr("Sensitivity"), page);
        auto *boxRow = new QHBoxLayout(box);
        boxRow->addWidget(new QLabel(tr("Low"), box));
        slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(0, 100);
        boxRow->addWidget(slider, 1);
        boxRow->addWidget(new QLabel(tr("High"), box));
        column->addWidget(box);
        // Reacts to the user's moves; setSliderValue() blocks this signal when the value comes
        // from the server.
        connect(slider, &QSlider::valueChanged, this, &WzLevelController::sensitivity);
    }

    level = new WzLevelView(page);
    column->addWidget(level);

    auto *problemRow = new QHBoxLayout;
    problemText = new QLabel(page);
    problemText->setWordWrap(true);
    problemText->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold;"));
    // Hidden, like the button below, until showProblem() has something to say.
    problemText->hide();
    unmuteButton = new QPushButton(tr("Unmute"), page);
    unmuteButton->hide();
    connect(unmuteButton, &QPushButton::clicked, this, &WzLevelController::unmuteClicked);
    problemRow->addWidget(problemText, 1);
    problemRow->addWidget(unmuteButton, 0, Qt::AlignTop);
    column->addLayout(problemRow);

    auto *foundRow = new QHBoxLayout;
    deviceNotFound = new OmvoImageView(page);
    deviceNotFound->setImage(OmvoImages::named(QStringLiteral("pictDeviceNotFound")));
    warningText = new QLabel(tr("The %1 was not found. Plug it in, then press Back and Next to "
                                "look for it again.")
                                 .arg(deviceName()),
                             page);
    warningText->setWordWrap(true);
    foundRow->addWidget(deviceNotFound);
    foundRow->addWidget(warningText, 1);
    column->addLayout(foundRow);
    column->addStretch();
}

void WzLevelController::buildSheet()
{
    // Belongs to the main window, not to the page. It is built once and then shown and hidden as
    // needed.
    qtRequired = new QDialog(mainWindow, Qt::Sheet);
    qtRequired->setWindowModality(Qt::WindowModal);
    qtRequired->setWindowTitle(tr("Sound server required"));
    auto *column = new QVBoxLayout(qtRequired);
    qtText = new LinkTextView(qtRequired);
    qtText->setReadOnly(true);
    qtText->setMinimumSize(360, 90);
    column->addWidget(qtText);
    auto *ok = new QPushButton(tr("OK"), qtRequired);
    ok->setDefault(true);
    column->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &WzLevelController::okClicked);
}

void WzLevelController::initializeWidgets()
{
    mPremultiply = 0.0f;
    deviceNotFound->setBlankActivatedImage();
    // The page starts out as "not found", with the warning visible and the slider disabled, until
    // a search succeeds.
    setDeviceFound(false);
}

void WzLevelController::start()
{
    // Comes first because it advances mVisit: the callback below must capture the number of the
    // new visit, not of the one just ended.
    release();
    showProblem(InputProblem::Kind::None);
    AudioError error;
    AudioSystem *system = mServer.system(&error);
    if (!system) {
        noServer(error);
        return;
    }
    // Set before the request, so that an answer given at once is not overwritten by it.
    mLooking = true;
    system->whenCurrent(this, [this, visit = mVisit] {
        // If the page was left or started anew meanwhile, the numbers differ and the answer is
        // dropped. For example, a visit begun as 5 is over once release() has made the count 6.
        if (visit == mVisit)
            lookForDevice();
    });
}

void WzLevelController::noServer(const AudioError &error)
{
    Log::error(QStringLiteral("No sound server: %1").arg(error.text));
    // The timer is not running at this point, so this class tries again only at the next start().
    next->setEnabled(false);
    showServerProblem(InputProblem::Kind::NoServer);
    showQTRequired();
}

void WzLevelController::lookForDevice()
{
    mLooking = false;
    AudioSystem *system = mServer.current();
    if (!system) {
        noServer({-1, QStringLiteral("the connection is gone")});
        return;
    }
    AudioError error;
    AudioDevice device;
    // 0 is a match and -1 means no such device; other values are errors of the server, which
    // decide between naming the server and the "not found" alert.
    const int32_t status = findDevice(*system, &device, &error);
    // A server that went away or is silent is said on the page; anything else that kept the
    // device from being found, as the device not found.
    const InputProblem::Kind serverProblem = status != 0 && status != -1
                                                 ? InputProblem::ofServerError(system, error)
                                                 : InputProblem::Kind::None;
    if (serverProblem != InputProblem::Kind::None) {
        Log::error(QStringLiteral("Could not look for the device: %1").arg(error.text));
        showServerProblem(serverProblem);
        return;
    }
    if (status != 0) {
        mDialogs.alert(tr("Error"), deviceNotFoundMessage(), tr("OK"));
        setDeviceFound(false);
        return;
    }
    // Stored before the request, because openStream() reads it once the answer arrives.
    mInputDevice = device;

    // Until the stream runs or failed.
    mLooking = true;
    setDefaultDeviceForInput(device, [this](int32_t code) {
        // Fetched again instead of captured: the connection may have gone while the request was
        // under way.
        AudioSystem *now = mServer.current();
        if (code != 0 || !now) {
            mLooking = false;
            mDialogs.alert(tr("Error"), cannotSetDefaultMessage(), tr("OK"));
            setDeviceFound(false);
            return;
        }
        if (!openStream(*now)) {
            mLooking = false;
            return;
        }
        // The timer starts only after the stream is open, with a fresh count, so that quiet looks
        // from an earlier visit do not bring the diagnosis forward.
        mQuietChecks = 0;
        mWatch.start();
        if (Variant::kWizardSensitivity)
            startFollowingVolume(*now);
        setDeviceFound(true);
        next->setEnabled(true);
    });
}

int32_t WzLevelController::findDevice(AudioSystem &system, AudioDevice *device, AudioError *error)
{
    if (Variant::kWizardSensitivity)
        return findOmvoDeviceForInput(device, error);
    ProductAudioDevice::Match match;
    const int32_t status =
        ProductAudioDevice::findOmvoDevice(system, AudioSide::Input, &match, error);
    if (status == 0) {
        *device = match.device;
        // A match without a factor leaves the previous one in place. The write happens while no
        // stream is open, which matters because the stream's thread reads this plain float.
        if (match.premultiply)
            mPremultiply = static_cast<float>(*match.premultiply);
    }
    return status;
}

bool WzLevelController::openStream(AudioSystem &system)
{
    // Cleared before the stream exists, since its callback may run on another thread as soon as it
    // is open.
    mBuffers = 0;
    mLoudest = 0.0f;
    AudioError error;
    mStream = system.openRecordStream(
        mInputDevice,
        [this](const float *samples, size_t count) { recordCallback(samples, count); }, &error);
    if (!mStream) {
        Log::error(QStringLiteral("Could not start recording device: %1").arg(error.text));
        return false;
    }
    connect(mStream.get(), &RecordStream::started, this, [this] { mLooking = false; });
    // The page's next look finds it lost and says why.
    connect(mStream.get(), &RecordStream::failed, this, [this](const AudioError &failure) {
        mLooking = false;
        Log::error(QStringLiteral("The meter's record stream: %1").arg(failure.text));
    });
    return true;
}

void WzLevelController::showServerProblem(InputProblem::Kind problem)
{
    // This also shows the "not found" warning, so hiding it has to come afterwards.
    setDeviceFound(false);
    // The device may well be there: the sentence names the server, not a missing device.
    warningText->hide();
    showProblem(problem);
}

void WzLevelController::stop()
{
    release();
    showProblem(InputProblem::Kind::None);
    Log::info(QStringLiteral("stop called"));
}

// Ends the following and the record stream; neither runs once this returns, and nothing the
// visit asked for is answered to it any more.
void WzLevelController::release()
{
    // Invalidates the callbacks still pending, which compare their captured number with this one.
    // They need not reset mLooking or mReopening, as that is done here.
    ++mVisit;
    mLooking = false;
    mWatch.stop();
    mFollowingVolume = false;
    QObject::disconnect(mFollowing);
    mStream.reset();
    mStreamLost = false;
    mReopening = false;
    // After the stream has ended, so that no late buffer can put a level back on the empty meter.
    level->setLevel(0.0f);
}

void WzLevelController::recordCallback(const float *samples, size_t count)
{
    // Runs on the stream's thread, so it touches just the thread-safe meter and the two atomics,
    // and no other widget.
    const float value = InputLevel::level(samples, count, getPremultiply());
    levelView()->setLevel(value);
    mBuffers.fetch_add(1, std::memory_order_relaxed);
    // Keeps the maximum since the last look. A failed exchange reloads `loudest`, so the
    // comparison is repeated with the current value: with 0.5 measured against 0.2, if
    // checkInput() resets it to 0 in between, the second round still stores 0.5.
    float loudest = mLoudest.load(std::memory_order_relaxed);
    while (value > loudest && !mLoudest.compare_exchange_weak(loudest, value))
        ;
}

void WzLevelController::checkInput()
{
    if (mStream && mStream->lost()) {
        // The device went away, or the server did: the stream does not come back by itself.
        Log::warning(QStringLiteral("The record stream of %1 ended").arg(mInputDevice.name));
        mStream.reset();
        mStreamLost = true;
        // The test cannot continue without a stream; lookForDeviceAgain() enables the button
        // again.
        next->setEnabled(false);
    }
    // Reached in the same look that noticed the loss, and again at each later one until a new
    // stream is open.
    if (mStreamLost) {
        reopenStream();
        return;
    }
    if (!mStream)
        return;
    // Reads and clears in one step, so a buffer arriving at that moment counts either for this
    // look or for the next and is not lost.
    const int buffers = mBuffers.exchange(0);
    const float loudest = mLoudest.exchange(0.0f);
    if (buffers == 0)
        level->setLevel(0.0f); // nothing measured since the last look
    // One buffer above zero is enough to count as sound. Buffers of pure silence do arrive but
    // still count as a quiet look, as a muted device may deliver them.
    if (buffers > 0 && loudest > 0.0f) {
        mQuietChecks = 0;
        showProblem(InputProblem::Kind::None);
        return;
    }
    // The first quiet look makes the count 1 and returns; the second makes it 2 and asks, about a
    // second after the sound stopped. The count keeps growing, so later quiet looks ask again and
    // the sentence follows a changed cause.
    if (++mQuietChecks < kQuietChecksBeforeAsking)
        return;
    showProblem(InputProblem::diagnose(mServer.current(), mInputDevice.id));
}

// While the stream is lost: says why, and opens a new stream once a product device is back
// (the same one plugged in again, or the server that came back).
void WzLevelController::reopenStream()
{
    level->setLevel(0.0f);
    // An answer may take longer than the half second between looks; without this, searches would
    // pile up and each could open a stream.
    if (mReopening)
        return;
    AudioError error;
    // Connects again if the server was restarted, which current() would not do.
    AudioSystem *system = mServer.system(&error);
    if (!system) {
        showProblem(InputProblem::Kind::ServerGone);
        return;
    }
    mReopening = true;
    system->whenCurrent(this, [this, visit = mVisit] {
        if (visit == mVisit)
            lookForDeviceAgain();
    });
}

void WzLevelController::lookForDeviceAgain()
{
    AudioSystem *system = mServer.current();
    AudioError error;
    AudioDevice device;
    const int32_t status = system ? findDevice(*system, &device, &error) : static_cast<int32_t>(-1);
    if (!system || status != 0) {
        // Lets the next look try again, since mStreamLost is still set.
        mReopening = false;
        // The missing connection is tested first, because it also leaves status at -1 and would
        // otherwise be shown as an unplugged device.
        showProblem(!system        ? InputProblem::Kind::ServerGone
                    : status == -1 ? InputProblem::Kind::Unplugged
                                   : InputProblem::ofServerError(system, error));
        return;
    }
    mInputDevice = device;
    setDefaultDeviceForInput(device, [this](int32_t code) {
        // Cleared whatever the outcome. If a step below fails, mStreamLost stays true and the next
        // look starts over.
        mReopening = false;
        AudioSystem *now = mServer.current();
        if (code != 0 || !now || !openStream(*now))
            return;
        Log::info(QStringLiteral("Recording from %1 again").arg(mInputDevice.name));
        mStreamLost = false;
        mQuietChecks = 0;
        showProblem(InputProblem::Kind::None);
        next->setEnabled(true);
        // Needed anew because the connection may be a different AudioSystem object after a server
        // restart.
        if (Variant::kWizardSensitivity)
            startFollowingVolume(*now);
    });
}

void WzLevelController::showProblem(InputProblem::Kind problem)
{
    // checkInput() calls this at each look; without the early return the same warning would be
    // logged twice a second.
    if (problem == mProblem)
        return;
    mProblem = problem;
    // The bar shows only what it measures: nothing, while something keeps the input away.
    if (problem != InputProblem::Kind::None)
        level->setLevel(0.0f);
    const QString sentence = InputProblem::sentence(problem, deviceName());
    if (!sentence.isEmpty())
        Log::warning(sentence);
    problemText->setText(sentence);
    problemText->setVisible(!sentence.isEmpty());
    unmuteButton->setVisible(problem == InputProblem::Kind::Muted);
}

void WzLevelController::unmuteClicked()
{
    AudioSystem *system = mServer.current();
    if (!system || !mStream)
        return;
    if (AudioError error = system->setMute(AudioSide::Input, mInputDevice.id, false); !error.ok())
        Log::error(QStringLiteral("Could not unmute the microphone: %1").arg(error.text));
    // Asks at once instead of waiting for the timer. If the device is still reported as muted, the
    // sentence and the button stay.
    showProblem(InputProblem::diagnose(system, mInputDevice.id));
}

void WzLevelController::setDeviceFound(bool found)
{
    // Leaves the Next button alone; callers enable or disable it themselves.
    bDeviceFound = found;
    deviceNotFound->setActivated(found);
    warningText->setVisible(!found);
    if (slider)
        slider->setEnabled(found);
}

void WzLevelController::setDefaultDeviceForInput(const AudioDevice &device,
                                                 std::function<void(int32_t)> done)
{
    mServer.setDefaultDevice(
        AudioSide::Input, device, this,
        [this, done = std::move(done), visit = mVisit](const AudioError &error) {
            // `done` is dropped when the visit has ended, so it may assume that the page is still
            // being tested.
            if (visit == mVisit)
                done(error.code);
        });
}

int32_t WzLevelController::findOmvoDeviceForInput(AudioDevice *outDevice, AudioError *error)
{
    *outDevice = {};
    AudioSystem *system = mServer.current();
    if (!system) {
        *error = {-1, QStringLiteral("no sound server")};
        // The same code as "no such device", so callers that need to tell the two apart check the
        // connection themselves.
        return error->code;
    }
    ProductAudioDevice::Match match;
    const int32_t status =
        ProductAudioDevice::findOmvoDevice(*system, AudioSide::Input, &match, error);
    if (status != 0)
        return status;
    // The slider's box leaves the page for good; the box itself stays alive with the page.
    if (box && !box->isHidden() && mHasVolumeControl && !mHasVolumeControl(match.name)) {
        // isHidden() is true only after an explicit hide, unlike a test for visibility, which
        // would also fail while the page itself is not shown. Nothing here shows the box again, so
        // the query is not repeated afterwards.
        box->hide();
        text->setText(instructionWithoutVolumeControl());
    }
    if (match.premultiply)
        mPremultiply = static_cast<float>(*match.premultiply);
    *outDevice = match.device;
    return 0;
}

void WzLevelController::startFollowingVolume(AudioSystem &system)
{
    // Drops the earlier connection, so that after a reopened stream one change is not handled
    // twice.
    QObject::disconnect(mFollowing);
    mFollowing =
        connect(&system, &AudioSystem::changed, this, [this](AudioSystem::Change, AudioSide side) {
            if (side == AudioSide::Input)
                onInputChanged();
        });
    mFollowingVolume = true;
    // The signal reports changes only, so the slider's first position has to be read here. The
    // flag must be set before, or the call would return at once.
    onInputChanged();
}

void WzLevelController::onInputChanged()
{
    AudioSystem *system = mServer.current();
    if (!mFollowingVolume || !system)
        return;
    AudioError error;
    // The first channel stands for the device, as the slider has one position. If the volume
    // cannot be read, the slider stays where it is.
    if (const auto volume = system->volume(AudioSide::Input, mInputDevice.id, 1, &error))
        setSliderValue(*volume);
}

void WzLevelController::sensitivity()
{
    AudioSystem *system = mServer.current();
    if (!slider || !system || !bDeviceFound)
        return;
    // Maps the position to 0 to 1: 40 on the range 0 to 100 gives 0.4. Channels count from 1, and
    // a device that reports none still gets its first one set.
    const float value = static_cast<float>(slider->value()) /
                        static_cast<float>(slider->maximum() - slider->minimum());
    // The device's whole input: every channel it has, as its master volume would.
    for (int channel = 1; channel <= std::max<int>(1, mInputDevice.channels); ++channel)
        system->setVolume(AudioSide::Input, mInputDevice.id, channel, value);
}

void WzLevelController::setSliderValue(float value)
{
    if (!slider)
        return;
    // Without this, a volume read from the server would be written back rounded: 0.437 puts the
    // slider at 44, and sensitivity() would then set 0.44 on each channel.
    const QSignalBlocker quiet(slider);
    slider->setValue(qRound(value * static_cast<float>(slider->maximum() - slider->minimum())));
}

void WzLevelController::showQTRequired()
{
    qtText->setPlainText(
        tr("The input test needs a sound server (PulseAudio, or PipeWire with its PulseAudio "
           "service), and none can be reached. Install one as explained here, log in again, "
           "then start this wizard again."));
    // Takes the first match of the translated word, so a translation of the sentence must contain
    // it exactly as translated on its own. If it is missing, the text is shown without a link.
    QTextCursor found = qtText->document()->find(tr("here"));
    if (!found.isNull()) {
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(kPrerequisiteAddress);
        link.setForeground(Qt::blue);
        link.setFontUnderline(true);
        found.mergeCharFormat(link);
    }
    qtText->resetCursorRects();
    // open() returns at once, so the caller goes on while the sheet is up; okClicked() hides it.
    qtRequired->open();
}

void WzLevelController::okClicked()
{
    Log::info(QStringLiteral("endsheet"));
    qtRequired->hide();
}

// The wizard's window against the private sound server (tests/support/with-pulse, without its
// own devices): the test adds product and other devices with pactl and feeds the product's
// microphone with square waves of known RMS.
#include "AlertSound.h"
#include "InputProblem.h"
#include "Log.h"
#include "OmvoHIDUtils.h"
#include "OmvoImageView.h"
#include "ProgramRun.h"
#include "ScriptedDialogs.h"
#include "SoundDevices.h"
#include "SoundServer.h"
#include "TestEnvironment.h"
#include "Variant.h"
#include "WizardSteps.h"
#include "WizardWindow.h"
#include "WzLevelView.h"
#include "WzTabController.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <mutex>

using testing::HasSubstr;

namespace {

// Drives the wizard's four pages, 0 to 3, against real sound server devices and checks what the
// user would see and what the server ends up with. The fixture loads a one-entry device catalogue;
// a test then adds devices, opens the window and moves between pages with helpers that wait until
// neither controller is still looking for its device. Results are read back from the widgets, from
// pactl, from the recorded dialogs and from the captured log. Ending the program and opening the
// sound settings are replaced by counters, so the window outlives a Finish or a Cancel and can be
// used further.
constexpr SoundDevices::Ids kProductIds{0x0d8c, 0x000c};
constexpr SoundDevices::Ids kOtherIds{0x046d, 0x0a44};
constexpr double kGain = 2.0;

QString label()
{
    return QString::fromLatin1(Variant::kDeviceLabel);
}

QByteArray catalogueRow(bool gain, bool volumeControl)
{
    // The ids must be the decimal form of kProductIds, or no device added by addProduct() matches
    // the row: 0x0d8c is 3468 and 0x000c is 12.
    QByteArray row = "<dict><key>name</key><string>" + label().toUtf8() +
                     "</string><key>vendorID</key><integer>3468</integer>"
                     "<key>productID</key><integer>12</integer>"
                     "<key>cookieVolumeIncrement</key><integer>115</integer>"
                     "<key>cookieVolumeDecrement</key><integer>114</integer>";
    // A missing feature is expressed by leaving its key out, not by writing false or zero, so the
    // tests cover a catalogue that does not mention it.
    if (volumeControl)
        row += "<key>hasVolumeControl</key><true/>";
    if (gain)
        row += "<key>preMultiply</key><real>" + QByteArray::number(kGain) + "</real>";
    return row + "</dict>";
}

void loadCatalogue(bool gain = true, bool volumeControl = true)
{
    const QString path = TestEnvironment::writeFile(
        TestEnvironment::root() + QStringLiteral("/Devices.plist"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" +
            catalogueRow(gain, volumeControl) + "</array></plist>");
    // A failed ASSERT in a helper returns from the helper alone; the calling test runs on, with
    // the failure recorded.
    QString error;
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogueFrom(path, &error)) << error.toStdString();
}

class WizardTest : public testing::Test
{
protected:
    // The standard catalogue has both the gain and the volume control. Tests that need another one
    // call loadCatalogue() again before they open the window.
    void SetUp() override
    {
        loadCatalogue();
        // The sink keeps a pointer to the fixture and takes the lock because a line may be logged
        // from a thread other than the test's.
        Log::setSink([this](Log::Level, const QString &line) {
            std::lock_guard lock(mLogMutex);
            mLog.append(line);
        });
    }
    // The order matters: the window goes first, while the log sink and the catalogue it may still
    // use are in place. The sink has to be removed before the fixture dies, since it writes into
    // mLog.
    void TearDown() override
    {
        window.reset();
        Log::setSink({});
        OmvoHIDUtils::discardCatalogue();
    }

    void openWindow()
    {
#if OMVO_VARIANT_HAS_VOLUME_CONTROL
        // In a variant without volume control the query stays an empty function, so the level
        // controller has nothing to ask.
        WzLevelController::VolumeControlQuery hasVolumeControl = &OmvoHIDUtils::hasVolumeControl;
#else
        WzLevelController::VolumeControlQuery hasVolumeControl;
#endif
        // The callbacks stand in for the outside world: opening the settings counts and reports
        // success, as the incremented counter is above zero, and terminating counts without
        // quitting.
        window = std::make_unique<WizardWindow>(WizardWindow::Services{
            dialogs, server, sound, hasVolumeControl, [this] { return ++settingsOpened > 0; },
            [this] { ++terminated; }});
        window->show();
    }
    // The product's microphone and output, as udev names a USB headset: by its ids.
    QString addProduct(int outputChannels = 2)
    {
        devices.addSink("product_out", QStringLiteral("USB Audio Device"), kProductIds,
                        outputChannels);
        // The returned FIFO path is what a ToneFeeder needs; tests that need no sound ignore it,
        // and the microphone then gets no tone.
        return devices.addSource("product_in", QStringLiteral("USB Audio Device"), kProductIds);
    }
    void addOthers()
    {
        devices.addSink("builtin_out", QStringLiteral("Built-in Audio"), kOtherIds);
        devices.addSource("builtin_in", QStringLiteral("Built-in Audio"), kOtherIds);
    }
    void settle()
    {
        WizardSteps::settle(*window);
    }
    void goNext()
    {
        WizardSteps::goNext(*window);
    }
    void goBack()
    {
        WizardSteps::goBack(*window);
    }
    void goTo(int page)
    {
        WizardSteps::goTo(*window, page);
    }
    // Matches a whole logged line, not a part of one, under the same lock the sink takes.
    bool logged(const QString &line)
    {
        std::lock_guard lock(mLogMutex);
        return mLog.contains(line);
    }
    // The meter shows this level within 0.01, steadily.
    void expectLevel(double expected)
    {
        WzLevelView *meter = window->levelController().levelView();
        // Reads the meter anew at each call, so the same check serves for polling and for the
        // second look below.
        const auto near = [&] { return std::fabs(meter->level() - expected) < 0.01; };
        // The first wait gives the new amplitude time to travel through FIFO, server and record
        // stream to the meter.
        EXPECT_TRUE(QTest::qWaitFor(near, 5000))
            << "expected " << expected << ", shown " << meter->level();
        // A level that is merely passing through the expected value on its way elsewhere would
        // satisfy the first wait; 100 ms later it has to be there still.
        QTest::qWait(100);
        // PipeWire fills a moment of the paced input that came late with silence: on a busy
        // machine a buffer may read lower, and the next one is right again.
        EXPECT_TRUE(QTest::qWaitFor(near, TestEnvironment::onPipeWire() ? 1000 : 1))
            << "expected " << expected << ", shown " << meter->level();
    }
    // Gives each recorded dialog as "title|message", so one comparison covers both texts and a
    // failure prints them readably.
    QStringList alerts() const
    {
        QStringList messages;
        for (const ScriptedDialogs::Call &call : dialogs.calls)
            messages.append(call.title + QLatin1Char('|') + call.message);
        return messages;
    }

    // The window is handed the dialogs, the server and the sound, and is declared after them, so
    // that it is destroyed before them even if TearDown() did not reset it.
    ScriptedDialogs dialogs;
    SoundServer server;
    AlertSound sound;
    SoundDevices devices;
    std::unique_ptr<WizardWindow> window;
    int terminated = 0;
    int settingsOpened = 0;

private:
    // Declared after the window and therefore destroyed before it, which is why TearDown() must
    // drop the window and the sink itself.
    std::mutex mLogMutex;
    QStringList mLog;
};

TEST_F(WizardTest, EachTestRunsOnlyWhileItsPageIsShown)
{
    addOthers();
    addProduct();
    openWindow();
    QPushButton *next = window->buttonNext();
    QPushButton *back = window->buttonBack();
    const QString nextTitle = QStringLiteral("Next>");

    EXPECT_EQ(window->tabView()->currentIndex(), 0);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->text(), nextTitle);

    // Page 1 tests the output: its controller follows the volume while the page is shown, and Next
    // waits for the user's tick.
    goNext();
    EXPECT_EQ(window->tabView()->currentIndex(), 1);
    EXPECT_TRUE(window->volumeController().isFollowing());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    // Ticking, unticking and ticking again shows that Next follows the box both ways, and leaves
    // it ticked for the next step.
    for (bool ticked : {true, false, true}) {
        window->soundTest()->setChecked(ticked);
        EXPECT_EQ(next->isEnabled(), ticked);
    }

    goNext();
    EXPECT_EQ(window->tabView()->currentIndex(), 2);
    EXPECT_FALSE(window->volumeController().isFollowing());
    EXPECT_TRUE(window->levelController().isRunning());
    EXPECT_TRUE(next->isEnabled());

    goNext();
    EXPECT_EQ(window->tabView()->currentIndex(), 3);
    EXPECT_FALSE(window->levelController().isRunning());
    // The log shows that the stream was stopped by an explicit call when the page was left.
    EXPECT_TRUE(logged(QStringLiteral("stop called")));
    EXPECT_EQ(next->text(), QStringLiteral("Finish"));

    goBack();
    EXPECT_EQ(window->tabView()->currentIndex(), 2);
    EXPECT_TRUE(window->levelController().isRunning());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->text(), nextTitle);

    // Coming back to page 1 clears the tick given earlier, so the user has to confirm the sound
    // again before Next is enabled.
    goBack();
    EXPECT_EQ(window->tabView()->currentIndex(), 1);
    EXPECT_FALSE(window->levelController().isRunning());
    EXPECT_FALSE(window->soundTest()->isChecked());
    EXPECT_TRUE(window->volumeController().isFollowing());
    EXPECT_FALSE(next->isEnabled());

    goBack();
    EXPECT_EQ(window->tabView()->currentIndex(), 0);
    EXPECT_FALSE(window->volumeController().isFollowing());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    EXPECT_TRUE(dialogs.calls.isEmpty()) << alerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(terminated, 0);
    // goTo() calls the tab controller, not the Next button, so the unticked box on page 1 does not
    // hold it up.
    goTo(3);
    // On the last page a further next() does not change the page but calls the terminate callback,
    // once and without a dialog.
    goNext();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(dialogs.calls.isEmpty());

    // The product's devices stay the defaults after the wizard.
    window.reset();
    // Asked after the window is gone: closing the wizard must not put back the devices that were
    // the defaults before.
    EXPECT_EQ(SoundDevices::defaultSource(), QStringLiteral("product_in"));
    EXPECT_EQ(SoundDevices::defaultSink(), QStringLiteral("product_out"));
}

TEST_F(WizardTest, CancelWarnsOnAnyPageThenEnds)
{
    addProduct();
    openWindow();
    for (int page : {0, 2}) {
        goTo(page);
        // Cleared in each round, so that the count of one below is this page's warning alone.
        dialogs.calls.clear();
        window->tabController().cancel();
        ASSERT_EQ(dialogs.calls.size(), 1);
        EXPECT_EQ(dialogs.calls.at(0).title, QString());
        EXPECT_EQ(dialogs.calls.at(0).message,
                  QStringLiteral("OMVO-USB Test Wizard tests were not completed. OMVO microphone "
                                 "installation was not properly finished."));
        EXPECT_EQ(dialogs.calls.at(0).buttons, QStringList{QStringLiteral("OK")});
    }
    // The counter is not reset between the rounds: one cancel on page 0 and one on page 2 make
    // two.
    EXPECT_EQ(terminated, 2);

    // Escape is Cancel; the program's own closing of the window (when it quits) asks nothing.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Two calls are the warning left from page 2, the last one cleared before, plus the one Escape
    // has just raised.
    EXPECT_EQ(dialogs.calls.size(), 2);
    EXPECT_EQ(terminated, 3);
    window->close();
    EXPECT_EQ(dialogs.calls.size(), 2);
    EXPECT_EQ(terminated, 3);
}

TEST_F(WizardTest, WithoutTheProductEachTestSaysSoAndBackAndNextRetries)
{
    addOthers();
    openWindow();
    goNext();
    ASSERT_EQ(alerts(), QStringList{QStringLiteral("Error|Could not find E-Mail headset")});
    // Here activated() is false while the device is missing; further down it is true once the
    // device is found, so read it against the code and not the name.
    EXPECT_FALSE(window->volumeController().deviceNotFound->activated());
    // The user may still confirm and go on.
    window->soundTest()->setChecked(true);
    EXPECT_TRUE(window->buttonNext()->isEnabled());

    goNext();
    const QString notFound =
        QStringLiteral("Error|Could not find %1").arg(QLatin1String(Variant::kWizardDeviceName));
    // value(1) gives an empty string when there is no second alert, so a missing alert fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(alerts().value(1), notFound);
    EXPECT_FALSE(window->buttonNext()->isEnabled());
    EXPECT_FALSE(window->levelController().warningText->isHidden());
    EXPECT_FALSE(window->levelController().deviceNotFound->activated());
    // With no product microphone the wizard leaves the default alone and does not settle for
    // another device.
    EXPECT_EQ(SoundDevices::defaultSource(), QStringLiteral("builtin_in"));

    // The devices appear while page 2 is shown; the search is repeated when a page is entered,
    // hence the way back and forward again.
    addProduct();
    goBack();
    window->soundTest()->setChecked(true);
    goNext();
    // Still the two alerts of the first pass: neither page complained on the second.
    EXPECT_EQ(alerts().size(), 2);
    EXPECT_TRUE(window->buttonNext()->isEnabled());
    EXPECT_TRUE(window->levelController().warningText->isHidden());
    EXPECT_TRUE(window->levelController().deviceNotFound->activated());
    EXPECT_EQ(SoundDevices::defaultSource(), QStringLiteral("product_in"));
}

TEST_F(WizardTest, OnlyAProductDeviceWithAStreamOnItsSideQualifies)
{
    // The product's output alone: its monitor carries the ids but is no microphone; a second
    // product microphone after another one is the one taken.
    addOthers();
    devices.addSink("product_out", QStringLiteral("USB Audio Device"), kProductIds);
    openWindow();
    goTo(1);
    EXPECT_TRUE(dialogs.calls.isEmpty());
    window->soundTest()->setChecked(true);
    goTo(2);
    EXPECT_EQ(
        alerts().value(0),
        QStringLiteral("Error|Could not find %1").arg(QLatin1String(Variant::kWizardDeviceName)));
    // The monitor of the product's output is a source with the product's ids, so a search by ids
    // alone would have made it the default.
    EXPECT_NE(SoundDevices::defaultSource(), QStringLiteral("product_out.monitor"));

    devices.addSource("product_in", QStringLiteral("USB Audio Device"), kProductIds);
    goTo(1);
    goTo(2);
    // The count stays at the one alert from before the microphone was added, so the second visit
    // found it.
    EXPECT_EQ(dialogs.calls.size(), 1);
    EXPECT_EQ(window->levelController().inputDevice().id, QByteArray("product_in"));
}

// The record stream stays with its microphone: unplugged, the meter drops to zero, the page says
// why and Next waits; plugged back in, the meter is fed again without Back and Next.
TEST_F(WizardTest, AMicrophoneUnpluggedAndPluggedBackFeedsTheMeterAgain)
{
    // Held by pointer because the feeder has to be ended and made anew in the middle of the test,
    // when the device and its FIFO change.
    auto feeder = std::make_unique<ToneFeeder>(addProduct());
    openWindow();
    window->soundTest()->setChecked(true);
    goTo(2);
    WzLevelController &input = window->levelController();
    ASSERT_TRUE(input.isRunning());
    // An amplitude of 0.1 is an RMS of 0.1; the catalogue gain of 2 makes it 0.2, which the meter
    // shows as 0.537.
    feeder->setAmplitude(0.2 / kGain);
    expectLevel(0.537);

    // The writer stops before the device that reads its FIFO is taken away.
    feeder.reset();
    devices.remove("product_in");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return input.shownProblem() == InputProblem::Kind::Unplugged; }, 5000));
    EXPECT_FALSE(input.isRunning());
    // Compared exactly, not within a tolerance: the bar must be emptied, not left at a small
    // measured level.
    EXPECT_EQ(input.levelView()->level(), 0.0f);
    EXPECT_FALSE(window->buttonNext()->isEnabled());

    // The device returns under the same id, and the page is not left in between, so the stream has
    // to pick it up by itself.
    feeder = std::make_unique<ToneFeeder>(
        devices.addSource("product_in", QStringLiteral("USB Audio Device"), kProductIds));
    EXPECT_TRUE(QTest::qWaitFor([&] { return input.isRunning(); }, 5000));
    EXPECT_TRUE(window->buttonNext()->isEnabled());
    feeder->setAmplitude(0.2 / kGain);
    expectLevel(0.537);
    EXPECT_EQ(input.shownProblem(), InputProblem::Kind::None);
    EXPECT_TRUE(dialogs.calls.isEmpty());
}

// A page left and visited again starts from an empty bar, also when the device is gone.
TEST_F(WizardTest, NotFoundPageShowsNoLevelOfAnEarlierVisit)
{
    auto feeder = std::make_unique<ToneFeeder>(addProduct());
    openWindow();
    window->soundTest()->setChecked(true);
    goTo(2);
    feeder->setAmplitude(0.2 / kGain);
    expectLevel(0.537);
    // The page is left while its meter shows 0.537, and the device goes only then, so the stale
    // level could show on the next visit.
    goTo(1);
    feeder.reset();
    devices.remove("product_in");
    window->soundTest()->setChecked(true);
    goTo(2);
    EXPECT_FALSE(window->levelController().deviceIsFound());
    EXPECT_EQ(window->levelController().levelView()->level(), 0.0f);
}

TEST_F(WizardTest, MeterShowsTheLevelOfTheTablePointsWithTheCatalogueGain)
{
    const QString fifo = addProduct();
    openWindow();
    goTo(2);
    ASSERT_TRUE(window->levelController().isRunning());
    EXPECT_FLOAT_EQ(window->levelController().getPremultiply(), kGain);
    // Local to the test, so its thread ends before the fixture unloads the device it writes to.
    ToneFeeder feeder(fifo);
    // RMS after the gain, and the level the meter must show.
    const struct
    {
        double rms;
        double level;
    } points[] = {
        {0.1, 0.370}, {0.0148, 0.0}, {0.0155, 0.092}, {1500.0 / 32767, 0.222},
        {0.2, 0.537}, {0.91, 0.973}, {0.95, 1.0},
    };
    // 0.0148 and 0.0155 lie on either side of the point where the bar starts: the first shows
    // nothing, the second jumps to 0.092. The first point is not a zero one, since an untouched
    // meter would pass it.
    for (const auto &point : points) {
        SCOPED_TRACE(point.rms);
        // The gain is divided out beforehand, so 0.95 is sent as 0.475 and even the loudest point
        // stays well below full scale.
        feeder.setAmplitude(point.rms / kGain);
        expectLevel(point.level);
    }
}

TEST_F(WizardTest, WithoutAGainInTheCatalogueTheRmsStandsAsItIs)
{
    loadCatalogue(false);
    const QString fifo = addProduct();
    openWindow();
    goTo(2);
    // Zero stands for no gain given, not for a factor: the levels below are those of the plain
    // RMS, not silence.
    EXPECT_FLOAT_EQ(window->levelController().getPremultiply(), 0.0f);
    ToneFeeder feeder(fifo);
    // The same pairs as in the table with the gain, but here the amplitude is the RMS itself: 0.1
    // shows 0.370 in both.
    for (const auto &[rms, level] : {std::pair{0.1, 0.370}, std::pair{0.2, 0.537}}) {
        feeder.setAmplitude(rms);
        expectLevel(level);
    }
}

TEST_F(WizardTest, CompanionPrintsTheLevelsTheMeterShows)
{
    // The companion reads the shipped catalogue: the device carries its ids, the tone its gain.
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    const CatalogueEntry entry = OmvoHIDUtils::catalogueEntries().at(0);
    // A shipped entry without a gain counts as 1, so the companion ends up at an RMS of 0.2, and
    // thus at 0.537, either way.
    const double gain = entry.preMultiply.value_or(1.0);
    devices.addSink("product_out", QStringLiteral("USB Audio Device"),
                    {uint16_t(entry.vendorID), uint16_t(entry.productID)});
    const QString fifo = devices.addSource("product_in", QStringLiteral("USB Audio Device"),
                                           {uint16_t(entry.vendorID), uint16_t(entry.productID)});
    ToneFeeder feeder(fifo);
    feeder.setAmplitude(0.2 / gain);
    const QString cli =
        QStringLiteral(OMVO_TEST_BINARY_DIR "/bin/") + QLatin1String(Variant::kCliName);
    const ProgramRun run = runProgram(
        cli, {QStringLiteral("level"), QStringLiteral("--seconds"), QStringLiteral("1.5")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Also keeps the loop below from passing on an empty list, as it skips the first five lines.
    ASSERT_GT(lines.size(), 20) << run.out.toStdString();
    const QString last = lines.takeLast();
    ASSERT_TRUE(last.startsWith(QStringLiteral("max "))) << last.toStdString();
    // The number starts after the four characters of "max ".
    EXPECT_NEAR(last.mid(4).toDouble(), 0.537, 0.01);
    // After the first buffers, every one is the tone's.
    for (const QString &line : lines.mid(5))
        EXPECT_NEAR(line.toDouble(), 0.537, 0.01) << line.toStdString();

    const ProgramRun devicesRun = runProgram(cli, {QStringLiteral("devices")});
    EXPECT_THAT(devicesRun.out.toStdString(),
                testing::ContainsRegex("input\t.\t44100\tyes\t" + *entry.name));
}

TEST_F(WizardTest, MeterDrawsItsThreeZones)
{
    openWindow();
    WzLevelView *meter = window->levelController().levelView();
    meter->resize(200, 20);
    meter->setLevel(0.9f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return meter->level() == 0.9f; }));
    const QImage image = meter->grab().toImage();
    // Positions are fractions of the grabbed image's width, which can exceed 200 pixels on a
    // scaled display.
    const auto color = [&](double x) { return image.pixelColor(int(x * image.width()), 10); };
    // The bar ends at 0.9 of the width, so 0.1, 0.6 and 0.8 fall into its green, yellow and red
    // zones, and 0.95 into the empty rest. At 200 pixels these are columns 20, 120, 160 and 190.
    EXPECT_EQ(color(0.1).green() > 150 && color(0.1).red() < 100, true);
    EXPECT_EQ(color(0.6).red() > 200 && color(0.6).green() > 150, true);
    EXPECT_EQ(color(0.8).red() > 200 && color(0.8).green() < 100, true);
    EXPECT_EQ(color(0.95), QColor(Qt::white));
    meter->setLevel(0.0f);
    // Column 2 lies at the very start of the bar, so even a small remaining level would colour it.
    EXPECT_EQ(meter->grab().toImage().pixelColor(2, 10), QColor(Qt::white));
}

TEST_F(WizardTest, VolumeSliderSetsBothChannelsAndFollowsChangesElsewhere)
{
    addProduct();
    openWindow();
    goTo(1);
    QSlider *slider = window->volumeController().volumeSlider;
    SoundDevices::pactl(
        {QStringLiteral("set-sink-volume"), QStringLiteral("product_out"), QStringLiteral("37%")});
    // 37 % on the server is 37 on the slider, and 0.370 in the log line checked next.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider->value() == 37; }, 5000)) << slider->value();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("volume changed detected to 0.370")); }));

    slider->setValue(slider->maximum());
    // 65536 is the server's value for 100 %. In the pattern a space followed by a plus means one
    // or more spaces, the padding pactl puts before the number.
    EXPECT_THAT(
        SoundDevices::pactl({QStringLiteral("get-sink-volume"), QStringLiteral("product_out")})
            .toStdString(),
        testing::ContainsRegex("front-left: 65536 / +100%.*front-right: 65536 / +100%"));

    // Once the page is left, changes elsewhere no longer reach it.
    goTo(0);
    SoundDevices::pactl(
        {QStringLiteral("set-sink-volume"), QStringLiteral("product_out"), QStringLiteral("20%")});
    // That nothing happens cannot be waited for, so the change to 20 % gets a fixed time in which
    // it could have arrived.
    QTest::qWait(300);
    EXPECT_EQ(slider->value(), slider->maximum());
}

TEST_F(WizardTest, MonoOutputGetsItsOneChannelSet)
{
    // One channel, which pactl lists as "mono"; setting a left and right pair would not fit this
    // output.
    addProduct(1);
    openWindow();
    goTo(1);
    window->volumeController().volumeSlider->setValue(50);
    // Half of the slider's range is half of 65536, that is 32768.
    EXPECT_THAT(
        SoundDevices::pactl({QStringLiteral("get-sink-volume"), QStringLiteral("product_out")})
            .toStdString(),
        testing::ContainsRegex("mono: 32768 / +50%"));
}

TEST_F(WizardTest, TestSoundComesOutOfTheProductsOutput)
{
    // With another output present as well, the check of the default sink below shows a choice and
    // not the one device there is.
    addOthers();
    addProduct();
    openWindow();
    goTo(1);
    ASSERT_EQ(SoundDevices::defaultSink(), QStringLiteral("product_out"));
    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--latency-msec=10"), QStringLiteral("-d"),
                    QStringLiteral("product_out.monitor"), QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--channels=1")});
    ASSERT_TRUE(recorder.waitForStarted());
    // Gives the recorder time to attach to the monitor, as a short sound played earlier could be
    // over before recording starts.
    QTest::qWait(300);
    window->volumeController().onTestVolumeClicked();
    QByteArray recorded;
    // Each call adds what has arrived since the last one and searches the whole recording again.
    // Dividing by two leaves out an odd last byte until its other half arrives, and the widening
    // to int lets abs() handle -32768.
    const auto peak = [&] {
        recorded += recorder.readAllStandardOutput();
        const auto *samples = reinterpret_cast<const int16_t *>(recorded.constData());
        int loudest = 0;
        for (qsizetype i = 0; i < recorded.size() / 2; ++i)
            loudest = std::max(loudest, std::abs(int(samples[i])));
        return loudest;
    };
    // WirePlumber gives a new output 40 % of its volume, PulseAudio all of it.
    const int enough = TestEnvironment::onPipeWire() ? 500 : 3000;
    // The result is kept and judged after the recorder has ended, so a failure does not leave it
    // running.
    const bool heard = QTest::qWaitFor([&] { return peak() > enough; }, 5000);
    recorder.terminate();
    recorder.waitForFinished();
    EXPECT_TRUE(heard) << "peak " << peak();
    EXPECT_FALSE(window->volumeController().statusText->isVisibleTo(window.get()));
}

TEST_F(WizardTest, SoundSettingsButtonOpensThemInVariantOmvo)
{
    openWindow();
    // Without the sensitivity feature the button is not created at all, so the pointer has to be
    // checked before any use.
    if (!Variant::kWizardSensitivity) {
        EXPECT_EQ(window->volumeController().playbackButton, nullptr);
        return;
    }
    window->volumeController().playbackButton->click();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(WizardTest, AnEmptyMeterNamesWhatKeepsTheMicrophoneSilent)
{
    addProduct();
    openWindow();
    goTo(2);
    WzLevelController &input = window->levelController();
    // Polls for up to five seconds, as the server reports a change of the source some time after
    // pactl made it.
    const auto shows = [&](InputProblem::Kind kind) {
        return QTest::qWaitFor([&] { return input.shownProblem() == kind; }, 5000);
    };
    SoundDevices::pactl(
        {QStringLiteral("set-source-mute"), QStringLiteral("product_in"), QStringLiteral("1")});
    // An ASSERT, since the steps after it press the unmute button that belongs to this problem.
    ASSERT_TRUE(shows(InputProblem::Kind::Muted));
    EXPECT_THAT(input.problemText->text().toStdString(), HasSubstr("is muted"));
    EXPECT_TRUE(input.unmuteButton->isVisibleTo(window.get()));
    input.unmuteButton->click();
    // Asks the server and not the page, so the button must really have unmuted the source.
    EXPECT_EQ(
        SoundDevices::pactl({QStringLiteral("get-source-mute"), QStringLiteral("product_in")}),
        QStringLiteral("Mute: no"));
    EXPECT_TRUE(shows(InputProblem::Kind::None));
    EXPECT_FALSE(input.problemText->isVisibleTo(window.get()));

    // PipeWire's pulse server ignores a suspend of a source in use.
    if (!TestEnvironment::onPipeWire()) {
        SoundDevices::pactl(
            {QStringLiteral("suspend-source"), QStringLiteral("product_in"), QStringLiteral("1")});
        EXPECT_TRUE(shows(InputProblem::Kind::Suspended));
        EXPECT_THAT(input.problemText->text().toStdString(), HasSubstr("another program holds it"));
    }

    // On PulseAudio the source is still suspended at this point, so being unplugged has to take
    // the place of the earlier problem.
    devices.remove("product_in");
    EXPECT_TRUE(shows(InputProblem::Kind::Unplugged));
    EXPECT_THAT(input.problemText->text().toStdString(), HasSubstr("is not plugged in"));
    // Leaving the page forgets it; nothing crashed meanwhile.
    goTo(3);
    EXPECT_EQ(input.shownProblem(), InputProblem::Kind::None);
}

TEST_F(WizardTest, OutputThatVanishesIsNamedOnItsPage)
{
    addProduct();
    openWindow();
    goTo(1);
    // The output goes while its page is shown, so the message has to come from following the
    // device and not from the search on entering the page.
    devices.remove("product_out");
    QLabel *status = window->volumeController().statusText;
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->isVisibleTo(window.get()); }, 5000));
    EXPECT_THAT(status->text().toStdString(), HasSubstr("is not plugged in"));
}

TEST_F(WizardTest, SensitivitySliderSetsAndFollowsTheInputVolumeInVariantOmvo)
{
    addProduct();
    openWindow();
    WzLevelController &input = window->levelController();
    // In a variant without this feature neither the slider nor its box exists, and the test ends
    // after checking that.
    if (!Variant::kWizardSensitivity) {
        EXPECT_EQ(input.slider, nullptr);
        EXPECT_EQ(input.box, nullptr);
        return;
    }
    goTo(2);
    EXPECT_FALSE(input.box->isHidden());
    EXPECT_TRUE(input.slider->isEnabled());
    // First from the slider to the server, then from the server to the slider; 40 and 65 differ,
    // so the second check cannot pass on the value left by the first.
    input.slider->setValue(40);
    EXPECT_THAT(
        SoundDevices::pactl({QStringLiteral("get-source-volume"), QStringLiteral("product_in")})
            .toStdString(),
        HasSubstr("40%"));
    SoundDevices::pactl(
        {QStringLiteral("set-source-volume"), QStringLiteral("product_in"), QStringLiteral("65%")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return input.slider->value() == 65; }, 5000))
        << input.slider->value();
}

TEST_F(WizardTest, ADeviceWithoutVolumeControlLosesTheSliderForGood)
{
    // Has to come before the page is first visited, because the answer found there is kept.
    loadCatalogue(true, false);
    addProduct();
    openWindow();
    WzLevelController &input = window->levelController();
    if (!Variant::kWizardSensitivity) {
        EXPECT_EQ(input.box, nullptr);
        return;
    }
    goTo(2);
    EXPECT_TRUE(input.box->isHidden());
    // The instruction changes along with the hidden slider, so that it does not tell the user to
    // move something that is not there.
    EXPECT_EQ(input.text->text(),
              QStringLiteral("Speak in your usual tone and check that indicator below reaches "
                             "yellow zone."));
    // The catalogue now grants the volume control, yet the box stays hidden on the next visit:
    // once taken away, it does not return in the same window.
    loadCatalogue(true, true);
    goTo(1);
    goTo(2);
    EXPECT_TRUE(input.box->isHidden());
}

} // namespace

// The wizard while its sound server stops and starts again: each page says so, and a test that
// starts anew reaches the server that came back. Nothing hangs or crashes meanwhile.
#include "AlertSound.h"
#include "Lateness.h"
#include "OmvoHIDUtils.h"
#include "PrivateSoundServer.h"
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
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

using testing::HasSubstr;

namespace {

constexpr SoundDevices::Ids kIds{0x0d8c, 0x000c};

class ServerRestartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pulse.start());
        const QString catalogue =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><dict>"
                "<key>name</key><string>%1</string><key>vendorID</key><integer>3468</integer>"
                "<key>productID</key><integer>12</integer></dict></array></plist>")
                .arg(QLatin1String(Variant::kDeviceLabel));
        ASSERT_TRUE(OmvoHIDUtils::loadCatalogueFrom(TestEnvironment::writeFile(
            TestEnvironment::root() + QStringLiteral("/Devices.plist"), catalogue.toUtf8())));
        addProduct();
        window = std::make_unique<WizardWindow>(
            WizardWindow::Services{dialogs, server, sound, {}, {}, [] {}});
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        devices.reset();
        OmvoHIDUtils::discardCatalogue();
    }
    void addProduct()
    {
        devices.reset();
        devices = std::make_unique<SoundDevices>();
        devices->addSink("product_out", QStringLiteral("USB Audio Device"), kIds);
        devices->addSource("product_in", QStringLiteral("USB Audio Device"), kIds);
    }
    void settle() { WizardSteps::settle(*window); }
    void goNext() { WizardSteps::goNext(*window); }
    void goBack() { WizardSteps::goBack(*window); }
    void goTo(int page) { WizardSteps::goTo(*window, page); }

    PrivateSoundServer pulse;
    std::unique_ptr<SoundDevices> devices;
    ScriptedDialogs dialogs;
    SoundServer server;
    AlertSound sound;
    std::unique_ptr<WizardWindow> window;
};

TEST_F(ServerRestartTest, EachPageSaysTheServerStoppedAndFindsItAgainWhenItIsBack)
{
    goTo(1);
    ASSERT_TRUE(window->volumeController().isFollowing());
    QString error;
    ASSERT_TRUE(sound.play(&error)) << error.toStdString();
    pulse.stop();
    QLabel *status = window->volumeController().statusText;
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->isVisibleTo(window.get()); }, 5000));
    EXPECT_THAT(status->text().toStdString(), HasSubstr("sound server stopped"));

    // The input page finds no server: its sheet, and Next stays disabled.
    window->soundTest()->setChecked(true);
    goTo(2);
    WzLevelController &input = window->levelController();
    EXPECT_TRUE(input.qtRequired->isVisible());
    EXPECT_FALSE(window->buttonNext()->isEnabled());
    input.okClicked();

    ASSERT_TRUE(pulse.start());
    addProduct();
    goTo(1);
    EXPECT_TRUE(window->volumeController().isFollowing());
    EXPECT_FALSE(status->isVisibleTo(window.get()));
    // The test sound plays on the server that came back.
    EXPECT_TRUE(sound.play(&error)) << error.toStdString();
    window->soundTest()->setChecked(true);
    goTo(2);
    EXPECT_TRUE(input.isRunning());
    EXPECT_TRUE(window->buttonNext()->isEnabled());
    EXPECT_TRUE(dialogs.calls.isEmpty());

    pulse.stop();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return input.shownProblem() == InputProblem::Kind::ServerGone; }, 5000));
    EXPECT_THAT(input.problemText->text().toStdString(), HasSubstr("sound server stopped"));
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(input.levelView()->level(), 0.0f);
    EXPECT_FALSE(window->buttonNext()->isEnabled());

    // Back without Back and Next: the meter is fed again by the server that came back.
    ASSERT_TRUE(pulse.start());
    addProduct();
    EXPECT_TRUE(QTest::qWaitFor([&] { return input.isRunning(); }, 5000));
    EXPECT_EQ(input.shownProblem(), InputProblem::Kind::None);
    EXPECT_TRUE(window->buttonNext()->isEnabled());
    goTo(3);
    EXPECT_FALSE(input.isRunning());
}

// A server that stops answering (SIGSTOP) leaves the window answering from the first moment:
// nothing waits for it, and the page says within the time limit that it does not answer.
TEST_F(ServerRestartTest, AStalledServerFreezesNothingAndIsSaidInWords)
{
    window->soundTest()->setChecked(true);
    goTo(2);
    WzLevelController &input = window->levelController();
    ASSERT_TRUE(input.isRunning());

    Lateness freezes;
    pulse.pause();
    auto resume = qScopeGuard([&] { pulse.resume(); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return input.shownProblem() == InputProblem::Kind::ServerNoAnswer; }, 10000));
    EXPECT_THAT(input.problemText->text().toStdString(), HasSubstr("does not answer"));
    EXPECT_EQ(input.levelView()->level(), 0.0f);
    // The page goes on asking twice a second; none of its looks keeps the window waiting.
    // Generous for a loaded machine, far below the time limit a wait would take.
    QTest::qWait(1000); // two of its looks, measured
    EXPECT_LT(freezes.longestGap(), 250);
    // The window answers Back at once: the volume page finds the server silent too and says so.
    QElapsedTimer clock;
    clock.start();
    goTo(1);
    EXPECT_LT(clock.elapsed(), 250);
    EXPECT_LT(freezes.longestGap(), 250);
    EXPECT_THAT(window->volumeController().statusText->text().toStdString(),
                HasSubstr("does not answer"));
    EXPECT_TRUE(dialogs.calls.isEmpty());
}

} // namespace

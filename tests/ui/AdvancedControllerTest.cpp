/*
 * Drives the advanced settings page through its widgets and checks both what the page shows and
 * what lands in the preferences. Stored values that a test wants on show are set before load(),
 * which builds the page. The file chooser is played by ScriptedDialogs, so its answer has to be
 * queued before the choice is made. The start and end of a take are played by calling the
 * controller's handlers directly.
 */
#include "OmvoAdvancedController.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoPrefs.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

#include <memory>

namespace {

// The order of the members matters: page is declared after dialogs and so is destroyed first,
// which keeps the controller from outliving the dialogs it was given.
class AdvancedPageTest : public testing::Test
{
protected:
    // Preferences last longer than one test, so values left by an earlier test have to go first.
    void SetUp() override { OmvoPrefs::prefs().clear(); }

    // Builds a new page from the preferences as they stand. A second call destroys the earlier
    // page and its controller with it, so a reference from the first call must not be used
    // afterwards.
    OmvoAdvancedController &load()
    {
        page = std::make_unique<QWidget>();
        controller = new OmvoAdvancedController(page.get(), dialogs);
        return *controller;
    }

    // The enabled state of every control, in the order of the page.
    std::vector<bool> enabledStates() const
    {
        const OmvoAdvancedController &c = *controller;
        // FreshAccountShowsTheDefaults matches these states by position, so a control added or
        // moved here changes its expected list too.
        return {c.checkboxUseExternalEncoder->isEnabled(),
                c.buttonChoose->isEnabled(),
                c.textPathToExecutable->isEnabled(),
                c.textAdditionalParameters->isEnabled(),
                c.textPrefix->isEnabled(),
                c.radioNameFormat->button(0)->isEnabled(),
                c.radioNameFormat->button(1)->isEnabled(),
                c.textMinRecordingTime->isEnabled()};
    }

    // Types `text` into a field and leaves it, as the user does.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        // setText() does not emit editingFinished, so the signal is sent by hand; the tests expect
        // the value to be stored on it.
        field->setText(text);
        emit field->editingFinished();
    }

    static QString stringPref(const QString &key)
    {
        // The fallback tells a key without a value from one that holds an empty text.
        return OmvoPrefs::getStringForKey(key).value_or("<none>");
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> page;
    OmvoAdvancedController *controller = nullptr; // owned by page
};

TEST_F(AdvancedPageTest, FreshAccountShowsTheDefaults)
{
    OmvoAdvancedController &c = load();
    EXPECT_FALSE(c.checkboxUseExternalEncoder->isChecked());
    EXPECT_EQ(c.textPathToExecutable->text(), "");
    EXPECT_EQ(c.textAdditionalParameters->text(), "");
    EXPECT_EQ(c.textPrefix->text(), "vm");
    EXPECT_TRUE(c.radioNameFormat->button(0)->isChecked());
    EXPECT_EQ(c.textMinRecordingTime->text(), "1");
    // The three false values are the choose button, the path and the parameters, which depend on
    // the unticked check box.
    EXPECT_THAT(enabledStates(),
                testing::ElementsAre(true, false, false, false, true, true, true, true));
    EXPECT_EQ(c.buttonChoose->image().toImage(),
              OmvoImages::named("btnChooseDisabled.tif").toImage());
    // Labels of check box and radio buttons are white on the dark page.
    EXPECT_EQ(c.checkboxUseExternalEncoder->palette().color(QPalette::WindowText),
              QColor(Qt::white));
    EXPECT_EQ(c.radioNameFormat->button(1)->palette().color(QPalette::WindowText),
              QColor(Qt::white));
}

TEST_F(AdvancedPageTest, StoredValuesAreLoaded)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kUseExternalEncoder);
    OmvoPrefs::setString(QDir::homePath() + "/bin/lame", OmvoPrefs::kPathToExecutable);
    OmvoPrefs::setString("-V 2", OmvoPrefs::kAdditionalParameters);
    OmvoPrefs::setString("memo", OmvoPrefs::kFileNamePrefix);
    OmvoPrefs::setInt(1, OmvoPrefs::kFileNameFormat);
    OmvoPrefs::setInt(3, OmvoPrefs::kMinimumRecordingTime);
    OmvoAdvancedController &c = load();
    EXPECT_TRUE(c.checkboxUseExternalEncoder->isChecked());
    EXPECT_EQ(c.textPathToExecutable->text(), "~/bin/lame");
    EXPECT_EQ(c.textAdditionalParameters->text(), "-V 2");
    EXPECT_EQ(c.textPrefix->text(), "memo");
    EXPECT_TRUE(c.radioNameFormat->button(1)->isChecked());
    EXPECT_EQ(c.textMinRecordingTime->text(), "3");
    // With the check box ticked, the three controls that a fresh account has disabled are enabled
    // as well.
    EXPECT_THAT(enabledStates(), testing::Each(true));
}

TEST_F(AdvancedPageTest, TickingShowsStoredValuesAndUntickingHidesThemOnly)
{
    OmvoPrefs::setString("/opt/lame", OmvoPrefs::kPathToExecutable);
    OmvoPrefs::setString("-b 64", OmvoPrefs::kAdditionalParameters);
    OmvoAdvancedController &c = load();

    QTest::mouseClick(c.checkboxUseExternalEncoder, Qt::LeftButton);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kUseExternalEncoder), 1);
    EXPECT_EQ(c.textPathToExecutable->text(), "/opt/lame");
    EXPECT_EQ(c.textAdditionalParameters->text(), "-b 64");
    EXPECT_TRUE(c.buttonChoose->isEnabled());
    EXPECT_EQ(c.buttonChoose->image().toImage(), OmvoImages::named("btnChoose").toImage());

    QTest::mouseClick(c.checkboxUseExternalEncoder, Qt::LeftButton);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kUseExternalEncoder), 0);
    EXPECT_EQ(c.textPathToExecutable->text(), "");
    EXPECT_EQ(c.textAdditionalParameters->text(), "");
    EXPECT_FALSE(c.textAdditionalParameters->isEnabled());
    // Unticking empties the fields on screen only. Had it stored the empty texts, the next tick
    // would have no path or parameters to bring back.
    EXPECT_EQ(stringPref(OmvoPrefs::kPathToExecutable), "/opt/lame");
    EXPECT_EQ(stringPref(OmvoPrefs::kAdditionalParameters), "-b 64");
}

TEST_F(AdvancedPageTest, ChosenEncoderIsShownWithTildeAndStoredInFull)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kUseExternalEncoder);
    OmvoAdvancedController &c = load();
    const QString chosen = QDir::homePath() + "/bin/lame";
    // Queued before the click because the chooser is answered from the queue during it; an empty
    // queue would count as a cancel.
    dialogs.paths.push_back(chosen);

    QTest::mouseClick(c.buttonChoose, Qt::LeftButton);
    ASSERT_EQ(dialogs.calls.size(), 1);
    EXPECT_EQ(dialogs.calls[0].kind, "file");
    EXPECT_EQ(dialogs.calls[0].chooser.prompt, "Choose");
    EXPECT_EQ(dialogs.calls[0].chooser.message, "Choose the external MP3 encoder");
    EXPECT_EQ(c.textPathToExecutable->text(), "~/bin/lame");
    // The tilde is for display only: the field shows ~/bin/lame while the preference keeps the
    // path with the whole home folder.
    EXPECT_EQ(stringPref(OmvoPrefs::kPathToExecutable), chosen);
}

TEST_F(AdvancedPageTest, CancelledChooserChangesNothing)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kUseExternalEncoder);
    OmvoPrefs::setString("/usr/bin/lame", OmvoPrefs::kPathToExecutable);
    OmvoAdvancedController &c = load();
    // The queued empty answer is a cancel, the same result chooseFile() gives for an empty queue.
    // Queuing it makes the cancel explicit.
    dialogs.paths.push_back(std::nullopt);
    c.choosePathToExecutable();
    EXPECT_EQ(c.textPathToExecutable->text(), "/usr/bin/lame");
    EXPECT_EQ(stringPref(OmvoPrefs::kPathToExecutable), "/usr/bin/lame");
}

TEST_F(AdvancedPageTest, FieldsStoreWhatTheyHoldWhenEditingEnds)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kUseExternalEncoder);
    OmvoAdvancedController &c = load();
    typeInto(c.textPrefix, "note");
    EXPECT_EQ(stringPref(OmvoPrefs::kFileNamePrefix), "note");
    typeInto(c.textPrefix, "");
    EXPECT_EQ(stringPref(OmvoPrefs::kFileNamePrefix), "");
    typeInto(c.textAdditionalParameters, "--preset voice");
    EXPECT_EQ(stringPref(OmvoPrefs::kAdditionalParameters), "--preset voice");

    // The second format goes first because a fresh page has the first one checked, and clicking
    // that would change nothing.
    QTest::mouseClick(c.radioNameFormat->button(1), Qt::LeftButton);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat), 1);
    QTest::mouseClick(c.radioNameFormat->button(0), Qt::LeftButton);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat), 0);
}

TEST_F(AdvancedPageTest, MinimumRecordingTimeStoresTheFieldsIntegerValue)
{
    OmvoAdvancedController &c = load();
    // Digits at the start count and the rest is ignored, so "7s" gives 7. Text without a leading
    // number gives 0, blanks around the number do not matter, and a minus sign is kept.
    const std::vector<std::pair<QString, int>> cases = {{"5", 5},     {"abc", 0}, {"", 0},
                                                        {" 12 ", 12}, {"7s", 7},  {"-2", -2}};
    for (const auto &[text, stored] : cases) {
        // No case expects 99, so a value that was not written cannot pass for a stored one.
        OmvoPrefs::setInt(99, OmvoPrefs::kMinimumRecordingTime);
        typeInto(c.textMinRecordingTime, text);
        EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kMinimumRecordingTime), stored)
            << text.toStdString();
        // The field is rewritten with the number that was stored: after "abc" it shows 0, after "
        // 12 " it shows 12.
        EXPECT_EQ(c.textMinRecordingTime->text(), QString::number(stored));
    }
}

TEST_F(AdvancedPageTest, TakeDisablesThePageAndItsEndRestoresTheCheckBoxRule)
{
    // Both states of the check box are needed. With it off, the choose button, path and parameters
    // must still be disabled after the take, so a stop handler that simply enabled everything
    // would fail the first round.
    for (const bool useEncoder : {false, true}) {
        OmvoPrefs::setInt(useEncoder ? 1 : 0, OmvoPrefs::kUseExternalEncoder);
        load();
        // Taken from the page just loaded, so the comparison after the take follows the check box
        // state of this round.
        const std::vector<bool> before = enabledStates();
        controller->onRecordingStarted();
        EXPECT_THAT(enabledStates(), testing::Each(false)) << useEncoder;
        EXPECT_EQ(controller->buttonChoose->image().toImage(),
                  OmvoImages::named("btnChooseDisabled").toImage());
        controller->onRecordingStopped();
        EXPECT_EQ(enabledStates(), before) << useEncoder;
    }
}

} // namespace

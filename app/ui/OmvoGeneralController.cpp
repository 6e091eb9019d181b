#include "OmvoGeneralController.h"

#include "Dialogs.h"
#include "HomePath.h"
#include "Log.h"
#include "OmvoAudioController.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoNotification.h"
#include "OmvoNotificationCenter.h"
#include "OmvoPrefs.h"
#include "OmvoRecButton.h"
#include "OmvoTabController.h"
#include "Variant.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString folderSetting()
{
    return OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
}

QComboBox *modeComboBox(QWidget *page)
{
    auto *box = new QComboBox(page);
    // One item per mode, the item index being the mode.
    box->addItems({QObject::tr("Save"), QObject::tr("Attach"), QObject::tr("Save as"),
                   QObject::tr("Record and upload")});
    return box;
}

QButtonGroup *pressStyleGroup(QWidget *page, QHBoxLayout *row)
{
    auto *group = new QButtonGroup(page);
    auto *push = new QRadioButton(QObject::tr("Push to talk"), page);
    auto *click = new QRadioButton(QObject::tr("Click to start and stop"), page);
    group->addButton(push, 0);
    group->addButton(click, 1);
    row->addWidget(push);
    row->addWidget(click);
    return group;
}

void selectCell(QButtonGroup *group, int tag)
{
    if (QAbstractButton *cell = group->button(tag)) {
        cell->setChecked(true);
        return;
    }
    // No cell of that tag: none is shown selected.
    if (QAbstractButton *checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

OmvoGeneralController::OmvoGeneralController(QWidget *page, OmvoAudioController &audioController,
                                             OmvoTabController &tabController, Dialogs &dialogs,
                                             std::function<void()> refreshRecordingsList)
    : OmvoAbstractController(page), mAudioController(audioController),
      mTabController(tabController), mDialogs(dialogs),
      mRefreshRecordingsList(std::move(refreshRecordingsList))
{
    buildPage(page);
    awakeFromNib();
}

void OmvoGeneralController::buildPage(QWidget *page)
{
    checkboxLaunchAtUserLogin = new QCheckBox(tr("Launch at user login"), page);
    radioAudioEncoding = new QButtonGroup(page);
    auto *encodingColumn = new QVBoxLayout;
    const QStringList encodings = {tr("WAV, normal quality"), tr("MP3, normal quality"),
                                   tr("WAV, high quality"), tr("MP3, high quality")};
    for (int tag = 0; tag < encodings.size(); ++tag) {
        auto *cell = new QRadioButton(encodings[tag], page);
        radioAudioEncoding->addButton(cell, tag);
        encodingColumn->addWidget(cell);
    }
    comboBoxAMode = modeComboBox(page);
    comboBoxBMode = modeComboBox(page);
    textRecordedFilesLocation = new QLineEdit(page);
    textRecordedFilesLocation->setReadOnly(true);
    textSaveRecorded = new QLabel(tr("Save recorded files to:"), page);
    buttonBrowseDestinationFolder = new OmvoButton(page);
    buttonBrowseDestinationFolder->setImage(OmvoImages::named(QStringLiteral("btnBrowse")));
    buttonBrowseDestinationFolder->setToolTip(tr("Choose the recordings folder"));
    pictBtnA = new OmvoImageView(page);
    pictBtnA->setImage(OmvoImages::named(QStringLiteral("pictBtnA")));
    pictBtnB = new OmvoImageView(page);
    pictBtnB->setImage(OmvoImages::named(QStringLiteral("pictBtnB")));
    buttonRecordA = new OmvoRecButton(page);
    buttonRecordA->setImage(OmvoImages::named(QStringLiteral("btnRec")));
    buttonRecordA->setToolTip(tr("Record as button A"));
    buttonRecordB = new OmvoRecButton(page);
    buttonRecordB->setImage(OmvoImages::named(QStringLiteral("btnRec")));
    buttonRecordB->setToolTip(tr("Record as button B"));

    auto *styleRowA = new QHBoxLayout;
    clickModeCheckboxA = pressStyleGroup(page, styleRowA);
    auto *styleRowB = new QHBoxLayout;
    clickModeCheckboxB = pressStyleGroup(page, styleRowB);

    auto *buttons = new QGridLayout;
    buttons->addWidget(pictBtnA, 0, 0);
    buttons->addWidget(comboBoxAMode, 0, 1);
    buttons->addWidget(buttonRecordA, 0, 2);
    buttons->addLayout(styleRowA, 1, 1, 1, 2);
    buttons->addWidget(pictBtnB, 2, 0);
    buttons->addWidget(comboBoxBMode, 2, 1);
    buttons->addWidget(buttonRecordB, 2, 2);
    buttons->addLayout(styleRowB, 3, 1, 1, 2);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(textRecordedFilesLocation, 1);
    folderRow->addWidget(buttonBrowseDestinationFolder);

    auto *column = new QVBoxLayout(page);
    column->addLayout(buttons);
    column->addLayout(encodingColumn);
    column->addWidget(textSaveRecorded);
    column->addLayout(folderRow);
    column->addWidget(checkboxLaunchAtUserLogin);
    column->addStretch();

    connect(checkboxLaunchAtUserLogin, &QCheckBox::clicked, this,
            &OmvoGeneralController::launchAtUserLoginChanged);
    connect(radioAudioEncoding, &QButtonGroup::idClicked, this,
            &OmvoGeneralController::audioFormatChanged);
    connect(comboBoxAMode, &QComboBox::activated, this, &OmvoGeneralController::buttonAModeChanged);
    connect(comboBoxBMode, &QComboBox::activated, this, &OmvoGeneralController::buttonBModeChanged);
    connect(clickModeCheckboxA, &QButtonGroup::idClicked, this,
            &OmvoGeneralController::clickModeAChanged);
    connect(clickModeCheckboxB, &QButtonGroup::idClicked, this,
            &OmvoGeneralController::clickModeBChanged);
    connect(buttonBrowseDestinationFolder, &QPushButton::clicked, this,
            &OmvoGeneralController::browseDestinationFolder);
    connect(buttonRecordA, &OmvoRecButton::action, this,
            &OmvoGeneralController::buttonRecordAPressed);
    connect(buttonRecordB, &OmvoRecButton::action, this,
            &OmvoGeneralController::buttonRecordBPressed);
}

void OmvoGeneralController::awakeFromNib()
{
    mRecordingState = Idle;
    buttonBrowseDestinationFolder->setDisabledImage(QStringLiteral("btnBrowseDisabled.tif"));
    pictBtnA->setActivatedImage(QStringLiteral("pictBtnAActive.tif"));
    pictBtnB->setActivatedImage(QStringLiteral("pictBtnBActive.tif"));
    buttonRecordA->setActivatedImage(QStringLiteral("btnRecActive.tif"));
    buttonRecordB->setActivatedImage(QStringLiteral("btnRecActive.tif"));

    setControlToWhite(checkboxLaunchAtUserLogin);
    setMatrixToWhite(radioAudioEncoding);
    setMatrixToWhite(clickModeCheckboxA);
    setMatrixToWhite(clickModeCheckboxB);

    textRecordedFilesLocation->setText(HomePath::abbreviate(folderSetting()));
    selectCell(radioAudioEncoding, OmvoPrefs::getIntForKey(OmvoPrefs::kAudioEncoding));

    buttonAClickMode = (OmvoPrefs::getIntForKey(OmvoPrefs::kClickButtonAMode) & 0xff) != 0;
    selectCell(clickModeCheckboxA, buttonAClickMode ? 1 : 0);
    buttonBClickMode = (OmvoPrefs::getIntForKey(OmvoPrefs::kClickButtonBMode) & 0xff) != 0;
    selectCell(clickModeCheckboxB, buttonBClickMode ? 1 : 0);

    const int modeA = OmvoPrefs::getIntForKey(OmvoPrefs::kButtonAMode);
    comboBoxAMode->setCurrentIndex(OmvoRecButton::isUsableMode(modeA) ? modeA : -1);
    buttonRecordA->setMode(modeA);
    buttonRecordA->setClickMode(buttonAClickMode);
    const int modeB = OmvoPrefs::getIntForKey(OmvoPrefs::kButtonBMode);
    comboBoxBMode->setCurrentIndex(OmvoRecButton::isUsableMode(modeB) ? modeB : -1);
    buttonRecordB->setMode(modeB);
    buttonRecordB->setClickMode(buttonBClickMode);

    const int launch = OmvoPrefs::getIntForKey(OmvoPrefs::kLaunchAtUserLogin);
    checkboxLaunchAtUserLogin->setChecked(launch != 0);
    // The login item follows the setting at every start.
    OmvoPrefs::setAutoLaunch(launch != 0);

    observeDevice();
}

void OmvoGeneralController::observeDevice()
{
    OmvoNotificationCenter &center = OmvoNotificationCenter::defaultCenter();
    center.addObserver(
        QLatin1String(OmvoDeviceAddedNotification),
        [this](const OmvoNotification &n) { doDeviceAdded(n); }, this);
    center.addObserver(
        QLatin1String(OmvoDeviceRemovedNotification),
        [this](const OmvoNotification &n) { doDeviceRemoved(n); }, this);
    center.addObserver(
        QLatin1String(OmvoButtonPressedNotification),
        [this](const OmvoNotification &n) { doButtonPressed(n); }, this);
    center.addObserver(
        QLatin1String(OmvoButtonReleasedNotification),
        [this](const OmvoNotification &n) { doButtonReleased(n); }, this);
}

QString OmvoGeneralController::deviceNotFoundMessage()
{
    return QStringLiteral("%1 was not found.\nPlug in the device for recording.")
        .arg(QLatin1String(Variant::kDeviceLabel));
}

QString OmvoGeneralController::deviceUnpluggedMessage()
{
    return QStringLiteral("%1 has been unplugged.\nCurrent recording was cancelled.")
        .arg(QLatin1String(Variant::kDeviceLabel));
}

void OmvoGeneralController::showError(const QString &message)
{
    mDialogs.alert(QStringLiteral("Error"), message, QStringLiteral("OK"));
}

OmvoGeneralController::Side OmvoGeneralController::sideA()
{
    return {RecordingA,
            OmvoPrefs::kButtonAMode,
            buttonAClickMode,
            buttonRecordA,
            pictBtnA,
            &OmvoGeneralController::onRecordingAStarted,
            &OmvoGeneralController::onRecordingAStopped};
}

OmvoGeneralController::Side OmvoGeneralController::sideB()
{
    return {RecordingB,
            OmvoPrefs::kButtonBMode,
            buttonBClickMode,
            buttonRecordB,
            pictBtnB,
            &OmvoGeneralController::onRecordingBStarted,
            &OmvoGeneralController::onRecordingBStopped};
}

OmvoGeneralController::Side OmvoGeneralController::sideOf(int usage)
{
    return usage == kOmvoUsageButtonA ? sideA() : sideB();
}

void OmvoGeneralController::doDeviceAdded(const OmvoNotification &notification)
{
    Log::info(QStringLiteral("Device \"%1\" plugged to system").arg(notification.deviceName()));
}

void OmvoGeneralController::doDeviceRemoved(const OmvoNotification &notification)
{
    Log::info(QStringLiteral("Device \"%1\" unplugged from system").arg(notification.deviceName()));
    // Any catalogue device going away ends the take: which one recorded is not known.
    if (mRecordingState == RecordingA) {
        Log::info(QStringLiteral("Because of device unplug, aborting recording A"));
        recordingAStop(OmvoAudioController::kModeAbort);
    } else if (mRecordingState == RecordingB) {
        Log::info(QStringLiteral("Because of device unplug, aborting recording B"));
        recordingBStop(OmvoAudioController::kModeAbort);
    } else {
        return;
    }
    showError(deviceUnpluggedMessage());
}

void OmvoGeneralController::doButtonPressed(const OmvoNotification &notification)
{
    const int usage = notification.usage();
    Log::info(QStringLiteral("Device \"%1\" button %2 pressed")
                  .arg(notification.deviceName())
                  .arg(usage));
    // Pressing starts a take in push style only; click style acts on the release.
    const Side side = sideOf(usage);
    const int mode = OmvoPrefs::getIntForKey(side.modeKey);
    if (OmvoRecButton::isUsableMode(mode) && !side.clickMode)
        recordingStart(side, mode);
}

void OmvoGeneralController::doButtonReleased(const OmvoNotification &notification)
{
    const int usage = notification.usage();
    Log::info(QStringLiteral("Device \"%1\" button %2 released")
                  .arg(notification.deviceName())
                  .arg(usage));
    const Side side = sideOf(usage);
    const int mode = OmvoPrefs::getIntForKey(side.modeKey);
    if (!OmvoRecButton::isUsableMode(mode))
        return;
    if (side.clickMode && !side.button->isPushed())
        recordingStart(side, mode);
    else
        recordingStop(side, mode);
}

void OmvoGeneralController::buttonRecordAPressed(OmvoRecButton *sender)
{
    buttonRecordPressed(sender);
}

void OmvoGeneralController::buttonRecordBPressed(OmvoRecButton *sender)
{
    buttonRecordPressed(sender);
}

void OmvoGeneralController::buttonRecordPressed(OmvoRecButton *sender)
{
    const Side side = sender == buttonRecordA ? sideA() : sideB();
    // Only the on-screen buttons ask for the device: the device's own buttons record from
    // whatever the default input is.
    if (!mAudioController.isDefaultInputOmvo()) {
        side.button->setActivated(false);
        showError(deviceNotFoundMessage());
        return;
    }
    const int mode = OmvoPrefs::getIntForKey(side.modeKey);
    if (sender->isPushed())
        recordingStart(side, mode);
    else
        recordingStop(side, mode);
}

void OmvoGeneralController::recordingAStart(int mode)
{
    recordingStart(sideA(), mode);
}

void OmvoGeneralController::recordingBStart(int mode)
{
    recordingStart(sideB(), mode);
}

void OmvoGeneralController::recordingAStop(int mode)
{
    recordingStop(sideA(), mode);
}

void OmvoGeneralController::recordingBStop(int mode)
{
    recordingStop(sideB(), mode);
}

void OmvoGeneralController::recordingStart(const Side &side, int mode)
{
    if (!side.button->isEnabled() || mRecordingState != Idle)
        return;
    if (mode == OmvoAudioController::kModeUpload && !canRecAndUploadMode()) {
        side.button->setActivated(false);
        return;
    }
    const int err = mAudioController.startRecording(mode);
    if (err != 0) {
        showError(QStringLiteral("Failed to start recording, error %1").arg(err));
        side.button->setActivated(false);
        return;
    }
    (this->*side.started)();
    mRecordingState = side.state;
    side.button->setActivated(true);
    side.picture->setActivated(true);
}

void OmvoGeneralController::recordingStop(const Side &side, int mode)
{
    if (!side.button->isEnabled() || mRecordingState != side.state)
        return;
    // Returns when the take is delivered; until then the take counts as running.
    mAudioController.stopRecording(mode);
    side.button->setActivated(false);
    side.picture->setActivated(false);
    mRecordingState = Idle;
    (this->*side.stopped)();
}

bool OmvoGeneralController::canRecAndUploadMode()
{
    QString message;
    if (OmvoPrefs::getIntForKey(OmvoPrefs::kAudioEncoding) != 1)
        message = QStringLiteral(
            "Rec and upload function is available for the normal quality Mp3 recordings only.");
    else
        // No account can be logged in yet, so there is never a user id.
        message = QStringLiteral("You are not logged in to the upload server.");
    showError(message);
    return false;
}

void OmvoGeneralController::onRecordingStarted(OmvoRecButton *otherButton)
{
    batchEnable(false);
    otherButton->setEnabled(false);
    mTabController.startBlinking();
}

void OmvoGeneralController::onRecordingStopped(OmvoRecButton *otherButton)
{
    mTabController.stopBlinking();
    batchEnable(true);
    otherButton->setEnabled(true);
}

void OmvoGeneralController::onRecordingAStarted()
{
    onRecordingStarted(buttonRecordB);
}

void OmvoGeneralController::onRecordingAStopped()
{
    onRecordingStopped(buttonRecordB);
}

void OmvoGeneralController::onRecordingBStarted()
{
    onRecordingStarted(buttonRecordA);
}

void OmvoGeneralController::onRecordingBStopped()
{
    onRecordingStopped(buttonRecordA);
}

void OmvoGeneralController::batchEnable(bool flag)
{
    // The press styles and the login item may change during a take.
    for (QAbstractButton *cell : radioAudioEncoding->buttons())
        cell->setEnabled(flag);
    comboBoxAMode->setEnabled(flag);
    comboBoxBMode->setEnabled(flag);
    buttonBrowseDestinationFolder->setEnabled(flag);
}

void OmvoGeneralController::emulateStopPressed()
{
    if (mRecordingState == RecordingA) {
        buttonRecordA->setActivated(false);
        buttonRecordAPressed(buttonRecordA);
    }
    if (mRecordingState == RecordingB) {
        buttonRecordB->setActivated(false);
        buttonRecordBPressed(buttonRecordB);
    }
}

void OmvoGeneralController::audioFormatChanged()
{
    OmvoPrefs::setInt(radioAudioEncoding->checkedId(), OmvoPrefs::kAudioEncoding);
}

void OmvoGeneralController::browseDestinationFolder()
{
    Dialogs::Chooser chooser;
    chooser.prompt = QStringLiteral("Choose");
    chooser.message = QStringLiteral("Choose the directory where recorded files would be stored");
    chooser.folder = folderSetting();
    const std::optional<QString> chosen = mDialogs.chooseFolder(chooser);
    if (!chosen)
        return;
    if (!QFileInfo(*chosen).isDir()) {
        showError(QStringLiteral("\"%1\" is not a folder.").arg(*chosen));
        return;
    }
    OmvoPrefs::setString(*chosen, OmvoPrefs::kRecordedFilesLocation);
    textRecordedFilesLocation->setText(HomePath::abbreviate(*chosen));
    mRefreshRecordingsList();
}

void OmvoGeneralController::buttonAModeChanged()
{
    const int mode = comboBoxAMode->currentIndex();
    OmvoPrefs::setInt(mode, OmvoPrefs::kButtonAMode);
    buttonRecordA->setMode(mode);
    pictBtnA->setActivated(false);
}

void OmvoGeneralController::buttonBModeChanged()
{
    const int mode = comboBoxBMode->currentIndex();
    OmvoPrefs::setInt(mode, OmvoPrefs::kButtonBMode);
    buttonRecordB->setMode(mode);
    pictBtnB->setActivated(false);
}

void OmvoGeneralController::clickModeAChanged()
{
    buttonAClickMode = clickModeCheckboxA->checkedId() == 1;
    OmvoPrefs::setInt(buttonAClickMode ? 1 : 0, OmvoPrefs::kClickButtonAMode);
    buttonRecordA->setClickMode(buttonAClickMode);
}

void OmvoGeneralController::clickModeBChanged()
{
    buttonBClickMode = clickModeCheckboxB->checkedId() == 1;
    OmvoPrefs::setInt(buttonBClickMode ? 1 : 0, OmvoPrefs::kClickButtonBMode);
    buttonRecordB->setClickMode(buttonBClickMode);
}

void OmvoGeneralController::launchAtUserLoginChanged()
{
    const bool value = checkboxLaunchAtUserLogin->isChecked();
    OmvoPrefs::setInt(value ? 1 : 0, OmvoPrefs::kLaunchAtUserLogin);
    OmvoPrefs::setAutoLaunch(value);
}

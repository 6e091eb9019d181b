#include "OmvoGeneralController.h"

#include "Dialogs.h"
#include "HomePath.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoPrefs.h"
#include "OmvoRecButton.h"
#include "OmvoTabController.h"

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

// Reads the stored path anew on each call. The text field can't stand in for it, since it shows an
// abbreviated form.
QString folderSetting()
{
    return OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
}

// The item order is part of the stored data: picking "Save as" gives index 2, and 2 is what
// reaches TakeControl::setMode. Reordering items or inserting one before the end would change the
// meaning of modes already saved.
QComboBox *modeComboBox(QWidget *page)
{
    auto *box = new QComboBox(page);
    // One item per mode, the item index being the mode.
    box->addItems({QObject::tr("Save"), QObject::tr("Attach"), QObject::tr("Save as"),
                   QObject::tr("Record and upload")});
    return box;
}

// Returns a group with id 0 for push to talk and id 1 for click mode; the clickMode slots compare
// checkedId() with 1, so the ids must stay. The explicit group also matters because radio buttons
// with the same parent otherwise exclude one another, which would mix side A, side B and the
// encodings.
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

// Selects by group id. It uses setChecked, which doesn't emit idClicked, so loading a stored value
// doesn't write it back. A stored encoding of 7, with ids 0 to 3 present, finds no button and ends
// with the group cleared.
void selectCell(QButtonGroup *group, int tag)
{
    if (QAbstractButton *cell = group->button(tag)) {
        cell->setChecked(true);
        return;
    }
    // No cell of that tag: none is shown selected.
    if (QAbstractButton *checked = group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted just
        // for this step and then restored.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

// TakeControl is created in the initializer list because initializeWidgets already asks it for
// modes and press styles. The audio controller is only passed on to it; the page keeps no
// reference of its own.
OmvoGeneralController::OmvoGeneralController(QWidget *page, OmvoAudioController &audioController,
                                             OmvoTabController &tabController, Dialogs &dialogs,
                                             std::function<void()> refreshRecordingsList)
    : OmvoAbstractController(page), mTabController(tabController), mDialogs(dialogs),
      mRefreshRecordingsList(std::move(refreshRecordingsList)),
      mTakeControl(new TakeControl(audioController, dialogs, this))
{
    buildPage(page);
    initializeWidgets();
}

// Creates the widgets, lays them out and connects their user actions, but loads no values. The
// outlets are plain pointers to widgets that have `page` as parent.
void OmvoGeneralController::buildPage(QWidget *page)
{
    checkboxLaunchAtUserLogin = new QCheckBox(tr("Launch at user login"), page);
    radioAudioEncoding = new QButtonGroup(page);
    auto *encodingColumn = new QVBoxLayout;
    // The position in this list becomes the button id and so the value stored under
    // kAudioEncoding: "WAV, high quality" is third and is saved as 2. New encodings therefore
    // belong at the end.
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
    // The field only displays the folder. Changes go through browseDestinationFolder, which checks
    // the path before storing it.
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

    // Each side takes two grid rows: picture, mode box and record button in the first, and the
    // press styles below, spanning columns 1 and 2.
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

    // Passing `page` here installs this as the page's layout; the nested layouts, created without
    // a parent, are taken over by addLayout.
    auto *column = new QVBoxLayout(page);
    column->addLayout(buttons);
    column->addLayout(encodingColumn);
    column->addWidget(textSaveRecorded);
    column->addLayout(folderRow);
    column->addWidget(checkboxLaunchAtUserLogin);
    column->addStretch();

    // The signals chosen here (clicked, idClicked, activated) fire on user action and not on
    // setChecked or setCurrentIndex. That is why initializeWidgets can fill the controls without
    // triggering the slots that save settings.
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

// Fills the controls from the stored values, then starts listening to TakeControl.
void OmvoGeneralController::initializeWidgets()
{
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

    // The press style is read once per side and given to both the radio group and the record
    // button, so the two start in agreement.
    const bool clickA = mTakeControl->clickMode(Side::A);
    selectCell(clickModeCheckboxA, clickA ? 1 : 0);
    const bool clickB = mTakeControl->clickMode(Side::B);
    selectCell(clickModeCheckboxB, clickB ? 1 : 0);

    // A stored mode that TakeControl calls unusable shows as index -1, an empty combo box, while
    // the record button still receives the stored number.
    const int modeA = TakeControl::mode(Side::A);
    comboBoxAMode->setCurrentIndex(TakeControl::isUsableMode(modeA) ? modeA : -1);
    buttonRecordA->setMode(modeA);
    buttonRecordA->setClickMode(clickA);
    const int modeB = TakeControl::mode(Side::B);
    comboBoxBMode->setCurrentIndex(TakeControl::isUsableMode(modeB) ? modeB : -1);
    buttonRecordB->setMode(modeB);
    buttonRecordB->setClickMode(clickB);

    // Any nonzero value counts as on; the page itself writes only 1 or 0.
    const int launch = OmvoPrefs::getIntForKey(OmvoPrefs::kLaunchAtUserLogin);
    checkboxLaunchAtUserLogin->setChecked(launch != 0);
    // The login item follows the setting at every start.
    OmvoPrefs::setAutoLaunch(launch != 0);

    // These handlers touch the record buttons, pictures and page controls, so they are connected
    // once all of those exist and are loaded.
    connect(mTakeControl, &TakeControl::sideChanged, this, &OmvoGeneralController::showSide);
    connect(mTakeControl, &TakeControl::recordingStarted, this,
            [this](Side side) { side == Side::A ? onRecordingAStarted() : onRecordingBStarted(); });
    connect(mTakeControl, &TakeControl::recordingStopped, this,
            [this](Side side) { side == Side::A ? onRecordingAStopped() : onRecordingBStopped(); });
}

QString OmvoGeneralController::deviceNotFoundMessage()
{
    return TakeControl::deviceNotFoundMessage();
}

QString OmvoGeneralController::deviceUnpluggedMessage()
{
    return TakeControl::deviceUnpluggedMessage();
}

void OmvoGeneralController::showError(const QString &message)
{
    mDialogs.alert(tr("Error"), message, tr("OK"));
}

OmvoRecButton *OmvoGeneralController::buttonOf(Side side) const
{
    return side == Side::A ? buttonRecordA : buttonRecordB;
}

OmvoImageView *OmvoGeneralController::pictureOf(Side side) const
{
    return side == Side::A ? pictBtnA : pictBtnB;
}

// Pushed, enabled and lit are separate answers from TakeControl and are copied without deriving
// one from another. Only the given side is repainted; the other one needs its own sideChanged.
void OmvoGeneralController::showSide(Side side)
{
    OmvoRecButton *button = buttonOf(side);
    button->setActivated(mTakeControl->isPushed(side));
    button->setEnabled(mTakeControl->isEnabled(side));
    pictureOf(side)->setActivated(mTakeControl->isLit(side));
}

// This and the three handlers below pass the notification on unchanged. They don't touch widgets,
// since any visible effect returns through TakeControl's signals.
void OmvoGeneralController::doDeviceAdded(const OmvoNotification &notification)
{
    mTakeControl->doDeviceAdded(notification);
}

void OmvoGeneralController::doDeviceRemoved(const OmvoNotification &notification)
{
    mTakeControl->doDeviceRemoved(notification);
}

void OmvoGeneralController::doButtonPressed(const OmvoNotification &notification)
{
    mTakeControl->doButtonPressed(notification);
}

void OmvoGeneralController::doButtonReleased(const OmvoNotification &notification)
{
    mTakeControl->doButtonReleased(notification);
}

// The button's pushed state is read when the action arrives and tells TakeControl which way the
// button went; the press style is not considered here.
void OmvoGeneralController::buttonRecordAPressed(OmvoRecButton *sender)
{
    mTakeControl->onScreenAction(Side::A, sender->isPushed());
}

void OmvoGeneralController::buttonRecordBPressed(OmvoRecButton *sender)
{
    mTakeControl->onScreenAction(Side::B, sender->isPushed());
}

// The mode comes from the caller, not from the combo box, so a take can be started in a mode other
// than the displayed one.
void OmvoGeneralController::recordingAStart(int mode)
{
    mTakeControl->recordingStart(Side::A, mode);
}

void OmvoGeneralController::recordingBStart(int mode)
{
    mTakeControl->recordingStart(Side::B, mode);
}

void OmvoGeneralController::recordingAStop(int mode)
{
    mTakeControl->recordingStop(Side::A, mode);
}

void OmvoGeneralController::recordingBStop(int mode)
{
    mTakeControl->recordingStop(Side::B, mode);
}

bool OmvoGeneralController::canRecAndUploadMode()
{
    return mTakeControl->canRecAndUploadMode();
}

// Asks controlsLocked() instead of assuming a lock, so TakeControl alone decides whether the
// controls are usable. The stop handler asks the same question and may therefore leave them
// locked.
void OmvoGeneralController::onRecordingStarted()
{
    batchEnable(!mTakeControl->controlsLocked());
    mTabController.startBlinking();
}

void OmvoGeneralController::onRecordingStopped()
{
    mTabController.stopBlinking();
    batchEnable(!mTakeControl->controlsLocked());
}

void OmvoGeneralController::onRecordingAStarted()
{
    onRecordingStarted();
}

void OmvoGeneralController::onRecordingAStopped()
{
    onRecordingStopped();
}

void OmvoGeneralController::onRecordingBStarted()
{
    onRecordingStarted();
}

void OmvoGeneralController::onRecordingBStopped()
{
    onRecordingStopped();
}

// A QButtonGroup is not a widget and can't be disabled as a whole, hence the loop over its
// buttons. The record buttons are left out because showSide sets their enabled state per side.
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
    mTakeControl->emulateStopPressed();
}

// idClicked arrives after the check mark has moved, so checkedId() is already the new encoding.
void OmvoGeneralController::audioFormatChanged()
{
    OmvoPrefs::setInt(radioAudioEncoding->checkedId(), OmvoPrefs::kAudioEncoding);
}

void OmvoGeneralController::browseDestinationFolder()
{
    Dialogs::Chooser chooser;
    chooser.prompt = tr("Choose");
    chooser.message = tr("Choose the directory where recorded files would be stored");
    chooser.folder = folderSetting();
    mDialogs.chooseFolder(chooser, this, [this](const std::optional<QString> &chosen) {
        if (chosen)
            useDestinationFolder(*chosen);
    });
}

void OmvoGeneralController::useDestinationFolder(const QString &chosen)
{
    if (!QFileInfo(chosen).isDir()) {
        showError(tr("\"%1\" is not a folder.").arg(chosen));
        return;
    }
    OmvoPrefs::setString(chosen, OmvoPrefs::kRecordedFilesLocation);
    textRecordedFilesLocation->setText(HomePath::abbreviate(chosen));
    mRefreshRecordingsList();
}

// Runs on `activated`, so the index belongs to an item the user picked, 0 to 3, and not to the
// empty state of -1. The record button keeps its own copy of the mode and must be told too.
void OmvoGeneralController::buttonAModeChanged()
{
    const int mode = comboBoxAMode->currentIndex();
    mTakeControl->setMode(Side::A, mode);
    buttonRecordA->setMode(mode);
}

void OmvoGeneralController::buttonBModeChanged()
{
    const int mode = comboBoxBMode->currentIndex();
    mTakeControl->setMode(Side::B, mode);
    buttonRecordB->setMode(mode);
}

// Id 1 means click mode and id 0 push to talk, as set in pressStyleGroup. TakeControl and the
// button both need the new style, or they would treat the next press differently.
void OmvoGeneralController::clickModeAChanged()
{
    const bool click = clickModeCheckboxA->checkedId() == 1;
    mTakeControl->setClickMode(Side::A, click);
    buttonRecordA->setClickMode(click);
}

void OmvoGeneralController::clickModeBChanged()
{
    const bool click = clickModeCheckboxB->checkedId() == 1;
    mTakeControl->setClickMode(Side::B, click);
    buttonRecordB->setClickMode(click);
}

// Updates the stored setting and the login item together. initializeWidgets reapplies the setting
// at the next start, so changing the login item alone would not last.
void OmvoGeneralController::launchAtUserLoginChanged()
{
    const bool value = checkboxLaunchAtUserLogin->isChecked();
    OmvoPrefs::setInt(value ? 1 : 0, OmvoPrefs::kLaunchAtUserLogin);
    OmvoPrefs::setAutoLaunch(value);
}

#include "OmvoAdvancedController.h"

#include "Dialogs.h"
#include "HomePath.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoPrefs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The integer a number field holds: its leading digits (with a sign), 0 when it starts with
// anything else, as a text field's integer value reads.
int leadingInteger(const QString &text)
{
    // Traced: " 12s" is trimmed to "12s", the scan stops at the letter, and "12" gives 12. A
    // leading sign is kept, so "-3" gives -3.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() &&
        (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    bool ok = false;
    // The conversion fails for an empty text, a lone sign and a number too large for int; all of
    // these give 0.
    const int value = trimmed.left(end).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

OmvoAdvancedController::OmvoAdvancedController(QWidget *page, Dialogs &dialogs)
    : OmvoAbstractController(page), mDialogs(dialogs)
{
    buildPage(page);
    initializeWidgets();
}

void OmvoAdvancedController::buildPage(QWidget *page)
{
    checkboxUseExternalEncoder = new QCheckBox(tr("Use external MP3 encoder"), page);
    buttonChoose = new OmvoButton(page);
    buttonChoose->setImage(OmvoImages::named(QStringLiteral("btnChoose")));
    buttonChoose->setToolTip(tr("Choose the external MP3 encoder"));
    textPathToExecutable = new QLineEdit(page);
    // The path is entered through the Choose button alone, so the shortened form shown here is not
    // read back into the settings.
    textPathToExecutable->setReadOnly(true);
    textAdditionalParameters = new QLineEdit(page);
    textPrefix = new QLineEdit(page);
    textMinRecordingTime = new QLineEdit(page);
    textMinRecordingTime->setMaximumWidth(80);

    radioNameFormat = new QButtonGroup(page);
    auto *dateFormat = new QRadioButton(tr("Date and time"), page);
    auto *sequenceFormat = new QRadioButton(tr("Sequence number"), page);
    // The ids 0 and 1 are the very values stored under kFileNameFormat. Swapping them would change
    // the meaning of settings already saved.
    radioNameFormat->addButton(dateFormat, 0);
    radioNameFormat->addButton(sequenceFormat, 1);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(textPathToExecutable, 1);
    pathRow->addWidget(buttonChoose);
    auto *formatColumn = new QVBoxLayout;
    formatColumn->addWidget(dateFormat);
    formatColumn->addWidget(sequenceFormat);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(textMinRecordingTime);
    timeRow->addWidget(new QLabel(tr("seconds"), page));
    timeRow->addStretch();

    auto *form = new QFormLayout(page);
    form->addRow(checkboxUseExternalEncoder);
    form->addRow(tr("Path to executable:"), pathRow);
    form->addRow(tr("Additional parameters:"), textAdditionalParameters);
    form->addRow(tr("File name prefix:"), textPrefix);
    form->addRow(tr("File name format:"), formatColumn);
    form->addRow(tr("Minimum recording time:"), timeRow);

    connect(checkboxUseExternalEncoder, &QCheckBox::clicked, this,
            &OmvoAdvancedController::useExternalEncoder);
    connect(buttonChoose, &QPushButton::clicked, this,
            &OmvoAdvancedController::choosePathToExecutable);
    connect(textAdditionalParameters, &QLineEdit::editingFinished, this,
            &OmvoAdvancedController::additionalParameters);
    connect(textPrefix, &QLineEdit::editingFinished, this, &OmvoAdvancedController::filenamePrefix);
    connect(radioNameFormat, &QButtonGroup::idClicked, this,
            &OmvoAdvancedController::filenameFormat);
    connect(textMinRecordingTime, &QLineEdit::editingFinished, this,
            &OmvoAdvancedController::minRecordingTime);
}

void OmvoAdvancedController::initializeWidgets()
{
    buttonChoose->setDisabledImage(QStringLiteral("btnChooseDisabled.tif"));
    setControlToWhite(checkboxUseExternalEncoder);
    setMatrixToWhite(radioNameFormat);
    setExternalEncoder(OmvoPrefs::getIntForKey(OmvoPrefs::kUseExternalEncoder) != 0);

    textPrefix->setText(OmvoPrefs::getTextForKey(OmvoPrefs::kFileNamePrefix));
    // button() returns null for a stored value other than 0 or 1; then neither format is selected.
    if (QAbstractButton *cell =
            radioNameFormat->button(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat)))
        cell->setChecked(true);
    textMinRecordingTime->setText(
        QString::number(OmvoPrefs::getIntForKey(OmvoPrefs::kMinimumRecordingTime)));
}

void OmvoAdvancedController::enableEncoderFields(bool flag)
{
    buttonChoose->setEnabled(flag);
    textAdditionalParameters->setEnabled(flag);
    textPathToExecutable->setEnabled(flag);
}

// Shows a state without storing it, so it serves both the start, from the settings, and a click,
// where useExternalEncoder does the storing.
void OmvoAdvancedController::setExternalEncoder(bool flag)
{
    checkboxUseExternalEncoder->setChecked(flag);
    // Disabling comes before the blanking below: a parameters field that still has the focus loses
    // it here and stores its text through editingFinished. In the reverse order the empty text
    // could be stored instead.
    enableEncoderFields(flag);
    // Unticking only hides the stored values; they come back with the tick.
    textPathToExecutable->setText(
        flag ? HomePath::abbreviate(OmvoPrefs::getTextForKey(OmvoPrefs::kPathToExecutable))
             : QString());
    textAdditionalParameters->setText(
        flag ? OmvoPrefs::getTextForKey(OmvoPrefs::kAdditionalParameters) : QString());
}

// Releasing the lock must not open fields whose encoder is switched off: with the stored setting
// at 0, only the check box is enabled and the encoder fields stay disabled.
void OmvoAdvancedController::enableExternalEncoder(bool flag)
{
    checkboxUseExternalEncoder->setEnabled(flag);
    if (OmvoPrefs::getIntForKey(OmvoPrefs::kUseExternalEncoder) != 0)
        enableEncoderFields(flag);
}

// The encoder part goes through enableExternalEncoder because it depends on the tick as well; the
// other controls simply follow the flag.
void OmvoAdvancedController::batchEnable(bool flag)
{
    enableExternalEncoder(flag);
    for (QAbstractButton *cell : radioNameFormat->buttons())
        cell->setEnabled(flag);
    textMinRecordingTime->setEnabled(flag);
    textPrefix->setEnabled(flag);
}

void OmvoAdvancedController::useExternalEncoder()
{
    const bool state = checkboxUseExternalEncoder->isChecked();
    setExternalEncoder(state);
    OmvoPrefs::setInt(state ? 1 : 0, OmvoPrefs::kUseExternalEncoder);
}

void OmvoAdvancedController::choosePathToExecutable()
{
    const QString current = OmvoPrefs::getTextForKey(OmvoPrefs::kPathToExecutable);
    Dialogs::Chooser chooser;
    chooser.prompt = tr("Choose");
    chooser.message = tr("Choose the external MP3 encoder");
    chooser.folder = current.isEmpty() ? QDir::homePath() : QFileInfo(current).path();
    mDialogs.chooseFile(chooser, this, [this](const std::optional<QString> &chosen) {
        if (!chosen)
            return;
        textPathToExecutable->setText(HomePath::abbreviate(*chosen));
        OmvoPrefs::setString(*chosen, OmvoPrefs::kPathToExecutable);
    });
}

void OmvoAdvancedController::additionalParameters()
{
    OmvoPrefs::setString(textAdditionalParameters->text(), OmvoPrefs::kAdditionalParameters);
}

void OmvoAdvancedController::filenamePrefix()
{
    OmvoPrefs::setString(textPrefix->text(), OmvoPrefs::kFileNamePrefix);
}

// Runs on a user's click, when a button of the group is checked, so checkedId gives 0 or 1 and not
// the -1 of an empty selection.
void OmvoAdvancedController::filenameFormat()
{
    OmvoPrefs::setInt(radioNameFormat->checkedId(), OmvoPrefs::kFileNameFormat);
}

void OmvoAdvancedController::minRecordingTime()
{
    const int value = leadingInteger(textMinRecordingTime->text());
    OmvoPrefs::setInt(value, OmvoPrefs::kMinimumRecordingTime);
    // Writes the number back so that the field shows what was stored: "5 sec" becomes 5, and "abc"
    // becomes 0. setText does not emit editingFinished, so this does not call the method again.
    textMinRecordingTime->setText(QString::number(value));
}

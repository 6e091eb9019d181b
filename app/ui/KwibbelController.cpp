#include "KwibbelController.h"

#include "DesktopServices.h"
#include "Dialogs.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include <utility>

// The order matters: initializeWidgets fills the controls that buildPage creates, and it may start
// a login, so loginFinished is connected before it.
KwibbelController::KwibbelController(QWidget *page, OmvoLoginController &login, Dialogs &dialogs)
    : OmvoAbstractController(page), loginController(login), mDialogs(dialogs)
{
    buildPage(page);
    connect(&loginController, &OmvoLoginController::loginFinished, this,
            &KwibbelController::loginEnded);
    initializeWidgets();
}

void KwibbelController::buildPage(QWidget *page)
{
    loginField = new QLineEdit(page);
    passwordField = new QLineEdit(page);
    passwordField->setEchoMode(QLineEdit::Password);
    serverComboBox = new QComboBox(page);
    serverComboBox->setEditable(true);
    // A typed host stays in the edit line and is stored by serverChanged, without becoming another
    // entry of the list.
    serverComboBox->setInsertPolicy(QComboBox::NoInsert);
    linkPrefixField = new QLineEdit(page);
    insertNewLine = new QCheckBox(tr("Insert new line after the link"), page);
    previewCheckBox = new QCheckBox(tr("Show the recording's page after an upload"), page);
    // Shown only where the desktop offers a remote keyboard (a Wayland desktop's portal).
    pasteForMeCheckBox = new QCheckBox(tr("Paste links for me"), page);
    pasteForMeCheckBox->setToolTip(
        tr("Type the link into the application in front after an upload; the desktop asks "
           "once per session whether this program may"));
    pasteForMeCheckBox->setVisible(false);
    buttonLogin = new OmvoButton(page);
    buttonLogin->setImage(OmvoImages::named(QStringLiteral("btnLogin")));
    buttonLogin->setToolTip(tr("Log in to the server"));
    buttonProfile = new OmvoButton(page);
    buttonProfile->setImage(OmvoImages::named(QStringLiteral("btnProfile")));
    buttonProfile->setToolTip(tr("Open the account's profile page in the web browser"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(buttonLogin);
    buttons->addWidget(buttonProfile);
    buttons->addStretch();
    auto *form = new QFormLayout(page);
    form->addRow(tr("User name:"), loginField);
    form->addRow(tr("Password:"), passwordField);
    form->addRow(tr("Server:"), serverComboBox);
    form->addRow(buttons);
    form->addRow(tr("Link prefix:"), linkPrefixField);
    form->addRow(insertNewLine);
    form->addRow(previewCheckBox);
    form->addRow(pasteForMeCheckBox);

    // The handlers hang on signals that answer to the user (clicked, editingFinished, activated),
    // not on toggled or textChanged. Filling the controls with setText or setChecked therefore
    // stores nothing and does not enable Login.
    connect(buttonLogin, &OmvoButton::clicked, this, [this] { loginPressed(true); });
    connect(buttonProfile, &OmvoButton::clicked, this, &KwibbelController::profilePressed);
    connect(loginField, &QLineEdit::editingFinished, this, &KwibbelController::loginChanged);
    connect(passwordField, &QLineEdit::editingFinished, this, &KwibbelController::passwordChanged);
    connect(serverComboBox->lineEdit(), &QLineEdit::editingFinished, this,
            &KwibbelController::serverChanged);
    connect(serverComboBox, &QComboBox::activated, this, &KwibbelController::serverChanged);
    connect(linkPrefixField, &QLineEdit::editingFinished, this,
            &KwibbelController::linkPrefixChanged);
    connect(insertNewLine, &QCheckBox::clicked, this, &KwibbelController::newLineChanged);
    connect(previewCheckBox, &QCheckBox::clicked, this, &KwibbelController::previewChanged);
    connect(pasteForMeCheckBox, &QCheckBox::clicked, this,
            [this](bool on) { OmvoPrefs::setInt(on ? 1 : 0, OmvoPrefs::kPasteLinksForMe); });
}

// Changes only the visibility; the stored choice and the tick stay as they are while the box is
// hidden.
void KwibbelController::setPasteForMeOffered(bool offered)
{
    pasteForMeCheckBox->setVisible(offered);
}

void KwibbelController::initializeWidgets()
{
    buttonLogin->setDisabledImage(QStringLiteral("btnLoginDisabled.bmp"));
    buttonProfile->setDisabledImage(QStringLiteral("btnProfileDisabled.bmp"));
    setControlToWhite(insertNewLine);
    setControlToWhite(previewCheckBox);
    setControlToWhite(pasteForMeCheckBox);

    linkPrefixField->setText(OmvoPrefs::getTextForKey(OmvoPrefs::kLinkPreference));
    loginField->setText(OmvoPrefs::getTextForKey(OmvoPrefs::kUserName));
    insertNewLine->setChecked(OmvoPrefs::getIntForKey(OmvoPrefs::kInsertNewLine) != 0);
    previewCheckBox->setChecked(OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview) != 0);
    pasteForMeCheckBox->setChecked(OmvoPrefs::getIntForKey(OmvoPrefs::kPasteLinksForMe) != 0);
    fillServerComboBox();
    fillPasswordField();
    updateButtonStatus();
}

// The list offers just the registered default host, while the edit line shows the stored one. The
// text is set last because adding the first item to an empty combo box selects it and would
// overwrite the edit line.
void KwibbelController::fillServerComboBox()
{
    serverComboBox->clear();
    serverComboBox->addItem(
        OmvoPrefs::registeredDefaults().value(OmvoPrefs::kServerHostName).toString());
    serverComboBox->setEditText(OmvoPrefs::getTextForKey(OmvoPrefs::kServerHostName));
}

void KwibbelController::fillPasswordField()
{
    PasswordStore &store = PasswordStore::shared();
    if (store.isKnown()) {
        passwordField->setText(store.password());
        return;
    }
    // Without an account nothing needs the password before the page is seen: the keyring, and
    // the libraries it brings, are not asked at start.
    if (OmvoPrefs::getTextForKey(OmvoPrefs::kUserName).isEmpty() && !passwordField->isVisible()) {
        if (!std::exchange(mFillWhenShown, true))
            passwordField->installEventFilter(this);
        return;
    }
    // The keyring may take long to answer (it may ask for its own password): the field fills
    // in when it does, unless the user has typed into it meanwhile.
    passwordField->setPlaceholderText(tr("Asking the keyring…"));
    store.whenKnown(passwordField, [this] {
        passwordField->setPlaceholderText(QString());
        if (!passwordField->isModified())
            passwordField->setText(PasswordStore::shared().password());
    });
}

bool KwibbelController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == passwordField && event->type() == QEvent::Show && mFillWhenShown) {
        mFillWhenShown = false;
        passwordField->removeEventFilter(this);
        fillPasswordField();
    }
    return OmvoAbstractController::eventFilter(watched, event);
}

// Asks a child control for its top-level window at each call, so the answer stays right when the
// page is put into a window after construction.
QWidget *KwibbelController::getWindow() const
{
    return insertNewLine->window();
}

void KwibbelController::loginPressed(bool interactive)
{
    // A value still being typed is stored through its own action first.
    if (QWidget *focus = getWindow()->focusWidget())
        focus->clearFocus();

    const bool hostAndUser = !OmvoPrefs::getTextForKey(OmvoPrefs::kServerHostName).isEmpty() &&
                             !OmvoPrefs::getTextForKey(OmvoPrefs::kUserName).isEmpty();
    if (!interactive) {
        // The password is read with the transfer, off the main thread.
        if (hostAndUser)
            loginController.loginInBackground();
        return;
    }
    PasswordStore &store = PasswordStore::shared();
    if (hostAndUser && !store.isKnown()) {
        // The keyring has not given the password yet: the login follows its answer.
        if (!std::exchange(mLoginAfterKeyring, true))
            store.whenKnown(this, [this] {
                mLoginAfterKeyring = false;
                loginPressed(true);
            });
        return;
    }
    if (!hostAndUser || store.password().isEmpty()) {
        mDialogs.alert(tr("Error"), tr("Some of the required fields are empty."), tr("OK"));
        return;
    }
    mRevertOnFailure = true;
    loginController.loginProcess(true);
}

void KwibbelController::loginEnded()
{
    // Reads and clears the flag in one step: one press of Login causes at most one revert, and a
    // failed background login leaves the user's entries alone.
    const bool revert = std::exchange(mRevertOnFailure, false);
    if (!loginController.isLoggedIn()) {
        if (revert)
            revertLoginParamChanges();
        // Runs after the revert, so the refresh meets the restored settings. Login is enabled
        // again for another try.
        loginParamsChanged(true);
    } else {
        loginParamsChanged(false);
    }
}

void KwibbelController::profilePressed()
{
    if (!DesktopServices::openWithDefaultApplication(loginController.profileAddress()))
        mDialogs.alert(tr("Error"),
                       tr("Cannot launch the default Internet browser to view the profile."),
                       tr("OK"));
}

// Login follows the argument, but Profile follows the controller's login state, so an edited field
// does not by itself disable Profile. Until setRecordingsRefresh is called, the refresh is an
// empty function and does nothing.
void KwibbelController::loginParamsChanged(bool enableLogin)
{
    buttonLogin->setEnabled(enableLogin);
    updateButtonStatus();
    mRefreshRecordings();
}

void KwibbelController::updateButtonStatus()
{
    buttonProfile->setEnabled(loginController.isLoggedIn());
}

// Stores first, fields second, because the fields are refilled from the stores. If the controller
// holds user1 and the user tried user2, user1 is written to the settings and then read back into
// the field. None of these fills emits editingFinished, so loginChanged and its siblings do not
// run.
void KwibbelController::revertLoginParamChanges()
{
    OmvoPrefs::setString(loginController.getLogin(), OmvoPrefs::kUserName);
    OmvoPrefs::setString(loginController.getServer(), OmvoPrefs::kServerHostName);
    PasswordStore::shared().setPassword(loginController.getPassword());

    loginField->setText(OmvoPrefs::getTextForKey(OmvoPrefs::kUserName));
    fillPasswordField();
    insertNewLine->setChecked(OmvoPrefs::getIntForKey(OmvoPrefs::kInsertNewLine) != 0);
    fillServerComboBox();
}

void KwibbelController::loginChanged()
{
    const QString text = loginField->text();
    // editingFinished also comes when the field merely loses the focus or Return is pressed.
    // Without this test, passing through the field after a successful login would enable Login
    // again.
    if (text == OmvoPrefs::getTextForKey(OmvoPrefs::kUserName))
        return;
    OmvoPrefs::setString(text, OmvoPrefs::kUserName);
    loginParamsChanged(true);
}

void KwibbelController::passwordChanged()
{
    const QString text = passwordField->text();
    PasswordStore &store = PasswordStore::shared();
    // Before the keyring has answered, an empty field is one not filled in yet.
    if (store.isKnown() ? text == store.password() : text.isEmpty())
        return;
    store.setPassword(text);
    loginParamsChanged(true);
}

// Reached from both the edit line and a choice in the list. When both signals come for one change,
// the second finds the host already stored and returns.
void KwibbelController::serverChanged()
{
    const QString text = serverComboBox->currentText();
    if (text == OmvoPrefs::getTextForKey(OmvoPrefs::kServerHostName))
        return;
    OmvoPrefs::setString(text, OmvoPrefs::kServerHostName);
    loginParamsChanged(true);
}

// The prefix is no part of the login, so a change leaves the buttons and the login state
// untouched.
void KwibbelController::linkPrefixChanged()
{
    const QString text = linkPrefixField->text();
    if (text != OmvoPrefs::getTextForKey(OmvoPrefs::kLinkPreference))
        OmvoPrefs::setString(text, OmvoPrefs::kLinkPreference);
}

void KwibbelController::newLineChanged()
{
    OmvoPrefs::setInt(insertNewLine->isChecked() ? 1 : 0, OmvoPrefs::kInsertNewLine);
}

void KwibbelController::previewChanged()
{
    OmvoPrefs::setInt(previewCheckBox->isChecked() ? 1 : 0, OmvoPrefs::kDoPreview);
}

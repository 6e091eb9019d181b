#pragma once

#include "OmvoAbstractController.h"

#include <functional>

class Dialogs;
class OmvoButton;
class OmvoLoginController;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The server page: the account's user name, password (kept in the keyring), server host and
// link prefix, the delivery check boxes, Login and Profile. Every change is stored at
// once; the Login button is enabled while the fields differ from the last successful login.
class KwibbelController : public OmvoAbstractController
{
    Q_OBJECT

public:
    // Builds the page's controls into `page`, which owns the controller. The program starts
    // the login without a window (loginPressed(false)) once its icon is in the tray.
    KwibbelController(QWidget *page, OmvoLoginController &login, Dialogs &dialogs);

    // Run after every change of the login state: the Recordings page refreshes its buttons.
    void setRecordingsRefresh(std::function<void()> refresh)
    {
        mRefreshRecordings = std::move(refresh);
    }

    // Actions. Without interactive (the start-up) nothing is shown and the login runs off the
    // main thread.
    void loginPressed(bool interactive);
    void profilePressed();
    void loginChanged();
    void passwordChanged();
    void serverChanged();
    void linkPrefixChanged();
    void newLineChanged();
    void previewChanged();
    // Whether the desktop offers to type links into the application in front.
    void setPasteForMeOffered(bool offered);

    void loginParamsChanged(bool enableLogin);
    void updateButtonStatus();
    void revertLoginParamChanges();
    QWidget *getWindow() const;

    // Outlets.
    OmvoButton *buttonLogin = nullptr;
    OmvoButton *buttonProfile = nullptr;
    QLineEdit *loginField = nullptr;
    QLineEdit *passwordField = nullptr;
    QComboBox *serverComboBox = nullptr;
    QLineEdit *linkPrefixField = nullptr;
    QCheckBox *insertNewLine = nullptr;
    QCheckBox *previewCheckBox = nullptr;
    QCheckBox *pasteForMeCheckBox = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPage(QWidget *page);
    void initializeWidgets();
    void fillServerComboBox();
    void fillPasswordField();
    void loginEnded();

    OmvoLoginController &loginController;
    Dialogs &mDialogs;
    std::function<void()> mRefreshRecordings = [] {};
    // The attempt running now was started by the Login button: a failure puts the fields back.
    bool mRevertOnFailure = false;
    // A Login press waits for the keyring's answer.
    bool mLoginAfterKeyring = false;
    // The password field fills in when it is first shown.
    bool mFillWhenShown = false;
};

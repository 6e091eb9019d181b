#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class BackgroundJob;
class Dialogs;
class WaitPanel;

// The login state of the one account on the sharing server: the user id that the last
// successful login returned, and the host, user name and password it used. Uploads and the
// account's pages take the user id and host from here. The state changes on the main thread
// only; the getters hand out copies that any thread (the record-and-upload worker) may take.
class OmvoLoginController : public QObject
{
    Q_OBJECT

public:
    // Host, user name and password of an account.
    struct Account
    {
        QString host;
        QString user;
        QString password;
        bool complete() const { return !host.isEmpty() && !user.isEmpty() && !password.isEmpty(); }
    };
    // The last successful login as one consistent copy: what an upload sends with.
    struct Login
    {
        QString host;
        QString userId;
        QString user;
        QString password;
    };
    // What a login request gave: the user id, or the failure text.
    struct Reply
    {
        bool ok = false;
        QString text;
        bool cancelled = false;
    };

    OmvoLoginController(Dialogs &dialogs, WaitPanel &waitPanel);
    ~OmvoLoginController() override;

    static OmvoLoginController *sharedInstance();

    // The account as the settings hold it: "Server host name", "User name" and the password of
    // the keyring, as far as it is known (PasswordStore::whenKnown). Main thread (the settings).
    static Account settingsAccount();
    // The "get_user" request for account, on the calling thread; changes no state.
    static Reply requestUserId(const Account &account);

    // Logs in with the settings now, the password as known, and returns at once: the transfer
    // runs behind the wait panel, an interactive failure (not a cancel) is shown as an "Error"
    // alert, then loginFinished. From the start of the call the application is logged out
    // until the login succeeds. A later login supersedes it.
    void loginProcess(bool interactive);
    // The login without a window in front (start-up): logged out at once; once the keyring has
    // given the password, the transfer in the background (BackgroundJob), its result applied on
    // the main thread, then loginFinished. Nothing is shown on failure. A later login
    // supersedes it.
    void loginInBackground();
    // Whether a login is still running or waiting for the keyring.
    bool isLoginPending() const
    {
        return mWaitingForPassword || mBackground != nullptr || mInteractive != nullptr;
    }

    // The profile page of the account of the last successful login.
    QString profileAddress() const;
    // "c1=<c1>&c2=<c2>": the profile codes that stand for userId in the account's addresses.
    static QString profileCodes(const QString &userId);

    // The login in force, taken at once; none while logged out.
    std::optional<Login> currentLogin() const;

    std::optional<QString> getUserId() const;
    bool isLoggedIn() const { return getUserId().has_value(); }
    QString getServer() const;
    QString getLogin() const;
    QString getPassword() const;

signals:
    // A login attempt has ended, successful or not.
    void loginFinished();

private:
    void beginAttempt();
    void apply(const Account &account, const Reply &reply);
    void requestInBackground();
    void endBackground();

    Dialogs &mDialogs;
    WaitPanel &mWaitPanel;
    mutable std::mutex mMutex;
    std::optional<QString> userId;
    QString m_server;
    QString m_login;
    QString m_password;
    std::unique_ptr<BackgroundJob> mBackground;
    // The context of the login behind the wait panel, while it runs.
    std::unique_ptr<QObject> mInteractive;
    // The background login waits for the keyring's answer.
    bool mWaitingForPassword = false;
    QMetaObject::Connection mPasswordWait;
};

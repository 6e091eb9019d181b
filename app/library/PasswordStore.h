#pragma once

#include <QSettings>
#include <QString>

#include <mutex>

// The account password. It lives in the desktop's Secret Service keyring (through QtKeychain),
// never in the settings file; when no keyring can take it, it is kept for the running process
// only. A password that an older version kept in the settings file moves into the keyring the
// first time it is read. Keyring calls wait for the keyring's answer on a thread of their own,
// so the caller's thread runs no event loop meanwhile. The password may be read from any thread
// once moveOlderPassword has run on the settings' thread.
class PasswordStore
{
public:
    enum class State
    {
        NotSet,
        InKeyring,
        SessionOnly
    };

    // service names the keyring item; settings is where an older version kept the password.
    PasswordStore(QString service, QSettings &settings);
    // The application's: the keyring item of the main program, beside OmvoPrefs' settings.
    static PasswordStore &shared();

    // Moves a password that an older version kept in the settings file into the keyring. Runs
    // by itself at the first read; call it on the settings' thread before reading elsewhere.
    void moveOlderPassword();
    QString password();
    // Stores the text; the empty text removes the password.
    void setPassword(const QString &text);
    State state();
    // Forgets what this process knows of the password; the next read asks the keyring again.
    void reload();

private:
    void remember(const QString &text, bool inKeyring);
    void moveOlderPasswordLocked();

    const QString mService;
    QSettings &mSettings;
    std::mutex mMutex;
    bool mOlderMoved = false;
    bool mLoaded = false;
    bool mInKeyring = false;
    QString mText;
};

#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <functional>

// The account password. It lives in the desktop's Secret Service keyring (through QtKeychain),
// never in the settings file; when no keyring can take it, it is kept for the running process
// only. A password that an older version kept in the settings file moves into the keyring the
// first time it is asked for. The keyring may take any time to answer (it may be waiting for
// the user to unlock it), so nothing waits for it: every keyring call is a job whose answer
// arrives through the event loop of the settings' thread, the only thread that uses the store.
// A worker that needs the password gets a copy taken there.
class PasswordStore : public QObject
{
    Q_OBJECT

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

    // Asks the keyring for the password unless it is known or already asked for; an older
    // password in the settings file is known at once and moved. Returns at once.
    void load();
    // Whether the password is known: the keyring has answered, or it has been set since.
    bool isKnown() const { return mKnown; }
    // Runs then once the password is known: now when it is, else from the event loop when the
    // answer comes (never once context is gone; disconnecting the connection returned cancels
    // it). Asks the keyring when needed.
    QMetaObject::Connection whenKnown(const QObject *context, std::function<void()> then);
    // The password as far as it is known: empty until then.
    QString password() const { return mText; }
    // Where the known password is kept. A password whose write has not been answered yet is
    // not in the keyring.
    State state() const;
    // Replaces the password for this process at once; the keyring is written in the background.
    // The empty text removes it. An answer of the keyring to an earlier read is then ignored.
    void setPassword(const QString &text);
    // Whether a job of this store waits for the keyring's answer.
    bool isBusy() const { return mJobsRunning > 0; }
    // Forgets what this process knows of the password; the next load asks the keyring again.
    void reload();

signals:
    // The password has become known.
    void known();
    // The keyring has answered every job of this store.
    void settled();

private:
    void learn(const QString &text, bool inKeyring);
    void moveOlderPassword();
    // Writes text into the keyring (the empty text removes the item); done gets whether it
    // took it, on this thread, unless the password changed again meanwhile.
    void write(const QString &text, std::function<void(bool)> done);
    void jobEnded();

    const QString mService;
    QSettings &mSettings;
    // Changes with every set and reload: an answer to a job of an older one is stale.
    std::uint64_t mEpoch = 1;
    std::uint64_t mReadEpoch = 0; // of the read under way, 0 when none
    int mJobsRunning = 0;
    bool mOlderMoved = false;
    bool mKnown = false;
    bool mInKeyring = false;
    QString mText;
};

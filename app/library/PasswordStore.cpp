#include "PasswordStore.h"

#include "Log.h"
#include "OmvoPrefs.h"
#include "Variant.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <optional>

namespace {

// The keyring item's key, as every version has named it.
const QString kKeyringKey = QStringLiteral("Password");

// Runs a keyring job to its end; QtKeychain only answers through the event loop.
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setKey(kKeyringKey);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

struct KeyringRead
{
    QKeychain::Error error = QKeychain::OtherError;
    QString text;   // the password when error is NoError
    QString reason; // the keyring's words for any other error
};

KeyringRead readKeyring(const QString &service)
{
    QKeychain::ReadPasswordJob job(service);
    runJob(job);
    return {job.error(), job.textData(), job.errorString()};
}

// Stores the text; the empty text removes the item. The keyring's reason on failure.
std::optional<QString> writeKeyring(const QString &service, const QString &text)
{
    if (text.isEmpty()) {
        QKeychain::DeletePasswordJob job(service);
        runJob(job);
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
            return std::nullopt;
        return job.errorString();
    }
    QKeychain::WritePasswordJob job(service);
    job.setTextData(text);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return std::nullopt;
    return job.errorString();
}

void logSessionOnly(const QString &reason)
{
    Log::warning(QStringLiteral("The keyring is not reachable (%1): the password is kept for "
                                "this session only")
                     .arg(reason));
}

} // namespace

PasswordStore::PasswordStore(QString service, QSettings &settings)
    : mService(std::move(service)), mSettings(settings)
{
}

PasswordStore &PasswordStore::shared()
{
    static PasswordStore store(QLatin1String(Variant::kMonitorName), OmvoPrefs::prefs());
    return store;
}

void PasswordStore::remember(const QString &text, bool inKeyring)
{
    mLoaded = true;
    mText = text;
    mInKeyring = inKeyring && !text.isEmpty();
}

QString PasswordStore::password()
{
    std::lock_guard lock(mMutex);
    if (mLoaded)
        return mText;

    if (mSettings.contains(OmvoPrefs::kPassword)) {
        // Until a keyring takes the older password, it stays where it was, so that it is not lost.
        const QString legacy =
            OmvoPrefs::zUncompress(mSettings.value(OmvoPrefs::kPassword).toByteArray());
        if (const auto error = writeKeyring(mService, legacy)) {
            logSessionOnly(*error);
            remember(legacy, false);
            return legacy;
        }
        mSettings.remove(OmvoPrefs::kPassword);
        mSettings.sync();
        remember(legacy, true);
        return legacy;
    }

    const KeyringRead stored = readKeyring(mService);
    switch (stored.error) {
    case QKeychain::NoError:
        remember(stored.text, true);
        break;
    case QKeychain::EntryNotFound:
        remember(QString(), false);
        break;
    default:
        logSessionOnly(stored.reason);
        remember(QString(), false);
        break;
    }
    return mText;
}

void PasswordStore::setPassword(const QString &text)
{
    std::lock_guard lock(mMutex);
    // The user replaced it: an older value in the settings file is stale either way.
    mSettings.remove(OmvoPrefs::kPassword);
    if (const auto error = writeKeyring(mService, text)) {
        logSessionOnly(*error);
        remember(text, false);
        return;
    }
    remember(text, true);
}

PasswordStore::State PasswordStore::state()
{
    const QString text = password();
    std::lock_guard lock(mMutex);
    if (text.isEmpty())
        return State::NotSet;
    return mInKeyring ? State::InKeyring : State::SessionOnly;
}

void PasswordStore::reload()
{
    std::lock_guard lock(mMutex);
    mLoaded = false;
    mInKeyring = false;
    mText.clear();
}

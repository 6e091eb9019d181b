#include "PasswordStore.h"

#include "Log.h"
#include "OmvoPrefs.h"
#include "Variant.h"

#include <qt6keychain/keychain.h>

#include <utility>

namespace {

// The keyring item's key, as every version has named it.
const QString kKeyringKey = QStringLiteral("Password");

void logSessionOnly(const QString &reason)
{
    Log::warning(QStringLiteral("The keyring is not reachable (%1): the password is kept for "
                                "this session only")
                     .arg(reason));
}

// Runs a QtKeychain job, which answers through this thread's event loop: answered runs then
// unless store is gone.
template <typename Answered> void runJob(QObject *store, QKeychain::Job *job, Answered answered)
{
    // The job has no parent: libsecret calls back into it, so it goes only once it has
    // answered, by itself.
    job->setAutoDelete(true);
    job->setKey(kKeyringKey);
    QObject::connect(job, &QKeychain::Job::finished, store, std::move(answered));
    job->start();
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

void PasswordStore::load()
{
    moveOlderPassword();
    if (mKnown || mReadEpoch == mEpoch)
        return;
    const std::uint64_t epoch = mEpoch;
    mReadEpoch = epoch;
    ++mJobsRunning;
    runJob(this, new QKeychain::ReadPasswordJob(mService), [this, epoch](QKeychain::Job *job) {
        if (mReadEpoch == epoch)
            mReadEpoch = 0;
        // Set or forgotten meanwhile: the answer is of a password no longer asked for.
        if (epoch == mEpoch) {
            switch (job->error()) {
            case QKeychain::NoError:
                learn(static_cast<QKeychain::ReadPasswordJob *>(job)->textData(), true);
                break;
            case QKeychain::EntryNotFound:
                learn(QString(), false);
                break;
            default:
                logSessionOnly(job->errorString());
                learn(QString(), false);
                break;
            }
        }
        jobEnded();
    });
}

QMetaObject::Connection PasswordStore::whenKnown(const QObject *context, std::function<void()> then)
{
    if (mKnown) {
        then();
        return {};
    }
    const QMetaObject::Connection waiting =
        connect(this, &PasswordStore::known, context, std::move(then), Qt::SingleShotConnection);
    load();
    return waiting;
}

void PasswordStore::learn(const QString &text, bool inKeyring)
{
    mText = text;
    mInKeyring = inKeyring && !text.isEmpty();
    if (!std::exchange(mKnown, true))
        emit known();
}

void PasswordStore::moveOlderPassword()
{
    if (std::exchange(mOlderMoved, true) || !mSettings.contains(OmvoPrefs::kPassword))
        return;
    // Until a keyring takes the older password, it stays where it was, so that it is not lost.
    const QString legacy =
        OmvoPrefs::zUncompress(mSettings.value(OmvoPrefs::kPassword).toByteArray());
    write(legacy, [this](bool stored) {
        if (!stored)
            return;
        mSettings.remove(OmvoPrefs::kPassword);
        mSettings.sync();
    });
    learn(legacy, false);
}

void PasswordStore::write(const QString &text, std::function<void(bool)> done)
{
    const std::uint64_t epoch = mEpoch;
    const bool removal = text.isEmpty();
    QKeychain::Job *job = nullptr;
    if (removal) {
        job = new QKeychain::DeletePasswordJob(mService);
    } else {
        auto *writing = new QKeychain::WritePasswordJob(mService);
        writing->setTextData(text);
        job = writing;
    }
    ++mJobsRunning;
    runJob(this, job, [this, epoch, removal, done = std::move(done)](QKeychain::Job *answered) {
        const QKeychain::Error error = answered->error();
        const bool stored =
            error == QKeychain::NoError || (removal && error == QKeychain::EntryNotFound);
        if (done)
            done(stored);
        if (epoch == mEpoch) {
            if (!stored)
                logSessionOnly(answered->errorString());
            mInKeyring = stored && !mText.isEmpty();
        }
        jobEnded();
    });
}

void PasswordStore::jobEnded()
{
    if (--mJobsRunning == 0)
        emit settled();
}

void PasswordStore::setPassword(const QString &text)
{
    ++mEpoch;
    // The user replaced it: an older value in the settings file is stale either way.
    mOlderMoved = true;
    mSettings.remove(OmvoPrefs::kPassword);
    write(text, nullptr);
    learn(text, false);
}

PasswordStore::State PasswordStore::state() const
{
    if (mText.isEmpty())
        return State::NotSet;
    return mInKeyring ? State::InKeyring : State::SessionOnly;
}

void PasswordStore::reload()
{
    ++mEpoch;
    mOlderMoved = false;
    mKnown = false;
    mInKeyring = false;
    mText.clear();
}

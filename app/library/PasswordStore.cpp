#include "PasswordStore.h"

#include "Log.h"
#include "OmvoPrefs.h"
#include "Variant.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <memory>
#include <optional>

namespace {

// The keyring item's key, as every version has named it.
const QString kKeyringKey = QStringLiteral("Password");

// The thread every keyring job runs on, for the life of the process. QtKeychain answers only
// through an event loop, and it schedules its jobs from the thread of its first job; run on the
// caller's thread, that loop would deliver the caller's timers and device events in the middle
// of whatever asked for the password. So the jobs run here while the caller waits without an
// event loop.
QObject &keyringThread()
{
    static QObject *anchor = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("keyring"));
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        qAddPostRoutine([] {
            QThread *running = keyringThread().thread();
            running->quit();
            running->wait();
        });
        return object;
    }();
    return *anchor;
}

struct KeyringAnswer
{
    QKeychain::Error error = QKeychain::OtherError;
    QString text;   // the password of a read when error is NoError
    QString reason; // the keyring's words for any other error
};

// Makes the job on the keyring thread with make(), runs it to its end there and gives its answer.
template <typename Make> KeyringAnswer runJob(Make make)
{
    KeyringAnswer answer;
    QMetaObject::invokeMethod(
        &keyringThread(),
        [&] {
            auto job = make();
            job->setAutoDelete(false);
            job->setKey(kKeyringKey);
            QEventLoop loop;
            QObject::connect(job.get(), &QKeychain::Job::finished, &loop, &QEventLoop::quit);
            job->start();
            loop.exec();
            answer.error = job->error();
            answer.reason = job->errorString();
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job.get()))
                answer.text = read->textData();
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

KeyringAnswer readKeyring(const QString &service)
{
    return runJob([&] { return std::make_unique<QKeychain::ReadPasswordJob>(service); });
}

// Stores the text; the empty text removes the item. The keyring's reason on failure.
std::optional<QString> writeKeyring(const QString &service, const QString &text)
{
    if (text.isEmpty()) {
        const KeyringAnswer answer =
            runJob([&] { return std::make_unique<QKeychain::DeletePasswordJob>(service); });
        if (answer.error == QKeychain::NoError || answer.error == QKeychain::EntryNotFound)
            return std::nullopt;
        return answer.reason;
    }
    const KeyringAnswer answer = runJob([&] {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(service);
        job->setTextData(text);
        return job;
    });
    if (answer.error == QKeychain::NoError)
        return std::nullopt;
    return answer.reason;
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

void PasswordStore::moveOlderPassword()
{
    std::lock_guard lock(mMutex);
    moveOlderPasswordLocked();
}

void PasswordStore::moveOlderPasswordLocked()
{
    if (mOlderMoved)
        return;
    mOlderMoved = true;
    if (!mSettings.contains(OmvoPrefs::kPassword))
        return;
    // Until a keyring takes the older password, it stays where it was, so that it is not lost.
    const QString legacy =
        OmvoPrefs::zUncompress(mSettings.value(OmvoPrefs::kPassword).toByteArray());
    if (const auto error = writeKeyring(mService, legacy)) {
        logSessionOnly(*error);
        remember(legacy, false);
        return;
    }
    mSettings.remove(OmvoPrefs::kPassword);
    mSettings.sync();
    remember(legacy, true);
}

QString PasswordStore::password()
{
    std::lock_guard lock(mMutex);
    moveOlderPasswordLocked();
    if (mLoaded)
        return mText;

    const KeyringAnswer stored = readKeyring(mService);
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
    mOlderMoved = true;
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
    mOlderMoved = false;
    mLoaded = false;
    mInKeyring = false;
    mText.clear();
}

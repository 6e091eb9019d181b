/*
 * Reads, stores and deletes one keyring item, turning QtKeychain's asynchronous jobs into calls
 * that wait. Each operation builds a job on the stack, sets its key and reads the outcome once
 * runJob() has returned.
 */
#include "KeyringPassword.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Runs a keyring job to its end; QtKeychain only answers through the event loop.
void runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack and is still read after it finishes, so it must not
    // delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back, but other events still run, so other code of this thread may run
    // during the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

KeyringPassword::Result KeyringPassword::read() const
{
    QKeychain::ReadPasswordJob job(mService);
    job.setKey(mKey);
    runJob(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {Status::Ok, job.textData(), QString()};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, QString(), QString()};
    default:
        return {Status::Unreachable, QString(), job.errorString()};
    }
}

std::optional<QString> KeyringPassword::write(const QString &text) const
{
    if (text.isEmpty()) {
        QKeychain::DeletePasswordJob job(mService);
        job.setKey(mKey);
        runJob(job);
        // An item that was not there is as good as removed.
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
            return std::nullopt;
        return job.errorString();
    }
    QKeychain::WritePasswordJob job(mService);
    job.setKey(mKey);
    job.setTextData(text);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return std::nullopt;
    return job.errorString();
}

/*
 * Runs the account, upload, title, recording and sync commands, each returning the process's exit
 * status. A command checks its arguments first, and most then do their work inside
 * Cli::afterKeyring, where a Session logs in with the account of the settings. Login, sharing and
 * sync are built with in-place wait panels and console dialogs, so their callbacks have run by the
 * time the call returns and the code can be written straight through. The recordings list is one
 * shared instance: commands refresh it before looking anything up in it, and write it back with
 * saveToPref after changing it.
 */
#include "AudioCapture.h"
#include "CliCommand.h"
#include "ConsoleDialogs.h"
#include "DefaultInput.h"
#include "KeyringWait.h"
#include "OmvoAudioController.h"
#include "OmvoHIDUtils.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "RecordingSync.h"
#include "WaitPanel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

namespace {

// The account of the settings, logged in as the Login button does it.
class Session
{
public:
    Session()
        : mLogin(mDialogs, WaitPanel::inPlace()),
          mSharing(OmvoRecordingsManager::sharedInstance(), mLogin, mDialogs, WaitPanel::inPlace())
    {
    }

    // Nothing on success, else the reason; once the keyring has had its chance to answer
    // (Cli::afterKeyring), `answered` when it did.
    std::optional<QString> login(bool answered)
    {
        // Without an answer from the keyring nothing else is tried: neither the settings nor the
        // server is consulted.
        if (!answered)
            return Cli::keyringSilentText();
        if (!OmvoLoginController::settingsAccount().complete())
            return QStringLiteral("Some of the required fields are empty (set \"%1\", \"%2\" and "
                                  "the password with the prefs command).")
                .arg(OmvoPrefs::kServerHostName, OmvoPrefs::kUserName);
        // The command line's panel logs in before the call returns.
        mLogin.loginProcess(true);
        // Success is read from the login state. The reason for a failure is whatever the login
        // last told the dialogs.
        if (!mLogin.isLoggedIn())
            return QStringLiteral("login failed: %1").arg(mDialogs.lastMessage());
        return std::nullopt;
    }

    OmvoLoginController &account() { return mLogin; }
    Dialogs &dialogs() { return mDialogs; }
    RecordingSharing &sharing() { return mSharing; }
    const QString &lastMessage() const { return mDialogs.lastMessage(); }

private:
    // Declared first because the two members below are constructed with it, and members are
    // initialised in the order of declaration. They are also destroyed in reverse, so the dialogs
    // outlive both.
    ConsoleDialogs mDialogs;
    OmvoLoginController mLogin;
    RecordingSharing mSharing;
};

// The recordings list as the Recordings page shows it, and the recording of path in it.
OmvoRecordingPtr listedRecording(const QString &path)
{
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.refresh();
    const QFileInfo file(path);
    // The list is searched by path text, so the same file is tried under several spellings: made
    // absolute, with symbolic links resolved, and as typed. The canonical path is empty when the
    // file does not exist, which is why empty candidates are skipped; a listed recording whose
    // file is gone can still be found by the other two.
    for (const QString &candidate : {file.absoluteFilePath(), file.canonicalFilePath(), path}) {
        if (candidate.isEmpty())
            continue;
        if (OmvoRecordingPtr rec = recordings.containFile(candidate, nullptr))
            return rec;
    }
    return nullptr;
}

QString notListed(const QString &path)
{
    return QStringLiteral("%1 is not a recording of the recordings folder (%2)")
        .arg(path, OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation));
}

// The listed recording of path that has a server copy; none, with the reason, otherwise.
OmvoRecordingPtr uploadedRecording(const QString &path, QString *failure)
{
    const OmvoRecordingPtr rec = listedRecording(path);
    if (!rec)
        *failure = notListed(path);
    else if (!rec->flink())
        *failure = QStringLiteral("%1 has no server copy").arg(path);
    // The failure text is written only when null is returned; on success the caller's string is
    // left as it was.
    return rec && rec->flink() ? rec : nullptr;
}

int usage(const char *synopsis)
{
    return Cli::fail(QStringLiteral("usage: %1").arg(QLatin1String(synopsis)));
}

// The result of a sharing operation: the command line's panel and dialogs answer before the
// operation returns.
bool endedAtOnce(const std::function<void(RecordingSharing::Done done)> &operation)
{
    // Empty means that the callback has not run, which is different from a result of false. The
    // callback writes to this local by reference, so an operation must not keep it and call it
    // after returning. Where assertions are compiled out, an operation that never answered counts
    // as failed.
    std::optional<bool> result;
    operation([&result](bool ok) { result = ok; });
    Q_ASSERT(result);
    return result.value_or(false);
}

} // namespace

int loginCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return usage("login");
    // The session is created inside the callback, so the login objects do not exist until the wait
    // for the keyring is over.
    return Cli::afterKeyring([](bool answered) {
        Session session;
        if (const auto failure = session.login(answered))
            return Cli::fail(*failure);
        Cli::print(session.account().getUserId().value_or(QString()).trimmed());
        return 0;
    });
}

int profileCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return usage("profile");
    return Cli::afterKeyring([](bool answered) {
        Session session;
        if (const auto failure = session.login(answered))
            return Cli::fail(*failure);
        Cli::print(session.account().profileAddress());
        return 0;
    });
}

int uploadCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage("upload FILE");
    // Looked up before the keyring is waited for, so a wrong path or a recording that is already
    // uploaded is reported without any login.
    const OmvoRecordingPtr rec = listedRecording(args[0]);
    if (!rec || !rec->fdate())
        return Cli::fail(notListed(args[0]));
    if (rec->flink())
        return Cli::fail(QStringLiteral("%1 is uploaded already: %2").arg(args[0], *rec->flink()));
    // The pointer is captured by value, so the callback has its own hold on the recording.
    return Cli::afterKeyring([rec](bool answered) {
        Session session;
        if (const auto failure = session.login(answered))
            return Cli::fail(*failure);
        if (!endedAtOnce([&](RecordingSharing::Done done) {
                session.sharing().uploadFile(rec, false, std::move(done));
            }))
            return Cli::fail(session.lastMessage());
        // Without this the new link would be only in memory, and a later run would not know of the
        // server copy.
        OmvoRecordingsManager::sharedInstance().saveToPref();
        Cli::print(rec->flink().value_or(QString()));
        return 0;
    });
}

int unuploadCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage("unupload FILE");
    QString why;
    const OmvoRecordingPtr rec = uploadedRecording(args[0], &why);
    if (!rec)
        return Cli::fail(why);
    return Cli::afterKeyring([rec](bool answered) {
        Session session;
        if (const auto failure = session.login(answered))
            return Cli::fail(*failure);
        if (!endedAtOnce([&](RecordingSharing::Done done) {
                session.sharing().deleteUploadFile(rec, std::move(done));
            }))
            return Cli::fail(session.lastMessage());
        OmvoRecordingsManager::sharedInstance().saveToPref();
        return 0;
    });
}

int titleCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage("title FILE");
    QString why;
    const OmvoRecordingPtr rec = uploadedRecording(args[0], &why);
    if (!rec)
        return Cli::fail(why);
    // The session serves only for its sharing object here: no login is made, so the keyring is not
    // waited for either.
    Session session;
    if (!endedAtOnce([&](RecordingSharing::Done done) {
            session.sharing().extractRecTitle(rec, std::move(done));
        }))
        return Cli::fail(QStringLiteral("the server did not give the title of %1").arg(args[0]));
    OmvoRecordingsManager::sharedInstance().saveToPref();
    Cli::print(rec->ftitle().value_or(QString()));
    return 0;
}

namespace {

// Captures for `seconds`, or until the sending has failed.
void captureFor(double seconds, const std::atomic<bool> &failed)
{
    // The flag is polled every 20 ms, so a capture ends up to about that much late. With 2.5
    // seconds the loop runs until 2500 ms have passed, or stops at the next poll after a failure.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000) && !failed)
        QThread::msleep(20);
}

int recordAndUpload(double seconds, bool answered);

} // namespace

int recordUploadCommand(const QStringList &args)
{
    bool ok = false;
    // ok stays false unless there are exactly two arguments and the first is --seconds. "--seconds
    // abc" is then refused by ok, and "--seconds 0" by the test for a positive length.
    const double seconds =
        args.size() == 2 && args.at(0) == QLatin1String("--seconds") ? args.at(1).toDouble(&ok) : 0;
    if (!ok || seconds <= 0)
        return usage("record-upload --seconds N");
    return Cli::afterKeyring(
        [seconds](bool answered) { return recordAndUpload(seconds, answered); });
}

namespace {

int recordAndUpload(double seconds, bool answered)
{
    Session session;
    if (const auto failure = session.login(answered))
        return Cli::fail(*failure);
    // Safe to dereference only because login() has just succeeded. The account is copied, and its
    // host and user id are used again for the list entry at the end.
    const RecAndUploadWorker::Account account = *session.account().currentLogin();

    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.refresh();
    const RecordingDelivery delivery(recordings, session.dialogs());
    const QString totalPath =
        delivery.createOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat));
    // The capture is written to a temporary file apart from the worker's output. It is what
    // remains of the take if the worker produces no file.
    const QString capturePath = OmvoAudioController::temporaryPath();
    wait_for_sound_server();
    // The gain is read between loading and discarding the catalogue; only the number is needed
    // afterwards.
    OmvoHIDUtils::loadCatalogue();
    const double gain = getPremultiply();
    OmvoHIDUtils::discardCatalogue();
    // Declared before the worker, whose callback refers to it, so that it is destroyed after the
    // worker. Atomic because the callback may set it while captureFor is reading it.
    std::atomic<bool> failed{false};
    RecAndUploadWorker::Callbacks callbacks;
    callbacks.uploadFailed = [&failed](const QString &) { failed = true; };
    RecAndUploadWorker worker(totalPath, account, std::move(callbacks));
    int code = start_recording(QFile::encodeName(capturePath).constData(), gain,
                               {worker.captureListener()});
    // A capture is stopped here only if it was started. If start_recording gives 0 and the wait
    // gives 5, code becomes 5 and the capture is stopped; if start_recording itself gives 5, the
    // wait and the stop are both skipped. Either way the worker is then told to abort.
    if (code == 0 && (code = wait_for_capture_start()) != 0)
        stop_recording();
    if (code != 0) {
        worker.request(RecAndUploadWorker::Abort);
        return Cli::fail(
            QStringLiteral("cannot record from the default input (status %1)").arg(code));
    }
    captureFor(seconds, failed);
    // The capture is stopped before Finish is requested, so the worker is not asked to end while
    // samples are still coming in. The result is read only after waitForEnd. The clock starts once
    // stop_recording has returned, so the printed time leaves out the stopping itself.
    stop_recording();
    QElapsedTimer afterStop;
    afterStop.start();
    worker.request(RecAndUploadWorker::Finish);
    worker.waitForEnd();
    const qint64 linkAfterStop = afterStop.elapsed();

    const RecAndUploadWorker::Result result = worker.result();
    const std::optional<QString> link = result.link();
    // A file name means that the worker has left a finished file, so the temporary capture can go.
    // This does not depend on the upload: without a link the take is listed as a local recording,
    // and the command still fails below, naming the file that was kept.
    if (result.fileName) {
        QFile::remove(capturePath);
        recordings.addRecording(link ? std::make_shared<OmvoRecording>(
                                           *result.fileName, account.host, account.userId, *link)
                                     : std::make_shared<OmvoRecording>(*result.fileName));
        recordings.saveToPref();
    }
    if (!link)
        return Cli::fail(
            QStringLiteral("the upload failed (%1); the take is kept as %2")
                .arg(result.message.value_or(QString()), result.fileName.value_or(capturePath)));
    Cli::print(*link);
    Cli::print(QStringLiteral("link after stop: %1 ms").arg(linkAfterStop));
    return 0;
}

QString statusName(int status)
{
    switch (status) {
    case OmvoSyncRec::LocalOnly:
        return QStringLiteral("local-only");
    case OmvoSyncRec::ServerOnly:
        return QStringLiteral("server-only");
    case OmvoSyncRec::Unchecked:
        return QStringLiteral("unchecked");
    default:
        return QStringLiteral("both-missing");
    }
}

QString actionName(int action)
{
    switch (action) {
    case OmvoSyncRec::Upload:
        return QStringLiteral("upload");
    case OmvoSyncRec::Download:
        return QStringLiteral("download");
    case OmvoSyncRec::Drop:
        return QStringLiteral("drop");
    default:
        return QStringLiteral("nothing");
    }
}

// Carries out the row's default action; true when it succeeded.
bool applyDefault(const OmvoSyncRec &row, RecordingSync &sync, Session &session)
{
    switch (row.getAction()) {
    case OmvoSyncRec::Upload:
        return endedAtOnce([&](RecordingSharing::Done done) {
            session.sharing().uploadFile(row.getRec(), false, std::move(done));
        });
    case OmvoSyncRec::Download:
        return endedAtOnce(
            [&](RecordingSharing::Done done) { sync.downloadRec(row.getRec(), std::move(done)); });
    // Takes only the entry out of the list, with no server call to wait for, so it cannot fail
    // here. The change becomes permanent with the saveToPref at the end of sync().
    case OmvoSyncRec::Drop:
        OmvoRecordingsManager::sharedInstance().removeRecording(row.getRec().get());
        return true;
    default:
        return true;
    }
}

// Lists the rows of the sync and, with apply, carries out their default actions.
int sync(bool apply, bool answered)
{
    Session session;
    // Uploads need the account; the comparison does not.
    if (apply) {
        if (const auto failure = session.login(answered))
            return Cli::fail(*failure);
    }
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.refresh();
    RecordingSync sync(recordings, session.sharing(), session.dialogs(), WaitPanel::inPlace());
    // The result is not used: the rows are printed whatever it was, and an unchecked row carries
    // its own reason.
    endedAtOnce([&](RecordingSharing::Done done) { sync.createSyncList(std::move(done)); });
    for (const OmvoSyncRec &row : sync.syncList()) {
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(statusName(row.getStatus()), actionName(row.getAction()),
                                row.getRec()->fpath());
        if (row.getStatus() == OmvoSyncRec::Unchecked)
            line += QStringLiteral(" (%1)").arg(row.uncheckedReason());
        Cli::print(line);
    }
    if (!apply) {
        // The titles fetched on the way are kept.
        recordings.saveToPref();
        return 0;
    }
    // A failed row does not stop the ones after it. With three actions of which one fails, all
    // three are reported and the exit status is 1.
    int failures = 0;
    for (const OmvoSyncRec &row : sync.syncList()) {
        if (row.getAction() == OmvoSyncRec::Nothing)
            continue;
        // Built before the action runs, so the report names the recording as it was listed even if
        // the action changes it.
        const QString done =
            QStringLiteral("%1 %2").arg(actionName(row.getAction()), row.getRec()->fpath());
        if (applyDefault(row, sync, session)) {
            Cli::print(done + QStringLiteral(": ok"));
        } else {
            ++failures;
            Cli::print(done + QStringLiteral(": failed: ") + session.lastMessage());
        }
    }
    // Saved even after failures, so that the rows that did succeed are kept.
    recordings.saveToPref();
    return failures == 0 ? 0 : 1;
}

} // namespace

int syncCommand(const QStringList &args)
{
    // The whole list is compared, so --apply counts only when it is the sole argument; anything
    // more gives the usage message.
    const bool apply = args == QStringList{QStringLiteral("--apply")};
    if (!args.isEmpty() && !apply)
        return usage("sync [--apply]");
    // Listing needs no login and so no keyring. The second argument is not looked at when apply is
    // false.
    if (!apply)
        return sync(false, true);
    return Cli::afterKeyring([](bool answered) { return sync(true, answered); });
}

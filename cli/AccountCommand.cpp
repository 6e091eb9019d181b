#include "CliCommand.h"
#include "ConsoleDialogs.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingSharing.h"
#include "WaitPanel.h"

#include <QDir>
#include <QFileInfo>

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

    // Nothing on success, else the reason.
    std::optional<QString> login()
    {
        if (!OmvoLoginController::settingsAccount().complete())
            return QStringLiteral("Some of the required fields are empty (set \"%1\", \"%2\" and "
                                  "the password with the prefs command).")
                .arg(OmvoPrefs::kServerHostName, OmvoPrefs::kUserName);
        mLogin.loginProcess(true);
        if (!mLogin.isLoggedIn())
            return QStringLiteral("login failed: %1").arg(mDialogs.lastMessage());
        return std::nullopt;
    }

    OmvoLoginController &account() { return mLogin; }
    RecordingSharing &sharing() { return mSharing; }
    const QString &lastMessage() const { return mDialogs.lastMessage(); }

private:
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

int usage(const char *synopsis)
{
    return Cli::fail(QStringLiteral("usage: %1").arg(QLatin1String(synopsis)));
}

} // namespace

int loginCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return usage("login");
    Session session;
    if (const auto failure = session.login())
        return Cli::fail(*failure);
    Cli::print(session.account().getUserId().value_or(QString()).trimmed());
    return 0;
}

int profileCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return usage("profile");
    Session session;
    if (const auto failure = session.login())
        return Cli::fail(*failure);
    Cli::print(session.account().profileAddress());
    return 0;
}

int uploadCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage("upload FILE");
    const OmvoRecordingPtr rec = listedRecording(args[0]);
    if (!rec || !rec->fdate())
        return Cli::fail(notListed(args[0]));
    if (rec->flink())
        return Cli::fail(QStringLiteral("%1 is uploaded already: %2").arg(args[0], *rec->flink()));
    Session session;
    if (const auto failure = session.login())
        return Cli::fail(*failure);
    if (!session.sharing().uploadFile(*rec, false))
        return Cli::fail(session.lastMessage());
    OmvoRecordingsManager::sharedInstance().saveToPref();
    Cli::print(rec->flink().value_or(QString()));
    return 0;
}

int unuploadCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage("unupload FILE");
    const OmvoRecordingPtr rec = listedRecording(args[0]);
    if (!rec)
        return Cli::fail(notListed(args[0]));
    if (!rec->flink())
        return Cli::fail(QStringLiteral("%1 has no server copy").arg(args[0]));
    Session session;
    if (const auto failure = session.login())
        return Cli::fail(*failure);
    if (!session.sharing().deleteUploadFile(rec))
        return Cli::fail(session.lastMessage());
    OmvoRecordingsManager::sharedInstance().saveToPref();
    return 0;
}

int titleCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage("title FILE");
    const OmvoRecordingPtr rec = listedRecording(args[0]);
    if (!rec)
        return Cli::fail(notListed(args[0]));
    if (!rec->flink())
        return Cli::fail(QStringLiteral("%1 has no server copy").arg(args[0]));
    Session session;
    if (!session.sharing().extractRecTitle(*rec))
        return Cli::fail(QStringLiteral("the server did not give the title of %1").arg(args[0]));
    OmvoRecordingsManager::sharedInstance().saveToPref();
    Cli::print(rec->ftitle().value_or(QString()));
    return 0;
}

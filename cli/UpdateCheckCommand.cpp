#include "CliCommand.h"
#include "UpdateFile.h"
#include "UpdateFileDownload.h"
#include "Variant.h"

#include <QUrl>

#include <atomic>

namespace {

// The address as a failure line names it: without a user part that may carry a password.
QString shown(const QString &address)
{
    return QUrl(address).adjusted(QUrl::RemoveUserInfo).toString();
}

} // namespace

// Reads the update file as the main application does at start-up, but leaves the date of the
// last shown update alone and checks whenever it is asked.
int updateCheckCommand(const QStringList &args)
{
    QString address = UpdateFile::addressOn(QLatin1String(Variant::kUpdateHost));
    QString ownVersion = QLatin1String(Variant::kVersion);
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return Cli::fail(QStringLiteral("%1 needs a value").arg(args[i]));
        if (args[i] == u"--from")
            address = args[i + 1];
        else if (args[i] == u"--own-version")
            ownVersion = args[i + 1];
        else
            return Cli::fail(
                QStringLiteral("usage: update-check [--from ADDRESS] [--own-version VERSION]"));
    }
    if (address.isEmpty())
        return Cli::fail(QStringLiteral("this build has no update host; name the update file "
                                        "with --from ADDRESS"));

    const std::atomic<bool> notCancelled{false};
    const UpdateFileDownload::Result file = UpdateFileDownload::fetch(address, notCancelled);
    if (!file.ok)
        return Cli::fail(
            QStringLiteral("cannot read the update file %1: %2").arg(shown(address), file.failure));
    const QString signature = QLatin1String(Variant::kUpdateSignature);
    const UpdateFile::Entry entry = UpdateFile::read(file.data, signature, file.whole);
    if (entry.outcome != UpdateFile::Outcome::Found)
        return Cli::fail(UpdateFile::faultText(entry, signature));
    if (UpdateFile::isNewer(ownVersion, entry.version))
        Cli::print(QStringLiteral("newer %1 %2").arg(entry.version, entry.address));
    else
        Cli::print(QStringLiteral("up to date"));
    return 0;
}

#include "RecordingDelivery.h"

#include "AudioEncoding.h"
#include "DesktopServices.h"
#include "Dialogs.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingNames.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

RecordingDelivery::RecordingDelivery(OmvoRecordingsManager &recordings, Dialogs &dialogs)
    : mRecordings(recordings), mDialogs(dialogs)
{
}

QString RecordingDelivery::getOutputExtension()
{
    return AudioEncoding::current().extension();
}

QString RecordingDelivery::createOutputPath(int format) const
{
    // The listed paths are passed in so that a new name can avoid those already taken.
    return RecordingNames::nextOutputPath(format, mRecordings.paths());
}

int RecordingDelivery::attachFiles(const QStringList &paths)
{
    return DesktopServices::attachFiles(paths);
}

QString RecordingDelivery::linkText(const OmvoRecording &recording)
{
    QString text = OmvoPrefs::getTextForKey(OmvoPrefs::kLinkPreference);
    // A text that ends in a space gets a second one, so the link stands apart.
    if (text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    // A recording without a link gives the preference text alone.
    return text + recording.flink().value_or(QString());
}

void RecordingDelivery::copyLinkToClipboard(const OmvoRecording &recording)
{
    DesktopServices::setClipboardText(linkText(recording));
}

int RecordingDelivery::openInMediaPlayer(const QString &path)
{
    // Tested first, so that a missing file can be told from a missing player. A folder counts as
    // missing too.
    if (!QFileInfo(path).isFile()) {
        Log::warning(
            QStringLiteral("openInMediaPlayer: cannot open \"%1\": no such file").arg(path));
        return ENOENT;
    }
    if (!DesktopServices::openWithDefaultApplication(path)) {
        Log::warning(
            QStringLiteral("openInMediaPlayer: cannot find a player for \"%1\"").arg(path));
        return -1;
    }
    return 0;
}

void RecordingDelivery::deleteRecordings(const QList<OmvoRecordingPtr> &recordings,
                                         std::function<void(bool deleted)> done)
{
    mDialogs.question(
        QStringLiteral(" "),
        QCoreApplication::translate("RecordingDelivery",
                                    "Are you sure you want to delete these files permanently?"),
        QCoreApplication::translate("RecordingDelivery", "Yes"),
        QCoreApplication::translate("RecordingDelivery", "No"), &mContext,
        [this, recordings, done = std::move(done)](bool yes) {
            if (yes)
                moveToTrash(recordings);
            done(yes);
        });
}

void RecordingDelivery::moveToTrash(const QList<OmvoRecordingPtr> &recordings)
{
    for (auto rec = recordings.crbegin(); rec != recordings.crend(); ++rec) {
        const QFileInfo file((*rec)->fpath());
        QString error;
        const bool moved = DesktopServices::moveToTrash(file.filePath(), &error);
        Log::info(QStringLiteral("Removing file \"%1\" from folder \"%2\" reslt = %3%4")
                      .arg(file.fileName(), file.path())
                      .arg(moved ? 0 : -1)
                      .arg(moved ? QString() : QStringLiteral(" (%1)").arg(error)));
    }
    // The refresh rebuilds the list from the stored one and the folder: the trashed files drop
    // out, records with a server link stay, now without a date.
    mRecordings.refresh();
    mRecordings.saveToPref();
}

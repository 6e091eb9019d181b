#include "CliCommand.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingNames.h"

int nameCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return Cli::fail(QStringLiteral("usage: name"));
    // The counter form looks at the catalogue as the recordings window holds it.
    OmvoRecordingsManager &catalogue = OmvoRecordingsManager::sharedInstance();
    catalogue.refresh();
    Cli::print(
        RecordingNames::outputPath(OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation),
                                   OmvoPrefs::getTextForKey(OmvoPrefs::kFileNamePrefix),
                                   OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat),
                                   OmvoPrefs::getIntForKey(OmvoPrefs::kAudioEncoding),
                                   QDateTime::currentDateTime(), catalogue.paths()));
    return 0;
}

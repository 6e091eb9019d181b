#include "CliCommand.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingNames.h"

int nameCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return Cli::fail(QStringLiteral("usage: name"));
    // The counter form looks at the recordings list as the recordings window holds it.
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.refresh();
    Cli::print(RecordingNames::nextOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat),
                                              recordings.paths()));
    return 0;
}

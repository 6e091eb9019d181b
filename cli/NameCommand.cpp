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
    Cli::print(RecordingNames::nextOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat),
                                              catalogue.paths()));
    return 0;
}

#include "Take.h"

#include "OmvoPrefs.h"
#include "RecordingNames.h"

#include <QDateTime>

Take Take::fromSettings(const Press &press)
{
    Take take;
    take.side = press.side;
    take.clickStyle = press.clickStyle;
    take.mode = press.mode;
    take.folder = OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
    take.capturePath = capturePathIn(take.folder);
    take.runningMarkerPath = runningMarkerPathIn(take.folder);
    take.encoding = AudioEncoding::current();
    if (take.encoding.format() == AudioEncoding::Format::Mp3 &&
        OmvoPrefs::getIntForKey(OmvoPrefs::kUseExternalEncoder) != 0)
        take.externalEncoder = ExternalEncoderCommand::fromSettings();
    take.fileNamePrefix = OmvoPrefs::getTextForKey(OmvoPrefs::kFileNamePrefix);
    take.fileNameFormat = OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat);
    take.minimumSeconds = OmvoPrefs::getIntForKey(OmvoPrefs::kMinimumRecordingTime);
    take.preview = OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview) != 0;
    take.insertNewLine = OmvoPrefs::getIntForKey(OmvoPrefs::kInsertNewLine) != 0;
    return take;
}

QString Take::capturePathIn(const QString &folder)
{
    return QStringLiteral("%1/%2").arg(folder, QStringLiteral("_temporary.aiff"));
}

QString Take::runningMarkerPathIn(const QString &folder)
{
    return QStringLiteral("%1/%2").arg(folder, QStringLiteral("._temporary.aiff.running"));
}

std::optional<LameEncoder::Quality> Take::builtInMp3Quality() const
{
    if (encoding.format() != AudioEncoding::Format::Mp3 || externalEncoder)
        return std::nullopt;
    return encoding.isHighQuality() ? LameEncoder::Quality::High : LameEncoder::Quality::Normal;
}

QString Take::newOutputPath(const QStringList &listedPaths) const
{
    return RecordingNames::outputPath(folder, fileNamePrefix, fileNameFormat, encoding,
                                      QDateTime::currentDateTime(), listedPaths);
}

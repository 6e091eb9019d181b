/*
 * Refreshes the shared recordings list and prints it in its own order, as tab-separated lines or
 * as one JSON array. Text rows are printed as the loop runs, while JSON rows are collected and
 * printed together at the end, since the array has to be closed.
 */
#include "CliCommand.h"
#include "OmvoRecordingsManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// JSON can tell a missing value from an empty text, so it gets a null where the text form has a
// dash.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QString orDash(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("-");
}

} // namespace

int recordingsCommand(const QStringList &args)
{
    const bool json = args.contains(QLatin1String("--json"));
    // The flag raises the limit from none to one argument, so a repeated --json is refused too.
    if (args.size() > (json ? 1 : 0))
        return Cli::fail(QStringLiteral("usage: recordings [--json]"));

    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.refresh();

    QJsonArray rows;
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        const OmvoRecordingPtr rec = recordings.recordingAtIndex(i);
        if (json) {
            // The size comes from fileSize() here but from fsize() in the text form, so a change
            // to one does not show in the other.
            rows.append(QJsonObject{{QStringLiteral("path"), rec->fpath()},
                                    {QStringLiteral("date"), orNull(rec->fdate())},
                                    {QStringLiteral("size"), rec->fileSize()},
                                    {QStringLiteral("link"), orNull(rec->flink())},
                                    {QStringLiteral("title"), orNull(rec->ftitle())}});
        } else {
            Cli::print(QStringList{rec->fpath(), orDash(rec->fdate()), rec->fsize(),
                                   orDash(rec->flink()), orDash(rec->ftitle())}
                           .join(QLatin1Char('\t')));
        }
    }
    // An empty list still prints an empty array, so a reader gets valid JSON. The line break that
    // toJson() adds is trimmed because print() adds its own.
    if (json)
        Cli::print(
            QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented)).trimmed());
    return 0;
}

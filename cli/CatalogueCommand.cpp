/*
 * Prints a device catalogue as tab-separated rows under a header line, from the file given or else
 * from the path OmvoHIDUtils names. The entries are held by OmvoHIDUtils between the load and the
 * discard, so the rows have to be printed in between.
 */
#include "CliCommand.h"
#include "OmvoHIDUtils.h"

int catalogueCommand(const QStringList &args)
{
    if (args.size() > 1)
        return Cli::fail(QStringLiteral("usage: catalogue [FILE]"));
    const QString path = args.isEmpty() ? OmvoHIDUtils::catalogueFilePath() : args.first();
    QString error;
    if (!OmvoHIDUtils::loadCatalogueFrom(path, &error))
        return Cli::fail(QStringLiteral("cannot read the catalogue %1: %2").arg(path, error));

    Cli::print(QStringLiteral("name\tvendor\tproduct\tdecrement\tincrement\tgain\tvolume-control"));
    for (const CatalogueEntry &entry : OmvoHIDUtils::catalogueEntries()) {
        // A missing name or gain becomes a dash so that each row keeps its seven columns; a
        // missing volume-control flag counts as no.
        Cli::print(QStringList{
            entry.name ? QString::fromStdString(*entry.name) : QStringLiteral("-"),
            Cli::hex4(entry.vendorID),
            Cli::hex4(entry.productID),
            QString::number(entry.cookieVolumeDecrement),
            QString::number(entry.cookieVolumeIncrement),
            entry.preMultiply ? QString::number(*entry.preMultiply) : QStringLiteral("-"),
            entry.hasVolumeControl.value_or(false) ? QStringLiteral("yes") : QStringLiteral("no"),
        }
                       .join(QLatin1Char('\t')));
    }
    OmvoHIDUtils::discardCatalogue();
    return 0;
}

#include "CliCommand.h"
#include "OmvoHIDUtils.h"

namespace {

QString hex4(int32_t value)
{
    return QStringLiteral("0x%1").arg(static_cast<uint32_t>(value), 4, 16, QLatin1Char('0'));
}

} // namespace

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
        Cli::print(QStringList{
            entry.name ? QString::fromStdString(*entry.name) : QStringLiteral("-"),
            hex4(entry.vendorID),
            hex4(entry.productID),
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

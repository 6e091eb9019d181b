/*
 * Prints a tab-separated table with one row for each device that OmvoHIDUtils reports. Whether the
 * catalogue takes a device was settled there and arrives as a flag; nothing is matched here.
 */
#include "InputDeviceList.h"

#include "CliCommand.h"
#include "OmvoHIDUtils.h"

void printInputDevices()
{
    Cli::print(QStringLiteral("node\tname\tvendor\tproduct\tcatalogue"));
    for (const OmvoInputDevice &device : OmvoHIDUtils::inputDevices()) {
        Cli::print(QStringList{
            device.devnode,
            device.name.isEmpty() ? QStringLiteral("-") : device.name,
            Cli::hex4(device.vendorID),
            Cli::hex4(device.productID),
            device.accepted ? QStringLiteral("yes") : QStringLiteral("no"),
        }
                       .join(QLatin1Char('\t')));
    }
}

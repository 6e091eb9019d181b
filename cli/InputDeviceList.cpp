#include "InputDeviceList.h"

#include "CliCommand.h"
#include "OmvoHIDUtils.h"

namespace {

QString hex4(int32_t value)
{
    return QStringLiteral("0x%1").arg(static_cast<uint32_t>(value), 4, 16, QLatin1Char('0'));
}

} // namespace

void printInputDevices()
{
    Cli::print(QStringLiteral("node\tname\tvendor\tproduct\tcatalogue"));
    for (const OmvoInputDevice &device : OmvoHIDUtils::inputDevices()) {
        Cli::print(QStringList{
            device.devnode,
            device.name.isEmpty() ? QStringLiteral("-") : device.name,
            hex4(device.vendorID),
            hex4(device.productID),
            device.accepted ? QStringLiteral("yes") : QStringLiteral("no"),
        }
                       .join(QLatin1Char('\t')));
    }
}

/*
 * Prints a tab-separated table of the sound server's inputs, then its outputs, and after an empty
 * line the input device nodes. Both parts look devices up in the catalogue, so it stays loaded
 * until the second one is printed.
 */
#include "AudioSystem.h"
#include "CliCommand.h"
#include "InputDeviceList.h"
#include "OmvoHIDUtils.h"
#include "ProductAudioDevice.h"

int devicesCommand(const QStringList &args)
{
    if (!args.isEmpty())
        return Cli::fail(QStringLiteral("usage: devices"));
    AudioError error;
    const auto system = AudioSystem::connect(&error);
    if (system)
        error = system->waitUntilConnected();
    // One check for both steps: without a system, the error is the one connect() filled in;
    // otherwise it is the result of the wait.
    if (!error.ok())
        return Cli::fail(error.text);
    OmvoHIDUtils::loadCatalogue();
    Cli::print(QStringLiteral("side\tdefault\trate\tcatalogue\tname"));
    for (AudioSide side : {AudioSide::Input, AudioSide::Output}) {
        const auto devices = system->devices(side, &error);
        if (!error.ok())
            return Cli::fail(error.text);
        for (const AudioDevice &device : devices) {
            const QString name = ProductAudioDevice::catalogueName(device);
            Cli::print(QStringList{
                side == AudioSide::Input ? QStringLiteral("input") : QStringLiteral("output"),
                device.isDefault ? QStringLiteral("*") : QStringLiteral("-"),
                QString::number(device.rate),
                // An output's monitor carries the output's ids but is no product microphone.
                !device.monitor && OmvoHIDUtils::isOmvoDeviceByName(name) ? QStringLiteral("yes")
                                                                          : QStringLiteral("no"),
                name,
            }
                           .join(QLatin1Char('\t')));
        }
    }
    Cli::print(QString());
    printInputDevices();
    // Only now, because printInputDevices() still consults the loaded catalogue.
    OmvoHIDUtils::discardCatalogue();
    return 0;
}

// OmvoMonitor / ZantMonitor: starts the device service, runs the tray program, stops the
// device service, and returns the event loop's result.
#include "MonitorShell.h"
#include "OmvoHIDUtils.h"
#include "OmvoTabController.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Variant.h"
#include "WidgetDialogs.h"

#include <QApplication>

namespace {

// MERGE POINT: the one call site of the device service's start and stop. The device monitor
// (initializeHIDUtils / shutDownHIDUtils) is built on another branch; until it is on this one
// the service's start is loading its catalogue. Once both operations exist they are called
// here; at the merge this guard is replaced by the two plain calls, and the service's holding
// of device events is hooked to the dialogs' modal moments (ModalMoment::setObserver).
template <typename Service> void initializeDeviceService()
{
    if constexpr (requires { Service::initializeHIDUtils(); })
        Service::initializeHIDUtils();
    else
        Service::loadCatalogue();
}

template <typename Service> void shutDownDeviceService()
{
    if constexpr (requires { Service::shutDownHIDUtils(); })
        Service::shutDownHIDUtils();
    else
        Service::discardCatalogue();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QLatin1String(Variant::kMonitorName));
    app.setApplicationVersion(QLatin1String(Variant::kVersion));
    app.setDesktopFileName(QString::fromLatin1(Variant::kMonitorName).toLower());
    app.setQuitOnLastWindowClosed(false);

    // A second start shows the running copy's window; it must not open the device again.
    SingleInstance instance(QLatin1String(Variant::kMonitorName));
    if (instance.notifiedRunningInstance())
        return 0;
    instance.listen();

    initializeDeviceService<OmvoHIDUtils>();
    int result = 0;
    {
        TerminationSignals termination;
        WidgetDialogs dialogs;
        MonitorShell shell(dialogs);
        QObject::connect(&instance, &SingleInstance::showRequested, &shell.tabController(),
                         &OmvoTabController::openOmvoMonitor);
        result = app.exec();
    }
    shutDownDeviceService<OmvoHIDUtils>();
    return result;
}

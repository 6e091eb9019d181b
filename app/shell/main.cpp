// OmvoMonitor / ZantMonitor: starts the device service, runs the tray program, stops the
// device service, and returns the event loop's result.
#include "DesktopSession.h"
#include "ModalMoment.h"
#include "MonitorShell.h"
#include "OmvoHIDUtils.h"
#include "OmvoTabController.h"
#include "ProgramOptions.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "Variant.h"
#include "WidgetDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // No shared OpenGL contexts for the web preview: they would load the OpenGL driver at
    // every start of the tray program. The preview, a plugin loaded when it first opens,
    // draws its pages without them.
    ProgramOptions options(Variant::kMonitorName, Variant::kVersion,
                           QCoreApplication::translate(
                               "main", "Turns the device's button presses into voice messages."));
    options.answerHelpAndVersion(argc, argv);
    DesktopSession::preferNativePlatform();
    QApplication app(argc, argv);
    app.setApplicationName(QLatin1String(Variant::kMonitorName));
    app.setApplicationVersion(QLatin1String(Variant::kVersion));
    options.process(app);
    Translations::install(app, QStringLiteral("monitor"));
    app.setDesktopFileName(QString::fromLatin1(Variant::kMonitorName).toLower());
    app.setQuitOnLastWindowClosed(false);

    // A second start shows the running copy's window; it must not open the device again.
    SingleInstance instance(QLatin1String(Variant::kMonitorName));
    if (!instance.claim())
        return 0;

    // Device events wait while a dialog or a blocking operation holds the main thread, and
    // arrive afterwards in their order.
    ModalMoment::setObserver({&OmvoHIDUtils::beginModalMoment, &OmvoHIDUtils::endModalMoment});
    OmvoHIDUtils::initializeHIDUtils();
    int result = 0;
    {
        TerminationSignals termination;
        WidgetDialogs dialogs;
        MonitorShell shell(dialogs);
        QObject::connect(&instance, &SingleInstance::showRequested, &shell.tabController(),
                         &OmvoTabController::openOmvoMonitor);
        result = app.exec();
    }
    OmvoHIDUtils::shutDownHIDUtils();
    ModalMoment::setObserver({});
    return result;
}

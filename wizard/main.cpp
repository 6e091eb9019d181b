// OmvoTestWizard / ZantTestWizard: starts the device service, runs the wizard's window, stops
// the device service, and returns the event loop's result.
#include "AlertSound.h"
#include "ModalMoment.h"
#include "OmvoHIDUtils.h"
#include "ProgramOptions.h"
#include "SoundServer.h"
#include "SoundSettings.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "Variant.h"
#include "WidgetDialogs.h"
#include "WizardWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ProgramOptions options(
        Variant::kWizardName, Variant::kVersion,
        QCoreApplication::translate("main", "Tests the device's microphone and buttons."));
    options.answerHelpAndVersion(argc, argv);
    QApplication app(argc, argv);
    app.setApplicationName(QLatin1String(Variant::kWizardName));
    app.setApplicationVersion(QLatin1String(Variant::kVersion));
    options.process(app);
    Translations::install(app, QStringLiteral("wizard"));
    app.setDesktopFileName(QString::fromLatin1(Variant::kWizardName).toLower());

    // Button events wait while an alert holds the main thread, and arrive afterwards in order.
    ModalMoment::setObserver({&OmvoHIDUtils::beginModalMoment, &OmvoHIDUtils::endModalMoment});
    OmvoHIDUtils::initializeHIDUtils();
    int result = 0;
    {
        TerminationSignals termination;
        WidgetDialogs dialogs;
        SoundServer soundServer;
        AlertSound alertSound;
#if OMVO_VARIANT_HAS_VOLUME_CONTROL
        WzLevelController::VolumeControlQuery hasVolumeControl = &OmvoHIDUtils::hasVolumeControl;
#else
        WzLevelController::VolumeControlQuery hasVolumeControl;
#endif
        WizardWindow window({dialogs, soundServer, alertSound, hasVolumeControl,
                             &SoundSettings::open, [] { QCoreApplication::quit(); }});
        window.show();
        result = app.exec();
    }
    OmvoHIDUtils::shutDownHIDUtils();
    ModalMoment::setObserver({});
    return result;
}

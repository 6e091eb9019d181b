#pragma once

#include <memory>

class Dialogs;
class OmvoAboutController;
class OmvoAdvancedController;
class OmvoRecordingsController;
class OmvoTabController;

// The main window's resources: builds every page and controller of the main application once,
// wires them to each other and shows the tray item. Lives until the event loop ends.
class MonitorShell
{
public:
    explicit MonitorShell(Dialogs &dialogs);
    ~MonitorShell();

    OmvoTabController &tabController() { return *mTabController; }
    OmvoAdvancedController &advancedController() { return *mAdvancedController; }
    OmvoAboutController &aboutController() { return *mAboutController; }
    OmvoRecordingsController &recordingsController() { return *mRecordingsController; }

private:
    std::unique_ptr<OmvoTabController> mTabController;
    // Owned by their pages, which the main window owns.
    OmvoAdvancedController *mAdvancedController = nullptr;
    OmvoAboutController *mAboutController = nullptr;
    OmvoRecordingsController *mRecordingsController = nullptr;
};

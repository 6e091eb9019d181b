#pragma once

#include "WaitPanel.h"

// The wait panel of the programs with windows: an application-modal progress dialog with a
// Cancel button, raised in front, that stays until the work has ended. The wait is a modal
// moment, so device events wait for its end.
class ProgressWaitPanel : public WaitPanel
{
public:
    using WaitPanel::start;
    void start(const QString &text, std::function<void()> work, std::chrono::milliseconds showAfter,
               QObject *context, Done done) override;
};

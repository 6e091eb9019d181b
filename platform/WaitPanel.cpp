/*
 * Calls the work directly, ignoring the text and the delay, and returns true because nothing here
 * can cancel it.
 */
#include "WaitPanel.h"

namespace {

class InPlaceWaitPanel : public WaitPanel
{
public:
    using WaitPanel::run;
    bool run(const QString &, const std::function<void()> &work, std::chrono::milliseconds) override
    {
        work();
        return true;
    }
};

} // namespace

WaitPanel &WaitPanel::inPlace()
{
    static InPlaceWaitPanel panel;
    return panel;
}

#include "WaitPanel.h"

namespace {

class InPlaceWaitPanel : public WaitPanel
{
public:
    bool run(const QString &, const std::function<void()> &work) override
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

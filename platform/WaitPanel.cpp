#include "WaitPanel.h"

#include <QObject>
#include <QPointer>

namespace {

class InPlaceWaitPanel : public WaitPanel
{
public:
    using WaitPanel::run;
    using WaitPanel::start;
    void start(const QString &, std::function<void()> work, std::chrono::milliseconds,
               QObject *context, Done done) override
    {
        const QPointer<QObject> guard(context);
        work();
        if (guard)
            done(true);
    }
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

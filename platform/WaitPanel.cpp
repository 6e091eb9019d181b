/*
 * Runs the work synchronously inside start, on the caller's thread, through one shared panel.
 */
#include "WaitPanel.h"

#include <QObject>
#include <QPointer>

namespace {

class InPlaceWaitPanel : public WaitPanel
{
public:
    using WaitPanel::start;
    void start(const QString &, std::function<void()> work, std::chrono::milliseconds,
               QObject *context, Done done) override
    {
        // The work may destroy context, and done is then not called; a null context skips it too.
        const QPointer<QObject> guard(context);
        work();
        if (guard)
            done(true);
    }
};

} // namespace

WaitPanel &WaitPanel::inPlace()
{
    static InPlaceWaitPanel panel;
    return panel;
}

#include "CompositorRoundTrip.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <memory>

namespace {

struct Pending
{
    QPointer<QObject> context;
    std::function<void()> done;
};

// The compositor's events arrive in order on the queue Qt dispatches on the main thread, so the
// answer to a sync comes after every answer to the requests before it.
void syncDone(void *data, wl_callback *callback, uint32_t)
{
    std::unique_ptr<Pending> pending(static_cast<Pending *>(data));
    wl_callback_destroy(callback);
    if (pending->context)
        pending->done();
}

const wl_callback_listener kSyncListener = {syncDone};

wl_display *waylandDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
}

} // namespace

void CompositorRoundTrip::then(QObject *context, std::function<void()> done)
{
    wl_display *display = waylandDisplay();
    if (!display) {
        QTimer::singleShot(0, context, std::move(done));
        return;
    }
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &kSyncListener,
                             new Pending{QPointer<QObject>(context), std::move(done)});
    wl_display_flush(display);
}

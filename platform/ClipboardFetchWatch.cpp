/*
 * Sits in Qt's native event filter chain from construction to destruction and compares each
 * selection request with atoms looked up once at the start. The first request for clipboard
 * content queues the callback; later ones are ignored.
 */
#include "ClipboardFetchWatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <X11/Xlib.h>
#include <xcb/xproto.h>

ClipboardFetchWatch::ClipboardFetchWatch(Display *display, std::function<void()> fetched)
    : mFetched(std::move(fetched)), mClipboard(XInternAtom(display, "CLIPBOARD", False)),
      mTargets(XInternAtom(display, "TARGETS", False)),
      mTimestamp(XInternAtom(display, "TIMESTAMP", False)),
      mMultiple(XInternAtom(display, "MULTIPLE", False))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ClipboardFetchWatch::~ClipboardFetchWatch()
{
    // At the program's end the application object may already be gone.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool ClipboardFetchWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (mSeen || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client (SendEvent); without it 0x9E and 0x1E both
    // match the selection request, 30.
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
        return false;
    const auto *request = static_cast<const xcb_selection_request_event_t *>(message);
    if (request->selection != mClipboard || request->target == mTargets ||
        request->target == mTimestamp || request->target == mMultiple)
        return false;
    mSeen = true;
    // Qt answers the request when this filter returns; the news comes after that.
    QTimer::singleShot(0, QCoreApplication::instance(), mFetched);
    // False lets Qt go on to answer the request; true would swallow it.
    return false;
}

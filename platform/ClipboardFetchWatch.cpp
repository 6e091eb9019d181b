#include "ClipboardFetchWatch.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>

namespace {

// How long after the text was written a requestor that has not deleted the property is taken to
// have it. Its answer is ahead of any key sent after it, so this need not be long.
constexpr int kSettleMs = 200;

void setEventMask(xcb_connection_t *connection, std::uint32_t window, std::uint32_t mask)
{
    // A window gone by then is no error worth a line in the log.
    xcb_discard_reply(connection, xcb_change_window_attributes_checked(connection, window,
                                                                       XCB_CW_EVENT_MASK, &mask)
                                      .sequence);
}

} // namespace

ClipboardFetchWatch::ClipboardFetchWatch(Display *display, std::function<void()> fetched)
    : mFetched(std::move(fetched)), mClipboard(XInternAtom(display, "CLIPBOARD", False)),
      mTargets(XInternAtom(display, "TARGETS", False)),
      mTimestamp(XInternAtom(display, "TIMESTAMP", False)),
      mMultiple(XInternAtom(display, "MULTIPLE", False))
{
    // Qt's own connection: the events it reads are the ones this filter sees.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        mConnection = x11->connection();
    mSettle.setSingleShot(true);
    mSettle.setInterval(kSettleMs);
    QObject::connect(&mSettle, &QTimer::timeout, [this] { finish(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ClipboardFetchWatch::~ClipboardFetchWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    // Another program's windows tell this one nothing once the paste is over. Qt follows a
    // requestor the same way only for a transfer in parts, which a link never needs.
    for (std::uint32_t window : mFollowed)
        setEventMask(mConnection, window, XCB_EVENT_MASK_NO_EVENT);
    if (!mFollowed.empty())
        xcb_flush(mConnection);
}

bool ClipboardFetchWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (mDone || !mConnection || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_SELECTION_REQUEST: {
        const auto *request = static_cast<const xcb_selection_request_event_t *>(message);
        if (request->selection != mClipboard || request->target == mTargets ||
            request->target == mTimestamp || request->target == mMultiple)
            break;
        // An old client names no property: the answer goes into the one named as the target.
        follow(request->requestor, request->property ? request->property : request->target);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        propertyChanged(change->window, change->atom, change->state == XCB_PROPERTY_DELETE);
        break;
    }
    default:
        break;
    }
    return false;
}

void ClipboardFetchWatch::follow(std::uint32_t requestor, std::uint32_t property)
{
    // Asked before Qt answers (it does when this filter returns), so that its writing is heard.
    if (std::find(mFollowed.cbegin(), mFollowed.cend(), requestor) == mFollowed.cend()) {
        setEventMask(mConnection, requestor, XCB_EVENT_MASK_PROPERTY_CHANGE);
        mFollowed.push_back(requestor);
    }
    // A new request replaces the one before, whose answer was of no use to the requestor.
    mRequestor = requestor;
    mProperty = property;
    mWritten = false;
    mSettle.stop();
}

void ClipboardFetchWatch::propertyChanged(std::uint32_t window, std::uint32_t property,
                                          bool deleted)
{
    if (window != mRequestor || property != mProperty)
        return;
    if (!deleted) {
        mWritten = true;
        mSettle.start();
    } else if (mWritten) {
        // Not a deletion before the answer: that is the requestor clearing the way for it.
        finish();
    }
}

void ClipboardFetchWatch::finish()
{
    mDone = true;
    mSettle.stop();
    // Later, as whoever hears of it may end this watch.
    QTimer::singleShot(0, QCoreApplication::instance(), mFetched);
}

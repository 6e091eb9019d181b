#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

typedef struct _XDisplay Display;

// Hears when another X11 client asks this program for the text on the clipboard. A paste on X11
// is asynchronous: the application in front gets Ctrl+V, then asks the clipboard's owner for the
// text, and only then inserts it; a key sent before the text has been handed over lands in front
// of it. The watch sees the request for the text itself (not the list of formats that comes
// first) before Qt answers it; `fetched` is called once, later on the event loop, when Qt has
// answered. Main thread only.
class ClipboardFetchWatch : public QAbstractNativeEventFilter
{
public:
    ClipboardFetchWatch(Display *display, std::function<void()> fetched);
    ~ClipboardFetchWatch() override;
    ClipboardFetchWatch(const ClipboardFetchWatch &) = delete;
    ClipboardFetchWatch &operator=(const ClipboardFetchWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> mFetched;
    unsigned long mClipboard = 0;
    // Requests that ask about the clipboard, not for its text.
    unsigned long mTargets = 0;
    unsigned long mTimestamp = 0;
    unsigned long mMultiple = 0;
    bool mSeen = false;
};

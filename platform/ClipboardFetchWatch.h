#pragma once

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

typedef struct _XDisplay Display;
struct xcb_connection_t;

// Hears when another X11 client has fetched the text on the clipboard from this program. A paste
// on X11 is asynchronous: the application in front gets Ctrl+V, then asks the clipboard's owner
// for the text, and only then inserts it; a key sent before the text has been handed over lands
// in front of it (Tk even handles keys while it waits for the answer). A request alone does not
// say the text is on its way: GTK asks first for a format Qt does not offer, gets an answer
// without data, and asks again for UTF8_STRING. So the watch follows the property that the last
// request for the text (not for the list of formats) names on the requestor's window: once Qt
// has written the text there, the requestor has it when it deletes the property after reading,
// as the ICCCM asks, or after a short settle, as Tk reads it and leaves it there. `fetched` is
// called once, later on the event loop. Main thread only.
class ClipboardFetchWatch : public QAbstractNativeEventFilter
{
public:
    ClipboardFetchWatch(Display *display, std::function<void()> fetched);
    ~ClipboardFetchWatch() override;
    ClipboardFetchWatch(const ClipboardFetchWatch &) = delete;
    ClipboardFetchWatch &operator=(const ClipboardFetchWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void follow(std::uint32_t requestor, std::uint32_t property);
    void propertyChanged(std::uint32_t window, std::uint32_t property, bool deleted);
    void finish();

    xcb_connection_t *mConnection = nullptr;
    std::function<void()> mFetched;
    unsigned long mClipboard = 0;
    // Requests that ask about the clipboard, not for its text.
    unsigned long mTargets = 0;
    unsigned long mTimestamp = 0;
    unsigned long mMultiple = 0;
    // The windows whose property changes this program asked to hear of, to be forgotten again.
    std::vector<std::uint32_t> mFollowed;
    // Where the answer to the last request goes, and whether the text has been written there.
    std::uint32_t mRequestor = 0;
    std::uint32_t mProperty = 0;
    bool mWritten = false;
    // From the writing of the text, for a requestor that does not delete the property.
    QTimer mSettle;
    bool mDone = false;
};

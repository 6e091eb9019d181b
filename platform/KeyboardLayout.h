#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <unordered_set>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct wl_callback;
class QSocketNotifier;

// The keyboard layout of the Wayland compositor: the keymap it hands every client's keyboard
// (wl_keyboard.keymap), heard on a connection of this class's own, so that it is there whether
// the program's windows are Wayland or X11 ones, and kept as the compositor sends a new one. A
// compositor that types keysyms for a program (the RemoteDesktop portal's keyboard) drops those
// its layout lacks; this says beforehand which it can type. Never blocks. Main thread only.
class KeyboardLayout : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        NoCompositor, // not a Wayland session
        Waiting,      // the compositor has not told its layout yet
        Known,
        Unknown // it told none (a seat without a keyboard), or the connection failed
    };

    explicit KeyboardLayout(QObject *parent = nullptr);
    ~KeyboardLayout() override;
    KeyboardLayout(const KeyboardLayout &) = delete;
    KeyboardLayout &operator=(const KeyboardLayout &) = delete;

    State state() const { return mState; }
    // Whether the compositor types `keysym` (only when Known), whichever group is active.
    bool types(quint32 keysym) const { return mTypable.count(keysym) != 0; }

    // The keysyms a compositor types with the keymap `text` (an xkb keymap, as
    // wl_keyboard.keymap hands it over); none when it cannot be read.
    static std::unordered_set<quint32> typableKeysyms(const QByteArray &text);

signals:
    // The state or the layout changed.
    void changed();

private:
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version);
    static void globalRemove(void *data, wl_registry *registry, uint32_t name);
    static void capabilities(void *data, wl_seat *seat, uint32_t capabilities);
    static void keymap(void *data, wl_keyboard *keyboard, uint32_t format, int32_t fd,
                       uint32_t size);
    static void answered(void *data, wl_callback *callback, uint32_t);

    void expectAnswer();
    void read();
    void settle(State state);
    void forgetKeyboard();
    void lost();

    State mState = State::NoCompositor;
    std::unordered_set<quint32> mTypable;
    wl_display *mDisplay = nullptr;
    wl_registry *mRegistry = nullptr;
    wl_seat *mSeat = nullptr;
    uint32_t mSeatName = 0;
    wl_keyboard *mKeyboard = nullptr;
    std::unordered_set<wl_callback *> mAnswers;
    std::unique_ptr<QSocketNotifier> mNotifier;
};

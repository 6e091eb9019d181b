#include "KeyboardLayout.h"

#include "Log.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// The compositor answers a new client in a few milliseconds; one that has not after this long
// is taken to tell no layout (a later keymap still counts).
constexpr int kAnswerLimitMs = 2000;

} // namespace

KeyboardLayout::KeyboardLayout(QObject *parent) : QObject(parent)
{
    // Without a Wayland display there is no compositor's layout to ask (libwayland would try
    // "wayland-0" all the same).
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    mState = State::Waiting;
    mDisplay = wl_display_connect(nullptr);
    if (!mDisplay) {
        Log::warning(QStringLiteral("Cannot connect to the Wayland compositor to learn the "
                                    "keyboard layout"));
        mState = State::Unknown;
        return;
    }
    // The listeners' functions are members, to reach the private state; Wayland calls them
    // from read() only.
    static const wl_registry_listener registryListener = {global, globalRemove};
    mRegistry = wl_display_get_registry(mDisplay);
    wl_registry_add_listener(mRegistry, &registryListener, this);
    expectAnswer();
    mNotifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(mDisplay), QSocketNotifier::Read);
    connect(mNotifier.get(), &QSocketNotifier::activated, this, &KeyboardLayout::read);
    QTimer::singleShot(kAnswerLimitMs, this, [this] {
        if (mState == State::Waiting)
            settle(State::Unknown);
    });
    wl_display_flush(mDisplay);
}

KeyboardLayout::~KeyboardLayout()
{
    if (!mDisplay)
        return;
    mNotifier.reset();
    for (wl_callback *answer : mAnswers)
        wl_callback_destroy(answer);
    forgetKeyboard();
    if (mSeat)
        wl_seat_destroy(mSeat);
    if (mRegistry)
        wl_registry_destroy(mRegistry);
    wl_display_disconnect(mDisplay);
}

// The compositor types a keysym with the first key (by keycode) that carries it in the active
// group, at the level it is found on, and reaches the second level with Shift and the third
// with AltGr (ISO_Level3_Shift); mutter presses no other modifier, so a keysym found first on
// the fourth level comes out as another one (on the de layout "£" as "3").
//
// The group that counts is the active one, but it is told only to the client with the keyboard
// focus (wl_keyboard.modifiers), which a program typing into another never has: a keysym
// counts only when every group of the keymap types it. That is the active group's answer
// whenever the groups agree, as with one input source (GNOME repeats it as a second group);
// with two different layouts a text goes to the notification unless both can type it.
std::unordered_set<quint32> KeyboardLayout::typableKeysyms(const QByteArray &text)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(
            xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)),
        xkb_context_unref);
    if (!context)
        return {};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_buffer(context.get(), text.constData(),
                                   qstrnlen(text.constData(), text.size()),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
        xkb_keymap_unref);
    if (!keymap)
        return {};

    std::unordered_set<quint32> everywhere;
    const xkb_layout_index_t groups = xkb_keymap_num_layouts(keymap.get());
    for (xkb_layout_index_t group = 0; group < groups; ++group) {
        std::unordered_map<xkb_keysym_t, xkb_level_index_t> firstLevel;
        const xkb_keycode_t last = xkb_keymap_max_keycode(keymap.get());
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap.get()); key <= last; ++key) {
            const xkb_level_index_t levels =
                xkb_keymap_num_levels_for_key(keymap.get(), key, group);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t *syms = nullptr;
                const int count =
                    xkb_keymap_key_get_syms_by_level(keymap.get(), key, group, level, &syms);
                for (int i = 0; i < count; ++i)
                    firstLevel.emplace(syms[i], level);
            }
        }
        const auto has = [&](xkb_keysym_t sym) { return firstLevel.count(sym) != 0; };
        const bool shift = has(XKB_KEY_Shift_L);
        const bool altGr = has(XKB_KEY_ISO_Level3_Shift);
        std::unordered_set<quint32> typable;
        for (const auto &[sym, level] : firstLevel)
            if (level == 0 || (level == 1 && shift) || (level == 2 && altGr))
                typable.insert(sym);
        if (group == 0) {
            everywhere = std::move(typable);
            continue;
        }
        for (auto it = everywhere.begin(); it != everywhere.end();)
            it = typable.count(*it) ? std::next(it) : everywhere.erase(it);
    }
    return everywhere;
}

// Every request whose events matter is followed by a sync: its answer comes after them.
void KeyboardLayout::expectAnswer()
{
    static const wl_callback_listener answerListener = {answered};
    wl_callback *answer = wl_display_sync(mDisplay);
    wl_callback_add_listener(answer, &answerListener, this);
    mAnswers.insert(answer);
}

void KeyboardLayout::answered(void *data, wl_callback *callback, uint32_t)
{
    auto *self = static_cast<KeyboardLayout *>(data);
    self->mAnswers.erase(callback);
    wl_callback_destroy(callback);
    if (self->mAnswers.empty() && self->mState == State::Waiting)
        self->settle(State::Unknown);
}

void KeyboardLayout::global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version)
{
    static const wl_seat_listener seatListener = {
        capabilities,
        [](void *, wl_seat *, const char *) {},
    };
    auto *self = static_cast<KeyboardLayout *>(data);
    if (self->mSeat || std::strcmp(interface, wl_seat_interface.name) != 0)
        return;
    // Version 3 for wl_keyboard.release; 4 adds only an event.
    self->mSeat = static_cast<wl_seat *>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
    self->mSeatName = name;
    wl_seat_add_listener(self->mSeat, &seatListener, self);
    self->expectAnswer();
}

void KeyboardLayout::globalRemove(void *data, wl_registry *, uint32_t name)
{
    auto *self = static_cast<KeyboardLayout *>(data);
    if (!self->mSeat || name != self->mSeatName)
        return;
    self->forgetKeyboard();
    wl_seat_destroy(self->mSeat);
    self->mSeat = nullptr;
    self->settle(State::Unknown);
}

void KeyboardLayout::capabilities(void *data, wl_seat *seat, uint32_t capabilities)
{
    // Only the keymap matters; what the focused client is told does not reach this one.
    static const wl_keyboard_listener keyboardListener = {
        keymap,
        [](void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {},
        [](void *, wl_keyboard *, uint32_t, wl_surface *) {},
        [](void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {},
        [](void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
        [](void *, wl_keyboard *, int32_t, int32_t) {},
    };
    auto *self = static_cast<KeyboardLayout *>(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && !self->mKeyboard) {
        self->mKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->mKeyboard, &keyboardListener, self);
        self->expectAnswer();
    } else if (!keyboard && self->mKeyboard) {
        self->forgetKeyboard();
        self->settle(State::Unknown);
    }
}

void KeyboardLayout::keymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size)
{
    auto *self = static_cast<KeyboardLayout *>(data);
    const auto closeFd = qScopeGuard([fd] { close(fd); });
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        self->settle(State::Unknown);
        return;
    }
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        self->settle(State::Unknown);
        return;
    }
    const auto unmap = qScopeGuard([map, size] { munmap(map, size); });
    self->mTypable =
        typableKeysyms(QByteArray::fromRawData(static_cast<const char *>(map), qsizetype(size)));
    if (self->mTypable.empty())
        Log::warning(QStringLiteral("The compositor's keymap cannot be read"));
    self->settle(self->mTypable.empty() ? State::Unknown : State::Known);
}

// Reads what the compositor sent; the socket is readable, so nothing here waits.
void KeyboardLayout::read()
{
    while (wl_display_prepare_read(mDisplay) != 0) {
        if (wl_display_dispatch_pending(mDisplay) < 0) {
            lost();
            return;
        }
    }
    if (wl_display_read_events(mDisplay) < 0 || wl_display_dispatch_pending(mDisplay) < 0) {
        lost();
        return;
    }
    wl_display_flush(mDisplay);
}

void KeyboardLayout::settle(State state)
{
    if (state != State::Known)
        mTypable.clear();
    const bool same = state == mState;
    mState = state;
    if (!same || state == State::Known)
        emit changed();
}

void KeyboardLayout::forgetKeyboard()
{
    if (!mKeyboard)
        return;
    if (wl_keyboard_get_version(mKeyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(mKeyboard);
    else
        wl_keyboard_destroy(mKeyboard);
    mKeyboard = nullptr;
}

void KeyboardLayout::lost()
{
    Log::warning(QStringLiteral("The connection to the Wayland compositor ended: the keyboard "
                                "layout is no longer known"));
    mNotifier->setEnabled(false);
    settle(State::Unknown);
}

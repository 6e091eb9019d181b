#pragma once

#include <functional>

// Marks the time a modal dialog or a blocking operation holds the main thread. Device events
// must not be delivered from the nested event loop of such a moment; the device service holds
// them while any moment is open and delivers them, in order, when the last one ends.
// Moments nest; the observer hears only the outermost begin and end.
class ModalMoment
{
public:
    ModalMoment();
    ~ModalMoment();
    ModalMoment(const ModalMoment &) = delete;
    ModalMoment &operator=(const ModalMoment &) = delete;

    static bool active();

    struct Observer
    {
        std::function<void()> began;
        std::function<void()> ended;
    };
    // One observer for the process (the device service); an empty one removes it.
    static void setObserver(Observer observer);
};

/*
 * A process-wide count changes before the observer is called, so active() is already true inside
 * began and already false inside ended.
 */
#include "ModalMoment.h"

namespace {
int gDepth = 0;
ModalMoment::Observer gObserver;
} // namespace

ModalMoment::ModalMoment()
{
    if (gDepth++ == 0 && gObserver.began)
        gObserver.began();
}

ModalMoment::~ModalMoment()
{
    if (--gDepth == 0 && gObserver.ended)
        gObserver.ended();
}

bool ModalMoment::active()
{
    return gDepth > 0;
}

void ModalMoment::setObserver(Observer observer)
{
    gObserver = std::move(observer);
}

// Linked into the test programs of a ThreadSanitizer build only. QProcess starts its child with
// clone(CLONE_VM | CLONE_VFORK), so the child runs on the parent's memory until it executes;
// ThreadSanitizer's clone handler then undoes its fork bookkeeping twice on the parent's thread,
// whose locks go unseen from then on, and races are reported that are none. Qt built with
// ThreadSanitizer takes a plain fork for this reason; so do our tests over a Qt built without.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    auto *parentTid = va_arg(rest, pid_t *);
    auto *tls = va_arg(rest, void *);
    auto *childTid = va_arg(rest, pid_t *);
    va_end(rest);

    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

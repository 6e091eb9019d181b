#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Makes process, once started, die with the test program that starts it. A test that crashes
// must not leave a server behind: it would keep running, and whatever output it shares with the
// test would stay open, so CTest would wait for it for ever. The kernel sends the signal when
// the thread that started the process ends, so start it from the main thread.
inline void dieWithTest(QProcess &process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        // The test may have died between the fork and this call; no signal would come then.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
            ::_exit(127);
    });
}

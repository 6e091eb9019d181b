#include "PulseTestInput.h"

#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace PulseTestInput {

uint32_t rate()
{
    const char *value = std::getenv("OMVO_PULSE_RATE");
    if (!value)
        throw std::runtime_error("OMVO_PULSE_RATE is not set: run under tests/support/with-pulse");
    return static_cast<uint32_t>(std::stoul(value));
}

bool setDefaultSource(const QString &name)
{
    if (QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), name}) !=
        0)
        return false;
    for (int tries = 0; tries < 250; ++tries) {
        QProcess ask;
        ask.start(QStringLiteral("pactl"), {QStringLiteral("get-default-source")});
        if (ask.waitForFinished() &&
            QString::fromUtf8(ask.readAllStandardOutput()).trimmed() == name)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void feed(const std::vector<int16_t> &samples)
{
    const char *fifo = std::getenv("OMVO_PULSE_FIFO");
    if (!fifo)
        throw std::runtime_error("OMVO_PULSE_FIFO is not set: run under tests/support/with-pulse");
    const int fd = ::open(fifo, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open the FIFO: ") + strerror(errno));
    // The pipe source reads s16le; this machine is little-endian like the server's. The samples
    // go in at about ten times their real pace: faster than a microphone, but not in bursts that
    // no input could deliver, so a busy machine still finds the capture's writer keeping up.
    const auto *bytes = reinterpret_cast<const char *>(samples.data());
    size_t left = samples.size() * sizeof(int16_t);
    const size_t chunk = 4096 * sizeof(int16_t);
    const auto pause = std::chrono::microseconds(4096 * 100000LL / rate());
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, std::min(left, chunk));
        std::this_thread::sleep_for(pause);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            ::close(fd);
            throw std::runtime_error(std::string("cannot write the FIFO: ") + strerror(errno));
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    int pending = 0;
    for (int tries = 0; tries < 500 && ioctl(fd, FIONREAD, &pending) == 0 && pending > 0; ++tries)
        QThread::msleep(10);
    ::close(fd);
    // The server hands what it read to the streams in fragments of a few milliseconds.
    QThread::msleep(300);
}

} // namespace PulseTestInput

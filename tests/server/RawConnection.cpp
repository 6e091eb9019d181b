/*
 * Opens one blocking TCP socket from a chosen loopback address and moves raw bytes over it. A
 * failed constructor leaves mSocket at -1, which the sending and reading loops check before they
 * touch the socket. The three reading methods turn their time limit into one fixed deadline and
 * poll before each recv, so a server that trickles bytes cannot extend the wait.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(const char *address, int port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, address, &socketAddress.sin_addr);
    return socketAddress;
}

// Milliseconds left until the deadline, at least 0.
int remaining(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative timeout would make poll wait forever: 5 ms past the deadline gives 0, which only
    // checks what is already there.
    return left > 0 ? int(left) : 0;
}

} // namespace

RawConnection::RawConnection(int port, const char *from)
{
    mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = loopback(from, 0);
    const sockaddr_in server = loopback("127.0.0.1", port);
    // Binding before connecting fixes the source address the server sees; port 0 lets the system
    // choose a free one.
    if (mSocket < 0 || ::bind(mSocket, reinterpret_cast<const sockaddr *>(&local), sizeof local) ||
        ::connect(mSocket, reinterpret_cast<const sockaddr *>(&server), sizeof server)) {
        if (mSocket >= 0)
            ::close(mSocket);
        // Keeps the destructor from closing the same descriptor twice.
        mSocket = -1;
    }
}

RawConnection::~RawConnection()
{
    if (mSocket >= 0)
        ::close(mSocket);
}

bool RawConnection::send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (mSocket >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(mSocket, bytes.constData() + sent,
                                 std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR)
            return false;
        // An interrupted call adds nothing and is tried again; a partial one goes on from where it
        // stopped.
        sent += n > 0 ? n : 0;
    }
    return mSocket >= 0;
}

void RawConnection::finishSending()
{
    ::shutdown(mSocket, SHUT_WR);
}

QByteArray RawConnection::receiveAll(int milliseconds)
{
    QByteArray received;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (mSocket >= 0) {
        pollfd wait{mSocket, POLLIN, 0};
        if (::poll(&wait, 1, remaining(deadline)) <= 0)
            break;
        char buffer[16384];
        const ssize_t n = ::recv(mSocket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    return received;
}

QByteArray RawConnection::receiveUntil(const QByteArray &end, int milliseconds)
{
    QByteArray received;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // The result includes end itself, unless the time or the input ran out first.
    while (mSocket >= 0 && !received.contains(end)) {
        pollfd wait{mSocket, POLLIN, 0};
        if (::poll(&wait, 1, remaining(deadline)) <= 0)
            break;
        // One byte at a time: nothing after end is taken from what the caller reads next.
        char byte = 0;
        if (::recv(mSocket, &byte, 1, 0) <= 0)
            break;
        received.append(byte);
    }
    return received;
}

bool RawConnection::closedByServer(int milliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (mSocket >= 0) {
        pollfd wait{mSocket, POLLIN, 0};
        if (::poll(&wait, 1, remaining(deadline)) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(mSocket, buffer, sizeof buffer, 0);
        // A reset counts as closing, just as an orderly end does.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return true;
}

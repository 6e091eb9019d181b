#include "HttpConnection.h"

#include "HeaderList.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kReceiveSize = 16 * 1024;
// A head larger than this is no request this server answers.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// A body announced no larger than this (a form) must arrive whole before a worker serves its
// request, so that a slow sender holds no worker; a larger one (an upload) is read by the
// worker, after the head's credentials are checked.
constexpr std::size_t kGatedBodyBytes = 64 * 1024;

// The value of a header of the head (its lines from the request line on), letter case aside.
std::string_view headerValue(std::string_view head, std::string_view name)
{
    for (std::size_t start = head.find('\n'); start != std::string_view::npos;) {
        const std::size_t end = head.find('\n', start + 1);
        std::string_view line = head.substr(start + 1, end - start - 1);
        start = end;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && HeaderList::sameLetters(line.substr(0, colon), name))
            return HeaderList::trimmed(line.substr(colon + 1));
    }
    return {};
} // After the grace, a body must come at least this fast on average.
constexpr std::size_t kMinBodyBytesPerSecond = 1024;
// How long a closing connection may go on sending before it is cut.
constexpr auto kClosingTime = 2s;

// Waits until the socket is ready for events or the deadline has passed.
bool waitFor(int socket, short events, HttpConnection::Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - HttpConnection::Clock::now());
        pollfd wait{socket, events, 0};
        const int ready = ::poll(&wait, 1, int(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void addressOf(int socket, bool peer, std::string &ip, int &port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int failed = peer
                           ? ::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length)
                           : ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (failed || ::getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof host,
                                service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

} // namespace

HttpConnection::HttpConnection(int socket, const Timeouts &timeouts)
    : mSocket(socket), mTimeouts(timeouts), mWaitingSince(Clock::now())
{
    ::fcntl(mSocket, F_SETFL, ::fcntl(mSocket, F_GETFL) | O_NONBLOCK);
    // An answer goes out as soon as it is written: held back for the client's delayed
    // acknowledgement, each answer after the first on a connection would wait 40 ms. Fails
    // harmlessly on a socket that is not TCP.
    const int on = 1;
    ::setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

HttpConnection::~HttpConnection()
{
    ::close(mSocket);
}

HttpConnection::Arrival HttpConnection::receive()
{
    if (mClosing) {
        char discard[kReceiveSize];
        const ssize_t n = ::recv(mSocket, discard, sizeof discard, 0);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) ? Arrival::Closed
                                                                      : Arrival::Partial;
    }
    while (!hasRequest()) {
        if (mBuffer.size() - mOffset > kMaxHeadBytes + kGatedBodyBytes)
            return Arrival::Closed;
        const ssize_t n = receiveIntoBuffer();
        // A head whole with a body cut short is still answered, as an incomplete request.
        if (n == 0 && mBuffer.find("\n\r\n", mOffset) != std::string::npos) {
            mInputEnded = true;
            return Arrival::Request;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return Arrival::Closed;
        if (n < 0)
            return Arrival::Partial;
    }
    return Arrival::Request;
}

bool HttpConnection::hasRequest() const
{
    // Also a line feed alone ends a line: httplib then answers the malformed head itself.
    const auto end = mClosing ? std::string::npos : mBuffer.find("\n\r\n", mOffset);
    if (end == std::string::npos)
        return false;
    if (end - mOffset > kMaxHeadBytes)
        return true; // httplib refuses it
    const std::string_view head(mBuffer.data() + mOffset, end - mOffset);
    const std::string_view length = headerValue(head, "Content-Length");
    std::size_t bodyBytes = 0;
    const auto [last, error] =
        std::from_chars(length.data(), length.data() + length.size(), bodyBytes);
    const bool announced =
        !length.empty() && error == std::errc() && last == length.data() + length.size();
    if (mInputEnded || !announced || bodyBytes > kGatedBodyBytes ||
        !headerValue(head, "Transfer-Encoding").empty())
        return true;
    return mBuffer.size() - (end + 3) >= bodyBytes;
}

bool HttpConnection::isIdle() const
{
    return mClosing || mOffset == mBuffer.size();
}

HttpConnection::Clock::time_point HttpConnection::deadline() const
{
    if (mClosing)
        return mWaitingSince + kClosingTime;
    return mWaitingSince +
           (isIdle() ? std::min(mTimeouts.idle, mTimeouts.request) : mTimeouts.request);
}

void HttpConnection::beginRequest()
{
    mRequestStart = Clock::now();
    mBodyBytes = 0;
}

void HttpConnection::awaitNext()
{
    ++mServed;
    mWaitingSince = Clock::now();
}

void HttpConnection::beginClosing()
{
    ::shutdown(mSocket, SHUT_WR);
    mClosing = true;
    mBuffer.clear();
    mOffset = 0;
    mWaitingSince = Clock::now();
}

ssize_t HttpConnection::receiveIntoBuffer()
{
    if (mOffset == mBuffer.size()) {
        mBuffer.clear();
        mOffset = 0;
    }
    const std::size_t before = mBuffer.size();
    mBuffer.resize(before + kReceiveSize);
    const ssize_t n = ::recv(mSocket, mBuffer.data() + before, kReceiveSize, 0);
    mBuffer.resize(before + std::size_t(std::max<ssize_t>(n, 0)));
    return n;
}

HttpConnection::Clock::time_point HttpConnection::bodyDeadline() const
{
    const auto allowance =
        std::chrono::duration_cast<Clock::duration>(1s * mBodyBytes / kMinBodyBytesPerSecond);
    return std::min(mRequestStart + mTimeouts.request + allowance, Clock::now() + mTimeouts.read);
}

bool HttpConnection::is_readable() const
{
    return mOffset < mBuffer.size() || waitFor(mSocket, POLLIN, Clock::now() + mTimeouts.read);
}

bool HttpConnection::is_writable() const
{
    // A client that has finished sending may still read: only a failed write tells it is gone.
    return waitFor(mSocket, POLLOUT, Clock::now() + mTimeouts.write);
}

ssize_t HttpConnection::read(char *ptr, size_t size)
{
    for (;;) {
        if (mOffset < mBuffer.size()) {
            const std::size_t n = std::min(size, mBuffer.size() - mOffset);
            std::memcpy(ptr, mBuffer.data() + mOffset, n);
            mOffset += n;
            return ssize_t(n);
        }
        if (!waitFor(mSocket, POLLIN, bodyDeadline()))
            return -1;
        // httplib reads a head line byte by byte: small reads go through the buffer.
        const ssize_t n = size < kReceiveSize ? receiveIntoBuffer() : ::recv(mSocket, ptr, size, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return n;
        mBodyBytes += std::size_t(n);
        if (size >= kReceiveSize)
            return n;
    }
}

ssize_t HttpConnection::write(const char *ptr, size_t size)
{
    const auto deadline = Clock::now() + mTimeouts.write;
    for (;;) {
        if (!waitFor(mSocket, POLLOUT, deadline))
            return -1;
        const ssize_t n = ::send(mSocket, ptr, size, MSG_NOSIGNAL);
        if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return n;
    }
}

void HttpConnection::get_remote_ip_and_port(std::string &ip, int &port) const
{
    addressOf(mSocket, true, ip, port);
}

void HttpConnection::get_local_ip_and_port(std::string &ip, int &port) const
{
    addressOf(mSocket, false, ip, port);
}

#include "LoopbackProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// What one direction holds at most before its side is no longer read.
constexpr std::size_t kHeld = 256 * 1024;
// The kernel's send buffer of each socket: what is in it still flows after a switch to Stall,
// so it is kept small.
constexpr int kSendBuffer = 64 * 1024;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void limitSendBuffer(int socket)
{
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
}

// Setting the descriptor to -1 makes a second call harmless, so a Link can be reset first and
// destroyed later. It is also how serve() recognizes a link that is done.
void closeSocket(int &socket)
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
}

// A close that discards what is unsent and sends RST instead of FIN.
void resetSocket(int &socket)
{
    if (socket < 0)
        return;
    // Lingering switched on with a time of zero is what turns the close into an abort.
    const linger abort{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closeSocket(socket);
}

bool retryLater()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// Reads what socket has into held; false when the connection broke.
bool readInto(int socket, std::string &held, bool &ended)
{
    char buffer[65536];
    // Callers poll for input only while held is below kHeld, so the length is never 0; a recv of 0
    // bytes would look like the end of input. With 200 KiB held, at most 56 KiB are read.
    const ssize_t got = ::recv(socket, buffer, std::min(sizeof buffer, kHeld - held.size()), 0);
    if (got > 0)
        held.append(buffer, std::size_t(got));
    else if (got == 0)
        ended = true;
    return got >= 0 || retryLater();
}

// Writes what it can of held to socket; false when the connection broke.
bool writeFrom(int socket, std::string &held)
{
    // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE and end the whole test
    // process.
    const ssize_t sent = ::send(socket, held.data(), held.size(), MSG_NOSIGNAL);
    if (sent > 0)
        held.erase(0, std::size_t(sent));
    return sent >= 0 || retryLater();
}

// The length of a whole HTTP request that starts with head, once head holds its header.
std::optional<std::size_t> requestLength(const std::string &head)
{
    const std::size_t end = head.find("\r\n\r\n");
    if (end == std::string::npos)
        return std::nullopt;
    std::string header = head.substr(0, end);
    std::transform(header.begin(), header.end(), header.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::size_t body = 0;
    if (const std::size_t field = header.find("\r\ncontent-length:"); field != std::string::npos)
        body = std::strtoull(header.c_str() + field + 17, nullptr, 10);
    return end + 4 + body;
}

// poll reports errors and hang-ups unasked. They count here only for an event that was asked for,
// so that the read or write that follows finds out what happened.
bool wanted(const pollfd &wait, short event)
{
    return wait.fd >= 0 && (wait.events & event) && (wait.revents & (event | POLLERR | POLLHUP));
}

} // namespace

// One client connection and its own connection to the target, made once the mode is Pass.
struct LoopbackProxy::Link
{
    explicit Link(int client) : client(client) {}
    ~Link()
    {
        closeSocket(client);
        closeSocket(target);
    }
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    void reset()
    {
        resetSocket(client);
        resetSocket(target);
    }

    int client;
    int targetPort = 0;
    int target = -1;
    bool connecting = false;
    // Read from one side, not yet written to the other.
    std::string toTarget;
    std::string toClient;
    // A side has ended its input; then that end has been passed on to the other side.
    bool clientEnded = false;
    bool targetEnded = false;
    bool clientEndPassed = false;
    bool targetEndPassed = false;
    bool counted = false;
    // The start of what the client sent, until its first request's header is in; then the
    // length of that request, and whether as much has come.
    std::string head;
    std::size_t arrived = 0;
    std::optional<std::size_t> requestLength;
    bool whole = false;
};

LoopbackProxy::LoopbackProxy(int targetPort) : LoopbackProxy(std::vector<int>{targetPort})
{
}

// Needs at least one port, since acceptAll() takes a remainder by the size of the list.
LoopbackProxy::LoopbackProxy(std::vector<int> targetPorts) : mTargetPorts(std::move(targetPorts))
{
    mWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free one; getsockname then tells which.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (mWake < 0 || mListener < 0 ||
        ::bind(mListener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(mListener, SOMAXCONN) != 0 ||
        ::getsockname(mListener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so what was opened is closed
        // here; descriptors still at -1 are skipped.
        closeSockets();
        throw std::runtime_error("the proxy cannot listen on 127.0.0.1");
    }
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { serve(); });
}

LoopbackProxy::~LoopbackProxy()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    wake();
    // The thread uses both sockets until it returns, so they are closed after the join.
    mThread.join();
    closeSockets();
}

QString LoopbackProxy::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(mPort);
}

// Returns once the serving thread has applied the mode, so after Reset the links open until then
// are gone. A switch still pending from resetAfter() or stallAfter() is cancelled.
void LoopbackProxy::setMode(Mode mode)
{
    std::unique_lock lock(mMutex);
    mMode = mode;
    mSwitchAt = -1;
    const std::uint64_t order = ++mOrdered;
    wake();
    // Waiting releases the mutex, which serve() needs to read the order. If this is order 5, an
    // mApplied of 6 will do as well: a later call has overtaken it.
    mChanged.wait(lock, [&] { return mApplied >= order; });
}

LoopbackProxy::Mode LoopbackProxy::mode() const
{
    std::lock_guard lock(mMutex);
    return mMode;
}

void LoopbackProxy::resetAfter(int connections)
{
    switchAfter(connections, Mode::Reset);
}

void LoopbackProxy::stallAfter(int connections)
{
    switchAfter(connections, Mode::Stall);
}

void LoopbackProxy::switchAfter(int connections, Mode mode)
{
    std::lock_guard lock(mMutex);
    // Counted from now: with 3 connections so far and an argument of 2, mSwitchAt is 5 and the
    // sixth connection makes the switch.
    mSwitchAt = mConnections + connections;
    mSwitchTo = mode;
}

int LoopbackProxy::connections() const
{
    std::lock_guard lock(mMutex);
    return mConnections;
}

int LoopbackProxy::requests() const
{
    std::lock_guard lock(mMutex);
    return mRequests;
}

int LoopbackProxy::wholeRequests() const
{
    std::lock_guard lock(mMutex);
    return mWholeRequests;
}

// The count is the total since the proxy began, so a number already reached returns true at once;
// false means the timeout passed.
bool LoopbackProxy::waitForConnections(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mConnections >= count; });
}

bool LoopbackProxy::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mRequests >= count; });
}

bool LoopbackProxy::waitForWholeRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mWholeRequests >= count; });
}

void LoopbackProxy::wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(mWake, &one, sizeof one);
}

void LoopbackProxy::closeSockets()
{
    closeSocket(mListener);
    closeSocket(mWake);
}

void LoopbackProxy::serve()
{
    Links links;
    std::vector<pollfd> waits;
    for (;;) {
        Mode mode;
        std::uint64_t ordered;
        {
            std::lock_guard lock(mMutex);
            if (mStopping)
                return;
            // Mode and order are copied under one lock, so the order confirmed below belongs to
            // the mode applied.
            mode = mMode;
            ordered = mOrdered;
        }
        if (mode == Mode::Reset) {
            for (const auto &link : links)
                link->reset();
            links.clear();
        }
        // Links accepted during Stall have no target yet and get one now. If that fails at once,
        // the client is reset.
        if (mode == Mode::Pass) {
            std::erase_if(links, [&](const std::unique_ptr<Link> &link) {
                if (link->target >= 0 || connectTarget(*link))
                    return false;
                link->reset();
                return true;
            });
        }
        {
            std::lock_guard lock(mMutex);
            mApplied = ordered;
        }
        mChanged.notify_all();

        // The two fixed entries come first, so link i has its client at 2 + 2i and its target at 3
        // + 2i.
        waits.assign({{mWake, POLLIN, 0}, {mListener, POLLIN, 0}});
        for (const auto &link : links) {
            const bool pass = mode == Mode::Pass;
            short client = 0;
            short target = 0;
            // The client is read in Stall too, up to kHeld, so requests are still counted while
            // nothing is passed on.
            if (!link->clientEnded && link->toTarget.size() < kHeld)
                client |= POLLIN;
            if (pass && !link->toClient.empty())
                client |= POLLOUT;
            if (pass && link->connecting)
                target |= POLLOUT;
            if (pass && !link->connecting && !link->targetEnded && link->toClient.size() < kHeld)
                target |= POLLIN;
            if (pass && !link->connecting && !link->toTarget.empty())
                target |= POLLOUT;
            // A socket asked for nothing stays out: its hang-up would wake the poll for ever.
            waits.push_back({client ? link->client : -1, client, 0});
            waits.push_back({target ? link->target : -1, target, 0});
        }
        if (::poll(waits.data(), waits.size(), -1) < 0)
            continue;
        if (waits[0].revents) {
            std::uint64_t count;
            // Reading sets the eventfd's counter back to 0; otherwise each later poll would return
            // at once.
            [[maybe_unused]] const auto drained = ::read(mWake, &count, sizeof count);
        }
        for (std::size_t i = 0; i < links.size(); ++i) {
            Link &link = *links[i];
            switch (step(link, waits[2 + 2 * i], waits[3 + 2 * i], mode == Mode::Pass)) {
            case Step::Open:
                break;
            case Step::Finished:
                closeSocket(link.client);
                closeSocket(link.target);
                break;
            case Step::Broken:
                link.reset();
                break;
            }
        }
        std::erase_if(links, [](const std::unique_ptr<Link> &link) { return link->client < 0; });
        // New links are added after the loop over waits, as they have no entries there yet.
        if (waits[1].revents)
            acceptAll(links);
    }
}

void LoopbackProxy::acceptAll(Links &links)
{
    for (;;) {
        const int client = ::accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        Mode mode;
        {
            std::lock_guard lock(mMutex);
            ++mConnections;
            if (mSwitchAt >= 0 && mConnections > mSwitchAt) {
                mMode = mSwitchTo;
                mSwitchAt = -1;
            }
            mode = mMode;
        }
        mChanged.notify_all();
        auto link = std::make_unique<Link>(client);
        // Connections take the ports in turn: with two ports, the third gets the same one as the
        // first.
        link->targetPort = mTargetPorts[mNextTarget++ % mTargetPorts.size()];
        // The connections already open follow the switch at the top of the serving loop.
        if (mode == Mode::Reset)
            link->reset();
        else {
            limitSendBuffer(client);
            links.push_back(std::move(link));
        }
    }
}

bool LoopbackProxy::connectTarget(Link &link) const
{
    link.target = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(link.targetPort);
    if (link.target < 0)
        return false;
    limitSendBuffer(link.target);
    if (::connect(link.target, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    // A non-blocking connect usually ends later; step() learns the outcome when the socket becomes
    // writable.
    link.connecting = errno == EINPROGRESS;
    return link.connecting;
}

LoopbackProxy::Step LoopbackProxy::step(Link &link, const pollfd &client, const pollfd &target,
                                        bool pass)
{
    if (link.connecting && wanted(target, POLLOUT)) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(link.target, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return Step::Broken;
        link.connecting = false;
    }
    if (wanted(client, POLLIN)) {
        const std::size_t before = link.toTarget.size();
        if (!readInto(link.client, link.toTarget, link.clientEnded))
            return Step::Broken;
        if (link.toTarget.size() > before)
            countRequest(link, std::string_view(link.toTarget).substr(before));
    }
    if (wanted(target, POLLIN) && !readInto(link.target, link.toClient, link.targetEnded))
        return Step::Broken;
    if (wanted(client, POLLOUT) && !writeFrom(link.client, link.toClient))
        return Step::Broken;
    if (wanted(target, POLLOUT) && !writeFrom(link.target, link.toTarget)) {
        // The server closed while the client still sends (a refused upload): what the client
        // sends is dropped, and the server's answer still reaches it.
        link.toTarget.clear();
        link.clientEnded = true;
        link.clientEndPassed = true;
    }
    // Ends of input are passed on in order, after the bytes before them, and only in Pass.
    if (!pass || link.connecting)
        return Step::Open;
    if (link.clientEnded && link.toTarget.empty() && !link.clientEndPassed) {
        ::shutdown(link.target, SHUT_WR);
        link.clientEndPassed = true;
    }
    if (link.targetEnded && link.toClient.empty() && !link.targetEndPassed) {
        ::shutdown(link.client, SHUT_WR);
        link.targetEndPassed = true;
    }
    return link.clientEndPassed && link.targetEndPassed ? Step::Finished : Step::Open;
}

void LoopbackProxy::countRequest(Link &link, std::string_view arrived)
{
    // A longer header is no request of a test's: it never counts as whole.
    constexpr std::size_t kLongestHead = 64 * 1024;
    const bool first = !link.counted;
    link.counted = true;
    link.arrived += arrived.size();
    if (!link.requestLength && link.head.size() < kLongestHead) {
        link.head.append(arrived.substr(0, kLongestHead - link.head.size()));
        link.requestLength = requestLength(link.head);
    }
    const bool whole = !link.whole && link.requestLength && link.arrived >= *link.requestLength;
    link.whole = link.whole || whole;
    if (!first && !whole)
        return;
    {
        std::lock_guard lock(mMutex);
        mRequests += first;
        mWholeRequests += whole;
    }
    mChanged.notify_all();
}

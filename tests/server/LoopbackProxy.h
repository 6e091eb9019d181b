#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

struct pollfd;

// A TCP proxy on 127.0.0.1 in front of a server on another loopback port, that a test makes hang
// or fail at the moment it chooses: the network as the application meets it, with its faults on
// demand. It serves on a thread of its own, so it goes on while the test's thread sits in a Qt
// event loop; its public members may be called from any thread.
class LoopbackProxy
{
public:
    enum class Mode
    {
        // Forwards both ways.
        Pass,
        // Keeps the connections and accepts new ones, but forwards nothing more either way; what
        // arrives is held (an end of input too) and delivered when the mode is Pass again.
        Stall,
        // Resets every open connection (TCP RST, no FIN), and each new one as soon as it comes.
        Reset,
    };

    // Listens on an ephemeral port; throws when it cannot.
    explicit LoopbackProxy(int targetPort);
    // A balancer: each new connection goes to the next of the ports, in turn.
    explicit LoopbackProxy(std::vector<int> targetPorts);
    // Closes every connection and the listening socket, and joins the thread.
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy &) = delete;
    LoopbackProxy &operator=(const LoopbackProxy &) = delete;

    int port() const { return mPort; }
    // "127.0.0.1:PORT", as the host setting holds it.
    QString host() const;

    // In force when it returns: after Reset, no connection is open any more. Cancels a switch
    // that resetAfter() or stallAfter() prepared.
    void setMode(Mode mode);
    Mode mode() const;
    // Lets the next `connections` connections in as the mode then is, and switches to Reset
    // (Stall) when one more arrives, before that one is served: "the network fails from the
    // third request on" is resetAfter(2) on a fresh proxy. Connections still open at the switch
    // follow it too.
    void resetAfter(int connections);
    void stallAfter(int connections);

    // Connections accepted so far, the reset ones included.
    int connections() const;
    // Connections on which the client has sent something (a request, with HTTP) so far, held
    // ones included.
    int requests() const;
    // Connections whose first HTTP request has come whole (its header, and as many bytes of
    // body as its Content-Length says) so far, held ones included: requests held in Stall until
    // this many have come go on together at the switch to Pass.
    int wholeRequests() const;
    // Whether that many have come before the time is up.
    bool waitForConnections(int count, std::chrono::milliseconds timeout) const;
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const;
    bool waitForWholeRequests(int count, std::chrono::milliseconds timeout) const;

private:
    struct Link;
    using Links = std::vector<std::unique_ptr<Link>>;
    // What became of a connection after its sockets were served.
    enum class Step
    {
        Open,
        Finished,
        Broken
    };

    void switchAfter(int connections, Mode mode);
    void wake() const;
    void closeSockets();

    // The serving thread's own.
    void serve();
    void acceptAll(Links &links);
    bool connectTarget(Link &link) const;
    Step step(Link &link, const pollfd &client, const pollfd &target, bool pass);
    void countRequest(Link &link, std::string_view arrived);

    const std::vector<int> mTargetPorts;
    // The serving thread's own: the target of the next connection.
    std::size_t mNextTarget = 0;
    int mListener = -1;
    // Wakes the serving thread when the mode changes or the proxy goes.
    int mWake = -1;
    int mPort = 0;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    Mode mMode = Mode::Pass;
    int mSwitchAt = -1;
    Mode mSwitchTo = Mode::Pass;
    int mConnections = 0;
    int mRequests = 0;
    int mWholeRequests = 0;
    // Mode changes asked for and those the serving thread has put in force.
    std::uint64_t mOrdered = 0;
    std::uint64_t mApplied = 0;
    bool mStopping = false;

    std::thread mThread;
};

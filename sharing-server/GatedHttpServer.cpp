#include "GatedHttpServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

using namespace std::chrono_literals;
using Clock = HttpConnection::Clock;

namespace {

// Set by the logger, which httplib calls on the worker's thread once an answer is sent.
thread_local bool tAnswerEndsConnection = false;

// An error answer, or one that refused a request by its head, can leave part of its request
// unread, which must not be taken for the next request.
bool endsConnection(const httplib::Request &request, const httplib::Response &response)
{
    if (response.get_header_value("Connection") == "close")
        return true;
    const bool withBody =
        request.has_header("Content-Length") || request.has_header("Transfer-Encoding");
    return response.status >= 400 && (withBody || response.status == 400 || response.status == 414);
}

// Room for the files, the database and the connections being served.
std::size_t defaultMaxWaiting()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const rlim_t open = limit.rlim_cur;
    return std::size_t(std::min<rlim_t>(open > 256 ? open - 128 : open / 2, 65536));
}

int millisecondsUntil(Clock::time_point deadline)
{
    if (deadline == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::clamp<std::int64_t>(left.count(), 0, 60000));
}

} // namespace

// httplib's task queue for one run of its accept loop: starts the waiting thread and the
// workers, takes each accepted connection at once, and stops them all when the loop ends.
class GatedHttpServer::Serving : public httplib::TaskQueue
{
public:
    explicit Serving(GatedHttpServer &server) : mServer(server) { mServer.open(); }
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override { mServer.close(); }

private:
    GatedHttpServer &mServer;
};

GatedHttpServer::GatedHttpServer()
    : mRequestTimeout(10s), mMaxWaiting(defaultMaxWaiting()),
      mWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // httplib owns the queue and deletes it after shutdown().
    new_task_queue = [this] { return new Serving(*this); };
    set_logger([](const httplib::Request &request, const httplib::Response &response) {
        tAnswerEndsConnection = endsConnection(request, response);
    });
}

GatedHttpServer::~GatedHttpServer()
{
    close();
    ::close(mWakeFd);
}

std::optional<int> GatedHttpServer::bindListener(const std::string &host, int port)
{
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        return std::nullopt;
    // httplib listens with a backlog of five: the kernel would drop the rest of a burst of
    // connections, and their clients would try again only a second later.
    ::listen(svr_sock_, SOMAXCONN);
    return bound;
}

bool GatedHttpServer::process_and_close_socket(socket_t sock)
{
    admit(std::make_unique<HttpConnection>(sock, timeouts()));
    return true;
}

void GatedHttpServer::open()
{
    std::lock_guard lock(mMutex);
    mClosing = false;
    mThreads.emplace_back(&GatedHttpServer::waitForRequests, this);
    for (unsigned i = 0; i < CPPHTTPLIB_THREAD_POOL_COUNT; ++i)
        mThreads.emplace_back(&GatedHttpServer::work, this);
}

void GatedHttpServer::close()
{
    {
        std::lock_guard lock(mMutex);
        mClosing = true;
        // A request still arriving would hold its worker until its deadline.
        for (const int socket : mServing)
            ::shutdown(socket, SHUT_RDWR);
    }
    wake();
    mWorkReady.notify_all();
    for (std::thread &thread : mThreads)
        thread.join();
    mThreads.clear();
    std::lock_guard lock(mMutex);
    mArrivals.clear();
    mReady.clear();
}

void GatedHttpServer::admit(std::unique_ptr<HttpConnection> connection)
{
    {
        std::lock_guard lock(mMutex);
        if (mClosing)
            return;
        mArrivals.push_back(std::move(connection));
    }
    wake();
}

void GatedHttpServer::handOver(std::unique_ptr<HttpConnection> connection)
{
    {
        std::lock_guard lock(mMutex);
        mReady.push_back(std::move(connection));
    }
    mWorkReady.notify_one();
}

void GatedHttpServer::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(mWakeFd, &one, sizeof one);
}

void GatedHttpServer::waitForRequests()
{
    Waiting waiting;
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard lock(mMutex);
            if (mClosing)
                return;
            for (auto &connection : mArrivals) {
                // A served connection may hold the next request already.
                if (connection->hasRequest())
                    mReady.push_back(std::move(connection));
                else
                    waiting.push_back(std::move(connection));
            }
            mArrivals.clear();
        }
        mWorkReady.notify_all();
        closeExcess(waiting);

        polled.assign(1, pollfd{mWakeFd, POLLIN, 0});
        auto next = Clock::time_point::max();
        for (const auto &connection : waiting) {
            polled.push_back(pollfd{connection->socket(), POLLIN, 0});
            next = std::min(next, connection->deadline());
        }
        ::poll(polled.data(), polled.size(), millisecondsUntil(next));
        std::uint64_t wakes = 0;
        [[maybe_unused]] const auto read = ::read(mWakeFd, &wakes, sizeof wakes);

        const auto now = Clock::now();
        Waiting stillWaiting;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            auto &connection = waiting[i];
            const auto arrival = polled[i + 1].revents != 0 ? connection->receive()
                                                            : HttpConnection::Arrival::Partial;
            if (arrival == HttpConnection::Arrival::Request)
                handOver(std::move(connection));
            else if (arrival == HttpConnection::Arrival::Partial && now < connection->deadline())
                stillWaiting.push_back(std::move(connection));
        }
        waiting.swap(stillWaiting);
    }
}

void GatedHttpServer::closeExcess(Waiting &waiting) const
{
    while (waiting.size() > mMaxWaiting) {
        // Kept connections idle after an answer first, then the one that has waited longest
        // for its request. A new connection is not taken for idle: else half-sent requests
        // that fill the limit would shut every new client out.
        const auto kept = [](const auto &connection) {
            return connection->served() > 0 && connection->isIdle();
        };
        const auto victim = std::min_element(
            waiting.begin(), waiting.end(), [&](const auto &left, const auto &right) {
                if (kept(left) != kept(right))
                    return kept(left);
                return left->waitingSince() < right->waitingSince();
            });
        waiting.erase(victim);
    }
}

void GatedHttpServer::work()
{
    for (;;) {
        std::unique_ptr<HttpConnection> connection;
        {
            std::unique_lock lock(mMutex);
            mWorkReady.wait(lock, [this] { return mClosing || !mReady.empty(); });
            if (mClosing)
                return;
            connection = std::move(mReady.front());
            mReady.pop_front();
            mServing.insert(connection->socket());
        }
        const bool goesOn = serve(*connection);
        {
            std::lock_guard lock(mMutex);
            mServing.erase(connection->socket());
        }
        if (goesOn)
            admit(std::move(connection));
    }
}

bool GatedHttpServer::serve(HttpConnection &connection)
{
    connection.beginRequest();
    const bool last = std::size_t(connection.served()) + 1 >= keep_alive_max_count_;
    bool closedByClient = false;
    tAnswerEndsConnection = false;
    if (!process_request(connection, last, closedByClient, nullptr))
        return false;
    if (tAnswerEndsConnection) {
        connection.beginClosing();
        return true;
    }
    if (last || closedByClient)
        return false;
    connection.awaitNext();
    return true;
}

void GatedHttpServer::serveConnection(int socket)
{
    HttpConnection connection(socket, timeouts());
    for (;;) {
        auto arrival =
            connection.hasRequest() ? HttpConnection::Arrival::Request : connection.receive();
        while (arrival == HttpConnection::Arrival::Partial &&
               Clock::now() < connection.deadline()) {
            pollfd polled{socket, POLLIN, 0};
            ::poll(&polled, 1, millisecondsUntil(connection.deadline()));
            arrival = connection.receive();
        }
        if (arrival != HttpConnection::Arrival::Request || !serve(connection))
            return;
    }
}

HttpConnection::Timeouts GatedHttpServer::timeouts() const
{
    return {std::chrono::seconds(keep_alive_timeout_sec_), mRequestTimeout,
            std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
            std::chrono::seconds(write_timeout_sec_) +
                std::chrono::microseconds(write_timeout_usec_)};
}

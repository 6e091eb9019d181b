#include "MhdHttpServer.h"

#include "ForwardedFor.h"
#include "HeaderList.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Room for the files, the database and the connections being served.
std::size_t defaultMaxWaiting()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const rlim_t open = limit.rlim_cur;
    // A limit of 1024 open files allows 896 waiting connections, one of 200 allows 100, and a very
    // high one 65536.
    return std::size_t(std::min<rlim_t>(open > 256 ? open - 128 : open / 2, 65536));
}

// Whether the request's body is of the media type, its parameters aside.
bool bodyIs(const HttpRequest &request, std::string_view type)
{
    const std::string contentType = request.header("Content-Type");
    // "multipart/form-data; boundary=x" is cut to the type's 19 characters before the comparison.
    return HeaderList::sameLetters(std::string_view(contentType).substr(0, type.size()), type);
}

// The time the largest upload takes at 32 KiB/s, a slow uplink's, and a minute at least.
std::chrono::milliseconds defaultMaxBodyTime(std::uint64_t maxUploadBytes)
{
    return std::max<std::chrono::milliseconds>(
        std::chrono::minutes(1), std::chrono::milliseconds(maxUploadBytes * 1000 / (32 * 1024)));
}

// The client's address as numbers, without its port; empty when it is unknown or neither IPv4 nor
// IPv6.
std::string addressOf(MHD_Connection *connection)
{
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[INET6_ADDRSTRLEN] = "";
    if (info && info->client_addr && info->client_addr->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(info->client_addr)->sin_addr,
                    text, sizeof text);
    else if (info && info->client_addr && info->client_addr->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(info->client_addr)->sin6_addr,
                    text, sizeof text);
    return text;
}

// Called once for each header or query argument. Repeated names stay separate entries in the order
// they came, and an argument without a value, which comes as null, gets an empty one. MHD_YES asks
// for the next.
MHD_Result collect(void *fields, MHD_ValueKind, const char *key, const char *value)
{
    static_cast<HttpRequest::Fields *>(fields)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// Only fills in the response; send() must still queue it.
void sendText(HttpResponse &response, int status, std::string text)
{
    response.status = status;
    response.setText(std::move(text));
}

// For a request that cannot wait for its work now: the server is stopping, or the work itself
// asked for more.
void sendUnavailable(HttpResponse &response)
{
    response = HttpResponse();
    response.setHeader("Retry-After", "5");
    sendText(response, 503, "Error: The server is busy. Try again in 5 s.");
}

} // namespace

// What the server knows of a connection: whether it waits for a request, receives its body or
// answers it (from its head on), and since when.
struct MhdHttpServer::Connection
{
    enum class Phase
    {
        Waiting,
        Receiving,
        Answering,
    };
    int socket = -1;
    std::string client; // clientOf() its address
    Phase phase = Phase::Waiting;
    // Since it waits for its current request: its start, or the end of its last answer.
    Clock::time_point since = Clock::now();
    Clock::time_point bodySince;
    std::uint64_t bodyBytes = 0;
    bool answeredBefore = false;
    // It receives the upload of an account whose credentials were found right.
    bool known = false;
    bool closing = false;

    // libmicrohttpd then finds it ended and closes it.
    void shutDown()
    {
        // Callers hold mMutex, which connectionClosed() needs too, so the Connection cannot be
        // deleted meanwhile. The mark keeps watch() and closeExcess() from choosing it again
        // before the daemon has closed it.
        closing = true;
        ::shutdown(socket, SHUT_RDWR);
    }
};

// One request while it arrives and is answered.
struct MhdHttpServer::Exchange
{
    // Decides where takeBody() puts the pieces and how answerWhole() ends the request. None also
    // stands for a request answered at its head.
    enum class Body
    {
        None,
        Form,
        Upload,
    };

    // A request that was cut off still has its post processor; answerWhole() destroys it otherwise
    // and clears the pointer.
    ~Exchange()
    {
        if (post)
            MHD_destroy_post_processor(post);
    }

    Connection *connection = nullptr;
    HttpRequest request;
    Body body = Body::None;
    const Handler *handler = nullptr;
    std::unique_ptr<HttpUploadBody> upload;
    MHD_PostProcessor *post = nullptr;
    bool refused = false; // the upload's receiver wants no more of its body
    bool answered = false;
    // Its answer, given after a wait, could not be queued: the connection ends.
    bool broken = false;
    // It waited at its head, which libmicrohttpd then hands over once more.
    bool headAgain = false;
};

// The daemon's callbacks, which reach the server's private parts.
struct MhdCallbacks
{
    static MHD_Result answer(void *self, MHD_Connection *connection, const char *url,
                             const char *method, const char *version, const char *uploadData,
                             std::size_t *uploadSize, void **state)
    {
        auto &server = *static_cast<MhdHttpServer *>(self);
        auto *exchange = static_cast<MhdHttpServer::Exchange *>(*state);
        if (!exchange) {
            const bool going = server.answerHead(connection, url, method, version, exchange);
            *state = exchange;
            return going ? MHD_YES : MHD_NO;
        }
        if (exchange->broken)
            return MHD_NO;
        if (std::exchange(exchange->headAgain, false) && *uploadSize == 0)
            return MHD_YES;
        if (*uploadSize > 0) {
            // What comes after an answer given at the head is dropped with the connection.
            if (exchange->answered)
                return MHD_NO;
            const std::size_t size = *uploadSize;
            *uploadSize = 0;
            return server.takeBody(*exchange, uploadData, size) ? MHD_YES : MHD_NO;
        }
        if (exchange->answered)
            return MHD_YES;
        return server.answerWhole(connection, *exchange) ? MHD_YES : MHD_NO;
    }

    // Gets the pieces of one part of a multipart body. MHD_NO makes MHD_post_process() fail, which
    // takeBody() records as a refusal.
    static MHD_Result part(void *state, MHD_ValueKind, const char *key, const char *, const char *,
                           const char *, const char *data, std::uint64_t offset, std::size_t size)
    {
        auto &exchange = *static_cast<MhdHttpServer::Exchange *>(state);
        // The offset counts within the part, so 0 marks its first piece. An empty part comes with
        // offset 0 and size 0: it begins, but nothing is received.
        if (offset == 0 && !exchange.upload->partBegins(key ? key : ""))
            return MHD_NO;
        if (size > 0 && !exchange.upload->received({data, size}))
            return MHD_NO;
        return MHD_YES;
    }

    // Runs when a request is over, whether it was answered or broken off.
    static void completed(void *self, MHD_Connection *, void **state, MHD_RequestTerminationCode)
    {
        auto *exchange = static_cast<MhdHttpServer::Exchange *>(*state);
        *state = nullptr;
        if (!exchange)
            return;
        auto &server = *static_cast<MhdHttpServer *>(self);
        {
            // On a kept-alive connection the time for the next head starts now, not when the
            // connection opened.
            std::lock_guard lock(server.mMutex);
            exchange->connection->phase = MhdHttpServer::Connection::Phase::Waiting;
            exchange->connection->since = Clock::now();
            exchange->connection->answeredBefore = true;
        }
        // Outside the lock, because this also runs the destructor of an upload's receiver.
        delete exchange;
    }

    static void connectionChanged(void *self, MHD_Connection *connection, void **socketState,
                                  MHD_ConnectionNotificationCode how)
    {
        auto &server = *static_cast<MhdHttpServer *>(self);
        if (how == MHD_CONNECTION_NOTIFY_STARTED) {
            auto *state = new MhdHttpServer::Connection;
            const auto *info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            state->socket = info ? info->connect_fd : -1;
            const auto *address =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            state->client = MhdHttpServer::clientOf(address ? address->client_addr : nullptr);
            // Without it each answer after the first on a kept-alive connection waits for the
            // client's delayed acknowledgement.
            const int on = 1;
            ::setsockopt(state->socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            *socketState = state;
            server.connectionStarted(state);
        } else {
            auto *state = static_cast<MhdHttpServer::Connection *>(*socketState);
            *socketState = nullptr;
            if (state)
                server.connectionClosed(state);
            delete state;
        }
    }
};

MhdHttpServer::MhdHttpServer(Settings settings) : mSettings(settings)
{
    if (mSettings.maxWaiting == 0)
        mSettings.maxWaiting = defaultMaxWaiting();
    if (mSettings.maxBodyTime <= std::chrono::milliseconds::zero())
        mSettings.maxBodyTime = defaultMaxBodyTime(mSettings.maxUploadBytes);
}

std::string MhdHttpServer::clientOf(const sockaddr *address)
{
    if (address && address->sa_family == AF_INET) {
        const auto &bytes = reinterpret_cast<const sockaddr_in *>(address)->sin_addr;
        return std::string(reinterpret_cast<const char *>(&bytes), 4);
    }
    if (address && address->sa_family == AF_INET6) {
        const auto &bytes = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        const auto *first = reinterpret_cast<const char *>(bytes.s6_addr);
        // Four bytes for IPv4, eight for a /64: the two never meet.
        return IN6_IS_ADDR_V4MAPPED(&bytes) ? std::string(first + 12, 4) : std::string(first, 8);
    }
    return {};
}

MhdHttpServer::~MhdHttpServer()
{
    // The daemon's callbacks use the mutex, the maps and the handlers, so its threads must end
    // before the members are destroyed. A listening socket is left to close only when no daemon
    // took it over.
    shutDown();
    if (mListener >= 0)
        ::close(mListener);
}

// A path given twice keeps the later handler.
void MhdHttpServer::get(std::string path, Handler handler)
{
    mGets[std::move(path)] = std::move(handler);
}

void MhdHttpServer::post(std::string path, Handler handler)
{
    mPosts[std::move(path)] = std::move(handler);
}

// For a path that is also in mPosts, the upload wins, as answerHead() looks here first.
void MhdHttpServer::upload(std::string path, UploadHandler handler)
{
    mUploads[std::move(path)] = std::move(handler);
}

void MhdHttpServer::setDefaultHeader(std::string name, std::string value)
{
    // Added, not replaced: a name given twice is sent twice.
    mDefaultHeaders.emplace_back(std::move(name), std::move(value));
}

// Tries the host's addresses in the order of the lookup and keeps the first that can listen, so a
// name with several addresses is served on one of them.
std::optional<int> MhdHttpServer::bind(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return std::nullopt;
    // Frees the list on each way out of the function.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo *address = found; address; address = address->ai_next) {
        const int listener =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (listener < 0)
            continue;
        // Lets a restarted server bind its port while old connections linger in TIME_WAIT.
        const int on = 1;
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(listener, address->ai_addr, address->ai_addrlen) == 0 &&
            ::listen(listener, SOMAXCONN) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length) == 0) {
            mListener = listener;
            // Asked of the socket rather than taken from the argument, which may be 0. The port is
            // in network byte order in both address forms.
            return ntohs(bound.ss_family == AF_INET6
                             ? reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port
                             : reinterpret_cast<const sockaddr_in &>(bound).sin_port);
        }
        ::close(listener);
    }
    return std::nullopt;
}

void MhdHttpServer::run()
{
    {
        std::lock_guard lock(mMutex);
        // A stop() that came first is not lost. Nothing resets mStopped, so a stopped server does
        // not run again.
        if (mStopped || mListener < 0)
            return;
    }
    MHD_Daemon *daemon = startDaemon(mListener);
    // The daemon owns the socket now.
    mListener = -1;
    {
        std::lock_guard lock(mMutex);
        mDaemon = daemon;
    }
    mWatcher = std::jthread([this](std::stop_token stop) { watch(stop); });
    std::unique_lock lock(mMutex);
    // The condition also wakes for closed connections and for the watcher, so mStopped is checked
    // each time.
    mChanged.wait(lock, [this] { return mStopped; });
    // shutDown() locks mMutex itself and joins the watcher, which needs it as well; keeping it
    // would deadlock.
    lock.unlock();
    shutDown();
}

// Only sets the flag and leaves the joining of threads to run(), so a handler on a daemon thread
// may call it.
void MhdHttpServer::stop()
{
    {
        std::lock_guard lock(mMutex);
        mStopped = true;
    }
    mChanged.notify_all();
}

MHD_Daemon *MhdHttpServer::startDaemon(int listener)
{
    const unsigned timeout = unsigned(std::max<std::int64_t>(
        5, std::chrono::ceil<std::chrono::seconds>(mSettings.requestTimeout).count()));
    const bool threaded = listener >= 0;
    unsigned flags =
        (threaded ? MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC : MHD_USE_NO_LISTEN_SOCKET) |
        MHD_ALLOW_SUSPEND_RESUME;
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_CONNECTION_LIMIT,
         std::intptr_t(std::min<std::size_t>(mSettings.maxWaiting + 64, 1u << 20)), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, timeout, nullptr},
        // A request's head, and what is read ahead of its body, fit in it; the pool of each
        // connection is cleared when it comes, so it is not larger than it needs to be.
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32 * 1024, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED,
         std::intptr_t(reinterpret_cast<void *>(&MhdCallbacks::completed)), this},
        {MHD_OPTION_NOTIFY_CONNECTION,
         std::intptr_t(reinterpret_cast<void *>(&MhdCallbacks::connectionChanged)), this},
    };
    if (threaded) {
        options.push_back({MHD_OPTION_LISTEN_SOCKET, listener, nullptr});
        options.push_back({MHD_OPTION_THREAD_POOL_SIZE, mSettings.threads, nullptr});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    MHD_Daemon *daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &MhdCallbacks::answer, this,
                                          MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!daemon)
        throw std::runtime_error("the HTTP server cannot start");
    return daemon;
}

void MhdHttpServer::shutDown()
{
    MHD_Daemon *daemon = nullptr;
    {
        // A suspended connection would be lost with the daemon: their work is let finish, and
        // new waits are answered at once.
        std::unique_lock lock(mMutex);
        mStopping = true;
        mChanged.wait(lock, [this] { return mAwaiting == 0; });
        std::swap(daemon, mDaemon);
    }
    if (mWatcher.joinable()) {
        mWatcher.request_stop();
        mChanged.notify_all();
        mWatcher.join();
    }
    if (daemon)
        MHD_stop_daemon(daemon);
    if (mDirect)
        MHD_stop_daemon(std::exchange(mDirect, nullptr));
}

void MhdHttpServer::serveConnection(int socket)
{
    // Made at the first call and kept for later ones until shutDown().
    if (!mDirect)
        mDirect = startDaemon(-1);
    {
        // Listed before the daemon gets the socket, so that connectionClosed() finds it however
        // soon it closes.
        std::lock_guard lock(mMutex);
        mServed.insert(socket);
    }
    // The socket may have no internet address of its own, so its requests count as coming from
    // 127.0.0.1.
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (MHD_add_connection(mDirect, socket, reinterpret_cast<const sockaddr *>(&loopback),
                           sizeof loopback) != MHD_YES) {
        std::lock_guard lock(mMutex);
        mServed.erase(socket);
        return;
    }
    // The daemon's work on this thread, until the connection is closed or past its deadline
    // (the same for all that it is to receive, as nothing watches it here).
    const auto deadline = Clock::now() + 2 * mSettings.requestTimeout;
    for (;;) {
        // Waits at most 10 ms for the socket. It must come before the lock, as the callbacks it
        // runs take the same mutex.
        MHD_run_wait(mDirect, 10);
        std::lock_guard lock(mMutex);
        if (!mServed.contains(socket))
            return;
        // The shutdown does not end the loop: the daemon must still notice it and call
        // connectionClosed(), which removes the socket from mServed.
        if (Clock::now() >= deadline)
            ::shutdown(socket, SHUT_RDWR);
    }
}

bool MhdHttpServer::answerHead(MHD_Connection *connection, const char *url, const char *method,
                               const char *version, Exchange *&exchange)
{
    auto *state = static_cast<Connection *>(
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
    {
        // While its head is checked (an account's password too), the wait is the server's.
        std::lock_guard lock(mMutex);
        state->phase = Connection::Phase::Answering;
        state->bodyBytes = 0;
        state->known = false;
    }
    exchange = new Exchange;
    exchange->connection = state;
    HttpRequest &request = exchange->request;
    request.method = method;
    request.path = url;
    request.version = version ? version : "";
    // Every header line, those of a name given twice too.
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &collect, &request.headers);
    request.remoteAddress =
        ForwardedFor::clientAddress(request, addressOf(connection), mSettings.trustedProxies);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collect, &request.arguments);

    HttpResponse response;
    if (const auto fault = request.framingFault()) {
        // Nothing after this head can be told apart from a next request: the connection ends.
        sendText(response, 400, *fault);
        response.setHeader("Connection", "close");
        return send(connection, *exchange, std::move(response));
    }
    const std::string encoding = request.header("Content-Encoding");
    // The application never compresses what it sends; a compressed body would grow past
    // every limit once inflated.
    if (!encoding.empty() && encoding != "identity") {
        sendText(response, 415, "Error: Compressed request bodies are not accepted.");
        return send(connection, *exchange, std::move(response));
    }
    const bool chunked = request.hasHeader("Transfer-Encoding");
    const bool announced = request.hasHeader("Content-Length");
    const std::uint64_t length =
        std::strtoull(request.header("Content-Length").c_str(), nullptr, 10);
    // Answered once the request has ended: an answer queued at its head closes the connection
    // after it, as the request's body may be unread.
    if (request.method == "GET" || request.method == "HEAD") {
        const auto found = mGets.find(request.path);
        exchange->handler = found != mGets.end() ? &found->second : &mNotFound;
        receiveBody(*state, false);
        return true;
    }
    if (request.method == "POST") {
        if (const auto found = mUploads.find(request.path); found != mUploads.end()) {
            if (!chunked && !announced) {
                sendText(response, 411, "Error: The request needs a Content-Length.");
                return send(connection, *exchange, std::move(response));
            }
            if (announced && length > mSettings.maxUploadBytes) {
                sendText(response, 413, "Error: Recording too large.");
                return send(connection, *exchange, std::move(response));
            }
            return openUpload(connection, *exchange, found->second);
        }
        if (const auto found = mPosts.find(request.path); found != mPosts.end()) {
            // A form is read whole into memory: it must say how long it is, and be short.
            if (chunked || !announced) {
                sendText(response, 411, "Error: The request needs a Content-Length.");
                return send(connection, *exchange, std::move(response));
            }
            if (length > mSettings.maxFormBytes) {
                sendText(response, 413, "Error: The request is too large.");
                return send(connection, *exchange, std::move(response));
            }
            exchange->body = Exchange::Body::Form;
            exchange->handler = &found->second;
            receiveBody(*state, false);
            return true;
        }
    }
    if (handle(mNotFound, request, response))
        sendUnavailable(response);
    return send(connection, *exchange, std::move(response));
}

bool MhdHttpServer::openUpload(MHD_Connection *connection, Exchange &exchange,
                               const UploadHandler &handler, bool again)
{
    HttpResponse response;
    try {
        exchange.upload = handler(exchange.request, response);
    } catch (HttpWait &wait) {
        if (!again) {
            exchange.headAgain = true;
            return await(connection, exchange, std::move(wait),
                         [this, connection, &exchange, &handler] {
                             exchange.broken = !openUpload(connection, exchange, handler, true);
                         });
        }
        sendUnavailable(response);
    } catch (...) {
        response = HttpResponse();
        mFailure(std::current_exception(), response);
    }
    if (!exchange.upload)
        return send(connection, exchange, std::move(response));
    exchange.body = Exchange::Body::Upload;
    if (bodyIs(exchange.request, "multipart/form-data")) {
        exchange.post =
            MHD_create_post_processor(connection, 64 * 1024, &MhdCallbacks::part, &exchange);
        if (!exchange.post) {
            exchange.upload.reset();
            sendText(response, 400, "Error: The upload did not arrive whole.");
            return send(connection, exchange, std::move(response));
        }
    }
    // Its account's credentials were found right.
    receiveBody(*exchange.connection, true);
    return true;
}

bool MhdHttpServer::await(MHD_Connection *connection, Exchange &exchange, HttpWait wait,
                          std::function<void()> again)
{
    bool stopping = false;
    {
        std::lock_guard lock(mMutex);
        stopping = mStopping;
        if (!stopping) {
            ++mAwaiting;
            // The wait is the server's: no deadline of the client's runs meanwhile.
            exchange.connection->phase = Connection::Phase::Answering;
        }
    }
    if (stopping) {
        HttpResponse response;
        sendUnavailable(response);
        return send(connection, exchange, std::move(response));
    }
    // Before the work starts, as it may end at once; an answer may be queued while suspended.
    MHD_suspend_connection(connection);
    wait.start([this, connection, &exchange, again = std::move(again)](std::any found) {
        exchange.request.waited = std::move(found);
        again();
        MHD_resume_connection(connection);
        {
            std::lock_guard lock(mMutex);
            --mAwaiting;
        }
        mChanged.notify_all();
    });
    return true;
}

void MhdHttpServer::receiveBody(Connection &connection, bool known)
{
    std::lock_guard lock(mMutex);
    connection.phase = Connection::Phase::Receiving;
    connection.bodySince = Clock::now();
    connection.known = known;
}

bool MhdHttpServer::takeBody(Exchange &exchange, const char *data, std::size_t size)
{
    {
        std::lock_guard lock(mMutex);
        // Dropped bytes count too, so a refused upload that is still being read keeps its later
        // deadline.
        exchange.connection->bodyBytes += size;
    }
    if (exchange.body == Exchange::Body::Form) {
        exchange.request.body.append(data, size);
        // Holds the limit on what has really arrived, whatever the head announced.
        return exchange.request.body.size() <= mSettings.maxFormBytes;
    }
    // Swallows the rest of a refused body, or a body sent with a GET, so that the request can
    // reach its end and be answered.
    if (exchange.body != Exchange::Body::Upload || exchange.refused)
        return true;
    exchange.refused = exchange.post ? MHD_post_process(exchange.post, data, size) != MHD_YES
                                     : !exchange.upload->received({data, size});
    // Past a limit, or not to be stored: a body of an announced length, which is bounded, is
    // read to its end and answered; a chunked one has no end that the server could wait for,
    // and its connection ends without an answer (none can be given before the end of a body).
    return !exchange.refused || !exchange.request.hasHeader("Transfer-Encoding");
}

bool MhdHttpServer::answerWhole(MHD_Connection *connection, Exchange &exchange, bool again)
{
    HttpResponse response;
    if (exchange.body == Exchange::Body::Upload) {
        bool whole = !exchange.refused;
        if (exchange.post) {
            // Without its closing boundary the body is not whole.
            whole = MHD_destroy_post_processor(exchange.post) == MHD_YES && whole;
            exchange.post = nullptr;
        }
        try {
            exchange.upload->finish(whole, response);
        } catch (...) {
            response = HttpResponse();
            mFailure(std::current_exception(), response);
        }
    } else {
        if (!again && exchange.body == Exchange::Body::Form &&
            bodyIs(exchange.request, "application/x-www-form-urlencoded")) {
            for (auto &field : HttpRequest::formFields(exchange.request.body))
                exchange.request.arguments.push_back(std::move(field));
        }
        auto wait =
            handle(exchange.handler ? *exchange.handler : mNotFound, exchange.request, response);
        if (wait && !again)
            return await(connection, exchange, std::move(*wait), [this, connection, &exchange] {
                exchange.broken = !answerWhole(connection, exchange, true);
            });
        if (wait)
            sendUnavailable(response);
    }
    return send(connection, exchange, std::move(response));
}

std::optional<HttpWait> MhdHttpServer::handle(const Handler &handler, const HttpRequest &request,
                                              HttpResponse &response)
{
    try {
        handler(request, response);
    } catch (HttpWait &wait) {
        response = HttpResponse();
        return std::move(wait);
    } catch (...) {
        response = HttpResponse();
        mFailure(std::current_exception(), response);
    }
    return std::nullopt;
}

bool MhdHttpServer::send(MHD_Connection *connection, Exchange &exchange, HttpResponse response)
{
    {
        std::lock_guard lock(mMutex);
        exchange.connection->phase = Connection::Phase::Answering;
    }
    exchange.answered = true;
    MHD_Response *answer = nullptr;
    if (response.file) {
        // A copy of the handler's descriptor, which libmicrohttpd closes when it is done.
        const int file =
            response.file->file ? ::fcntl(response.file->file->get(), F_DUPFD_CLOEXEC, 0) : -1;
        if (file >= 0)
            answer = MHD_create_response_from_fd_at_offset64(response.file->length, file,
                                                             response.file->offset);
        if (!answer && file >= 0)
            ::close(file);
        if (!answer) {
            response.headers.clear();
            sendText(response, 404, "Error: Recording not found.");
        }
    }
    if (!answer)
        answer = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                                 MHD_RESPMEM_MUST_COPY);
    if (!answer)
        return false;
    for (const auto &[name, value] : mDefaultHeaders)
        MHD_add_response_header(answer, name.c_str(), value.c_str());
    for (const auto &[name, value] : response.headers)
        MHD_add_response_header(answer, name.c_str(), value.c_str());
    if (!response.contentType.empty())
        MHD_add_response_header(answer, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(response.status), answer);
    MHD_destroy_response(answer);
    return queued == MHD_YES;
}

void MhdHttpServer::connectionStarted(Connection *connection)
{
    std::lock_guard lock(mMutex);
    mConnections.insert(connection);
    if (++mClientConnections[connection->client] > mSettings.maxPerClient &&
        mSettings.maxPerClient > 0)
        closeOverShare(connection);
    closeExcess();
}

void MhdHttpServer::connectionClosed(Connection *connection)
{
    {
        std::lock_guard lock(mMutex);
        mConnections.erase(connection);
        const auto count = mClientConnections.find(connection->client);
        if (count != mClientConnections.end() && --count->second == 0)
            mClientConnections.erase(count);
        if (mServed.erase(connection->socket) == 0)
            return;
    }
    mChanged.notify_all();
}

void MhdHttpServer::closeOverShare(Connection *connection)
{
    // Those closed already are counted until libmicrohttpd has let them go.
    std::size_t open = 0;
    Connection *idle = nullptr;
    for (Connection *other : mConnections) {
        if (other->closing || other->client != connection->client)
            continue;
        ++open;
        if (other != connection && other->phase == Connection::Phase::Waiting &&
            other->answeredBefore && (!idle || other->since < idle->since))
            idle = other;
    }
    if (open > mSettings.maxPerClient)
        (idle ? idle : connection)->shutDown();
}

void MhdHttpServer::watch(std::stop_token stop)
{
    std::unique_lock lock(mMutex);
    while (!stop.stop_requested()) {
        const auto now = Clock::now();
        for (Connection *connection : mConnections) {
            if (connection->closing || connection->phase == Connection::Phase::Answering)
                continue;
            // The head within the request timeout; then the body at 1 KiB/s on average, and
            // within the body's time limit however much of it came early.
            auto deadline = connection->since + mSettings.requestTimeout;
            if (connection->phase == Connection::Phase::Receiving)
                deadline =
                    std::min(connection->bodySince + mSettings.requestTimeout +
                                 std::chrono::milliseconds(connection->bodyBytes * 1000 / 1024),
                             connection->bodySince + mSettings.maxBodyTime);
            if (now >= deadline)
                connection->shutDown();
        }
        closeExcess();
        mChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void MhdHttpServer::closeExcess()
{
    // Called for every new connection: no look at each of them while there is room.
    if (mConnections.size() <= mSettings.maxWaiting)
        return;
    // Those that wait for a request or receive one; an answer on its way is let finish.
    std::vector<Connection *> held;
    for (Connection *connection : mConnections) {
        if (!connection->closing && connection->phase != Connection::Phase::Answering)
            held.push_back(connection);
    }
    if (held.size() <= mSettings.maxWaiting)
        return;
    // Idle after an answer first (its client opens another at no cost), then the heads and
    // bodies of strangers, longest waiting first, and the uploads of accounts last.
    const auto rank = [](const Connection *connection) {
        if (connection->phase == Connection::Phase::Waiting)
            return connection->answeredBefore ? 0 : 1;
        return connection->known ? 2 : 1;
    };
    const auto excess = std::ptrdiff_t(held.size() - mSettings.maxWaiting);
    std::nth_element(held.begin(), held.begin() + excess - 1, held.end(),
                     [&rank](const Connection *a, const Connection *b) {
                         const int rankA = rank(a);
                         const int rankB = rank(b);
                         return rankA != rankB ? rankA < rankB : a->since < b->since;
                     });
    for (std::ptrdiff_t i = 0; i < excess; ++i)
        held[std::size_t(i)]->shutDown();
}

#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "HttpUploadBody.h"
#include "HttpWait.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;
struct sockaddr;

// kwibbel-server's HTTP server on libmicrohttpd: its threads wait on every connection with
// epoll, so a client that sends or reads slowly holds no thread, and a handler runs once its
// request is whole (a form's body too; an upload's body goes to its HttpUploadBody as it
// arrives). A head that frames its body in any way but one (see HttpRequest::framingFault) is
// answered 400 and its connection closed, before a body is read or a handler runs. Each
// request must arrive by a deadline that a trickle of bytes does not push back: its head
// within the request timeout, a body at 1 KiB/s on average after that, and never later than
// the body's time limit. When more connections wait for or receive a request than allowed,
// those idle after an answer are closed first, then the ones of strangers that have waited
// longest, and the uploads of accounts last, so that a new client always gets in; no client
// (an IPv4 address, an IPv6 /64) may hold more than its share of connections. A handler that
// waits for work elsewhere (HttpWait) has its connection suspended meanwhile, so that no
// connection thread waits with it; its answer is 503 once the server is stopping.
class MhdHttpServer
{
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponse &)>;
    // An upload's head: its receiver, or nothing with the answer in the response.
    using UploadHandler =
        std::function<std::unique_ptr<HttpUploadBody>(const HttpRequest &, HttpResponse &)>;
    using FailureHandler = std::function<void(std::exception_ptr, HttpResponse &)>;

    struct Settings
    {
        std::chrono::milliseconds requestTimeout{10000};
        // The most connections waiting for a request; 0: as many as the open-file limit allows.
        std::size_t maxWaiting = 0;
        // The largest body of a request other than an upload, and of an upload (whose receiver
        // counts its bytes as they come; this is the bound of an announced length).
        std::uint64_t maxFormBytes = 64 * 1024;
        std::uint64_t maxUploadBytes = 100 * 1024 * 1024;
        // The longest a body may take after its head, however fast it began; 0: as long as
        // the largest upload takes at 32 KiB/s, a minute at least.
        std::chrono::milliseconds maxBodyTime{0};
        // The most connections of one client; 0: no limit.
        std::size_t maxPerClient = 32;
        // The proxies whose X-Forwarded-For or Forwarded header tells a request's client
        // (ForwardedFor::normalAddress() texts); the connection limits count their peers.
        std::vector<std::string> trustedProxies;
        unsigned threads = 8;
    };

    // The part of a client's address that counts as one client: an IPv4 address (also as an
    // IPv6-mapped one), or the /64 network of an IPv6 address, a subscriber's usual share.
    // Empty for other kinds of address.
    static std::string clientOf(const sockaddr *address);

    explicit MhdHttpServer(Settings settings);
    ~MhdHttpServer();
    MhdHttpServer(const MhdHttpServer &) = delete;
    MhdHttpServer &operator=(const MhdHttpServer &) = delete;

    // GET (and HEAD) and POST of a path; POST of an upload's path.
    void get(std::string path, Handler handler);
    void post(std::string path, Handler handler);
    void upload(std::string path, UploadHandler handler);
    // For the paths that nobody answers, and for a handler that threw.
    void setNotFound(Handler handler) { mNotFound = std::move(handler); }
    void setFailure(FailureHandler handler) { mFailure = std::move(handler); }
    // A header of every answer.
    void setDefaultHeader(std::string name, std::string value);

    // Binds the listening socket, port 0 to any free port; the port bound, or nothing.
    std::optional<int> bind(const std::string &host, int port);
    // Serves until stop() (from any thread, also before run() began).
    void run();
    void stop();
    // Serves the requests of one connected socket until it ends, and closes it (the fuzz
    // target's way in); the listening socket need not be bound. The peer must read the answers
    // meanwhile: a local socket that is full cannot be shut down to end the wait.
    void serveConnection(int socket);

private:
    struct Connection;
    struct Exchange;
    friend struct MhdCallbacks;

    // A daemon with threads of its own on the listening socket, or one without either that
    // the caller runs.
    MHD_Daemon *startDaemon(int listener);
    void shutDown();
    // The calls of the daemon for a request: its head, then pieces of its body, then its end.
    bool answerHead(MHD_Connection *connection, const char *url, const char *method,
                    const char *version, Exchange *&exchange);
    // The head is taken: its body is to be received, known: an account's upload.
    void receiveBody(Connection &connection, bool known);
    // False when the connection is to end: the body went past a limit or is not wanted.
    bool takeBody(Exchange &exchange, const char *data, std::size_t size);
    // again: the handler runs a second time, after the work it waited for.
    bool answerWhole(MHD_Connection *connection, Exchange &exchange, bool again = false);
    // The upload's handler for its head: whether its body is to be received or its answer
    // given (false: the answer could not be queued).
    bool openUpload(MHD_Connection *connection, Exchange &exchange, const UploadHandler &handler,
                    bool again = false);
    bool send(MHD_Connection *connection, Exchange &exchange, HttpResponse response);
    // The work a handler waits for, when it throws HttpWait.
    std::optional<HttpWait> handle(const Handler &handler, const HttpRequest &request,
                                   HttpResponse &response);
    // Suspends the connection while the work runs; then again() answers, on the work's thread.
    bool await(MHD_Connection *connection, Exchange &exchange, HttpWait wait,
               std::function<void()> again);
    void connectionStarted(Connection *connection);
    void connectionClosed(Connection *connection);
    // Closes a connection past the share of its client: one of its idle ones, else itself.
    void closeOverShare(Connection *connection);
    // Closes the connections past their deadlines, and past the most that may wait.
    void watch(std::stop_token stop);
    void closeExcess();

    Settings mSettings;
    std::map<std::string, Handler> mGets;
    std::map<std::string, Handler> mPosts;
    std::map<std::string, UploadHandler> mUploads;
    Handler mNotFound;
    FailureHandler mFailure;
    std::vector<std::pair<std::string, std::string>> mDefaultHeaders;

    int mListener = -1;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStopped = false;
    // Requests suspended while they wait for work elsewhere; none may be when the daemon stops.
    std::size_t mAwaiting = 0;
    bool mStopping = false;
    MHD_Daemon *mDaemon = nullptr;
    // The one that serveConnection() runs on the calling thread.
    MHD_Daemon *mDirect = nullptr;
    std::set<Connection *> mConnections;
    // The connections of each client (clientOf()).
    std::map<std::string, std::size_t> mClientConnections;
    // The sockets that serveConnection() waits to see closed.
    std::set<int> mServed;
    std::jthread mWatcher;
};

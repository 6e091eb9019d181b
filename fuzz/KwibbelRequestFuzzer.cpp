// kwibbel-server's handling of whatever arrives on a connection: the request line and query,
// headers, form and multipart bodies, chunked bodies, several requests in a row.
#include "KwibbelServer.h"
#include "SqliteStore.h"

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <span>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The client's end of each input's connection, on a thread of its own: it sends the input and
// reads the answers while the server writes them, as a few dozen pipelined requests fill a
// socket's buffer and the server would wait to write the rest. One thread for all inputs, as a
// thread for each costs more than the input.
class Client
{
public:
    Client() : mThread([this](std::stop_token stop) { run(stop); }) {}
    ~Client()
    {
        mThread.request_stop();
        mStart.release();
    }

    void begin(int socket, std::span<const uint8_t> input)
    {
        mSocket = socket;
        mInput = input;
        mStart.release();
    }
    // Waits until the server has closed its end.
    void end() { mDone.acquire(); }

private:
    void run(const std::stop_token &stop)
    {
        for (;;) {
            mStart.acquire();
            if (stop.stop_requested())
                return;
            // The server may close its end before it has read all: no SIGPIPE for that.
            for (std::size_t sent = 0; sent < mInput.size();) {
                const ssize_t written =
                    ::send(mSocket, mInput.data() + sent, mInput.size() - sent, MSG_NOSIGNAL);
                if (written <= 0)
                    break;
                sent += std::size_t(written);
            }
            ::shutdown(mSocket, SHUT_WR);
            char answer[4096];
            while (::read(mSocket, answer, sizeof answer) > 0) {
            }
            mDone.release();
        }
    }

    int mSocket = -1;
    std::span<const uint8_t> mInput;
    std::binary_semaphore mStart{0};
    std::binary_semaphore mDone{0};
    std::jthread mThread;
};

struct Fixture
{
    Fixture()
    {
        // In TMPDIR, which the fuzz runs make a folder that they remove.
        std::string folder =
            (std::filesystem::temp_directory_path() / "omvo-fuzz-kwibbel.XXXXXX").string();
        dataDir = ::mkdtemp(folder.data());
        KwibbelStore::Limits limits;
        limits.maxUploadBytes = 256 * 1024;
        limits.maxParts = 20;
        // Inputs log in by the thousand; at the interactive cost each would take 50 ms.
        limits.hashOperations = crypto_pwhash_OPSLIMIT_MIN;
        limits.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
        store = std::make_unique<SqliteStore>(dataDir, limits);
        store->addUser("alice", "secret");
        KwibbelServer::Config config;
        config.requestTimeout = std::chrono::milliseconds(200);
        // Wrong logins are what the fuzzer sends most; a throttle would only make it wait.
        config.loginThrottle.delay = std::chrono::milliseconds(0);
        config.loginThrottle.failures = 1 << 30;
        server = std::make_unique<KwibbelServer>(*store, config);
        std::atexit([] { std::filesystem::remove_all(fixture().dataDir); });
    }
    static Fixture &fixture();

    std::filesystem::path dataDir;
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<KwibbelServer> server;
    Client client;
};

Fixture &Fixture::fixture()
{
    static Fixture instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fixture &fixture = Fixture::fixture();
    int ends[2];
    if (size > 128 * 1024 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    fixture.client.begin(ends[0], {data, size});
    fixture.server->serveConnection(ends[1]);
    fixture.client.end();
    ::close(ends[0]);
    return 0;
}

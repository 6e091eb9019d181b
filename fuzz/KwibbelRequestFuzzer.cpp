// kwibbel-server's handling of whatever arrives on a connection: the request line and query,
// headers, form and multipart bodies, chunked bodies, several requests in a row.
#include "KwibbelServer.h"
#include "SqliteStore.h"
#include "WriteAll.h"

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
    // The whole input is in the socket before the server reads; the answers fit its buffer.
    writeAll(ends[0], data, size);
    ::shutdown(ends[0], SHUT_WR);
    fixture.server->serveConnection(ends[1]);
    char answer[4096];
    while (::read(ends[0], answer, sizeof answer) > 0) {
    }
    ::close(ends[0]);
    return 0;
}

// kwibbel-server under load on loopback, as a team's clients would load it: the first logins
// of 32 accounts at once (each a password hash to check); then logins, whole uploads of 100 KB
// and the parts of takes (16 KB, about a second of speech each) per second, with 1, 8 and 32
// clients at once, each on a kept-alive connection of its own; then the 99th percentile of a
// plain request's time while 500 idle connections are held open.
//
//     ./build/bench/bench_kwibbel_load [SECONDS]
//     tests/support/with-postgres build/bench/bench_kwibbel_load [SECONDS]
//
//     ./build/bench/bench_kwibbel_load flood [SECONDS]
//
//     tests/support/with-postgres build/bench/bench_kwibbel_load capped [SECONDS]
//
// The second form measures a plain page's time while 250 other addresses (127.0.0.2 to
// 127.0.0.251) send logins with wrong passwords as fast as they are answered, for SECONDS
// (default 20), against one instance on SQLite with its usual login limits.
//
// The third caps each instance at a quarter of a core (a cgroup v1 cpu controller's
// cpu.cfs_quota_us, which needs /sys/fs/cgroup/cpu to be writable; skipped where it is not),
// so that the instances, not PostgreSQL or the clients, run out; it measures uploads and parts
// per second of one and of two capped instances on one database, and the CPU time per 1,000
// requests of each instance (with its waveform decoders), of PostgreSQL and of the clients.
//
// SECONDS (default 5) is how long each figure is measured. Measured are one instance on SQLite,
// and under with-postgres also one instance on PostgreSQL and two on one database, the clients
// spread over them in turn as a balancer spreads connections. OMVO_KWIBBEL_SERVER names
// another kwibbel-server program to measure (an older build, to compare).
#include "KwibbelServerProcess.h"
#include "RawConnection.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kEndpoint = "/omvomonitorserver/go.aspx";
constexpr const char *kPassword = "load-password";

struct Account
{
    std::string name;
    std::string userId;
};

// The ports of the instances that serve as one server.
using Ports = std::vector<int>;

std::unique_ptr<httplib::Client> clientOf(int port, const Account &account)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_keep_alive(true);
    // As libcurl, the application's client, sends.
    client->set_tcp_nodelay(true);
    client->set_read_timeout(60);
    client->set_basic_auth(account.name.c_str(), kPassword);
    return client;
}

// One client's work: one request, true when it was answered as it should be.
using Work = std::function<bool(httplib::Client &client, const Account &account)>;

// Requests per second of clients running work at once for the given time; failures abort.
double rate(const Ports &ports, const std::vector<Account> &accounts, int clients,
            std::chrono::seconds length, const Work &work)
{
    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    const auto end = Clock::now() + length;
    const auto start = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < clients; ++i) {
            threads.emplace_back([&, i] {
                const Account &account = accounts[std::size_t(i) % accounts.size()];
                const auto client = clientOf(ports[std::size_t(i) % ports.size()], account);
                while (Clock::now() < end) {
                    if (work(*client, account))
                        ++done;
                    else
                        ++failed;
                }
            });
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed > 0)
        std::fprintf(stderr, "  (%ld requests failed)\n", failed.load());
    return double(done) / seconds;
}

bool login(httplib::Client &client, const Account &account)
{
    const auto reply = client.Get(std::string(kEndpoint) + "?mode=get_user&login=" + account.name +
                                  "&password=" + kPassword);
    return reply && reply->body == account.userId;
}

bool isLink(const httplib::Result &reply)
{
    return reply && reply->body.find("/rec.aspx?id=") != std::string::npos;
}

bool wholeUpload(httplib::Client &client, const Account &account)
{
    static const std::string file(100 * 1000, 'x');
    return isLink(
        client.Post(std::string(kEndpoint) + "?mode=upl_rec&duration=6&userid=" + account.userId,
                    httplib::MultipartFormDataItems{
                        {"sendfile", file, "take.mp3", "application/octet-stream"}}));
}

// The parts of takes of 10 parts each; a request is one part.
Work partUploads()
{
    return [](httplib::Client &client, const Account &account) {
        static const std::string part(16 * 1000, 'p');
        thread_local std::string guid;
        thread_local int num = 0;
        if (num == 0)
            guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        std::string query = std::string(kEndpoint) +
                            "?mode=upl_rec_part&filename=take.mp3&guid=" + guid +
                            "&num=" + std::to_string(num);
        if (num == 0)
            query += "&UserID=" + account.userId;
        const bool last = num == 9;
        if (last)
            query += "&status=last&duration=10";
        const auto reply =
            client.Post(query, httplib::MultipartFormDataItems{
                                   {"sendfile", part, "take.mp3", "application/octet-stream"}});
        num = last ? 0 : num + 1;
        return last ? isLink(reply) : reply && reply->body == "OK";
    };
}

// The 99th percentile and the longest time of plain requests, in milliseconds, while idle
// connections are held.
std::pair<double, double> latencyWithIdle(const Ports &ports, int idleCount, int requests)
{
    // From addresses of their own, 20 a piece: within each address's share of connections.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < idleCount; ++i) {
        const std::string from = "127.0.1." + std::to_string(1 + i / 20);
        idle.push_back(
            std::make_unique<RawConnection>(ports[std::size_t(i) % ports.size()], from.c_str()));
    }
    httplib::Client client("127.0.0.1", ports.front());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> times;
    for (int i = 0; i < requests; ++i) {
        const auto start = Clock::now();
        const auto reply = client.Get(std::string(kEndpoint) + "?mode=none");
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!reply)
            std::fprintf(stderr, "  (request %d not answered)\n", i);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() * 99 / 100], times.back()};
}

// Logins with wrong passwords from an address of its own, one after another, each on a new
// connection, until the end; the answers counted by their status.
struct FloodCounts
{
    std::atomic<long> wrong{0};
    std::atomic<long> limited{0}; // 429: too many failures, 503: too many checks waiting
    std::atomic<long> other{0};
};

void floodLogins(int port, const std::string &from, Clock::time_point end, FloodCounts &counts)
{
    for (int i = 0; Clock::now() < end; ++i) {
        RawConnection connection(port, from.c_str());
        const std::string request =
            std::string("GET ") + kEndpoint + "?mode=get_user&login=user0&password=guess" +
            std::to_string(i) + from + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (!connection.send(QByteArray::fromStdString(request))) {
            ++counts.other;
            continue;
        }
        const QByteArray answer = connection.receiveAll(30000);
        if (answer.contains("Wrong"))
            ++counts.wrong;
        else if (answer.startsWith("HTTP/1.1 429") || answer.startsWith("HTTP/1.1 503") ||
                 answer.contains("Try again"))
            ++counts.limited;
        else
            ++counts.other;
    }
}

// A plain page's time (p50, p99, longest, unanswered) while 250 addresses flood the server
// with wrong logins.
void measureFlood(std::chrono::seconds length)
{
    KwibbelServerProcess server(QString{});
    server.addUser(QStringLiteral("user0"), QString::fromLatin1(kPassword));
    server.start();
    const int port = server.port();
    FloodCounts counts;
    const auto end = Clock::now() + length;
    std::vector<double> times;
    long unanswered = 0;
    {
        std::vector<std::jthread> flood;
        for (int i = 2; i <= 251; ++i)
            flood.emplace_back(floodLogins, port, "127.0.0." + std::to_string(i), end,
                               std::ref(counts));
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(30);
        while (Clock::now() < end) {
            const auto start = Clock::now();
            const auto reply = client.Get("/");
            if (!reply || reply->status != 200)
                ++unanswered;
            else
                times.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double share) {
        return times.empty() ? 0.0 : times[std::size_t(double(times.size() - 1) * share)];
    };
    std::printf("plain page while 250 addresses send wrong logins, %lld s:\n"
                "  %zu pages: p50 %.2f ms, p99 %.2f ms, longest %.2f ms; %ld not answered\n"
                "  logins: %ld checked and wrong (%.1f/s), %ld refused by the limits, %ld other\n",
                static_cast<long long>(length.count()), times.size(), at(0.5), at(0.99),
                times.empty() ? 0.0 : times.back(), unanswered, counts.wrong.load(),
                double(counts.wrong.load()) / double(length.count()), counts.limited.load(),
                counts.other.load());
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// A process in a cgroup of its own under the cpu controller, capped at a share of one core;
// back in the root group when it goes.
class CpuCap
{
public:
    static constexpr const char *kRoot = "/sys/fs/cgroup/cpu";
    // A second: the quota is taken in slices of a few milliseconds by each core where a thread
    // of the group runs, and in a period of 100 ms eight threads on as many cores spend a
    // quarter core's quota on slices long before it is used.
    static constexpr long kPeriod = 1000000;

    CpuCap(qint64 pid, double cores)
    {
        mPath = std::string(kRoot) + "/kwibbel-bench-" + std::to_string(::getpid()) + "-" +
                std::to_string(pid);
        const bool made = ::mkdir(mPath.c_str(), 0755) == 0;
        mCapped = made && write("cpu.cfs_period_us", kPeriod) &&
                  write("cpu.cfs_quota_us", long(cores * kPeriod)) &&
                  write("cgroup.procs", long(pid));
        if (made && !mCapped)
            ::rmdir(mPath.c_str());
    }
    ~CpuCap()
    {
        if (!mCapped)
            return;
        // The instance and the waveform decoders it started, which may be starting more.
        for (int attempt = 0; attempt < 100 && ::rmdir(mPath.c_str()) != 0; ++attempt) {
            std::ifstream members(mPath + "/cgroup.procs");
            for (qint64 pid = 0; members >> pid;)
                std::ofstream(std::string(kRoot) + "/cgroup.procs") << pid << std::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    CpuCap(const CpuCap &) = delete;
    CpuCap &operator=(const CpuCap &) = delete;

    bool capped() const { return mCapped; }
    static bool possible() { return ::access(kRoot, W_OK) == 0; }

private:
    bool write(const char *file, long value) const
    {
        std::ofstream out(mPath + "/" + file);
        out << value << std::endl;
        return bool(out);
    }

    std::string mPath;
    bool mCapped = false;
};

// The CPU seconds a process has used, and those of its children that ended.
double cpuSeconds(qint64 pid, bool withChildren)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After the name: state (field 3) on; utime and stime are fields 14 and 15, the children's
    // 16 and 17.
    std::vector<double> fields;
    std::size_t at = close + 2;
    while (at < line.size() && fields.size() < 15) {
        const auto end = line.find(' ', at);
        fields.push_back(std::atof(line.substr(at, end - at).c_str()));
        at = end == std::string::npos ? line.size() : end + 1;
    }
    if (fields.size() < 15)
        return 0;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11] + fields[12] + (withChildren ? fields[13] + fields[14] : 0)) / ticks;
}

// The processes of the PostgreSQL server of with-postgres: its postmaster first, then the
// backends that run.
std::vector<qint64> postgresProcesses()
{
    std::ifstream pidFile(qEnvironmentVariable("OMVO_POSTGRES_HOST").toStdString() +
                          "/data/postmaster.pid");
    qint64 postmaster = 0;
    pidFile >> postmaster;
    if (postmaster <= 0)
        return {};
    std::vector<qint64> processes{postmaster};
    const std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    while (const dirent *entry = proc ? ::readdir(proc.get()) : nullptr) {
        const qint64 pid = std::atoll(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0) {
                if (std::atoll(line.c_str() + 5) == postmaster)
                    processes.push_back(pid);
                break;
            }
        }
    }
    return processes;
}

// Their CPU seconds, with those of the backends that ended.
double postgresSeconds()
{
    const std::vector<qint64> processes = postgresProcesses();
    double seconds = 0;
    for (std::size_t i = 0; i < processes.size(); ++i)
        seconds += cpuSeconds(processes[i], i == 0);
    return seconds;
}

std::vector<Account> prepare(std::vector<std::unique_ptr<KwibbelServerProcess>> &servers);

// Enough clients at once that capped instances are kept busy through the waits of their cap.
constexpr int kCappedClients = 64;

// Uploads and parts per second of instances each capped at a quarter of a core, with the CPU
// time per 1,000 requests of each and of PostgreSQL.
void measureCapped(int count, std::chrono::seconds length)
{
    const QString database = KwibbelServerProcess::newDatabase();
    std::vector<std::unique_ptr<KwibbelServerProcess>> servers;
    for (int i = 0; i < count; ++i)
        servers.push_back(std::make_unique<KwibbelServerProcess>(database));
    const std::vector<Account> accounts = prepare(servers);
    Ports ports;
    std::vector<std::unique_ptr<CpuCap>> caps;
    for (const auto &server : servers) {
        ports.push_back(server->port());
        caps.push_back(std::make_unique<CpuCap>(server->processId(), 0.25));
        if (!caps.back()->capped())
            throw std::runtime_error("cannot cap an instance's CPU in /sys/fs/cgroup/cpu");
    }
    // Everyone logged in once: the password checks are not what is measured.
    for (const Account &account : accounts)
        login(*clientOf(ports.front(), account), account);
    std::printf("%d instance%s capped at 0.25 core each, one PostgreSQL database, %d clients\n",
                count, count > 1 ? "s" : "", kCappedClients);
    const std::pair<const char *, Work> kinds[] = {{"100 KB uploads", wholeUpload},
                                                   {"16 KB parts", partUploads()}};
    for (const auto &[name, work] : kinds) {
        std::vector<double> before;
        for (const auto &server : servers)
            before.push_back(cpuSeconds(server->processId(), true));
        const double postgresBefore = postgresSeconds();
        const double clientsBefore = cpuSeconds(::getpid(), false);
        const auto start = Clock::now();
        const double perSecond = rate(ports, accounts, kCappedClients, length, work);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double requests = perSecond * seconds;
        std::printf("  %-15s %7.1f/s;  CPU s per 1,000:", name, perSecond);
        for (std::size_t i = 0; i < servers.size(); ++i)
            std::printf(" instance %zu %.2f,", i + 1,
                        (cpuSeconds(servers[i]->processId(), true) - before[i]) * 1000 / requests);
        std::printf(" PostgreSQL %.2f, clients %.2f\n",
                    (postgresSeconds() - postgresBefore) * 1000 / requests,
                    (cpuSeconds(::getpid(), false) - clientsBefore) * 1000 / requests);
        std::fflush(stdout);
    }
}

// The figures of instances that serve as one server.
void measure(const Ports &ports, const std::vector<Account> &accounts, std::chrono::seconds length)
{
    // The first login of each account, all at once: each one's password hash is checked.
    const auto start = Clock::now();
    {
        std::vector<std::jthread> firsts;
        for (std::size_t i = 0; i < accounts.size(); ++i)
            firsts.emplace_back([&, i] {
                if (!login(*clientOf(ports[i % ports.size()], accounts[i]), accounts[i]))
                    std::fprintf(stderr, "  (%s not logged in)\n", accounts[i].name.c_str());
            });
    }
    std::printf("first logins (password hashes checked): %.0f/s\n",
                double(accounts.size()) /
                    std::chrono::duration<double>(Clock::now() - start).count());
    std::printf("%-8s %12s %16s %16s\n", "clients", "logins/s", "100 KB uploads/s",
                "part uploads/s");
    for (const int clients : {1, 8, 32}) {
        const double logins = rate(ports, accounts, clients, length, login);
        const double uploads = rate(ports, accounts, clients, length, wholeUpload);
        const double parts = rate(ports, accounts, clients, length, partUploads());
        std::printf("%-8d %12.0f %16.0f %16.0f\n", clients, logins, uploads, parts);
        std::fflush(stdout);
    }
    const auto [p99, longest] = latencyWithIdle(ports, 500, 2000);
    std::printf("plain request with 500 idle connections: p99 %.2f ms, longest %.2f ms\n\n", p99,
                longest);
}

// Instances on one store: an account per client of the largest run (the login limit counts
// per account), and all started.
std::vector<Account> prepare(std::vector<std::unique_ptr<KwibbelServerProcess>> &servers)
{
    std::vector<Account> accounts;
    for (int i = 0; i < 32; ++i) {
        const std::string name = "user" + std::to_string(i);
        accounts.push_back(
            {name, servers.front()
                       ->addUser(QString::fromStdString(name), QString::fromLatin1(kPassword))
                       .toStdString()});
    }
    // All clients come from one address, and each account uploads gigabytes: the login,
    // connection and storage limits would only measure themselves.
    for (const auto &server : servers)
        server->start({"--max-connections", "2000", "--max-connections-per-address", "0",
                       "--login-failures", "1000000", "--login-delay", "0", "--quota", "0"});
    return accounts;
}

void measureInstances(const char *title, const QString &database, int count,
                      std::chrono::seconds length)
{
    std::vector<std::unique_ptr<KwibbelServerProcess>> servers;
    for (int i = 0; i < count; ++i)
        servers.push_back(std::make_unique<KwibbelServerProcess>(database));
    const std::vector<Account> accounts = prepare(servers);
    Ports ports;
    for (const auto &server : servers)
        ports.push_back(server->port());
    std::printf("%s\n", title);
    measure(ports, accounts, length);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestEnvironment::isolate();
    const std::string mode = argc > 1 && !std::isdigit(argv[1][0]) ? argv[1] : "";
    const char *seconds = argc > (mode.empty() ? 1 : 2) ? argv[mode.empty() ? 1 : 2] : nullptr;
    const auto length = std::chrono::seconds(seconds           ? std::atoi(seconds)
                                             : mode == "flood" ? 20
                                                               : 5);
    try {
        if (mode == "flood") {
            measureFlood(length);
            return 0;
        }
        if (mode == "capped") {
            if (!qEnvironmentVariableIsSet("OMVO_POSTGRES_HOST") || !CpuCap::possible()) {
                std::printf("capped: skipped, it needs tests/support/with-postgres and a "
                            "writable /sys/fs/cgroup/cpu (cgroup v1)\n");
                return 0;
            }
            measureCapped(1, length);
            measureCapped(2, length);
            return 0;
        }
        std::printf("kwibbel-server on loopback, %lld s a figure\n\n",
                    static_cast<long long>(length.count()));
        measureInstances("one instance, SQLite", QString(), 1, length);
        if (qEnvironmentVariableIsSet("OMVO_POSTGRES_HOST")) {
            measureInstances("one instance, PostgreSQL", KwibbelServerProcess::newDatabase(), 1,
                             length);
            measureInstances("two instances, one PostgreSQL database",
                             KwibbelServerProcess::newDatabase(), 2, length);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_kwibbel_load: %s\n", e.what());
        return 1;
    }
    return 0;
}

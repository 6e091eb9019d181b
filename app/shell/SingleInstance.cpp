#include "SingleInstance.h"

#include "Log.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray kShow = "show\n";
// How long a later start waits for a copy that has the lock but does not listen yet.
constexpr int kStartingCopyWait = 5000; // ms
// A request longer than this is none.
constexpr qsizetype kLongestRequest = 64;

std::optional<sockaddr_un> addressOf(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    return address;
}

// A descriptor that closes when its owner goes.
struct Descriptor
{
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd;
};

// Whether the other end of connection runs as this user.
bool isOwnUser(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &name)
    : mPath(socketPath(name)), mLock(mPath + QStringLiteral(".lock"))
{
    // Only a lock whose process is gone is stale, however long a copy has been running.
    mLock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (mListening < 0)
        return;
    mAccepting.reset();
    ::unlink(QFile::encodeName(mPath).constData());
    ::close(mListening);
}

QString SingleInstance::socketPath(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QStringLiteral("%1/%2-%3.socket").arg(folder, name).arg(getuid());
}

bool SingleInstance::claim()
{
    if (mLock.tryLock(0)) {
        listen();
        return true;
    }
    if (mLock.error() != QLockFile::LockFailedError) {
        // The folder does not take the lock: better running unguarded than not at all.
        Log::warning(QStringLiteral("Cannot take the lock %1.lock; running without it").arg(mPath));
        listen();
        return true;
    }
    if (!notifiedRunningInstance())
        Log::warning(QStringLiteral("Another copy runs but does not answer on %1").arg(mPath));
    return false;
}

bool SingleInstance::notifiedRunningInstance()
{
    const std::optional<sockaddr_un> address = addressOf(mPath);
    if (!address)
        return false;
    const QDeadlineTimer deadline(kStartingCopyWait);
    do {
        const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket.fd < 0)
            return false;
        // A copy that does not read cannot hold this start for long.
        const timeval limit{1, 0};
        setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) ==
            0)
            return ::send(socket.fd, kShow.constData(), kShow.size(), MSG_NOSIGNAL) == kShow.size();
        // The copy that holds the lock may not listen yet.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::listen()
{
    const std::optional<sockaddr_un> address = addressOf(mPath);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (!address || socket < 0) {
        Log::warning(QStringLiteral("Cannot listen on %1").arg(mPath));
        if (socket >= 0)
            ::close(socket);
        return;
    }
    const QByteArray path = QFile::encodeName(mPath);
    // With the lock held, a socket file can only be left over from a copy that crashed.
    ::unlink(path.constData());
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0 ||
        ::listen(socket, 8) != 0) {
        Log::warning(QStringLiteral("Cannot listen on %1: %2")
                         .arg(mPath, QString::fromLocal8Bit(std::strerror(errno))));
        ::close(socket);
        return;
    }
    // Only this user's starts are heard (also checked for each connection): the socket may lie
    // in the shared temporary folder.
    ::chmod(path.constData(), S_IRUSR | S_IWUSR);
    mListening = socket;
    mAccepting = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(mAccepting.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptRequests);
}

void SingleInstance::acceptRequests()
{
    for (;;) {
        const int connection =
            ::accept4(mListening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            return;
        if (!isOwnUser(connection)) {
            ::close(connection);
            continue;
        }
        readRequest(connection);
    }
}

// Reads the request of one later start as it comes, on the event loop; the connection closes
// once it is whole, too long, or its sender has gone.
void SingleInstance::readRequest(int connection)
{
    auto *watch = new QSocketNotifier(connection, QSocketNotifier::Read, this);
    auto socket = std::make_shared<Descriptor>(connection);
    auto received = std::make_shared<QByteArray>();
    connect(watch, &QSocketNotifier::activated, this, [this, watch, socket, received] {
        char bytes[kLongestRequest];
        const ssize_t count = ::read(socket->fd, bytes, sizeof bytes);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count > 0)
            received->append(bytes, count);
        const bool whole = received->contains('\n');
        if (whole && *received == kShow)
            emit showRequested();
        if (count <= 0 || whole || received->size() >= kLongestRequest) {
            watch->setEnabled(false);
            watch->deleteLater();
        }
    });
}

#pragma once

#include <QByteArray>

// A plain TCP connection to a server on this machine, for requests that no HTTP client would
// send: cut short, malformed, trickled byte by byte or never sent at all. Closed when it goes.
class RawConnection
{
public:
    // Connects from the loopback address from (another one than 127.0.0.1 stands for another
    // client) to 127.0.0.1:port; isOpen() tells whether that worked.
    explicit RawConnection(int port, const char *from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool isOpen() const { return mSocket >= 0; }
    // False when the server has closed the connection.
    bool send(const QByteArray &bytes);
    // Says that nothing more comes from this side; the answer can still be read.
    void finishSending();
    // Everything the server sends until it closes the connection or the time is up.
    QByteArray receiveAll(int milliseconds);
    // What the server sends until it has sent end (or closes, or the time is up).
    QByteArray receiveUntil(const QByteArray &end, int milliseconds);
    // Whether the server closes the connection within the time; bytes it sends are dropped.
    bool closedByServer(int milliseconds);

private:
    int mSocket = -1;
};

#include "KVBoardDualSock.h"

#include "KVBoardMessage.h"
#include "SocketOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// The connect runs on whichever thread starts a two-pen mode (the main
// thread among them): on this host it is answered at once or not at all.
constexpr int kConnectTimeoutMs = 100;

// Milliseconds left until deadline, 0 when it has passed. Real time on
// purpose: this bounds a socket wait, it is not a pause of the service.
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Records go only to a listener of the service's user: the port comes in a
// datagram, and any user may listen on a free port. Nobody listening yet
// passes before the connect (which then fails), not after it.
bool ListenerIsOurs(int port, const SocketOwnerFinding& found, bool connected)
{
    switch (found.owner)
    {
    case SocketOwner::OURS:
        return true;
    case SocketOwner::NONE:
        if (!connected)
            return true;
        std::printf("**Tarvoquen**DualSock port %d has no listener of the service's user: not connected\n", port);
        return false;
    case SocketOwner::STRANGER:
        std::printf("**Tarvoquen**DualSock port %d listens for user %u: not connected\n", port,
                    static_cast<unsigned>(found.uid));
        return false;
    case SocketOwner::NO_TABLE:
        std::printf("**Tarvoquen**DualSock cannot read the socket table (%s): not connected\n", found.error.c_str());
        return false;
    }
    return false;
}

bool WaitWritable(int fd, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}
}

CKVBoardDualSock::~CKVBoardDualSock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

void CKVBoardDualSock::CloseLocked()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CKVBoardDualSock::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

bool CKVBoardDualSock::Connect(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    if (!KVBoardMessage::IsDualPort(port))
    {
        std::printf("**Tarvoquen**DualSock port %d is not 1..65535: not connected\n", port);
        return false;
    }
    const SocketOwnerFinding listener = TcpListenerOwner(port);
    if (!ListenerIsOurs(port, listener, false))
        return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        std::printf("**Tarvoquen**DualSock connect to port %d failed: %s\n", port, std::strerror(errno));
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
    {
        err = errno;
        if (err == EINPROGRESS)
        {
            err = ETIMEDOUT;
            if (WaitWritable(fd, kConnectTimeoutMs))
            {
                socklen_t len = sizeof(err);
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
            }
        }
    }
    if (err != 0)
    {
        std::printf("**Tarvoquen**DualSock connect to port %d failed: %s\n", port, std::strerror(err));
        ::close(fd);
        return false;
    }
    // Whoever began to listen after we looked must be ours too.
    if (listener.owner == SocketOwner::NONE && !ListenerIsOurs(port, TcpListenerOwner(port), true))
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CKVBoardDualSock::EncodeRecord(const std::int32_t fields[5], unsigned char out[kRecordSize])
{
    for (int i = 0; i < 5; ++i)
    {
        const auto v = static_cast<std::uint32_t>(fields[i]);
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
    }
}

bool CKVBoardDualSock::SendPointer(int cmd, int x, int y)
{
    const std::int32_t fields[5] = {-1, -1, cmd, x, y};
    return SendRecord(fields);
}

bool CKVBoardDualSock::SendValues(int a, int b, int c, int d)
{
    const std::int32_t fields[5] = {-1, a, b, c, d};
    return SendRecord(fields);
}

bool CKVBoardDualSock::SendRecord(const std::int32_t fields[5])
{
    unsigned char record[kRecordSize];
    EncodeRecord(fields, record);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    std::size_t sent = 0;
    int err = 0;
    while (sent < sizeof(record))
    {
        // Only when there is room: a send into a full socket may take part
        // of a record, and a cut record shifts every later one at the peer.
        if (!WaitWritable(m_fd, MsLeft(deadline)))
            break;
        ssize_t n = ::send(m_fd, record + sent, sizeof(record) - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (MsLeft(deadline) == 0)
                break;
            continue;
        }
        err = n < 0 ? errno : EIO;
        break;
    }
    if (sent == sizeof(record))
        return true;
    if (sent == 0 && err == 0)
    {
        std::printf("**Tarvoquen**DualSock send timed out: record dropped\n");
        return false;
    }
    // A broken link, or a record cut short: give the link up.
    std::printf("**Tarvoquen**DualSock send failed (%s): link closed\n",
                err != 0 ? std::strerror(err) : "record cut short");
    CloseLocked();
    return false;
}

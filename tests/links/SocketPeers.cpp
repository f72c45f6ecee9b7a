/*
 * Provides the sockets that the link tests talk to: IPv4 address building, a poll wait, a UDP
 * peer, and a TCP listener. UdpPeer binds a datagram socket and can send to a port, receive one
 * datagram, or collect datagrams until a marker. TcpListener listens on an ephemeral loopback
 * port, accepts with a time-out, and reads exact byte counts. Every read first waits in
 * WaitReadable, so a silent peer ends in false instead of a hang.
 */
#include "SocketPeers.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace links
{
sockaddr_in Ipv4(const char* address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // The zero-initialised a{} means an address that inet_pton cannot parse leaves sin_addr all
    // zero.
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

UdpPeer::UdpPeer(const char* address, int port)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a = Ipv4(address, port);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

UdpPeer::~UdpPeer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UdpPeer::SendTo(const std::string& bytes, int port, const char* address)
{
    sockaddr_in a = Ipv4(address, port);
    // True only if the whole datagram went out in one call.
    return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) ==
           static_cast<ssize_t>(bytes.size());
}

bool UdpPeer::Recv(std::string& bytes, int timeoutMs)
{
    if (!WaitReadable(m_fd, timeoutMs))
        return false;
    char buffer[2048];
    // A datagram longer than 2048 bytes is cut to the buffer size.
    ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
    if (n < 0)
        return false;
    bytes.assign(buffer, static_cast<size_t>(n));
    return true;
}

std::vector<std::string> UdpPeer::RecvUntil(const std::string& marker)
{
    std::vector<std::string> got;
    std::string d;
    // Stops at the marker, which is not returned, or at the first wait that times out.
    while (Recv(d) && d != marker)
        got.push_back(d);
    return got;
}

TcpListener::TcpListener(int receiveBuffer)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a = Ipv4("127.0.0.1", 0);
    socklen_t len = sizeof(a);
    // If any of bind, listen or getsockname fails, m_port keeps its initial value and is never set
    // to a real port.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(m_fd, 4) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
}

TcpListener::~TcpListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int TcpListener::Accept(int timeoutMs)
{
    if (!WaitReadable(m_fd, timeoutMs))
        return -1;
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

bool TcpListener::ReadExactly(int fd, unsigned char* out, int n, int timeoutMs)
{
    int got = 0;
    while (got < n)
    {
        if (!WaitReadable(fd, timeoutMs))
            return false;
        ssize_t r = ::recv(fd, out + got, static_cast<size_t>(n - got), 0);
        // End of stream (0) or an error before n bytes arrive both give false; a short read
        // continues from got.
        if (r <= 0)
            return false;
        got += static_cast<int>(r);
    }
    return true;
}
}

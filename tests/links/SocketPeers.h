#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

namespace links
{
sockaddr_in Ipv4(const char* address, int port);

// A UDP socket standing in for the whiteboard application.
class UdpPeer
{
public:
    // Bound to address:port (port 0: any free port).
    explicit UdpPeer(const char* address = "127.0.0.1", int port = 10000);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool ok() const { return m_fd >= 0; }
    bool SendTo(const std::string& bytes, int port = 9999, const char* address = "127.0.0.1");
    // One datagram, waiting up to timeoutMs; false when none came.
    bool Recv(std::string& bytes, int timeoutMs = 5000);
    // Every datagram up to the marker (not included).
    std::vector<std::string> RecvUntil(const std::string& marker);

private:
    int m_fd = -1;
};

// A TCP listener standing in for the whiteboard application's dual port.
class TcpListener
{
public:
    // receiveBuffer > 0: a small buffer for accepted connections.
    explicit TcpListener(int receiveBuffer = 0);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int port() const { return m_port; }
    // Accepts one connection (waits up to timeoutMs); its descriptor or -1.
    int Accept(int timeoutMs = 5000);
    // Reads exactly n bytes from fd (waits up to timeoutMs in all).
    static bool ReadExactly(int fd, unsigned char* out, int n, int timeoutMs = 5000);

private:
    int m_fd = -1;
    int m_port = 0;
};

// Waits until fd is readable.
bool WaitReadable(int fd, int timeoutMs = 5000);
}

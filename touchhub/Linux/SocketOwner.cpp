/*
 * Finds who owns a socket by reading the kernel's socket tables. Judge loads the IPv4 and IPv6
 * tables and walks the rows a matcher accepts. It answers STRANGER at the first row of another
 * user, OURS when every matched row belongs to this user, NONE when no row matched, and NO_TABLE
 * when loading failed.
 */
#include "SocketOwner.h"

#include "SocketTable.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace
{
bool Is(const SocketEnd& end, const sockaddr_in& a)
{
    // Only IPv4 rows bound to a specific address match. The address is compared as sockaddr_in
    // stores it, and the port after conversion to host order.
    return end.v4 && !end.any && end.addr == a.sin_addr.s_addr && end.port == ntohs(a.sin_port);
}

template <class Match>
SocketOwnerFinding Judge(const char* v4, const char* v6, Match matches)
{
    SocketOwnerFinding found;
    std::vector<SocketRow> rows;
    if (!LoadSocketTable(v4, v6, rows, found.error))
    {
        found.owner = SocketOwner::NO_TABLE;
        return found;
    }
    const uid_t me = ::geteuid();
    for (const SocketRow& row : rows)
    {
        if (!matches(row))
            continue;
        if (row.uid != me)
        {
            found.owner = SocketOwner::STRANGER;
            found.uid = row.uid;
            return found;
        }
        found.owner = SocketOwner::OURS;
    }
    return found;
}
}

SocketOwnerFinding TcpPeerOwner(const sockaddr_in& local, const sockaddr_in& peer)
{
    // A closing socket (time-wait) shows user 0 whoever made it: only a live
    // connection counts.
    return Judge("/proc/net/tcp", "/proc/net/tcp6", [&](const SocketRow& r) {
        // The peer's socket has peer as its local end and our local address as its remote end.
        return r.state == SocketRow::ESTABLISHED && Is(r.local, peer) && Is(r.remote, local);
    });
}

SocketOwnerFinding UdpSenderOwner(const sockaddr_in& from)
{
    const int port = ntohs(from.sin_port);
    return Judge("/proc/net/udp", "/proc/net/udp6",
                 [&](const SocketRow& r) { return r.local.port == port && r.local.Covers(from.sin_addr.s_addr); });
}

SocketOwnerFinding TcpListenerOwner(int port)
{
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    return Judge("/proc/net/tcp", "/proc/net/tcp6", [&](const SocketRow& r) {
        return r.state == SocketRow::LISTEN && r.local.port == port && r.local.Covers(loopback);
    });
}
